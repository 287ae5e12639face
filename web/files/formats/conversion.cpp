// A file conversion as a small state machine: validated and at 10 when started, then given its
// contents, then opened, then one part per step, then written and at 100. The output leaves in
// pieces as they are finished, during a step as well as after it. Every failure ends it with its
// message and drops whatever was built.
#include <algorithm>

#include "engine/engine.h"
#include "files/file_error.h"
#include "files/files.h"
#include "files/formats/file_formats.h"
#include "files/formats/formats.h"
#include "files/formats/part_progress.h"

namespace qarvo {
namespace {

// Read waits for setContents, Open builds and opens the container, Parts converts one part per
// step, and Write finishes it. Done ends both a success and a failure, and error() tells them
// apart.
enum class Phase { Read, Open, Parts, Write, Done };

}  // namespace

struct ConversionState {
  std::vector<std::uint8_t> bytes;
  std::string name;
  std::string id;
  std::size_t pieceBytes = kOutputPieceBytes;
  // Done by default, so a state that startConversion refuses, and never moves out of this phase,
  // is already done with its error and progress 0.
  Phase phase = Phase::Done;
  int progress = 0;
  int parts = 0;
  // The index of the part the next step converts; parts holds the count the container gave once
  // opened.
  int next = 0;
  std::unique_ptr<ContainerConversion> container;
  // Pieces of the output made but not yet taken, once they are no longer the container's.
  std::vector<OutputPiece> pieces;
  std::string mediaType;
  std::function<void()> listener;
  std::optional<std::string> error;
};

namespace {

bool knownConverter(std::string_view id) {
  for (const auto& entry : converterRegistry()) {
    if (entry.id == id) return true;
  }
  return false;
}

// Does one phase's work and answers the progress that step reports, or nothing when it reports
// none. A failure comes back as a value, and step turns it into fail. Stepping in Read, before
// setContents, fails the conversion.
FileResult<std::optional<int>> advance(ConversionState& s) {
  switch (s.phase) {
    case Phase::Read:
      return FileError{"The file's contents have not been read."};
    case Phase::Open:
      // Validated, the name ends in one of the extensions; a workbook is the last choice.
      switch (formatOfName(s.name) ? formatOfName(s.name)->kind : FormatKind::Workbook) {
        // A text file needs no container: its whole output is one piece at index 0, and it goes
        // straight from Open to Done at 100.
        case FormatKind::Text: {
          auto text = convertTextFile(
              std::string_view(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size()),
              s.id);
          if (!text) return std::move(text).failure();
          s.pieces.push_back({0, std::move(text->bytes)});
          s.mediaType = std::move(text->mediaType);
          s.phase = Phase::Done;
          return std::optional<int>(100);
        }
        case FormatKind::Word:
          s.container = wordConversion(s.bytes, s.id, s.pieceBytes);
          break;
        case FormatKind::Presentation:
          s.container = presentationConversion(s.bytes, s.id, s.pieceBytes);
          break;
        case FormatKind::Workbook:
          s.container = workbookConversion(s.bytes, s.id, s.pieceBytes);
          break;
      }
      // The part count is only known once the container is open; a container with no parts goes
      // straight to Write.
      if (auto opened = s.container->open(); !opened) return std::move(opened).failure();
      s.parts = s.container->partCount();
      s.phase = s.parts > 0 ? Phase::Parts : Phase::Write;
      // Opening reports nothing, so the bar stays at the 10 set at start.
      return std::optional<int>();
    case Phase::Parts: {
      int k = s.next++;
      // Within a part the bar moves by how much of it has been read, from the value before it
      // towards (never to) the value it reports once done.
      int from = s.progress, to = partProgress(k, s.parts);
      auto converted = s.container->convertPart(k, [&s, from, to](double fraction) {
        int within = from + static_cast<int>((to - from) * std::clamp(fraction, 0.0, 1.0));
        s.progress = std::max(s.progress, std::min(within, to - 1));
        if (s.listener) s.listener();
      });
      if (!converted) return std::move(converted).failure();
      if (s.next == s.parts) s.phase = Phase::Write;
      return std::optional<int>(to);
    }
    case Phase::Write:
      if (auto finished = s.container->finish(); !finished) return std::move(finished).failure();
      // The container is reset once its last pieces are taken, so FileConversion::takePieces stops
      // asking it for more.
      s.pieces = s.container->takePieces();
      s.mediaType = std::string(s.container->mediaType());
      s.container.reset();
      s.phase = Phase::Done;
      return std::optional<int>(100);
    case Phase::Done:
      return std::optional<int>();
  }
  return std::optional<int>();
}

// Dropping the container, the untaken pieces and the input leaves a failed conversion with nothing
// of its work. Done makes any further step a no-op.
void fail(ConversionState& s, std::string message) {
  s.error = std::move(message);
  s.phase = Phase::Done;
  s.container.reset();
  s.pieces.clear();
  s.bytes = {};
}

}  // namespace

FileConversion::FileConversion(std::unique_ptr<ConversionState> state) : state_(std::move(state)) {}
FileConversion::~FileConversion() = default;

void FileConversion::setContents(std::vector<std::uint8_t> bytes) {
  ConversionState& s = *state_;
  // Only a conversion waiting in Read takes contents; a second call, or a call on a refused start,
  // is ignored.
  if (s.phase != Phase::Read) return;
  // The contents' real size is checked again, since it may differ from the size given at start.
  if (auto refusal = validateFile(s.name, bytes.size())) {
    fail(s, std::move(*refusal));
    return;
  }
  s.bytes = std::move(bytes);
  s.phase = Phase::Open;
}

std::optional<int> FileConversion::step() {
  ConversionState& s = *state_;
  auto reported = advance(s);
  if (!reported) {
    fail(s, std::move(reported).failure().message);
    return std::nullopt;
  }
  // Only a value reported at a step's end sets the progress here; moves within a part were already
  // made by the callback.
  if (*reported) s.progress = **reported;
  // Once done, the input is no longer needed and is released.
  if (s.phase == Phase::Done) s.bytes = {};
  return *reported;
}

int FileConversion::progress() const { return state_->progress; }
bool FileConversion::done() const { return state_->phase == Phase::Done; }
const std::optional<std::string>& FileConversion::error() const { return state_->error; }

void FileConversion::setListener(std::function<void()> listener) {
  state_->listener = std::move(listener);
}

std::vector<OutputPiece> FileConversion::takePieces() {
  ConversionState& s = *state_;
  std::vector<OutputPiece> taken = std::move(s.pieces);
  // A moved-from vector is valid but unspecified, so it is cleared to be known empty.
  s.pieces.clear();
  if (s.container) {
    // Pieces taken earlier come first, then the container's; joinPieces sorts by index anyway.
    for (auto& p : s.container->takePieces()) taken.push_back(std::move(p));
  }
  return taken;
}

const std::string& FileConversion::mediaType() const { return state_->mediaType; }

ConvertedFile joinPieces(std::vector<OutputPiece> pieces, std::string mediaType) {
  std::sort(pieces.begin(), pieces.end(),
            [](const OutputPiece& a, const OutputPiece& b) { return a.index < b.index; });
  ConvertedFile out;
  out.mediaType = std::move(mediaType);
  // A single piece is moved whole, without copying.
  if (pieces.size() == 1) {
    out.bytes = std::move(pieces.front().bytes);
    return out;
  }
  std::size_t total = 0;
  for (const auto& p : pieces) total += p.bytes.size();
  out.bytes.reserve(total);
  for (auto& p : pieces) {
    out.bytes.insert(out.bytes.end(), p.bytes.begin(), p.bytes.end());
    p.bytes = {};
  }
  return out;
}

ConvertedFile FileConversion::takeResult() {
  // An unfinished or failed conversion gives an empty ConvertedFile.
  if (!done() || error()) return {};
  return joinPieces(takePieces(), state_->mediaType);
}

std::unique_ptr<FileConversion> startConversion(std::string name, std::uint64_t size,
                                                std::string id, std::size_t pieceBytes) {
  auto s = std::make_unique<ConversionState>();
  if (auto refusal = validateFile(name, size)) {
    s->error = std::move(refusal);
  } else if (!knownConverter(id)) {
    s->error = unknownConverter(id).message;
  } else {
    s->name = std::move(name);
    s->id = std::move(id);
    s->pieceBytes = pieceBytes;
    s->phase = Phase::Read;
    s->progress = 10;
  }
  return std::make_unique<FileConversion>(std::move(s));
}

ConversionOutcome convertFile(std::vector<std::uint8_t> bytes, std::string name, std::string id,
                              const std::function<void(int)>& onProgress, std::size_t pieceBytes) {
  auto job = startConversion(std::move(name), bytes.size(), std::move(id), pieceBytes);
  ConversionOutcome outcome;
  // 10 is passed on only for an accepted start, matching the progress startConversion set.
  if (!job->error()) onProgress(10);
  job->setContents(std::move(bytes));
  std::vector<OutputPiece> pieces;
  auto collect = [&] {
    for (auto& p : job->takePieces()) pieces.push_back(std::move(p));
  };
  // The listener takes pieces during a step, so a part's output leaves while it is still
  // converting. Collecting after each step picks up the rest, including what Write hands over.
  job->setListener(collect);
  while (!job->done()) {
    auto reported = job->step();
    // Only values reported at a step's end reach onProgress; moves within a part reach the
    // listener only.
    if (reported && !job->error()) onProgress(*reported);
    collect();
  }
  // Pieces gathered before a failure are dropped with the outcome; only its message is kept.
  if (job->error()) {
    outcome.error = *job->error();
  } else {
    outcome.file = joinPieces(std::move(pieces), job->mediaType());
  }
  return outcome;
}

}  // namespace qarvo
