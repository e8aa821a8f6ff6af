/*
 * Looks up strings and builds icons from embedded data; the string table is parsed once, on the
 * first lookup, and kept, while icons are decoded again on each call.
 */
#include "shell/program_resources.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <map>

#include "platform/embedded.h"
#include "skin/resource_library.h"

namespace kavrin {

std::string ProgramString(int id) {
  static const std::map<int, std::string> table = [] {
    std::map<int, std::string> t;
    auto bytes = FindEmbedded("strings.tsv");
    ResourceLibrary::ParseStringTable(std::string(bytes.begin(), bytes.end()), &t);
    return t;
  }();
  auto it = table.find(id);
  return it == table.end() ? std::string() : it->second;
}

wxIconBundle ProgramIcons(int id) {
  // wxImage cannot decode PNG data without this handler, and takes ownership of it.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxIconBundle icons;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    auto bytes = FindEmbedded("icon/" + std::to_string(id) + "-" + std::to_string(size) + ".png");
    // A size that is absent or does not decode is left out, so the bundle may hold fewer sizes
    // than the list.
    if (bytes.empty()) continue;
    // The stream reads from `bytes` without copying, so `bytes` must outlive it.
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    if (!image.IsOk()) continue;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    icons.AddIcon(icon);
  }
  return icons;
}

}  // namespace kavrin
