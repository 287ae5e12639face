// Reads a converted package back with our own reader, for assertions on its entries.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/zip_archive.h"

namespace qarvo::test {

struct ReadEntry {
  ZipEntry entry;
  std::string content;
};

inline std::vector<ReadEntry> readBack(const std::vector<std::uint8_t>& bytes,
                                       std::string* comment = nullptr) {
  ZipArchive archive = openZip(bytes);
  InflateBudget budget{MAX_INFLATED_BYTES};
  std::vector<ReadEntry> out;
  for (const auto& e : archive.entries) out.push_back({e, readZipEntry(archive, e, budget)});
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

// A part printed compactly without its declaration, to compare with expected markup.
inline std::string canonical(const std::string& xml) {
  pugi::xml_document doc;
  doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
  struct W : pugi::xml_writer {
    std::string out;
    void write(const void* d, size_t n) override { out.append(static_cast<const char*>(d), n); }
  } w;
  doc.document_element().print(w, "", pugi::format_raw);
  return w.out;
}

}  // namespace qarvo::test
