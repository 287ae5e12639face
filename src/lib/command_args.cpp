/*
 * Parses JSON under a depth bound by handing nlohmann's SAX parser a builder that counts open
 * arrays and objects. It also checks the depth of an existing value without recursion, and reads
 * one argument out of a request's JSON body, wrapping each failure in the "invalid args" text.
 */
#include "lib/command_args.h"

#include <vector>

namespace qarvo {

namespace {

using Json = nlohmann::json;

// The DOM builder with a count of open arrays and objects: the text is read without recursion, and
// reading stops at the first level too many.
class DepthLimitedBuilder {
 public:
  // With `false`, the DOM parser reports errors by returning false instead of throwing.
  explicit DepthLimitedBuilder(Json& out) : dom_(out, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) {
    return dom_.number_float(v, s);
  }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  // The depth is checked before the level is built, and returning false stops sax_parse. With the
  // bound at 32, 32 nested arrays parse, and the 33rd opening takes depth_ to 33 and fails.
  bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
  bool end_object() { return close() && dom_.end_object(); }
  bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
  bool end_array() { return close() && dom_.end_array(); }
  // Keeps the parser's description; the DOM parser, built without exceptions, returns false here.
  bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& e) {
    error = e.what();
    return dom_.parse_error(at, token, e);
  }

  std::string error;

 private:
  bool open() {
    if (++depth_ <= kMaxJsonDepth) return true;
    // Lets parseJsonWithin report the depth rather than a generic error.
    error = tooDeepDescription();
    return false;
  }
  bool close() {
    --depth_;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t depth_ = 0;
};

}  // namespace

bool nestsWithin(const Json& value, std::size_t limit) {
  struct Open {
    const Json* node;
    std::size_t depth;
  };
  std::vector<Open> pending;
  // A scalar is never pushed, so it passes any limit, even 0. For [[1]] with limit 1, the inner
  // array is popped at depth 2 and the result is false.
  if (value.is_structured()) pending.push_back({&value, 1});
  while (!pending.empty()) {
    Open open = pending.back();
    pending.pop_back();
    if (open.depth > limit) return false;
    // Iterating an object yields its values, so keys add no depth.
    for (const Json& child : *open.node) {
      if (child.is_structured()) pending.push_back({&child, open.depth + 1});
    }
  }
  return true;
}

ParsedJson parseJsonWithin(std::string_view text) {
  ParsedJson parsed;
  DepthLimitedBuilder builder(parsed.value);
  if (!Json::sax_parse(text, &builder)) {
    // A failed parse may leave a partly built value, so it is replaced by a discarded one.
    parsed.value = Json(Json::value_t::discarded);
    parsed.error = builder.error.empty() ? std::string("invalid JSON") : builder.error;
  }
  return parsed;
}

std::string tooDeepDescription() {
  return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

std::string invalidArgs(std::string_view command, std::string_view key,
                        std::string_view description) {
  std::string text = "invalid args `";
  // invalidArgs("f", "path", "x") gives "invalid args `path` for command `f`: x".
  text.append(key).append("` for command `").append(command).append("`: ").append(description);
  return text;
}

Decoded<const Json*> rawArgument(const HostRequest& request, std::string_view command,
                                 std::string_view key) {
  const std::string c(command), k(key);
  // Any body that is not JSON gets the text naming a bytes payload.
  if (!std::holds_alternative<Json>(request.body)) {
    return {std::nullopt, invalidArgs(command, key,
                                      "command " + c + " expected a value for key " + k +
                                          " but the IPC call used a bytes payload")};
  }
  const Json& body = std::get<Json>(request.body);
  // A body that is an array or a scalar is treated like one missing the key.
  auto found = body.is_object() ? body.find(k) : body.end();
  if (found == body.end()) {
    return {std::nullopt, invalidArgs(command, key, "command " + c + " missing required key " + k)};
  }
  // The pointer is into request.body and stays valid only while that body is unchanged.
  return {&*found, {}};
}

}  // namespace qarvo
