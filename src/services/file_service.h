// The file-system service "fs": its one command the page uses, "write_file", the FileScope that
// the save dialog fills, and the locks that keep two writes of one file apart.
#pragma once

#include <memory>

#include "core/service.h"
#include "services/file_scope.h"
#include "services/path_locks.h"

namespace qarvo {

Service makeFileService(std::shared_ptr<FileScope> scope,
                        std::shared_ptr<PathLocks> locks = std::make_shared<PathLocks>());

// The whole write command, as its task runs it on a worker.
HostAnswer writeFile(FileScope& scope, PathLocks& locks, const HostRequest& request);

}  // namespace qarvo
