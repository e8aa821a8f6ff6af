/*
 * Builds a complete skin in memory and opens it through the same ResourceLibrary class that serves
 * the built one. The drawing helpers make images, PlaylistSkinEntries encodes them as BMP and
 * files them with the XML and string tables under archive paths, and MakeLibrary turns that map
 * into a library. A test then hands the library to a ResStorage and calls LoadSkin. The sizes and
 * colours are part of the contract: the list tests probe single pixels for them, so a change here
 * has to be made there too.
 */
#pragma once
// A small playlist skin for the window tests: a description of the playlist's components, the
// bitmaps it names (drawn here) and the strings the window loads, packed into a resource
// library archive.
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "skin/colour.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_description.h"
#include "tests/support/test_tmp.h"
#include "tests/support/zip_writer.h"

namespace kavrin::test {

// The size comes from the stream, not from a terminator, since BMP data contains zero bytes. The
// string is sized first because CopyTo fills an existing buffer.
inline std::string BmpBytes(const wxImage& img) {
  wxMemoryOutputStream out;
  img.SaveFile(out, wxBITMAP_TYPE_BMP);
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// Fills the whole image with one colour and then lets the callback draw over it; without a
// callback the result is a flat tile. The bitmap is 24 bits deep, so it carries no alpha channel
// and the colours come back as they were drawn.
inline wxImage Paint(int w, int h, COLORREF fill, const std::function<void(wxDC&)>& draw = {}) {
  wxBitmap bmp(w, h, 24);
  {
    // The inner block destroys the DC, which releases the bitmap, before ConvertToImage reads it.
    // Reading it while still selected into a DC could miss drawing.
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(GetRValue(fill), GetGValue(fill), GetBValue(fill))));
    dc.Clear();
    if (draw) draw(dc);
  }
  return bmp.ConvertToImage();
}

// The black fill never shows, because the gradient covers the full rectangle.
inline wxImage VerticalGradient(int w, int h, wxColour top, wxColour bottom) {
  return Paint(w, h, 0,
               [&](wxDC& dc) { dc.GradientFillLinear(wxRect(0, 0, w, h), top, bottom, wxSOUTH); });
}

// Button glyphs on magenta: '+' add, '-' remove, 'x' close; `tone` lightens the states.
inline wxImage ButtonImage(char glyph, int tone) {
  // Only the face follows the tone, while outline and glyph keep their colours. A tone of 30 gives
  // the face (100, 106, 122) and -20 gives (50, 56, 72).
  const wxColour face(70 + tone, 76 + tone, 92 + tone), ink(225, 230, 240);
  // The rectangle covers pixels 1 to 20 of 0 to 21, which leaves a magenta frame one pixel wide.
  return Paint(22, 22, kMagenta, [&](wxDC& dc) {
    dc.SetBrush(wxBrush(face));
    dc.SetPen(wxPen(wxColour(40, 44, 54)));
    dc.DrawRectangle(1, 1, 20, 20);  // square: no blending with the magenta around it
    dc.SetPen(wxPen(ink, 3));
    if (glyph == '+' || glyph == '-') dc.DrawLine(6, 11, 16, 11);
    if (glyph == '+') dc.DrawLine(11, 6, 11, 16);
    if (glyph == 'x') {
      dc.DrawLine(7, 7, 15, 15);
      dc.DrawLine(15, 7, 7, 15);
    }
  });
}

// The playlist: window 440 x 300, list at (6, 6) 428 x 256, bar of 32 at the bottom.
inline const char* kPlaylistSkin = R"(<component>
  <item type="static" id="100000CD"><location x="0" y="0"/><size width="440" height="300"/></item>
  <item type="list" id="10000006"><location x="6" y="6"/><size width="428" height="256"/>
    <image><col_hdr_start>list_col_hdr_start.bmp</col_hdr_start>
      <col_hdr_span>list_col_hdr_span.bmp</col_hdr_span><col_hdr_end>list_col_hdr_end.bmp</col_hdr_end>
      <ver_scrollbar_top>list_ver_scrollbar_top.bmp</ver_scrollbar_top>
      <ver_scrollbar_bottom>list_ver_scrollbar_bottom.bmp</ver_scrollbar_bottom>
      <ver_scrollbar_up_arrow>list_ver_scrollbar_up_arrow.bmp</ver_scrollbar_up_arrow>
      <ver_scrollbar_down_arrow>list_ver_scrollbar_down_arrow.bmp</ver_scrollbar_down_arrow>
      <ver_scrollbar_span>list_ver_scrollbar_span.bmp</ver_scrollbar_span>
      <ver_scrollbar_thumb>list_ver_scrollbar_thumb.bmp</ver_scrollbar_thumb></image></item>
  <item type="static" id="100000C8"><location x="0" y="0"/><size width="440" height="268"/>
    <image><start>static_playlist_bg_s.bmp</start><middle>static_playlist_bg_m.bmp</middle>
      <end>static_playlist_bg_e.bmp</end></image></item>
  <item type="static" id="100000C9"><location x="0" y="268"/><size width="440" height="32"/>
    <image><start>static_playlist_bg_s.bmp</start><middle>static_playlist_bg_m.bmp</middle>
      <end>static_playlist_bg_e.bmp</end></image></item>
  <item type="button" id="100000CA"><location x="8" y="273"/><size width="22" height="22"/>
    <image><normal>button_add_normal.bmp</normal><hover>button_add_hover.bmp</hover>
      <press>button_add_press.bmp</press></image></item>
  <item type="button" id="100000CB"><location x="34" y="273"/><size width="22" height="22"/>
    <image><normal>button_remove_normal.bmp</normal><hover>button_remove_hover.bmp</hover>
      <press>button_remove_press.bmp</press></image></item>
  <item type="button" id="100000CC"><location x="410" y="273"/><size width="22" height="22"/>
    <image><normal>button_close_normal.bmp</normal><hover>button_close_hover.bmp</hover>
      <press>button_close_press.bmp</press></image></item>
  <item type="static" id="100000C7"><location x="66" y="276"/><size width="336" height="18"/></item>
</component>)";

// The bitmap names here have to match those in kPlaylistSkin letter for letter, since the name
// alone ties a description to its image.
inline std::map<std::string, std::string> PlaylistSkinEntries() {
  std::map<std::string, std::string> e;
  auto add = [&](const char* name, const wxImage& img) {
    // The archive path holds the number derived from the name, not the name itself. Two names with
    // the same number would overwrite each other in the map.
    e["bitmap/" + std::to_string(BitmapIdForName(name)) + ".bmp"] = BmpBytes(img);
  };
  add("list_col_hdr_start.bmp",
      VerticalGradient(4, 22, wxColour(96, 90, 104), wxColour(52, 48, 58)));
  add("list_col_hdr_span.bmp", VerticalGradient(8, 22, wxColour(84, 78, 92), wxColour(46, 42, 52)));
  // The light line stands at x 2 of 4, so in a column ending at 100 the image covers 96 to 99 and
  // the line falls on 98. The header test looks for this colour at right - 2.
  add("list_col_hdr_end.bmp", Paint(4, 22, RGB(30, 28, 34), [](wxDC& dc) {
        dc.SetPen(wxPen(wxColour(120, 114, 128)));
        dc.DrawLine(2, 3, 2, 19);
      }));
  // This cap of 4 pixels and the up arrow of 12 put the top of the track at 16, where the tests
  // expect the thumb to start.
  add("list_ver_scrollbar_top.bmp", Paint(12, 4, RGB(60, 66, 80)));
  add("list_ver_scrollbar_bottom.bmp", Paint(12, 4, RGB(60, 66, 80)));
  auto arrow = [](bool up) {
    return Paint(12, 12, RGB(84, 90, 106), [up](wxDC& dc) {
      dc.SetBrush(wxBrush(wxColour(210, 216, 228)));
      dc.SetPen(*wxTRANSPARENT_PEN);
      // The up arrow has its tip at y 3 and its base at y 8; the down arrow has its tip at y 9 and
      // its base at y 4. Both are centred on x 6.
      const wxPoint tri[3] = {wxPoint(6, up ? 3 : 9), wxPoint(2, up ? 8 : 4),
                              wxPoint(10, up ? 8 : 4)};
      dc.DrawPolygon(3, tri);
    });
  };
  add("list_ver_scrollbar_up_arrow.bmp", arrow(true));
  add("list_ver_scrollbar_down_arrow.bmp", arrow(false));
  // The tests read this colour in the middle of the bar to tell that no thumb is drawn.
  add("list_ver_scrollbar_span.bmp", Paint(12, 8, RGB(0x4A, 0x52, 0x6B)));
  // The outline starts in row 0, so the first row with its colour, scanning down at x 5, is the
  // thumb's top. Columns 0 and 11 stay magenta. The height of 30 enters the expected end of a
  // drag, 256 - 12 - 30 = 214.
  add("list_ver_scrollbar_thumb.bmp", Paint(12, 30, kMagenta, [](wxDC& dc) {
        dc.SetBrush(wxBrush(wxColour(150, 160, 184)));
        dc.SetPen(wxPen(wxColour(200, 206, 220)));
        dc.DrawRectangle(1, 0, 10, 30);
      }));
  add("static_playlist_bg_s.bmp",
      VerticalGradient(6, 300, wxColour(70, 70, 78), wxColour(36, 36, 42)));
  add("static_playlist_bg_m.bmp",
      VerticalGradient(8, 300, wxColour(62, 62, 70), wxColour(32, 32, 38)));
  add("static_playlist_bg_e.bmp",
      VerticalGradient(6, 300, wxColour(70, 70, 78), wxColour(36, 36, 42)));
  const char* states[] = {"normal", "hover", "press"};
  for (int i = 0; i < 3; ++i) {
    // Normal keeps the base colour, hover is lighter by 30 and press darker by 20.
    const int tone = i == 1 ? 30 : i == 2 ? -20 : 0;
    add(("button_add_" + std::string(states[i]) + ".bmp").c_str(), ButtonImage('+', tone));
    add(("button_remove_" + std::string(states[i]) + ".bmp").c_str(), ButtonImage('-', tone));
    add(("button_close_" + std::string(states[i]) + ".bmp").c_str(), ButtonImage('x', tone));
  }
  // Both languages share one layout, so just the texts differ between them.
  e["skin/1042.xml"] = kPlaylistSkin;
  e["skin/1033.xml"] = kPlaylistSkin;
  // Each line is a string id, a tab and the text. The two tables list the same ids, so an id added
  // to one belongs in the other as well.
  e["strings/1042.tsv"] =
      "161\t종류\n162\t녹화 일시\n163\t길이\n165\t상시\n166\t이벤트\n167\t수동\n176\t폴더 열기...\n"
      "177\t파일 열기...\n198\t닫기\n201\t파일 추가\n202\t목록에서 삭제\n204\t주차\n";
  e["strings/1033.tsv"] =
      "161\tType\n162\tDate and time\n163\tLength\n165\tNormal\n166\tEvent\n167\tManual\n"
      "176\tOpen folder...\n177\tOpen files...\n198\tClose\n201\tAdd recordings\n"
      "202\tRemove from list\n204\tParking\n";
  return e;
}

// The caller owns the library and has to check it for null before use. A ResStorage is given a
// plain pointer to it, so the library should be declared first and outlive the storage.
inline std::unique_ptr<ResourceLibrary> MakeLibrary(
    const std::map<std::string, std::string>& entries, const std::string& name) {
  return OpenLibraryOf(ProcessTempDir(name), entries);
}

}  // namespace kavrin::test
