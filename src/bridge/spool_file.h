// Where a body sent in pieces waits for its command: a file with no name in the user's temporary
// folder, readable by the user alone, so that a kill at any moment leaves nothing behind and the
// bytes never sit in the program's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace qarvo {

class SpoolFile {
 public:
  // An empty spool, or the failure text.
  static std::variant<std::unique_ptr<SpoolFile>, std::string> create();
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // Every byte at `offset`, or the failure text.
  std::optional<std::string> write(std::size_t offset, std::span<const std::uint8_t> bytes);
  // Moves the pieces at the given offsets (offset → length, none overlapping) together from the
  // start, in the order of their offsets, closing the gaps between them. Before any mapping.
  std::optional<std::string> closeGaps(const std::map<std::size_t, std::size_t>& pieces);
  // The first `length` bytes, mapped read-only: valid while the spool lives. `length` is not 0.
  std::variant<std::span<const std::uint8_t>, std::string> map(std::size_t length);

 private:
  explicit SpoolFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  void* mapped_ = nullptr;
  std::size_t mappedLength_ = 0;
};

// The folder spools go to: $TMPDIR when it names one, else /tmp.
std::string spoolFolder();

}  // namespace qarvo
