// The rule a package's entry names follow: no two entries may share a name.
#pragma once

#include <vector>

#include "files/file_error.h"
#include "files/zip/zip_archive.h"

namespace qarvo {

// Refuses the archive, naming the first name held twice. Names are compared as package readers
// compare part names, without regard to ASCII case; folder entries are only names and are let be.
FileStatus checkUniqueEntryNames(const std::vector<ZipEntry>& entries);

}  // namespace qarvo
