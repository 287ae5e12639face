// Tiny documents of each format, made here part by part: the seeds of the file targets and the
// frame that the XML-part target puts its fuzzed part into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarvo::fuzz {

struct Part {
  std::string name;
  std::string content;
};

enum class Format { Text, Word, Presentation, Workbook };

struct Sample {
  Format format;
  std::string fileName;  // "sample.docx"
  std::vector<Part> parts;
};

std::vector<Sample> samplePackages();

// The parts as a zip archive, alternately stored and deflated.
std::vector<std::uint8_t> zipOf(const std::vector<Part>& parts);

}  // namespace qarvo::fuzz
