#include "views/res_scheme_handler.h"

#include <wx/filesys.h>
#include <wx/mstream.h>

#include <vector>

#include "platform/embedded.h"
#include "platform/log.h"
#include "skin/resource_library.h"
#include "views/mbtiles.h"
#include "views/res_address.h"

namespace kavrin {

class ResSchemeHandler::OwnedFile : public wxFSFile {
 public:
  OwnedFile(ResSchemeHandler* owner, wxInputStream* stream, const wxString& uri,
            const wxString& mime)
      : wxFSFile(stream, uri, mime, wxString(), wxDateTime::Now()), owner_(owner) {}
  ~OwnedFile() override {
    if (owner_) owner_->Forget(this);
  }
  void Release() { owner_ = nullptr; }

 private:
  ResSchemeHandler* owner_;
};

namespace {

wxInputStream* CopyStream(const void* data, std::size_t size) {
  // wxMemoryInputStream over an output stream copies the bytes, so the stream owns them.
  wxMemoryOutputStream out;
  out.Write(data, size);
  return new wxMemoryInputStream(out);
}

}  // namespace

ResSchemeHandler::~ResSchemeHandler() { FreeOutstanding(); }

wxFSFile* ResSchemeHandler::Keep(wxInputStream* stream, const wxString& uri,
                                 const std::string& mime) {
  auto* file = new OwnedFile(this, stream, uri, wxString::FromUTF8(mime));
  outstanding_.push_back(file);
  return file;
}

void ResSchemeHandler::Forget(wxFSFile* file) { std::erase(outstanding_, file); }

void ResSchemeHandler::FreeOutstanding() {
  std::vector<wxFSFile*> files;
  files.swap(outstanding_);
  for (wxFSFile* f : files) {
    static_cast<OwnedFile*>(f)->Release();
    delete f;
  }
}

ResSchemeHandler::ResSchemeHandler(const ResourceLibrary* library, MapTileSettings tiles)
    : wxWebViewHandler("res"), library_(library), tiles_(std::move(tiles)) {
  if (tiles_.tile_file.empty()) return;
  std::string error;
  tile_file_ = MbTiles::Open(tiles_.tile_file, &error);
  if (!tile_file_) {
    LogErrorf("kavrin: map tiles: %s\n", error.c_str());
    return;
  }
  tiles_.layers.insert(tiles_.layers.begin(), TileFileLayer(tile_file_->Metadata("name"),
                                                            tile_file_->Metadata("attribution"),
                                                            tile_file_->Metadata("maxzoom")));
}

wxFSFile* ResSchemeHandler::GetFile(const wxString& uri) {
  // The browser has read every earlier file before it asks for the next one.
  FreeOutstanding();
  std::string address = uri.utf8_string();
  ResTarget t = ResolveResAddress(address);
  switch (t.kind) {
    case ResTarget::kProgram: {
      std::span<const unsigned char> bytes = FindEmbedded(t.name);
      if (bytes.empty()) return nullptr;
      // Embedded bytes live as long as the program: no copy needed.
      return Keep(new wxMemoryInputStream(bytes.data(), bytes.size()), uri, ResMimeType(t.name));
    }
    case ResTarget::kSettings: {
      std::string text = MapSettingsScript(tiles_);
      return Keep(CopyStream(text.data(), text.size()), uri, "application/javascript");
    }
    case ResTarget::kLibraryPng: {
      if (!library_) return nullptr;
      std::vector<std::uint8_t> png = library_->LoadPng(t.id);
      if (png.empty()) return nullptr;
      return Keep(CopyStream(png.data(), png.size()), uri, "image/png");
    }
    case ResTarget::kTile: {
      if (!tile_file_) return nullptr;
      std::vector<std::uint8_t> tile = tile_file_->Tile(t.z, t.x, t.y);
      if (tile.empty()) return nullptr;
      const std::string mime =
          TileMimeType(std::string_view(reinterpret_cast<const char*>(tile.data()), tile.size()));
      return Keep(CopyStream(tile.data(), tile.size()), uri, mime);
    }
    case ResTarget::kNone:
      break;
  }
  return nullptr;
}

}  // namespace kavrin
