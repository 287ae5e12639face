// Whole-file conversion of arbitrary bytes: the first byte picks the name (.txt, .docx, .pptx,
// .xlsx in either case, or one no format takes) with its low half and the size of the output's
// pieces with its high half, the second the converter (or one there is none of); the rest is
// the file. A valid document
// among the seeds is marked (fuzz_input.h) and must convert.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion_check.h"
#include "converter_choice.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qarvo::fuzz;
  const MarkedInput input = readMark(asText(data, size));
  if (input.rest.size() < 2) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.rest.data());
  // Names no format takes stand beside the eight; earlier inputs keep their meaning.
  static const char* const kNames[] = {
      "in.txt", "in.docx", "in.pptx", "in.xlsx", "IN.TXT", "IN.DOCX",   "IN.PPTX", "IN.XLSX",
      "in.txt", "in.docx", "in.pptx", "in.xlsx", "in.doc", "in.xlsx.x", "in",      "in.docx "};
  const std::string name = kNames[bytes[0] % 16];
  // Pieces small enough that a tiny document's output spans many, so that joining them, patching
  // a header in an earlier one and withdrawing an entry across a boundary all happen.
  static const std::size_t kPieceSizes[] = {qarvo::kOutputPieceBytes,
                                            1,
                                            30,
                                            31,
                                            45,
                                            64,
                                            100,
                                            128,
                                            200,
                                            256,
                                            333,
                                            512,
                                            1000,
                                            1024,
                                            4096,
                                            65536};
  const ConversionCase how{input.good, kPieceSizes[bytes[0] >> 4]};
  // One converter byte names an id that no converter has.
  const std::string id = bytes[1] == 0xFF ? std::string("none") : converterFor(bytes[1]);
  checkConversion(std::vector<std::uint8_t>(bytes + 2, bytes + input.rest.size()), name, id, how);
  return 0;
}
