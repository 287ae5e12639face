// Bindings of the engine module: the converter registry, conversion by id, the output font per
// converter, whether a converter may convert line by line, and the segment-aware KarenKBC
// conversion. No logic lives here.
#include <emscripten/bind.h>

#include "engine/engine.h"
#include "engine/line_by_line.h"
#include "wasm/js_string.h"

namespace qarvo {
namespace {

// Lists each registered converter as an {id, name} object, in registry order.
emscripten::val registryForJs() {
  emscripten::val list = emscripten::val::array();
  for (const ConverterEntry& e : converterRegistry()) {
    emscripten::val entry = emscripten::val::object();
    entry.set("id", std::string(e.id));
    entry.set("name", std::string(e.name));
    list.call<void>("push", entry);
  }
  return list;
}

// A failed conversion comes back as a returned Error carrying its message rather than a thrown
// exception; success returns the converted string.
emscripten::val convertTextForJs(const std::u16string& text, const std::string& id) {
  auto converted = convertText(fromJs(text), id);
  if (!converted) return jsError(converted.failure().message);
  return toJs(*converted);
}

// Returns a boolean for the id, or an Error carrying the lookup's failure message.
emscripten::val convertsLineByLineForJs(const std::string& id) {
  auto lineByLine = convertsLineByLine(id);
  if (!lineByLine) return jsError(lineByLine.failure().message);
  return emscripten::val(*lineByLine);
}

std::string outputFontForJs(const std::string& id) { return std::string(outputFontFor(id)); }

// Takes a JS array of strings and returns an array of the converted strings. All segments are
// handed to the engine in one call, so each one converts with the others in view.
emscripten::val convertKarenKbcSegmentsForJs(const emscripten::val& segments) {
  const unsigned n = segments["length"].as<unsigned>();
  std::vector<std::u32string> in;
  in.reserve(n);
  for (unsigned i = 0; i < n; ++i) in.push_back(fromJs(segments[i].as<std::u16string>()));
  emscripten::val out = emscripten::val::array();
  for (const std::u32string& s : convertKarenKbcSegments(in)) out.call<void>("push", toJs(s));
  return out;
}

}  // namespace
}  // namespace qarvo

// Each helper is exported under the JS name that the module's script calls.
EMSCRIPTEN_BINDINGS(qarvo_engine) {
  emscripten::function("converterRegistry", &qarvo::registryForJs);
  emscripten::function("convertText", &qarvo::convertTextForJs);
  emscripten::function("outputFontFor", &qarvo::outputFontForJs);
  emscripten::function("convertsLineByLine", &qarvo::convertsLineByLineForJs);
  emscripten::function("convertKarenKbcSegments", &qarvo::convertKarenKbcSegmentsForJs);
}
