// The rule a package's entry names follow: no two entries may share a name.
#pragma once

#include <vector>

#include "files/zip/zip_archive.h"

namespace qarvo {

// Raises FileError naming the first name held twice. Names are compared as package readers
// compare part names, without regard to ASCII case; folder entries are only names and are let be.
void checkUniqueEntryNames(const std::vector<ZipEntry>& entries);

}  // namespace qarvo
