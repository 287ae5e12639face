// The file conversion's public surface: validate a chosen file, start a conversion that can be
// stepped part by part, step it, take the result. Failures are values carrying the exact text
// the page shows; nothing here throws across this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/zip/output_piece.h"

namespace qarvo {

inline constexpr std::uint64_t MAX_FILE_BYTES = 5242880;
// The bounds on what a file may unpack to and grow to are kept by the layers that enforce them:
// kMaxInflatedBytes in files/zip/zip_archive.h, kMaxConvertedBytes in
// files/xml/converted_size_limit.h.

struct ConvertedFile {
  std::vector<std::uint8_t> bytes;
  std::string mediaType;
};

// The message that refuses the file, or nothing when it can be converted.
std::optional<std::string> validateFile(std::string_view name, std::uint64_t size);

struct ConversionState;

class FileConversion {
 public:
  explicit FileConversion(std::unique_ptr<ConversionState> state);
  ~FileConversion();
  FileConversion(const FileConversion&) = delete;
  FileConversion& operator=(const FileConversion&) = delete;

  // Hands over the whole contents of the file the conversion was started for; nothing can be
  // stepped before. Contents that no longer pass validation (the file changed after it was
  // chosen) fail the conversion with the refusal.
  void setContents(std::vector<std::uint8_t> bytes);
  // Does the next piece of work (one part of a container); answers the progress it reports at its
  // end, if it reports one. progress() may move before that, within a part.
  std::optional<int> step();
  int progress() const;
  bool done() const;
  // Set once the conversion failed; a failed conversion keeps nothing of its work.
  const std::optional<std::string>& error() const;
  // Called during a step whenever the progress may have moved within a part or more of the
  // output may be ready, so that pieces can be taken before the step ends.
  void setListener(std::function<void()> listener);
  // The pieces of the output that are final and not yet taken (see OutputPiece); after a failure
  // the pieces taken before are to be dropped.
  std::vector<OutputPiece> takePieces();
  // The converted file's media type, once done.
  const std::string& mediaType() const;
  // The pieces of a finished conversion not yet taken, joined; empty after a failure.
  ConvertedFile takeResult();

 private:
  std::unique_ptr<ConversionState> state_;
};

// Validates and prepares from the name and size alone, so that 10 can be shown before the
// contents are read; a refused file gives a conversion that is already done with its error and
// has reported nothing. An accepted one has reported 10 and waits for setContents. The output
// leaves in pieces of at most pieceBytes (tests choose small ones to reach piece boundaries).
std::unique_ptr<FileConversion> startConversion(std::string name, std::uint64_t size,
                                                std::string id,
                                                std::size_t pieceBytes = kOutputPieceBytes);

// Pieces joined in the order of their indices.
ConvertedFile joinPieces(std::vector<OutputPiece> pieces, std::string mediaType);

struct ConversionOutcome {
  std::optional<ConvertedFile> file;
  std::string error;
};

// One call: runs a conversion to its end, passing every reported progress value on.
ConversionOutcome convertFile(std::vector<std::uint8_t> bytes, std::string name, std::string id,
                              const std::function<void(int)>& onProgress,
                              std::size_t pieceBytes = kOutputPieceBytes);

}  // namespace qarvo
