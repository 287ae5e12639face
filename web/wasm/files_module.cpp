// The files module's bindings: validateFile and a steppable conversion (started from the file's
// name and size, then handed its contents, handing its output out in pieces); the loop that steps
// it and the one-call convertFile are the module script's (conversion_steps.js). Failures come
// back from the C++ side as values and leave here as returned Errors carrying the exact message,
// which the module's script throws (failures_thrown.js).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/result.h"
#include "files/files.h"
#include "wasm/js_string.h"

using emscripten::val;

namespace {

using qarvo::jsError;

std::vector<std::uint8_t> bytesOf(const val& array) {
  std::vector<std::uint8_t> bytes(array["length"].as<std::size_t>());
  val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

val arrayOf(const std::vector<std::uint8_t>& bytes) {
  val out = val::global("Uint8Array").new_(bytes.size());
  out.call<void>("set", val(emscripten::typed_memory_view(bytes.size(), bytes.data())));
  return out;
}

val resultOf(const qarvo::ConvertedFile& file) {
  val out = val::object();
  out.set("bytes", arrayOf(file.bytes));
  out.set("mediaType", val(file.mediaType));
  return out;
}

// Each piece copied out as it is taken, so that the module's memory holds it no longer than the
// step that made it.
val piecesOf(std::vector<qarvo::OutputPiece> pieces) {
  val out = val::array();
  for (auto& p : pieces) {
    val piece = val::object();
    piece.set("index", val(static_cast<double>(p.index)));
    piece.set("bytes", arrayOf(p.bytes));
    p.bytes = {};
    out.call<void>("push", piece);
  }
  return out;
}

class Job {
 public:
  explicit Job(std::unique_ptr<qarvo::FileConversion> conversion)
      : conversion_(std::move(conversion)) {}
  explicit Job(std::string refusal) : refusal_(std::move(refusal)) {}
  // A job refused at its start is handed out with its refusal, which the module's script throws.
  val refusal() const { return refusal_ ? jsError(*refusal_) : val::undefined(); }
  val setContents(const val& bytes) {
    conversion_->setContents(bytesOf(bytes));
    if (conversion_->error()) return jsError(*conversion_->error());
    return val::undefined();
  }
  val step() {
    auto reported = conversion_->step();
    if (conversion_->error()) return jsError(*conversion_->error());
    return reported ? val(*reported) : val::undefined();
  }
  int progress() const { return conversion_->progress(); }
  bool done() const { return conversion_->done(); }
  std::string mediaType() const { return conversion_->mediaType(); }
  // `listener` is called with no arguments during a step whenever the progress may have moved or
  // pieces may be ready; it may read `progress` and call takePieces. The module's script hands in
  // a listener that never throws (failures_thrown.js).
  void setListener(const val& listener) {
    if (listener.typeOf().as<std::string>() != "function") {
      conversion_->setListener(nullptr);
      return;
    }
    conversion_->setListener([listener] { listener(); });
  }
  // [{index, bytes}]: the output's pieces made so far and not yet taken.
  val takePieces() { return piecesOf(conversion_->takePieces()); }
  // The pieces not yet taken, joined: the whole file when none were taken.
  val result() {
    if (!conversion_->done() || conversion_->error())
      return jsError("The conversion has not finished.");
    return resultOf(conversion_->takeResult());
  }

 private:
  std::unique_ptr<qarvo::FileConversion> conversion_;
  std::optional<std::string> refusal_;
};

// Script may pass any number as a size. One that no file has (NaN, negative, fractional or
// infinite) is refused, after the name as the size checks come after it: a size of 1 passes every
// size check, so any refusal then is the name's.
qarvo::Result<std::uint64_t> sizeFromScript(const std::string& name, double size) {
  if (std::isfinite(size) && size >= 0 && std::floor(size) == size)
    return size < 0x1p64 ? static_cast<std::uint64_t>(size) : std::uint64_t{UINT64_MAX};
  if (auto refusal = qarvo::validateFile(name, 1)) return qarvo::Failure{*refusal};
  return qarvo::Failure{"This file's size is not a whole number of bytes."};
}

val validateFile(const std::string& name, double size) {
  auto bytes = sizeFromScript(name, size);
  if (!bytes) return jsError(bytes.failure().message);
  if (auto refusal = qarvo::validateFile(name, *bytes)) return jsError(*refusal);
  return val::undefined();
}

Job* startConversion(const std::string& name, double size, const std::string& id) {
  auto bytes = sizeFromScript(name, size);
  if (!bytes) return new Job(bytes.failure().message);
  auto conversion = qarvo::startConversion(name, *bytes, id);
  if (conversion->error()) return new Job(*conversion->error());
  return new Job(std::move(conversion));
}

}  // namespace

EMSCRIPTEN_BINDINGS(qarvo_files) {
  emscripten::class_<Job>("FileConversion")
      .function("setContents", &Job::setContents)
      .function("step", &Job::step)
      .function("result", &Job::result)
      .function("refusal", &Job::refusal)
      .function("takePieces", &Job::takePieces)
      .function("setListener", &Job::setListener)
      .property("mediaType", &Job::mediaType)
      .property("progress", &Job::progress)
      .property("done", &Job::done);
  emscripten::function("validateFile", &validateFile);
  emscripten::function("startConversion", &startConversion, emscripten::allow_raw_pointers());
  emscripten::constant("MAX_FILE_BYTES", static_cast<double>(qarvo::MAX_FILE_BYTES));
  emscripten::constant("OUTPUT_PIECE_BYTES", static_cast<double>(qarvo::kOutputPieceBytes));
}
