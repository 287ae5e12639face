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

namespace qarvo {

inline constexpr std::uint64_t MAX_FILE_BYTES = 5242880;
// The bounds on what a file may unpack to and grow to are kept by the layers that enforce them:
// MAX_INFLATED_BYTES in files/zip/zip_archive.h, MAX_CONVERTED_BYTES in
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
  // Does the next piece of work; answers the progress it reports, if it reports one.
  std::optional<int> step();
  int progress() const;
  bool done() const;
  // Set once the conversion failed; a failed conversion keeps nothing of its work.
  const std::optional<std::string>& error() const;
  // The converted file of a finished conversion; empty after a failure.
  ConvertedFile takeResult();

 private:
  std::unique_ptr<ConversionState> state_;
};

// Validates and prepares from the name and size alone, so that 10 can be shown before the
// contents are read; a refused file gives a conversion that is already done with its error and
// has reported nothing. An accepted one has reported 10 and waits for setContents.
std::unique_ptr<FileConversion> startConversion(std::string name, std::uint64_t size,
                                                std::string id);

struct ConversionOutcome {
  std::optional<ConvertedFile> file;
  std::string error;
};

// One call: runs a conversion to its end, passing every reported progress value on.
ConversionOutcome convertFile(std::vector<std::uint8_t> bytes, std::string name, std::string id,
                              const std::function<void(int)>& onProgress);

}  // namespace qarvo
