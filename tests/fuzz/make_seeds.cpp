// Writes the seed corpus of every fuzz target into <folder>/<target>/: tiny documents, texts,
// patterns and requests made here. Usage: fuzz_make_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "sample_packages.h"
#include "xml_part_slots.h"

namespace {

using namespace qarvo::fuzz;
namespace fs = std::filesystem;

const std::string kSep(1, kFieldSeparator);

std::string joined(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? kSep : "") + fields[i];
  return out;
}

std::string asString(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Typed text of the legacy fonts: ASCII that the maps rewrite, Zawgyi and Unicode Myanmar, the
// KarenKBC quote pairs, and text across which the reordering rules look.
const char* const kTexts[] = {
    "u&Ekm;f",
    "=a= ++b++ ==",
    "\xE1\x80\x80\xE1\x80\xBC\xE1\x80\xAC\xE1\x80\xB8",
    "\xE1\x80\xB1\xE1\x80\x80\xE1\x80\xAC\xE1\x80\xBA",
    "\xE1\x81\x82\xE1\x80\x95\xE1\x80\xAD\xE1\x80\xAF",
    "jynf;nif; trsKd;om;",
    ("0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz "
     "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"),
    "\r\n\t line\xE2\x80\xA8two",
};

// Patterns in the rule language with replacements and a text each.
const char* const kRules[][3] = {
    {"a", "b", "banana"},
    {"(a)(n)", "$2$1", "banana"},
    {"(?<x>an)+", "[$<x>]", "banana"},
    {"\\u1031([\\u1000-\\u1021])", "$1\\u1031", "\xE1\x80\xB1\xE1\x80\x80"},
    {"(?<!a)n(?=a)", "N", "banana"},
    {"(?!b)[^n]{1,2}", "_", "banana"},
    {"^b|a$", "", "banana"},
    {"(.)\\1", "<$1>", "aabbcc"},
    {"[\\d\\s\\w.]*?x", "y", "a1 x"},
    {"(a|b|)+c", "C", "ababc"},
    {"\\(\\)\\[\\]\\{\\}\\\\\\.\\*\\+\\?\\|\\^\\$", "ok", "()[]{}\\.*+?|^$"},
};

std::vector<std::string> converterSeeds() {
  std::vector<std::string> out;
  for (const char* t : kTexts) out.push_back("\x01" + std::string(t));
  // The same texts as 32-bit code points, and values outside Unicode.
  std::string points = "\x80";
  for (char32_t c : {0x1000u, 0x103Cu, 0x1031u, 0x3Du, 0xD800u, 0x110000u, 0xFFFFFFFFu}) {
    for (int k = 0; k < 4; ++k) points.push_back(char((c >> (8 * k)) & 0xFF));
  }
  out.push_back(points);
  return out;
}

std::vector<std::string> ruleSeeds() {
  std::vector<std::string> out;
  for (const auto& r : kRules) out.push_back(joined({r[0], r[1], r[2]}));
  return out;
}

std::vector<std::string> zipSeeds() {
  std::vector<std::string> out;
  for (const Sample& s : samplePackages()) {
    if (s.format != Format::Text) out.push_back(asString(zipOf(s.parts)));
  }
  out.push_back(asString(zipOf({{"folder/", ""}, {"a.txt", "a"}, {"empty", ""}})));
  return out;
}

std::string fileBytes(const Sample& s) {
  return s.format == Format::Text ? s.parts[0].content : asString(zipOf(s.parts));
}

std::vector<std::string> fileSeeds() {
  std::vector<std::string> out;
  for (const Sample& s : samplePackages()) {
    for (char converter : {0, 9, 12, 13}) {
      out.push_back(std::string(1, char(s.format)) + converter + fileBytes(s));
    }
  }
  return out;
}

std::vector<std::string> xmlPartSeeds() {
  std::vector<std::string> out;
  const auto samples = samplePackages();
  for (std::size_t k = 0; k < kPartSlots.size(); ++k) {
    for (const Sample& s : samples) {
      for (const Part& p : s.parts) {
        if (s.format != kPartSlots[k].format || p.name != kPartSlots[k].part) continue;
        for (char converter : {0, 13})
          out.push_back(std::string(1, char(k)) + converter + p.content);
      }
    }
  }
  return out;
}

std::vector<std::string> shellSeeds() {
  const std::string key = "0123456789abcdefghij";
  const std::string bridge = "qarvo-invoke-key:" + key +
                             "\nqarvo-origin:qarvo://localhost\nqarvo-callback:1\nqarvo-error:2";
  return {
      // The ipc scheme: a write of raw bytes, one with options, a JSON write, the save dialog.
      std::string(1, '\0') +
          joined({"plugin:fs|write_file", bridge + "\npath:%2Ftmp%2Fx.txt", "new"}),
      "\x02" + joined({"plugin:fs|write_file", "path:..%2Fsaved.docx\noptions:{\"append\":true}",
                       "more"}),
      "\x02" + joined({"plugin:fs|write_file",
                       "content-type:application/json\npath:%2Fetc%2Fqarvo-fuzz", "[65,66]"}),
      "\x02" + joined({"plugin:dialog|save", "content-type:application/json",
                       "{\"options\":{\"title\":\"Save\",\"defaultPath\":\"a.docx\","
                       "\"filters\":[{\"name\":\"Word\",\"extensions\":[\"docx\"]}]}}"}),
      "\x06" + joined({"plugin:fs|write_file", "path:file:%2F%2F%2Ftmp%2Fy", "x"}),
      "\x02" + joined({"plugin:fs|write_file", "path:saved.docx", "new"}),
      "\x02" + joined({"plugin:fs|write_file", "path:saved.docx\noptions:{\"append\":true}", "+"}),
      "\x02" + joined({"plugin:fs|write_file", "path:folder%2F..%2Fsaved.docx", "x"}),
      "\x02" + joined({"plugin:__qarvo_channel__|fetch", "", ""}),
      // The script message.
      "\x03{\"cmd\":\"plugin:fs|write_file\",\"headers\":{\"Path\":\"a.txt\",\"options\":"
      "{\"append\":1}},\"payload\":[1,2,3]}",
      "\x01{\"cmd\":\"plugin:dialog|save\",\"headers\":{\"qarvo-invoke-key\":\"" + key +
          "\",\"qarvo-origin\":\"qarvo://localhost\",\"qarvo-callback\":\"1\",\"qarvo-error\":"
          "\"2\"},\"payload\":{\"options\":{\"defaultPath\":\"../../x\"}}}",
  };
}

void writeAll(const fs::path& folder, const std::vector<std::string>& seeds) {
  fs::create_directories(folder);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  writeAll(folder / "fuzz_converters", converterSeeds());
  writeAll(folder / "fuzz_rules", ruleSeeds());
  writeAll(folder / "fuzz_zip_reader", zipSeeds());
  writeAll(folder / "fuzz_file_conversion", fileSeeds());
  writeAll(folder / "fuzz_xml_part", xmlPartSeeds());
  writeAll(folder / "fuzz_shell_request", shellSeeds());
  return 0;
}
