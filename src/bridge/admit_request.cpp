/*
 * Decides from headers alone how the body of an ipc request is read: dropped, answered now, read
 * under a size limit into a budget hold, or read into a slot of a body sent in pieces.
 * admitRequest screens the request, requires the guard token, then branches on the body id, total
 * and offset headers; attachPieces later joins the pieces for the command's own request.
 */
#include "bridge/admit_request.h"

#include <cctype>
#include <charconv>

#include "bridge/body_limits.h"
#include "bridge/bridge_headers.h"
#include "bridge/bridge_messages.h"

namespace qarvo {

namespace {

// Accepts only a non-empty run of decimal digits that fits size_t; a sign, a space or trailing
// text gives nothing.
std::optional<std::size_t> sizeHeader(const HostRequest& request, std::string_view name) {
  const std::string* text = headerOf(request, std::string(name));
  if (!text || text->empty()) return std::nullopt;
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// A body's name as the bridge makes it: hex digits from the random source.
bool plainId(const std::string* id) {
  if (!id || id->empty() || id->size() > 64) return false;
  for (char c : *id) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

RequestIntake answer(HostAnswer a) {
  RequestIntake intake;
  intake.kind = RequestIntake::Kind::Answer;
  intake.answer = std::move(a);
  return intake;
}

HostAnswer tooLarge(std::size_t limit) { return HostAnswer::failure(bodyTooLarge(limit)); }

bool isJson(const HostRequest& request) {
  const std::string* type = headerOf(request, "content-type");
  // This is a prefix match, so "application/json; charset=utf-8" counts as JSON.
  return type && type->rfind("application/json", 0) == 0;
}

}  // namespace

RequestIntake admitRequest(const Bridge& bridge, BodyPieces& pieces, const HostRequest& request,
                           Screening* screened) {
  Screening local;
  Screening& s = screened ? *screened : local;
  s = screenRequest(bridge, request);
  if (s.kind == Dispatch::Kind::Drop) return {};
  // Its body may be one the web view cannot read without ending the program, and nothing else
  // about the request tells: only a body the frame's guard has looked at is ever read.
  const std::string* guard = headerOf(request, std::string(kGuardHeader));
  if (!guard || *guard != bridge.guardToken) {
    return answer(HostAnswer::failure(kUnguardedRequest));
  }
  // The screening's own answer is given only after the guard check has passed.
  if (s.kind == Dispatch::Kind::Answer) return answer(std::move(s.answer));

  const std::string* id = headerOf(request, std::string(kBodyIdHeader));
  if (!id) {
    // Without a body id the whole body comes in this request, bounded by the JSON or raw limit,
    // with every reserved byte charged to one hold.
    const std::size_t limit = isJson(request) ? kMaxJsonBodyBytes : kMaxBodyBytes;
    RequestIntake intake;
    intake.kind = RequestIntake::Kind::Read;
    intake.limit = limit;
    intake.answer = tooLarge(limit);
    // The hold is shared with the reserve closure, so the reserved bytes stay counted until both
    // the intake and the closure are gone.
    auto hold = std::make_shared<BodyBudget::Hold>();
    intake.reserve = [&budget = pieces.budget(), hold](std::size_t bytes) {
      return budget.grow(*hold, bytes);
    };
    intake.hold = std::move(hold);
    intake.busy = HostAnswer::failure(std::string(kTooManyBodies));
    return intake;
  }
  if (!plainId(id)) return answer(HostAnswer::failure(kBadPieces));
  // Only the discard header's presence counts, not its value.
  if (headerOf(request, std::string(kBodyDiscardHeader))) {
    pieces.discard(*id);
    return answer(HostAnswer::success(nullptr));
  }
  const std::string* totalText = headerOf(request, std::string(kBodyTotalHeader));
  const auto total = sizeHeader(request, kBodyTotalHeader);
  // A total header that is present but unreadable is refused rather than treated as absent.
  if (totalText && !total) return answer(HostAnswer::failure(kBadPieces));
  const std::string* offsetText = headerOf(request, std::string(kBodyOffsetHeader));
  if (!offsetText && !total) return answer(HostAnswer::failure(kBadPieces));
  if (!offsetText) {
    // The command's own request: its body is the pieces', so it brings none.
    RequestIntake intake;
    // The joined pieces are put in place later by attachPieces.
    intake.kind = RequestIntake::Kind::Read;
    intake.answer = tooLarge(0);
    return intake;
  }
  const auto offset = sizeHeader(request, kBodyOffsetHeader);
  const auto length = sizeHeader(request, kBodyLengthHeader);
  if (!offset || !length) return answer(HostAnswer::failure(kBadPieces));
  auto slot = pieces.slotFor(*id, *offset, *length, total);
  // slotFor gives either a slot or a refusal string, which is answered as it stands.
  if (auto* refused = std::get_if<std::string>(&slot)) {
    return answer(HostAnswer::failure(*refused));
  }
  RequestIntake intake;
  intake.kind = RequestIntake::Kind::ReadInto;
  intake.limit = *length;
  // The raw buffer stays valid because the filled closure below owns the slot that holds it.
  intake.into = std::get<PieceSlot>(slot).buffer.get();
  intake.answer = HostAnswer::failure(kPieceShort);
  // The slot goes once its piece is in: a body given up meanwhile is released with it.
  intake.filled = [&pieces, held = std::get<PieceSlot>(std::move(slot))](bool whole) mutable {
    auto failure = pieces.arrived(held, whole);
    // Resetting held releases the slot right after its arrival is recorded, not when the closure
    // is destroyed.
    held = {};
    return failure ? HostAnswer::failure(std::move(*failure)) : HostAnswer::success(nullptr);
  };
  return intake;
}

std::optional<HostAnswer> attachPieces(BodyPieces& pieces, HostRequest& request) {
  const std::string* id = headerOf(request, std::string(kBodyIdHeader));
  if (!id) return std::nullopt;
  const auto total = sizeHeader(request, kBodyTotalHeader);
  // Here a total is required, and an invalid id or a missing total is a failure rather than a
  // pass-through.
  if (!plainId(id) || !total) return HostAnswer::failure(kBadPieces);
  auto body = pieces.take(*id, *total);
  if (auto* missing = std::get_if<std::string>(&body)) return HostAnswer::failure(*missing);
  // On success the joined body replaces the request's and nullopt lets the command run.
  request.body = std::move(std::get<RequestBody>(body));
  return std::nullopt;
}

}  // namespace qarvo
