// The XML path of file conversion on arbitrary parts: the first byte picks a part of a sample
// document, the second the converter, and the rest replaces that part; the document is converted
// through the public file-conversion interface like any chosen file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion_check.h"
#include "converter_choice.h"
#include "files/file_error.h"
#include "files/xml/xml_stream.h"
#include "fuzz_input.h"
#include "xml_part_slots.h"

using namespace qarvo::fuzz;

namespace {

struct Ignore : qarvo::XmlHandler {
  qarvo::XmlMark startElement(const qarvo::XmlElement&) override { return 0; }
};

// A refusal says where in the part the parser stopped: a place within the part, and a reason.
void checkRefusalPlace(std::string_view text) {
  Ignore handler;
  qarvo::NamespaceScope scope;
  auto parsed = qarvo::streamXml(text, "refused", handler, scope);
  // Only a refusal of the text itself says where; one for want of memory has no place.
  if (parsed || parsed.failure().message != "refused") return;
  const qarvo::XmlRefusalDetail& d = parsed.failure().xml;
  if (d.line < 1 || d.byteOffset > text.size() || d.description.empty())
    broken("a refusal does not say where in the part it stopped");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::vector<Sample> kSamples = samplePackages();
  const PartSlot& slot = kPartSlots[data[0] % kPartSlots.size()];
  const std::string id = converterFor(data[1]);
  checkRefusalPlace(asText(data + 2, size - 2));
  for (Sample sample : kSamples) {
    if (sample.format != slot.format) continue;
    for (Part& part : sample.parts) {
      if (part.name == slot.part) part.content = std::string(asText(data + 2, size - 2));
    }
    checkConversion(zipOf(sample.parts), sample.fileName, id);
  }
  return 0;
}
