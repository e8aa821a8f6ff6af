#pragma once
// Composes the windows of a skin from their components with the real skinned controls, so a
// skin can be reviewed (and checked) before the windows exist. Needs a running wx application.
#include <wx/frame.h>
#include <wx/image.h>

#include "skin/skin_windows.h"

namespace kavrin {

class ResStorage;
class ResourceLibrary;

// One window: backgrounds, pieces, buttons in their normal state, sliders at sample
// positions, the list and the graph with sample content.
wxImage ComposeSkinWindow(const ResStorage& skin, const SkinWindow& window,
                          const ResourceLibrary* library, int language);
// Shows the window on screen with live controls over its composed picture (for screenshots
// of the real painting); the frame belongs to the caller.
wxFrame* ShowSkinWindow(const ResStorage& skin, const SkinWindow& window,
                        const ResourceLibrary* library, int language, const wxPoint& at);
// The main window with the satellite windows docked below it at their alignments.
wxImage ComposeDocked(const ResStorage& skin, const ResourceLibrary* library, int language);

}  // namespace kavrin
