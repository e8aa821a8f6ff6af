#pragma once
// The virtual-key number of a GDK key event, for the few keys the map windows filter; 0 for
// every other key.
#include <gdk/gdk.h>

namespace kavrin {

int VirtualKeyOf(const GdkEventKey* event);
bool AltHeld(const GdkEventKey* event);

}  // namespace kavrin
