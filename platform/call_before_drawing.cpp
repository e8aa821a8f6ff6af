#include "platform/call_before_drawing.h"

#include <glib.h>
#include <wx/weakref.h>

namespace kavrin {
namespace {

struct Pending {
  wxWeakRef<wxWindow> window;
  std::function<void()> work;
};

gboolean RunPending(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (pending->window) pending->work();
  return G_SOURCE_REMOVE;
}

}  // namespace

void CallBeforeDrawing(wxWindow* window, std::function<void()> work) {
  // Above GTK's resizing and drawing (G_PRIORITY_HIGH_IDLE + 10 and + 20), below the
  // events of the display.
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, &RunPending, new Pending{window, std::move(work)},
                  [](gpointer data) { delete static_cast<Pending*>(data); });
}

}  // namespace kavrin
