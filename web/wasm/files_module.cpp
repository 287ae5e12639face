// The files module's bindings: validateFile, a steppable conversion (started from the file's
// name and size, then handed its contents) and the one-call convertFile. Failures come back
// from the C++ side as values and leave here as returned Errors carrying the exact message, which
// the module's script throws (failures_thrown.js).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "files/files.h"
#include "wasm/js_string.h"

using emscripten::val;

namespace {

using qarvo::jsError;

// A refusal found below a binding, carried up to it, which returns it as an Error (js_string.h).
struct Refusal {
  std::string message;
};
[[noreturn]] void throwError(const std::string& message) { throw Refusal{message}; }

template <class F>
val returningRefusal(F&& body) {
  try {
    return body();
  } catch (const Refusal& refusal) {
    return jsError(refusal.message);
  }
}

std::vector<std::uint8_t> bytesOf(const val& array) {
  std::vector<std::uint8_t> bytes(array["length"].as<std::size_t>());
  val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

val resultOf(qarvo::ConvertedFile file) {
  val bytes = val::global("Uint8Array").new_(file.bytes.size());
  bytes.call<void>("set", val(emscripten::typed_memory_view(file.bytes.size(), file.bytes.data())));
  val out = val::object();
  out.set("bytes", bytes);
  out.set("mediaType", val(file.mediaType));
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
std::uint64_t sizeFromScript(const std::string& name, double size) {
  if (std::isfinite(size) && size >= 0 && std::floor(size) == size)
    return size < 0x1p64 ? static_cast<std::uint64_t>(size) : UINT64_MAX;
  if (auto refusal = qarvo::validateFile(name, 1)) throwError(*refusal);
  throwError("This file's size is not a whole number of bytes.");
}

val validateFile(const std::string& name, double size) {
  return returningRefusal([&] {
    if (auto refusal = qarvo::validateFile(name, sizeFromScript(name, size))) throwError(*refusal);
    return val::undefined();
  });
}

Job* startConversion(const std::string& name, double size, const std::string& id) {
  try {
    auto conversion = qarvo::startConversion(name, sizeFromScript(name, size), id);
    if (conversion->error()) return new Job(*conversion->error());
    return new Job(std::move(conversion));
  } catch (const Refusal& refusal) {
    return new Job(refusal.message);
  }
}

val convertFile(const val& bytes, const std::string& name, const std::string& id,
                const val& onProgress) {
  auto outcome = qarvo::convertFile(bytesOf(bytes), name, id, [&](int p) {
    if (onProgress.typeOf().as<std::string>() == "function") onProgress(p);
  });
  if (!outcome.file) return jsError(outcome.error);
  return resultOf(std::move(*outcome.file));
}

}  // namespace

EMSCRIPTEN_BINDINGS(qarvo_files) {
  emscripten::class_<Job>("FileConversion")
      .function("setContents", &Job::setContents)
      .function("step", &Job::step)
      .function("result", &Job::result)
      .function("refusal", &Job::refusal)
      .property("progress", &Job::progress)
      .property("done", &Job::done);
  emscripten::function("validateFile", &validateFile);
  emscripten::function("startConversion", &startConversion, emscripten::allow_raw_pointers());
  emscripten::function("convertFile", &convertFile);
  emscripten::constant("MAX_FILE_BYTES", static_cast<double>(qarvo::MAX_FILE_BYTES));
}
