// Our namespace layer against Expat's own namespace mode: the input is one XML part, read by
// streamXml and by the oracle; both must take or refuse it alike and hand a handler the same
// events up to the end or the refusal (names as namespace, local part and prefix, attributes,
// declarations, byte offsets, text in the same pieces, the scope in the same state).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "expat_namespace_oracle.h"
#include "files/xml/xml_stream.h"
#include "fuzz_input.h"

using namespace qarvo;

namespace {

void spell(std::string& out, const XmlName& n) {
  out.append("{").append(n.ns).append("}").append(n.prefix).append(":").append(n.local);
}

class Recorder : public XmlHandler {
 public:
  explicit Recorder(const NamespaceScope& scope) : scope_(scope) {}
  std::string events;
  XmlMark startElement(const XmlElement& e) override {
    events += "<";
    spell(events, e.name);
    for (const auto& a : e.attributes) {
      events += " ";
      spell(events, a.name);
      events.append("=").append(a.value);
    }
    for (const auto& d : e.declarations) {
      events.append(" xmlns:").append(d.prefix).append("=").append(d.uri);
      events.append(" now ").append(scope_.uri(d.prefix));
    }
    events += " in ";
    spell(events, e.parent);
    events += where(e.begin, e.end, e.depth, e.parentMark);
    events += e.selfClosing ? " self" : "";
    // The scope as the handler sees it: its default namespace and the element's own prefix.
    events.append(" scope ").append(scope_.uri("")).append(" ").append(scope_.uri(e.name.prefix));
    events += "\n";
    return ++marks_;
  }
  void endElement(const XmlEnd& e) override {
    events += "</";
    spell(events, e.name);
    events += " in ";
    spell(events, e.parent);
    events += where(e.begin, e.end, e.depth, e.parentMark) + " #" + std::to_string(e.mark) + "\n";
  }
  void text(std::string_view decoded, XmlMark enclosing) override {
    events.append("'").append(decoded).append("' #").append(std::to_string(enclosing));
    events += "\n";
  }

 private:
  std::string where(std::size_t begin, std::size_t end, int depth, XmlMark parentMark) const {
    return " @" + std::to_string(begin) + "-" + std::to_string(end) + " d" + std::to_string(depth) +
           " p#" + std::to_string(parentMark) + " g" + std::to_string(scope_.generation());
  }
  const NamespaceScope& scope_;
  XmlMark marks_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::asText(data, size);
  // Expat reads text that opens with a NUL in its first two bytes as UTF-16, in either mode; the
  // reader refuses it before (a NUL is no character of XML read as UTF-8).
  if (text.substr(0, 2).find('\0') != std::string_view::npos) {
    struct : XmlHandler {
      XmlMark startElement(const XmlElement&) override { return 0; }
    } ignore;
    NamespaceScope scope;
    fuzz::require(!streamXml(text, "refused", ignore, scope), "text read as UTF-16 is taken");
    return 0;
  }
  NamespaceScope oursScope, oracleScope;
  Recorder ours(oursScope), oracle(oracleScope);
  auto parsed = streamXml(text, "refused", ours, oursScope);
  bool taken = fuzz::oracleStreamXml(text, oracle, oracleScope);
  // Refused for want of memory says nothing of the text.
  if (!parsed && parsed.failure().message != "refused") return 0;
  if (bool(parsed) != taken || ours.events != oracle.events) {
    std::fprintf(stderr, "ours %s, Expat's namespace mode %s\n--- ours\n%s--- Expat\n%s",
                 parsed ? "takes it" : "refuses it", taken ? "takes it" : "refuses it",
                 ours.events.c_str(), oracle.events.c_str());
    fuzz::broken("the namespace layer differs from Expat's namespace mode");
  }
  return 0;
}
