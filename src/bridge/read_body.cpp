/*
 * Reads a scheme request's body through its BodyReader: into memory when it is JSON, otherwise
 * into a spool file that is mapped back. Both read in steps, ask the intake to reserve each step's
 * room first, and stop at the first step that comes back short. Reading one byte past intake.limit
 * is how an oversize body is told apart; it gets intake.answer, as a failed read does, while a
 * refused reservation gets intake.busy.
 */
#include "bridge/read_body.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bridge/spool_file.h"

namespace qarvo {

namespace {

// Fills `into` up to `room` bytes: how many came, or below 0 when the body cannot be read.
long fill(const BodyReader& read, std::uint8_t* into, std::size_t room) {
  std::size_t filled = 0;
  // Loops because the reader may return fewer bytes than asked; 0 ends the body and a negative
  // value fails it.
  while (filled < room) {
    long n = read(into + filled, room - filled);
    if (n < 0) return -1;
    if (n == 0) break;
    filled += std::size_t(n);
  }
  return long(filled);
}

// A JSON body is small (its limit is a few MiB): read up to one byte past the limit, which tells a
// body over it.
std::variant<RequestBody, HostAnswer> readInMemory(const BodyReader& read,
                                                   const RequestIntake& intake) {
  Bytes body;
  constexpr std::size_t kStepBytes = std::size_t{64} << 10;
  for (;;) {
    // With a 100-byte limit the first step has room for 101: a body of 101 bytes fills it and is
    // refused, one of 100 comes back short and is returned.
    const std::size_t room = std::min(kStepBytes, intake.limit + 1 - body.size());
    if (intake.reserve && !intake.reserve(room)) return intake.busy;
    const std::size_t at = body.size();
    body.resize(at + room);
    long n = fill(read, body.data() + at, room);
    if (n < 0) return intake.answer;
    // Trims the vector to what actually came, so a short last step leaves no unused tail.
    body.resize(at + std::size_t(n));
    if (body.size() > intake.limit) return intake.answer;
    if (std::size_t(n) < room) return body;
  }
}

// Keeps the spool and the intake's hold alive together for as long as the mapped bytes are held.
struct SpooledBody {
  std::unique_ptr<SpoolFile> spool;
  std::shared_ptr<const void> hold;
};

std::variant<RequestBody, HostAnswer> readToSpool(const BodyReader& read,
                                                  const RequestIntake& intake) {
  constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  std::vector<std::uint8_t> block(kBlockBytes);
  std::unique_ptr<SpoolFile> spool;
  std::size_t total = 0;
  for (;;) {
    const std::size_t room = std::min(kBlockBytes, intake.limit + 1 - total);
    if (intake.reserve && !intake.reserve(room)) return intake.busy;
    long n = fill(read, block.data(), room);
    if (n < 0) return intake.answer;
    // Checked before writing, so no byte past the limit reaches the spool.
    if (total + std::size_t(n) > intake.limit) return intake.answer;
    if (n > 0) {
      // The spool file is created only once a byte has come, so an empty body makes no file.
      if (!spool) {
        auto made = SpoolFile::create();
        if (auto* failure = std::get_if<std::string>(&made)) return HostAnswer::failure(*failure);
        spool = std::move(std::get<std::unique_ptr<SpoolFile>>(made));
      }
      if (auto failure = spool->write(total, {block.data(), std::size_t(n)})) {
        return HostAnswer::failure(*failure);
      }
      total += std::size_t(n);
    }
    // A short step means the reader reached the body's end.
    if (std::size_t(n) < room) break;
  }
  // An empty body comes back as empty bytes, without a spool and without the intake's hold.
  if (total == 0) return Bytes{};
  auto mapped = spool->map(total);
  if (auto* failure = std::get_if<std::string>(&mapped)) return HostAnswer::failure(*failure);
  const auto bytes = std::get<std::span<const std::uint8_t>>(mapped);
  return MappedBody{std::make_shared<SpooledBody>(SpooledBody{std::move(spool), intake.hold}),
                    bytes};
}

}  // namespace

std::variant<RequestBody, HostAnswer> readBody(const BodyReader& read, const RequestIntake& intake,
                                               bool json) {
  return json ? readInMemory(read, intake) : readToSpool(read, intake);
}

}  // namespace qarvo
