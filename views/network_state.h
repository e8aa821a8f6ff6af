#pragma once
// "Is the computer online", asked of GIO's network monitor at every call.

namespace kavrin {

// True when the system has a usable network route (GNetworkMonitor "network-available").
bool IsComputerOnline();

}  // namespace kavrin
