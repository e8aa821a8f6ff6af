#pragma once
// Serves "res://" addresses to the map window's browser: the map page and its files from the
// program's embedded resources, the tile settings, and PNGs of the resource library.
#include <wx/webview.h>

#include <memory>
#include <vector>

#include "views/map_settings.h"

namespace kavrin {

class MbTiles;
class ResourceLibrary;

class ResSchemeHandler : public wxWebViewHandler {
 public:
  // `library` may be null (then resource-library images are not found); it must outlive us.
  // A tile file in `tiles` that opens becomes the first layer.
  ResSchemeHandler(const ResourceLibrary* library, MapTileSettings tiles);
  ~ResSchemeHandler() override;
  ResSchemeHandler(const ResSchemeHandler&) = delete;
  ResSchemeHandler& operator=(const ResSchemeHandler&) = delete;

  // The browser reads the file at once and never frees it: the handler keeps every file it
  // hands out and frees the earlier ones on the next call and the rest when it goes. A file
  // the browser does free is forgotten by the handler first.
  wxFSFile* GetFile(const wxString& uri) override;
  // Files handed out and not freed yet.
  std::size_t OutstandingFiles() const { return outstanding_.size(); }
  // Whether the map has tiles of its own, without a network.
  bool HasTileFile() const { return tile_file_ != nullptr; }
  const MapTileSettings& tiles() const { return tiles_; }

 private:
  class OwnedFile;
  wxFSFile* Keep(wxInputStream* stream, const wxString& uri, const std::string& mime);
  void Forget(wxFSFile* file);
  void FreeOutstanding();

  const ResourceLibrary* library_;
  MapTileSettings tiles_;
  std::unique_ptr<MbTiles> tile_file_;
  std::vector<wxFSFile*> outstanding_;
};

}  // namespace kavrin
