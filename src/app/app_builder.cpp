/*
 * Creates a builder whose only non-default member is a freshly made bridge key.
 */
#include "app/app_builder.h"

#include "bridge/bridge_key.h"

namespace qarvo {

AppBuilder createAppBuilder() {
  AppBuilder builder;
  builder.bridgeKey = makeBridgeKey();
  return builder;
}

}  // namespace qarvo
