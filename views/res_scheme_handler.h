#pragma once
// Serves "res://" addresses to the map window's browser: the map page and its files from the
// program's embedded resources, the tile settings, and PNGs of the resource library.
#include <wx/webview.h>

#include "views/map_settings.h"

namespace kavrin {

class ResourceLibrary;

class ResSchemeHandler : public wxWebViewHandler {
 public:
  // `library` may be null (then resource-library images are not found); it must outlive us.
  ResSchemeHandler(const ResourceLibrary* library, MapTileSettings tiles);
  wxFSFile* GetFile(const wxString& uri) override;

 private:
  const ResourceLibrary* library_;
  MapTileSettings tiles_;
};

}  // namespace kavrin
