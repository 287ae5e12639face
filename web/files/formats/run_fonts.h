// The run-font edit shared by Word runs, PowerPoint runs and workbook rich-text runs: where a
// converted run's properties and font elements stand, learnt while the run is written, and the
// one choice made when it turns out to hold converted text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/xml/xml_output.h"

namespace qarvo {

// Replaces `length` written bytes at `at` by `with`; length 0 inserts.
struct OutputEdit {
  std::size_t at = 0, length = 0;
  std::string with;
};

struct RunFontEdit {
  // Without properties: new properties naming the family, at the run's head.
  OutputEdit newProperties;
  bool hasProperties = false;
  // Properties that close themselves: written again, open, holding the new font elements.
  bool propertiesCloseThemselves = false;
  OutputEdit reopenedProperties;
  // Otherwise, per font element: the found one rewritten to name the family, or a new one
  // inserted where it belongs.
  std::vector<OutputEdit> fonts;
  // Made whenever the run has properties: elements of them that would override the family.
  std::vector<OutputEdit> cuts;
};

// Patches the run's fonts into out; the edit is spent.
void applyRunFontEdit(XmlOutput& out, RunFontEdit& edit);

}  // namespace qarvo
