/*
 * Turns an address into a target by string rules alone: nothing is opened or looked up, so a
 * resolved target may still not exist. ResolveResAddress checks the scheme, then the module name,
 * then the shape of the path, and sets the kind only once a form has passed its checks; a refusal
 * returns the untouched kNone target. The MIME type is a separate step that looks at the extension
 * alone.
 */
#include "views/res_address.h"

namespace kavrin {
namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool IsDigits(std::string_view s) {
  // Nine digits at most keep the value within a 32-bit int, so the std::stoi calls that follow
  // cannot throw; "2147483648" has ten and is refused.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Plain relative names only: no empty, "." or ".." segments, no backslashes or odd bytes.
bool IsSafeName(std::string_view s) {
  if (s.empty()) return false;
  std::size_t start = 0;
  // Runs once more when start equals the size, so a trailing slash, as in "map/", gives an empty
  // last segment and is refused.
  while (start <= s.size()) {
    std::size_t end = s.find('/', start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view seg = s.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char c : seg) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

ResTarget ResolveResAddress(std::string_view address) {
  ResTarget t;
  if (Lower(address.substr(0, 6)) != "res://") return t;
  std::string_view rest = address.substr(6);
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return t;
  std::string module = Lower(rest.substr(0, slash));
  std::string_view path = rest.substr(slash + 1);

  if (module == "kavrinres.dll") {
    // "PNG/#330", "PNG/330" or "PNG/330.png"
    std::string_view kind = path.substr(0, path.find('/'));
    if (Lower(kind) != "png" || kind.size() == path.size()) return t;
    std::string_view id = path.substr(kind.size() + 1);
    if (!id.empty() && id[0] == '#') id.remove_prefix(1);
    if (Lower(id.substr(id.size() >= 4 ? id.size() - 4 : 0)) == ".png") id.remove_suffix(4);
    if (!IsDigits(id)) return t;
    t.kind = ResTarget::kLibraryPng;
    t.id = std::stoi(std::string(id));
    return t;
  }
  if (module != "kavrin") return t;
  // Cut only here, since in the branch above '#' may be part of the id.
  std::size_t cut = path.find_first_of("?#");
  if (cut != std::string_view::npos) path = path.substr(0, cut);
  if (path == "324") {
    t.kind = ResTarget::kProgram;
    t.name = "map/324.html";
    return t;
  }
  if (path.substr(0, 6) == "tiles/") {
    std::string_view rest = path.substr(6);
    if (rest.size() > 4 && Lower(rest.substr(rest.size() - 4)) == ".png") rest.remove_suffix(4);
    int v[3];
    for (int i = 0; i < 3; ++i) {
      // For "7/109/50" the first two parts end at a slash and the last takes all that remains, so
      // a fourth part leaves a slash in it and IsDigits refuses it.
      const std::size_t end = i < 2 ? rest.find('/') : rest.size();
      if (end == std::string_view::npos || !IsDigits(rest.substr(0, end))) return t;
      v[i] = std::stoi(std::string(rest.substr(0, end)));
      rest.remove_prefix(i < 2 ? end + 1 : end);
    }
    t.kind = ResTarget::kTile;
    t.z = v[0];
    t.x = v[1];
    t.y = v[2];
    return t;
  }
  // Tested before the general map/ rule, which would take it for an embedded file.
  if (path == "map/settings.js") {
    t.kind = ResTarget::kSettings;
    return t;
  }
  if (path.substr(0, 4) != "map/" || !IsSafeName(path)) return t;
  t.kind = ResTarget::kProgram;
  t.name = std::string(path);
  return t;
}

std::string ResMimeType(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::string ext = dot == std::string_view::npos ? std::string() : Lower(name.substr(dot + 1));
  if (ext == "html" || ext == "htm") return "text/html";
  if (ext == "js") return "application/javascript";
  if (ext == "css") return "text/css";
  if (ext == "png") return "image/png";
  if (ext == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace kavrin
