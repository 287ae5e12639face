// The per-format conversions that a file conversion dispatches to. A container format is
// opened, converted one part (or worksheet) at a time, and finished by writing its package.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/files.h"

namespace qarvo {

class ContainerConversion {
 public:
  virtual ~ContainerConversion() = default;
  virtual void open() = 0;
  virtual int partCount() const = 0;
  virtual void convertPart(int k) = 0;
  virtual ConvertedFile finish() = 0;
};

ConvertedFile convertTextFile(std::string_view bytes, std::string_view id);

// The bytes must outlive the conversion.
std::unique_ptr<ContainerConversion> wordConversion(std::span<const std::uint8_t> bytes,
                                                    std::string id);
std::unique_ptr<ContainerConversion> presentationConversion(std::span<const std::uint8_t> bytes,
                                                            std::string id);
std::unique_ptr<ContainerConversion> workbookConversion(std::span<const std::uint8_t> bytes,
                                                        std::string id);

std::string convertWordPart(std::string text, std::string_view id);
// Answers nothing when the part holds no run to convert.
std::optional<std::string> convertPresentationRuns(std::string text, std::string_view id);

bool isSelectedWordPart(std::string_view name);
bool isSelectedPresentationPart(std::string_view name);

}  // namespace qarvo
