// Whole-file conversion of arbitrary bytes: the first byte picks the name (.txt, .docx, .pptx,
// .xlsx in either case, or one no format takes), the second the converter; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion_check.h"
#include "converter_choice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Names no format takes stand beside the eight; earlier inputs keep their meaning.
  static const char* const kNames[] = {
      "in.txt", "in.docx", "in.pptx", "in.xlsx", "IN.TXT", "IN.DOCX",   "IN.PPTX", "IN.XLSX",
      "in.txt", "in.docx", "in.pptx", "in.xlsx", "in.doc", "in.xlsx.x", "in",      "in.docx "};
  const std::string name = kNames[data[0] % 16];
  const std::string id = qarvo::fuzz::converterFor(data[1]);
  qarvo::fuzz::checkConversion(std::vector<std::uint8_t>(data + 2, data + size), name, id);
  return 0;
}
