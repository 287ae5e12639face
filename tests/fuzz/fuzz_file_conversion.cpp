// Whole-file conversion of arbitrary bytes: the first byte picks the extension (.txt, .docx,
// .pptx, .xlsx, in either case), the second the converter; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion_check.h"
#include "converter_choice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const char* const kNames[] = {"in.txt", "in.docx", "in.pptx", "in.xlsx",
                                       "IN.TXT", "IN.DOCX", "IN.PPTX", "IN.XLSX"};
  const std::string name = kNames[data[0] % 8];
  const std::string id = qarvo::fuzz::converterFor(data[1]);
  qarvo::fuzz::checkConversion(std::vector<std::uint8_t>(data + 2, data + size), name, id);
  return 0;
}
