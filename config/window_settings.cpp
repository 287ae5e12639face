#include "config/window_settings.h"

#include "config/shell_config.h"

namespace qarvo {

WindowSettings mainWindowSettings() {
  WindowSettings w;
  w.label = "main";
  w.url = "index.html";
  w.title = std::string(kProductName);
  w.width = 1250;
  w.height = 900;
  w.minWidth = 640;
  w.minHeight = 640;
  // Configured as the page expects (its drop zone takes dropped files itself); the shell does not
  // apply this key: the web view hands drops to the page whatever it says.
  w.dragDropEnabled = false;
  return w;
}

}  // namespace qarvo
