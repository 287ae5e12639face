// The per-format conversions that a file conversion dispatches to. A container format is
// opened, converted one part (or worksheet) at a time, and finished by writing its package.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_error.h"
#include "files/files.h"
#include "files/xml/xml_output.h"

namespace qarvo {

// Told, while a part is converted, how far through it the conversion is, and that pieces of the
// output may be ready to take.
using PartProgress = std::function<void(double fraction)>;

// Each stage answers the refusal that ends the conversion, if one does.
class ContainerConversion {
 public:
  virtual ~ContainerConversion() = default;
  virtual FileStatus open() = 0;
  virtual int partCount() const = 0;
  virtual FileStatus convertPart(int k, const PartProgress& progress) = 0;
  // Writes the rest of the container; every piece is then ready to take.
  virtual FileStatus finish() = 0;
  // The output's pieces that are final and not yet taken.
  virtual std::vector<OutputPiece> takePieces() = 0;
  virtual std::string_view mediaType() const = 0;
};

FileResult<ConvertedFile> convertTextFile(std::string_view bytes, std::string_view id);

// The bytes must outlive the conversion; the output is written in pieces of at most pieceBytes.
std::unique_ptr<ContainerConversion> wordConversion(std::span<const std::uint8_t> bytes,
                                                    std::string id, std::size_t pieceBytes);
std::unique_ptr<ContainerConversion> presentationConversion(std::span<const std::uint8_t> bytes,
                                                            std::string id, std::size_t pieceBytes);
std::unique_ptr<ContainerConversion> workbookConversion(std::span<const std::uint8_t> bytes,
                                                        std::string id, std::size_t pieceBytes);

class WordStyles;
// The converted part written to the sink as it is settled; the styles are the document's, which
// say how the runs looked.
FileStatus convertWordPart(std::string_view text, std::string_view id, XmlSink& sink,
                           const WordStyles& styles);
// Writes the converted part to the sink; answers false when it holds no run to convert (what
// the sink received is then to be dropped). A part read despite its declared encoding
// (labelDisagrees, see tentativeEntryText) is refused once it would be written converted.
FileResult<bool> convertPresentationRuns(std::string_view text, std::string_view id, XmlSink& sink,
                                         bool labelDisagrees);

bool isSelectedWordPart(std::string_view name);
bool isSelectedPresentationPart(std::string_view name);

}  // namespace qarvo
