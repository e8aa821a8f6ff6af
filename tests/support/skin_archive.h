#pragma once
// A resource library written by the test: a skin description and BMP bitmaps drawn on the
// spot, zipped into KavrinRes.dll under the test's temporary folder. Needs a wx application.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "skin/resource_library.h"
#include "skin/skin_description.h"
#include "tests/support/test_tmp.h"
#include "tests/support/zip_writer.h"

namespace kavrin::test {

// BMP file bytes of a w x h picture drawn by `draw` over a magenta (transparent) ground.
inline std::string DrawnBmp(int w, int h, const std::function<void(wxDC&)>& draw) {
  wxBitmap bmp(w, h, 24);
  {
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
    dc.Clear();
    draw(dc);
  }
  // Smoothed edges blend into the magenta ground; they become transparent again so that no
  // pink fringe shows over the window behind.
  wxImage img = bmp.ConvertToImage();
  unsigned char* p = img.GetData();
  for (int i = 0; i < w * h; ++i, p += 3)
    if (p[0] - p[1] > 60 && p[2] - p[1] > 60) p[0] = 255, p[1] = 0, p[2] = 255;
  wxMemoryOutputStream out;
  img.SaveFile(out, wxBITMAP_TYPE_BMP);
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

inline std::string FilledBmp(int w, int h, const wxColour& colour) {
  return DrawnBmp(w, h, [&](wxDC& dc) {
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
  });
}

class SkinArchive {
 public:
  // Adds a bitmap under its table file name.
  void Bitmap(const std::string& file_name, std::string bmp) {
    const int id = BitmapIdForName(file_name);
    EXPECT_NE(id, 0) << file_name;
    entries_["bitmap/" + std::to_string(id) + ".bmp"] = std::move(bmp);
  }
  void Skin(int language, std::string xml) {
    entries_["skin/" + std::to_string(language) + ".xml"] = std::move(xml);
  }
  void Strings(int language, std::string tsv) {
    entries_["strings/" + std::to_string(language) + ".tsv"] = std::move(tsv);
  }

  std::unique_ptr<ResourceLibrary> Open(const std::string& folder) const {
    return OpenLibraryOf(TestTempDir(folder), entries_);
  }

 private:
  std::map<std::string, std::string> entries_;
};

// One skin item in the description format.
inline std::string SkinItem(const char* type, unsigned id, int x, int y, int w, int h,
                            const std::map<std::string, std::string>& images = {}) {
  char head[160];
  std::snprintf(head, sizeof head,
                "<item type=\"%s\" id=\"%x\"><location x=\"%d\" y=\"%d\"/>"
                "<size width=\"%d\" height=\"%d\"/><image>",
                type, id, x, y, w, h);
  std::string s = head;
  for (const auto& [field, file] : images) s += "<" + field + ">" + file + "</" + field + ">";
  return s + "</image></item>\n";
}

}  // namespace kavrin::test
