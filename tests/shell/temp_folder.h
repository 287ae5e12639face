// A fresh folder per test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qarvo::test {

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qarvo-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX inside the buffer itself, so it gets a writable copy of the
    // pattern.
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeText(const std::string& path, const std::string& text) {
  // The temporary stream truncates the file and is closed at the end of this statement.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace qarvo::test
