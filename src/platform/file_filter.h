// The toolkit's filter for one planned entry of a file dialog's list; the save dialog and the
// page's open dialog both make theirs here.
#pragma once

#include "platform/file_type.h"
#include "platform/gtk_shared.h"

namespace qarvo::platform {

// A floating reference: the chooser it is added to takes it.
GtkFileFilter* newFileFilter(const FileType& type);

}  // namespace qarvo::platform
