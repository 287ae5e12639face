// Reads a converted package back with our own reader, for assertions on its entries; every XML
// part in it must read back as well-formed.
#pragma once

#include <string>
#include <vector>

#include "files/files.h"
#include "files/zip/zip_archive.h"
#include "xml_tree.h"

namespace qarvo::test {

struct ReadEntry {
  ZipEntry entry;
  std::string content;
};

inline std::vector<ReadEntry> readBack(const std::vector<std::uint8_t>& bytes,
                                       std::string* comment = nullptr) {
  auto opened = openZip(bytes);
  EXPECT_TRUE(opened.ok()) << opened.failure().message;
  if (!opened) return {};
  ZipArchive archive = std::move(*opened);
  InflateBudget budget{kMaxInflatedBytes};
  std::vector<ReadEntry> out;
  for (const auto& e : archive.entries) {
    auto content = readZipEntry(archive, e, budget);
    EXPECT_TRUE(content.ok()) << e.name;
    out.push_back({e, content ? std::move(*content) : std::string()});
    const std::string& n = e.name;
    bool xml = n.ends_with(".xml") || n.ends_with(".rels");
    if (xml && !e.isFolder()) {
      EXPECT_TRUE(wellFormed(out.back().content)) << n;
    }
  }
  if (comment) *comment = archive.comment;
  return out;
}

inline const ReadEntry* find(const std::vector<ReadEntry>& entries, std::string_view name) {
  for (const auto& e : entries) {
    if (e.entry.name == name) return &e;
  }
  return nullptr;
}

inline std::vector<std::string> names(const std::vector<ReadEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.entry.name);
  return out;
}

}  // namespace qarvo::test
