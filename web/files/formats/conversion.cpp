// A file conversion as a small state machine: validated and at 10 when started, then given its
// contents, then opened, then one part per step, then written and at 100. Every failure ends it
// with its message and drops whatever was built.
#include <new>

#include "engine/engine.h"
#include "files/file_error.h"
#include "files/files.h"
#include "files/formats/file_formats.h"
#include "files/formats/formats.h"
#include "files/formats/part_progress.h"

namespace qarvo {
namespace {

enum class Phase { Read, Open, Parts, Write, Done };

}  // namespace

struct ConversionState {
  std::vector<std::uint8_t> bytes;
  std::string name;
  std::string id;
  Phase phase = Phase::Done;
  int progress = 0;
  int parts = 0;
  int next = 0;
  std::unique_ptr<ContainerConversion> container;
  std::optional<ConvertedFile> result;
  std::optional<std::string> error;
};

namespace {

bool knownConverter(std::string_view id) {
  for (const auto& entry : converterRegistry()) {
    if (entry.id == id) return true;
  }
  return false;
}

std::optional<int> advance(ConversionState& s) {
  switch (s.phase) {
    case Phase::Read:
      throw FileError("The file's contents have not been read.");
    case Phase::Open:
      // Validated, the name ends in one of the extensions; a workbook is the last choice.
      switch (formatOfName(s.name) ? formatOfName(s.name)->kind : FormatKind::Workbook) {
        case FormatKind::Text:
          s.result = convertTextFile(
              std::string_view(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size()),
              s.id);
          s.phase = Phase::Done;
          return 100;
        case FormatKind::Word:
          s.container = wordConversion(s.bytes, s.id);
          break;
        case FormatKind::Presentation:
          s.container = presentationConversion(s.bytes, s.id);
          break;
        case FormatKind::Workbook:
          s.container = workbookConversion(s.bytes, s.id);
          break;
      }
      s.container->open();
      s.parts = s.container->partCount();
      s.phase = s.parts > 0 ? Phase::Parts : Phase::Write;
      return std::nullopt;
    case Phase::Parts: {
      int k = s.next++;
      s.container->convertPart(k);
      if (s.next == s.parts) s.phase = Phase::Write;
      return partProgress(k, s.parts);
    }
    case Phase::Write:
      s.result = s.container->finish();
      s.container.reset();
      s.phase = Phase::Done;
      return 100;
    case Phase::Done:
      return std::nullopt;
  }
  return std::nullopt;
}

void fail(ConversionState& s, std::string message) {
  s.error = std::move(message);
  s.phase = Phase::Done;
  s.container.reset();
  s.result.reset();
  s.bytes = {};
}

}  // namespace

FileConversion::FileConversion(std::unique_ptr<ConversionState> state) : state_(std::move(state)) {}
FileConversion::~FileConversion() = default;

void FileConversion::setContents(std::vector<std::uint8_t> bytes) {
  ConversionState& s = *state_;
  if (s.phase != Phase::Read) return;
  if (auto refusal = validateFile(s.name, bytes.size())) {
    fail(s, std::move(*refusal));
    return;
  }
  s.bytes = std::move(bytes);
  s.phase = Phase::Open;
}

std::optional<int> FileConversion::step() {
  ConversionState& s = *state_;
  try {
    auto reported = advance(s);
    if (reported) s.progress = *reported;
    if (s.phase == Phase::Done) s.bytes = {};
    return reported;
  } catch (const std::bad_alloc&) {
    fail(s, "There is not enough memory to convert this file.");
  } catch (const FileError& e) {
    fail(s, e.message());
  } catch (const std::exception& e) {
    fail(s, e.what());
  }
  return std::nullopt;
}

int FileConversion::progress() const { return state_->progress; }
bool FileConversion::done() const { return state_->phase == Phase::Done; }
const std::optional<std::string>& FileConversion::error() const { return state_->error; }

ConvertedFile FileConversion::takeResult() {
  ConvertedFile out;
  if (state_->result) out = std::move(*state_->result);
  state_->result.reset();
  return out;
}

std::unique_ptr<FileConversion> startConversion(std::string name, std::uint64_t size,
                                                std::string id) {
  auto s = std::make_unique<ConversionState>();
  if (auto refusal = validateFile(name, size)) {
    s->error = std::move(refusal);
  } else if (!knownConverter(id)) {
    s->error = UnknownConverter(id).what();
  } else {
    s->name = std::move(name);
    s->id = std::move(id);
    s->phase = Phase::Read;
    s->progress = 10;
  }
  return std::make_unique<FileConversion>(std::move(s));
}

ConversionOutcome convertFile(std::vector<std::uint8_t> bytes, std::string name, std::string id,
                              const std::function<void(int)>& onProgress) {
  auto job = startConversion(std::move(name), bytes.size(), std::move(id));
  ConversionOutcome outcome;
  if (!job->error()) onProgress(10);
  job->setContents(std::move(bytes));
  while (!job->done()) {
    auto reported = job->step();
    if (reported && !job->error()) onProgress(*reported);
  }
  if (job->error()) {
    outcome.error = *job->error();
  } else {
    outcome.file = job->takeResult();
  }
  return outcome;
}

}  // namespace qarvo
