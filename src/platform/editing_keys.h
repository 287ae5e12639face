// The editing keys a browser answers in its text boxes and the web view leaves alone: undo and
// redo. This file's one export connects them to a web view.
#pragma once

#include "platform/gtk_shared.h"

namespace qarvo::platform {

void answerEditingKeys(WebKitWebView* view);

}  // namespace qarvo::platform
