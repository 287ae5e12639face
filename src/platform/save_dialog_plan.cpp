#include "platform/save_dialog_plan.h"

#include <filesystem>

namespace qarvo::platform {

std::string chosenPath(const std::string& typed, const std::optional<std::string>& extension) {
  std::filesystem::path p(typed);
  if (extension && !extension->empty() && !p.has_extension()) p += "." + *extension;
  return p.lexically_normal().string();
}

}  // namespace qarvo::platform
