// The settings of one window. A default-constructed record holds the value the shell uses for
// every key a window leaves out; mainWindowSettings() is the program's one window.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qarvo {

enum class WindowTheme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class ScrollBarStyle { defaultStyle, fluentOverlay };

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

struct BackgroundColor {
  unsigned char red = 0, green = 0, blue = 0, alpha = 255;
};

// Keys in the record's order; sizes in logical pixels. The shell applies only label, create, url,
// title, width, height, the minimum and maximum sizes, resizable, maximized, visible,
// decorations, focus and center (src/app/shell_context.cpp); every other key is configuration
// it holds without acting on it.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // a page of the embedded asset table, not an external address
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<bool> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::optional<std::string> title;  // absent: the shell's own default title
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  bool noRedirectionBitmap = false;
  std::optional<WindowTheme> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::visible;
  std::optional<LogicalPosition> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<std::vector<std::string>> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;  // the label of the parent window
  std::optional<std::string> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<BackgroundColor> backgroundColor;
  std::optional<bool> backgroundThrottling;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::string> dataDirectory;
  std::optional<std::string> dataStoreIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::defaultStyle;
  bool limitNavigationsToAppBoundDomains = false;
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;
  bool generalAutofillEnabled = true;
};

// "main": 1250 × 900, at least 640 × 640, file drops configured as left to the page.
WindowSettings mainWindowSettings();

}  // namespace qarvo
