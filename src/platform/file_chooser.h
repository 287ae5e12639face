// The open dialog of the page's file inputs: it offers the files the input accepts, as a
// browser's does. This file's one export connects it to a web view.
#pragma once

#include "platform/gtk_shared.h"

namespace qarvo::platform {

void offerAcceptedFiles(WebKitWebView* view);

}  // namespace qarvo::platform
