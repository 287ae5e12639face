// The web view of the main window with its private web context: the asset and ipc schemes, the
// message path and the start-up scripts.
#pragma once

#include "platform/gtk_shared.h"
#include "platform/platform.h"

namespace qarvo::platform {

WebKitWebView* createWebView(const WindowOptions& window, AssetHandler assets, IpcHandlers ipc);

// The window and the view in the page's background colour until the page paints.
void paintPageBackground(GtkWidget* window, WebKitWebView* view);

// The schemes answer only the web view created here.
bool isOwnWebView(WebKitWebView* candidate);

void registerAssetScheme(WebKitWebContext* context, AssetHandler handler);
void registerIpcScheme(WebKitWebContext* context, IpcHandlers handlers);
void registerMessagePath(WebKitUserContentManager* manager, IpcHandlers handlers);

void finishSchemeRequest(WebKitURISchemeRequest* request, int status,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const void* body, size_t size);
// For a request from any web view but the program's own.
void refuseSchemeRequest(WebKitURISchemeRequest* request);

// The answer as the bridge script reads it: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
std::string answerEnvelope(const HostAnswer& answer);

}  // namespace qarvo::platform
