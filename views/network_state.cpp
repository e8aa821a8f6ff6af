#include "views/network_state.h"

#include <gio/gio.h>

namespace kavrin {

bool IsComputerOnline() {
  // The default monitor is a process-wide singleton owned by GIO; nothing to free.
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  return monitor && g_network_monitor_get_network_available(monitor);
}

}  // namespace kavrin
