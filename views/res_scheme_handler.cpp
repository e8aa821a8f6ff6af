/*
 * Answers the browser's requests for "res" addresses. GetFile has ResolveResAddress classify the
 * address, fetches or builds the bytes for that kind and wraps them in a wxFSFile; a null result
 * means nothing was found. The helpers differ in who keeps the bytes: MakeFile takes a ready
 * stream, while OwnedFile copies them first.
 */
#include "views/res_scheme_handler.h"

#include <wx/filesys.h>
#include <wx/mstream.h>

#include <vector>

#include "platform/embedded.h"
#include "skin/resource_library.h"
#include "views/res_address.h"

namespace kavrin {
namespace {

wxFSFile* MakeFile(wxInputStream* stream, const wxString& uri, const std::string& mime) {
  // The wxFSFile takes ownership of the stream and deletes it.
  return new wxFSFile(stream, uri, wxString::FromUTF8(mime), wxString(), wxDateTime::Now());
}

wxFSFile* OwnedFile(const void* data, std::size_t size, const wxString& uri,
                    const std::string& mime) {
  // wxMemoryInputStream over an output stream copies the bytes, so the stream owns them.
  wxMemoryOutputStream out;
  out.Write(data, size);
  return MakeFile(new wxMemoryInputStream(out), uri, mime);
}

}  // namespace

ResSchemeHandler::ResSchemeHandler(const ResourceLibrary* library, MapTileSettings tiles)
    : wxWebViewHandler("res"), library_(library), tiles_(std::move(tiles)) {}

wxFSFile* ResSchemeHandler::GetFile(const wxString& uri) {
  std::string address = uri.utf8_string();
  ResTarget t = ResolveResAddress(address);
  switch (t.kind) {
    case ResTarget::kProgram: {
      std::span<const unsigned char> bytes = FindEmbedded(t.name);
      if (bytes.empty()) return nullptr;
      // Embedded bytes live as long as the program: no copy needed.
      return MakeFile(new wxMemoryInputStream(bytes.data(), bytes.size()), uri,
                      ResMimeType(t.name));
    }
    case ResTarget::kSettings: {
      // Built anew for each request from the settings stored at construction. The string dies when
      // this function returns, hence OwnedFile.
      std::string text = MapSettingsScript(tiles_);
      return OwnedFile(text.data(), text.size(), uri, "application/javascript");
    }
    case ResTarget::kLibraryPng: {
      if (!library_) return nullptr;
      std::vector<std::uint8_t> png = library_->LoadPng(t.id);
      if (png.empty()) return nullptr;
      return OwnedFile(png.data(), png.size(), uri, "image/png");
    }
    case ResTarget::kNone:
      break;
  }
  return nullptr;
}

}  // namespace kavrin
