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

template <Table list>
Result<std::u32string> convertWithList(std::u32string_view text) {
  static const CompiledRules kRules = builtIn(compileRules(tableRules(list), tableName(list)));
  return applyRules(kRules, std::u32string(text));
}

constexpr std::string_view kVelmarith = "Velmarith 1.2";
constexpr std::string_view kKarenKbcUnicode = "KarenKBC Unicode";

constexpr std::array<ConverterEntry, 14> kRegistry = {{
    {"knu", "KNU", convertWithList<Table::knuRules>, kKarenKbcUnicode},
    {"newkaren", "NewKaren", convertWithList<Table::newKarenRules>, kKarenKbcUnicode},
    {"sawkanyaw", "Saw Kanyaw", convertWithList<Table::sawKanyawRules>, kKarenKbcUnicode},
    {"sawcfcr", "Sawcfcr", convertWithList<Table::sawcfcrRules>, kKarenKbcUnicode},
    {"ydn", "YDN_pkn", convertWithList<Table::ydnRules>, kKarenKbcUnicode},
    {"kbts", "KBTS", convertWithList<Table::kbtsRules>, kKarenKbcUnicode},
    {"sawmu", "Sawmu", convertWithList<Table::sawmuRules>, kKarenKbcUnicode},
    {"sbo", "Sbo", convertWithList<Table::sboRules>, kKarenKbcUnicode},
    {"zwekabin", "Zwekabin", convertWithList<Table::zwekabinRules>, kKarenKbcUnicode},
    {"kp1", "Kp1 (East Poe Karen)", convertKp1, kVelmarith},
    {"wininnwa", "WinInnwa", convertWinInnwa, kVelmarith},
    {"wwinburmese", "Wwin_Burmese", convertWwinBurmese, kVelmarith},
    {"zawgyi", "Zawgyi", convertZawgyi, kVelmarith},
    {"karenkbc", "KarenKBC", convertKarenKbc, kKarenKbcUnicode},
}};

}  // namespace

std::span<const ConverterEntry> converterRegistry() { return kRegistry; }

Failure unknownConverter(std::string_view id) {
  return Failure{"unknown converter id: \"" + std::string(id) + "\""};
}

const ConverterEntry* findConverter(std::string_view id) {
  for (const ConverterEntry& entry : kRegistry) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

Result<std::u32string> convertText(std::u32string_view text, std::string_view id) {
  if (const ConverterEntry* entry = findConverter(id)) return entry->convert(text);
  return unknownConverter(id);
}

Result<std::string> convertTextUtf8(std::string_view text, std::string_view id) {
  auto converted = convertText(fromUtf8(text), id);
  if (!converted) return std::move(converted).failure();
  return toUtf8(*converted);
}

std::string_view outputFontFor(std::string_view id) {
  const ConverterEntry* entry = findConverter(id);
  return entry ? entry->outputFont : kKarenKbcUnicode;
}

}  // namespace qarvo
