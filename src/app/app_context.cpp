/*
 * Builds the start-up record: it parses the shell configuration, the version and the access
 * policy, and copies the asset table into owned storage.
 */
#include "app/app_context.h"

#include <source_location>

#include "app/panic.h"

namespace qarvo {

namespace {

// Each of these parses is of compiled-in text; failing one means the build itself is broken.
template <class Parse>
auto expect(Parse parse, std::source_location where = std::source_location::current()) {
  try {
    return parse();
  } catch (const std::exception& e) {
    // The source location defaults at the call site, so the panic names the parse that failed
    // rather than this helper.
    panic(std::string("unexpected error result: ") + e.what(), where);
  }
}

}  // namespace

AppContext createAppContext(const EmbeddedAssetTable& assets, int largeIconWidth,
                            int largeIconHeight) {
  AppContext context;
  context.shellConfig = expect([] { return buildShellConfig(); });
  context.assets = std::make_unique<const EmbeddedAssetTable>(assets);
  context.defaultWindowIcon = loadDefaultWindowIcon(largeIconWidth, largeIconHeight);
  context.packageInfo = PackageMetadata{
      std::string(kProductName),
      expect([] { return parseSemanticVersion(kProductVersion); }),
      "",
      "Offline Karen legacy font to Unicode converter",
      "qarvo-converter",
  };
  // The catalogue is built outside expect. The policy build only borrows it, and it is moved into
  // the authority after that build has finished.
  PermissionCatalogue catalogue = buildPermissionCatalogue();
  AccessPolicy policy = expect([&] { return buildAccessPolicy(catalogue); });
  context.accessAuthority = makeAccessAuthority(std::move(catalogue), std::move(policy));
  return context;
}

}  // namespace qarvo
