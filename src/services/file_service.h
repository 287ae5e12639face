// The file-system service "fs": its one command the page uses, "write_file", and the FileScope that
// the save dialog fills.
#pragma once

#include <memory>

#include "lib/service.h"
#include "services/file_scope.h"

namespace qarvo {

Service makeFileService(std::shared_ptr<FileScope> scope);

// The whole write command, as its task runs it on a worker.
HostAnswer writeFile(FileScope& scope, const HostRequest& request);

}  // namespace qarvo
