// The one choice of the run-font edit.
#include "files/formats/run_fonts.h"

namespace qarvo {

// Only one path runs: new properties for a run without them, the reopened properties for
// self-closing ones, else every font edit. Cuts apply whenever properties exist.
void applyRunFontEdit(XmlOutput& out, RunFontEdit& edit) {
  auto apply = [&](OutputEdit& e) { out.patch(e.at, e.length, std::move(e.with)); };
  if (!edit.hasProperties) {
    apply(edit.newProperties);
    return;
  }
  if (edit.propertiesCloseThemselves) {
    apply(edit.reopenedProperties);
  } else {
    for (auto& font : edit.fonts) apply(font);
  }
  for (auto& cut : edit.cuts) apply(cut);
}

}  // namespace qarvo
