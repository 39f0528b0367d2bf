/*
 * A function-local static exists from the first registrar's call, whatever their order.
 */
#include "platform/webui/Registry.h"

namespace webui {

Registry& Registry::Instance() {
  static Registry registry;
  return registry;
}

}  // namespace webui
