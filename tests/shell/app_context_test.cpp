// The start-up record: configuration, window settings, package information, the window icon, and
// the whole context serving the fixture page and testing host commands.
#include "app/app_context.h"

#include <gtest/gtest.h>

#include "config/origins.h"
#include "serve/serve_asset.h"

namespace qarvo {
namespace {

// The compiled-in configuration has the icons in bundle order and no fixed runtime folder or
// service settings. The development policy, extra headers and prototype lock are unset,
// disablePolicyCompletion holds its bool alternative as false, and there is exactly one window.
TEST(ShellConfig, HoldsTheCompiledInValues) {
  ShellConfig c = buildShellConfig();
  EXPECT_EQ(c.productName, "Qarvo Converter");
  EXPECT_EQ(c.version, "0.1.0");
  EXPECT_EQ(c.contentSecurityPolicy, std::string(kContentSecurityPolicy));
  EXPECT_EQ(c.frontendDir, "../out");
  EXPECT_EQ(c.bundleIcons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                     "icons/128x128@2x.png", "icons/icon.icns",
                                                     "icons/icon.ico"}));
  EXPECT_FALSE(c.runtimeInstallMode.fixedRuntimeFolder);
  EXPECT_TRUE(c.serviceSettings.empty());
  EXPECT_FALSE(c.developmentPolicy || c.extraResponseHeaders || c.lockObjectPrototype);
  EXPECT_EQ(std::get<bool>(c.disablePolicyCompletion), false);
  ASSERT_EQ(c.windows.size(), 1u);
}

// A default-built WindowSettings gives the values that apply to keys the configuration leaves out,
// for comparison with the main window's.
TEST(WindowSettings, TheMainWindowAndTheDefaultsOfKeysLeftOut) {
  WindowSettings main = mainWindowSettings(), omitted;
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Qarvo Converter");
  EXPECT_EQ(main.width, 1250);
  EXPECT_EQ(main.height, 900);
  EXPECT_EQ(main.minWidth, 640);
  EXPECT_EQ(main.minHeight, 640);
  EXPECT_FALSE(main.maxWidth || main.maxHeight);
  EXPECT_FALSE(main.dragDropEnabled);
  // Pointers to bool members let one loop check each flag and name it on failure.
  struct Flag {
    const char* name;
    bool WindowSettings::*field;
    bool expected;
  };
  const Flag flags[] = {
      {"create", &WindowSettings::create, true},
      {"resizable", &WindowSettings::resizable, true},
      {"maximizable", &WindowSettings::maximizable, true},
      {"focus", &WindowSettings::focus, true},
      {"visible", &WindowSettings::visible, true},
      {"decorations", &WindowSettings::decorations, true},
      {"shadow", &WindowSettings::shadow, true},
      {"allowLinkPreview", &WindowSettings::allowLinkPreview, true},
      {"generalAutofillEnabled", &WindowSettings::generalAutofillEnabled, true},
      {"center", &WindowSettings::center, false},
      {"fullscreen", &WindowSettings::fullscreen, false},
      {"maximized", &WindowSettings::maximized, false},
      {"useHttpsScheme", &WindowSettings::useHttpsScheme, false},
      {"skipTaskbar", &WindowSettings::skipTaskbar, false},
      {"alwaysOnTop", &WindowSettings::alwaysOnTop, false},
      {"incognito", &WindowSettings::incognito, false},
  };
  for (const Flag& f : flags) EXPECT_EQ(main.*f.field, f.expected) << f.name;
  // Left-out keys give 800 by 600, no title or minimum size and drag-and-drop on, where the main
  // window turns it off.
  EXPECT_EQ(omitted.width, 800);
  EXPECT_EQ(omitted.height, 600);
  EXPECT_FALSE(omitted.title || omitted.minWidth || omitted.minHeight);
  EXPECT_TRUE(omitted.dragDropEnabled);
}

TEST(SemanticVersion, ParsesAndRefuses) {
  EXPECT_EQ(parseSemanticVersion("0.1.0"), (SemanticVersion{0, 1, 0, {}, {}}));
  EXPECT_EQ(parseSemanticVersion("1.2.3-rc.1+b.5"),
            (SemanticVersion{1, 2, 3, {"rc", "1"}, {"b", "5"}}));
  // Refused: empty input, missing parts ("1", "1.2", "1..3"), a non-digit part, a leading zero in
  // a core number ("01"), an empty pre-release after "-" and a numeric pre-release identifier with
  // a leading zero ("01").
  for (const char* bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1.2.3-01", "1..3"}) {
    EXPECT_THROW(parseSemanticVersion(bad), std::invalid_argument) << bad;
  }
}

// A one-image ICO of `size` pixels, 32-bit; pixel i has blue i, green 1, red 2, alpha `alpha`, and
// the AND mask set on the first pixel of each row only.
std::vector<std::uint8_t> iconFile(int size, std::uint8_t alpha) {
  // Little-endian writers, as ICO and BMP headers use.
  auto put16 = [](std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(x & 255), v.push_back(x >> 8);
  };
  auto put32 = [&](std::vector<std::uint8_t>& v, unsigned x) {
    put16(v, x & 0xffff), put16(v, x >> 16);
  };
  std::vector<std::uint8_t> image;
  // A 40-byte bitmap info header. Its height is doubled because an ICO image counts the colour
  // rows and the AND-mask rows together. It has one plane and 32 bits per pixel, and the six zero
  // words fill the remaining fields.
  put32(image, 40), put32(image, size), put32(image, size * 2), put16(image, 1), put16(image, 32);
  for (int i = 0; i < 6; ++i) put32(image, 0);
  // Rows go out bottom-up with bytes in blue, green, red, alpha order; blue is row * size + x
  // counted from the top, so for size 2 the stored blues are 2, 3, 0, 1.
  for (int row = size - 1; row >= 0; --row) {  // bottom-up
    for (int x = 0; x < size; ++x) {
      image.insert(image.end(), {std::uint8_t(row * size + x), 1, 2, alpha});
    }
  }
  // Mask rows are padded to whole 32-bit words, 4 bytes for size 2; 0x80 sets the leftmost pixel's
  // bit.
  int maskRow = (size + 31) / 32 * 4;
  for (int row = 0; row < size; ++row) {
    image.push_back(0x80);
    image.insert(image.end(), maskRow - 1, 0);
  }
  std::vector<std::uint8_t> ico;
  // The directory header (reserved 0, type 1 for icon, one image) is followed by one 16-byte
  // entry, so the image starts at offset 6 + 16 = 22.
  put16(ico, 0), put16(ico, 1), put16(ico, 1);
  ico.insert(ico.end(), {std::uint8_t(size), std::uint8_t(size), 0, 0});
  put16(ico, 1), put16(ico, 32), put32(ico, unsigned(image.size())), put32(ico, 22);
  ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

// With alpha 0 throughout, alpha comes from the mask: the masked first pixel of each row gets 0
// and the others 255. With alpha 7 the mask is ignored. In both cases the stored blue-green-red
// order comes back as red 2, green 1, blue i.
TEST(WindowIcon, AlphaComesFromTheMaskOnlyWhenItIsAllZero) {
  auto opaqueFromMask = decodeWindowIcon(iconFile(2, 0), 2, 2);
  ASSERT_TRUE(opaqueFromMask);
  EXPECT_EQ(opaqueFromMask->rgba, (std::vector<std::uint8_t>{2, 1, 0, 0, 2, 1, 1, 255,  //
                                                             2, 1, 2, 0, 2, 1, 3, 255}));
  auto ownAlpha = decodeWindowIcon(iconFile(2, 7), 2, 2);
  ASSERT_TRUE(ownAlpha);
  EXPECT_EQ(ownAlpha->rgba,
            (std::vector<std::uint8_t>{2, 1, 0, 7, 2, 1, 1, 7, 2, 1, 2, 7, 2, 1, 3, 7}));
}

// A zero or negative request falls back to 32 pixels; other sizes, 20 and 256 included, come back
// exactly as asked, with width * height * 4 bytes.
TEST(WindowIcon, TheProgramsIconAtTheRequestedSize) {
  struct Case {
    int w, h;
    std::uint32_t size;
  } cases[] = {{0, 0, 32}, {-5, -5, 32}, {32, 32, 32}, {48, 48, 48}, {20, 20, 20}, {256, 256, 256}};
  for (const Case& c : cases) {
    auto icon = loadDefaultWindowIcon(c.w, c.h);
    ASSERT_TRUE(icon) << c.w;
    EXPECT_EQ(icon->width, c.size);
    EXPECT_EQ(icon->height, c.size);
    EXPECT_EQ(icon->rgba.size(), size_t(c.size) * c.size * 4);
  }
  auto icon = loadDefaultWindowIcon(32, 32);
  // Byte 3 is the alpha of the top-left pixel; the next offset is pixel (row 16, column 3) and its
  // alpha byte follows at +3.
  EXPECT_EQ(icon->rgba[3], 0);        // a transparent corner
  size_t centre = (16 * 32 + 3) * 4;  // the ring's left side
  EXPECT_GT(icon->rgba[centre + 3], 200);
}

// Empty bytes, an icon cut 10 bytes short and four bytes that do not begin an icon each give no
// icon.
TEST(WindowIcon, NoUsableImageMeansNoIcon) {
  std::vector<std::uint8_t> truncated = iconFile(2, 0);
  truncated.resize(truncated.size() - 10);
  std::vector<std::uint8_t> notAnIcon = {'G', 'I', 'F', '8'};
  for (const auto& bytes : {std::vector<std::uint8_t>{}, truncated, notAnIcon}) {
    EXPECT_FALSE(decodeWindowIcon(bytes, 32, 32));
  }
}

// Sizes 0, 0 select the default 32-pixel icon. The root URL serves the index page with three
// headers, the third holding that page's last policy hash. The gate takes the authority by move,
// so context.accessAuthority is not used after that line, and a caller from the asset origin
// passes the save and write grants.
TEST(AppContext, ServesThePageAndTestsHostCommands) {
  AppContext context = createAppContext(builtAssetTable(), 0, 0);
  EXPECT_EQ(context.packageInfo.appName, "Qarvo Converter");
  EXPECT_EQ(context.packageInfo.version, (SemanticVersion{0, 1, 0, {}, {}}));
  EXPECT_EQ(context.packageInfo.authors, "");
  EXPECT_EQ(context.packageInfo.description, "Offline Karen legacy font to Unicode converter");
  EXPECT_EQ(context.packageInfo.packageName, "qarvo-converter");
  EXPECT_FALSE(context.globalScripts);
  ASSERT_TRUE(context.defaultWindowIcon);
  EXPECT_EQ(context.defaultWindowIcon->width, 32u);
  EXPECT_EQ(context.accessAuthority.catalogue.size(), 12u);

  ServedAsset page = serveAsset(*context.assets, context.shellConfig,
                                std::string(kAssetOrigin) + "/", kAssetOrigin);
  ASSERT_EQ(page.status, 200);
  ASSERT_EQ(page.headers.size(), 3u);
  EXPECT_NE(page.headers[2].second.find(
                std::string(policyHashes(*context.assets, "/index.html").back().expression)),
            std::string::npos);

  LockedAccessAuthority gate(std::move(context.accessAuthority));
  CallerOrigin caller = callerOriginOf(std::string(kAssetOrigin) + "/index.html");
  EXPECT_TRUE(gate.check("plugin:dialog|save", "main", "main", caller).passes());
  EXPECT_TRUE(gate.check("plugin:fs|write_file", "main", "main", caller).passes());
  EXPECT_EQ(gate.check("plugin:fs|read_file", "main", "main", caller).refusal,
            "Command plugin:fs|read_file not allowed by ACL");
}

}  // namespace
}  // namespace qarvo
