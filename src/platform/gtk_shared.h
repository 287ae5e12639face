// What the GTK files of the platform layer share among themselves: the main window, the dialogs'
// folders, the guard that carries an exception out of a GTK callback, and the end of the loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <string>
#include <utility>

#include "platform/save_dialog_plan.h"

namespace qarvo::platform {

// The main window and its web view while they exist (nullptr before and after).
GtkWindow* mainWindow();
WebKitWebView* mainWebView();
const std::string& mainLabel();

// The folders the open and save dialogs were last in; read and written on the main thread only.
DialogFolders& dialogFolders();

// GTK callbacks are C: an exception must not cross them. The guard keeps the first one, ends the
// loop, and runEventLoop rethrows it on the main thread.
void keepPanic(std::exception_ptr panic);
void endLoop(int code);

template <class F>
void guarded(F&& body) {
  try {
    std::forward<F>(body)();
  } catch (...) {
    keepPanic(std::current_exception());
  }
}

}  // namespace qarvo::platform
