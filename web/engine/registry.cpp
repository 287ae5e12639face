// The converter registry, conversion by id and the output font per converter. Converters that are
// one rule list compile their list once, on first use, and share it between calls.
#include <array>

#include "engine/engine.h"
#include "engine/karen_kbc.h"
#include "engine/kp1.h"
#include "engine/rules.h"
#include "engine/tables/tables.h"
#include "engine/utf.h"
#include "engine/via_zawgyi.h"
#include "engine/zawgyi.h"

namespace qarvo {
namespace {

// Each Table value instantiates its own function, so each list has its own static, compiled on the
// first call and shared by later calls; a list that fails to compile aborts through builtIn.
// applyRules takes the text by value, hence the copy into a u32string.
template <Table list>
Result<std::u32string> convertWithList(std::u32string_view text) {
  static const CompiledRules kRules = builtIn(compileRules(tableRules(list), tableName(list)));
  return applyRules(kRules, std::u32string(text));
}

// convertText scans these entries in order, so an id resolves to its first entry; the ids in
// kVelmarithIds all appear here.
constexpr std::array<ConverterEntry, 14> kRegistry = {{
    {"knu", "KNU", convertWithList<Table::knuRules>},
    {"newkaren", "NewKaren", convertWithList<Table::newKarenRules>},
    {"sawkanyaw", "Saw Kanyaw", convertWithList<Table::sawKanyawRules>},
    {"sawcfcr", "Sawcfcr", convertWithList<Table::sawcfcrRules>},
    {"ydn", "YDN_pkn", convertWithList<Table::ydnRules>},
    {"kbts", "KBTS", convertWithList<Table::kbtsRules>},
    {"sawmu", "Sawmu", convertWithList<Table::sawmuRules>},
    {"sbo", "Sbo", convertWithList<Table::sboRules>},
    {"zwekabin", "Zwekabin", convertWithList<Table::zwekabinRules>},
    {"kp1", "Kp1 (East Poe Karen)", convertKp1},
    {"wininnwa", "WinInnwa", convertWinInnwa},
    {"wwinburmese", "Wwin_Burmese", convertWwinBurmese},
    {"zawgyi", "Zawgyi", convertZawgyi},
    {"karenkbc", "KarenKBC", convertKarenKbc},
}};

// The converters to which outputFontFor assigns the Velmarith font.
constexpr std::array<std::string_view, 4> kVelmarithIds = {"kp1", "zawgyi", "wininnwa",
                                                           "wwinburmese"};

}  // namespace

std::span<const ConverterEntry> converterRegistry() { return kRegistry; }

Failure unknownConverter(std::string_view id) {
  return Failure{"unknown converter id: \"" + std::string(id) + "\""};
}

// A linear search over the registry; an id with no entry yields a failure rather than a fault.
Result<std::u32string> convertText(std::u32string_view text, std::string_view id) {
  for (const ConverterEntry& entry : kRegistry) {
    if (entry.id == id) return entry.convert(text);
  }
  return unknownConverter(id);
}

// Decodes the UTF-8 input, converts it and re-encodes the result; a failure from the converter is
// passed up unchanged.
Result<std::string> convertTextUtf8(std::string_view text, std::string_view id) {
  auto converted = convertText(fromUtf8(text), id);
  if (!converted) return std::move(converted).failure();
  return toUtf8(*converted);
}

// Any id not in kVelmarithIds, unknown ids included, gets the KarenKBC font: "kp1" gives Velmarith
// 1.2, "knu" gives KarenKBC Unicode.
std::string_view outputFontFor(std::string_view id) {
  for (const std::string_view velmarith : kVelmarithIds) {
    if (id == velmarith) return "Velmarith 1.2";
  }
  return "KarenKBC Unicode";
}

}  // namespace qarvo
