/*
 * Composes pictures of skinned windows from their image resources and can also show one as a live
 * window. Both routes run CreateControls, which walks the window's elements in order, makes real
 * controls for statics, buttons and sliders, and paints areas, the list and the graph directly
 * into a device context. The composed route also renders the visible controls into that context.
 * The live route takes two passes: the first paints the areas into a bitmap, the second builds the
 * controls on a backdrop showing it. The docked picture pastes composed windows together.
 */
#include "skin/skin_preview.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/mstream.h>

#include <cmath>
#include <map>

#include "skin/button_ex.h"
#include "skin/docking.h"
#include "skin/painter.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_components.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"

namespace kavrin {

namespace {

const wxColour kVideo(11, 11, 11);
// The trailing hex notes give the same colour in COLORREF order, blue in the high byte: 0x2C2630
// is red 0x30, green 0x26, blue 0x2C.
const wxColour kListBg(0x30, 0x26, 0x2C);  // 0x2C2630
const wxColour kListText(0xDE, 0xDE, 0xDE);
const wxColour kHeaderText(0xC3, 0xC3, 0xC3);
const wxColour kScrollBg(0x4A, 0x52, 0x6B);  // 0x6B524A

// Sizes come in tenths of a point so that an int can hold fractions: 85 gives 8.5 points.
wxFont Font(int tenths, bool bold) {
  wxFontInfo info(tenths / 10.0);
  info.FaceName("Arial");
  if (bold) info.Bold();
  return wxFont(info);
}

void FillRect(wxDC& dc, const wxRect& r, const wxColour& c) {
  // Without the transparent pen the rectangle would be outlined in the pen used last. Pen and
  // brush stay changed afterwards, so line drawing after a fill has to set its own pen.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(c));
  dc.DrawRectangle(r);
}

void DrawCentred(wxDC& dc, const wxBitmap& bmp, const wxRect& r) {
  if (!bmp.IsOk()) return;
  // A bitmap larger than the rectangle gets a negative offset and hangs over on both sides;
  // nothing is clipped here.
  dc.DrawBitmap(bmp, r.x + (r.width - bmp.GetWidth()) / 2, r.y + (r.height - bmp.GetHeight()) / 2);
}

// The playlist's list as its window draws it: header pieces and texts, rows with the fixed
// colours, the skinned vertical scroll bar.
void DrawList(wxDC& dc, const wxRect& r, const std::vector<wxBitmap>& img,
              const ResourceLibrary* library, int language) {
  // A short image list yields null bitmaps instead of an out-of-range read, which is why the
  // pieces below are tested with IsOk before use.
  auto at = [&](std::size_t i) { return i < img.size() ? img[i] : wxNullBitmap; };
  const wxBitmap hs = at(0), hspan = at(1), he = at(2);
  const wxBitmap top = at(7), up = at(9), down = at(10), span = at(11), thumb = at(12);
  const int sb_w = top.IsOk() ? top.GetWidth() : 12;
  const wxRect list(r.x, r.y, r.width - sb_w, r.height);
  FillRect(dc, list, kListBg);
  const int hh = hspan.IsOk() ? hspan.GetHeight() : 24;
  if (hspan.IsOk()) dc.DrawBitmap(hspan.ConvertToImage().Rescale(list.width, hh), list.x, list.y);
  // Column 0 has no width and is skipped, so the visible cells start 0, 100 and 300 pixels from
  // the list's left edge.
  const int widths[] = {0, 100, 200, 120};
  const int ids[] = {0, 161, 162, 163};
  dc.SetFont(wxFont(wxFontInfo(wxSize(0, 15)).FaceName("Arial")));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  int x = list.x;
  for (int c = 0; c < 4; ++c) {
    if (widths[c] == 0) continue;
    const wxRect cell(x, list.y, widths[c], hh);
    if (hs.IsOk() && c == 1) dc.DrawBitmap(hs, cell.x, cell.y);
    // GetRight is the last pixel inside the cell, hence the + 1. In a cell at x 0 and 100 wide, an
    // end piece 4 wide starts at 96.
    if (he.IsOk()) dc.DrawBitmap(he, cell.GetRight() + 1 - he.GetWidth(), cell.y);
    const std::string text = library ? library->LoadString(ids[c], language) : std::string();
    dc.SetTextForeground(kHeaderText);
    dc.DrawLabel(wxString::FromUTF8(text), wxRect(cell).Deflate(2), wxALIGN_CENTRE);
    x += widths[c];
  }
  const char* kinds[] = {"NORMAL", "EVENT", "NORMAL", "MANUAL", "NORMAL", "PARKING", "EVENT"};
  const int kind_ids[] = {165, 166, 165, 167, 165, 204, 166};
  const int row_h = 20;
  for (int row = 0; row < 7; ++row) {
    const wxRect rr(list.x, list.y + hh + row * row_h, list.width, row_h);
    // Only whole rows are drawn. With a list 150 high and a header of 24, row 5 ends at pixel 143
    // and fits, while row 6 would end at 163 and stops the loop.
    if (rr.GetBottom() > list.GetBottom()) break;
    wxColour text = kListText;
    if (row == 1) {  // selected
      FillRect(dc, rr, wxColour(0x73, 0x7B, 0xA5));
      text = wxColour(0xE5, 0xE5, 0xE5);
    } else if (row == 3) {  // the clip being played
      FillRect(dc, rr, wxColour(0x99, 0xD9, 0xEA));
      text = *wxBLACK;
    }
    dc.SetPen(wxPen(wxColour(0x45, 0x3B, 0x42)));
    dc.DrawLine(rr.x, rr.GetBottom(), rr.GetRight() + 1, rr.GetBottom());
    std::string kind = library ? library->LoadString(kind_ids[row], language) : std::string();
    // The built-in word stands in when there is no library or the string comes back empty.
    if (kind.empty()) kind = kinds[row];
    char date[64], dur[16];
    // Sample values vary by row yet stay valid clock times: row 4 gives 12:26:08, the seconds
    // being 68 % 60, and a duration of 00:02:00.
    std::snprintf(date, sizeof date, "2026-11-%02d %02d:%02d:%02d", 3 + row, 8 + row, 14 + 3 * row,
                  (17 * row) % 60);
    std::snprintf(dur, sizeof dur, "00:0%d:00", 1 + row % 3);
    const std::string cells[] = {"", kind, date, dur};
    int cx = list.x;
    dc.SetTextForeground(text);
    for (int c = 1; c < 4; ++c) {
      // Adding the previous column's width repeats the header's offsets of 0, 100 and 300, so
      // cells line up with their headings.
      cx += widths[c - 1];
      dc.DrawLabel(wxString::FromUTF8(cells[c]), wxRect(cx, rr.y, widths[c], row_h).Deflate(2),
                   wxALIGN_CENTRE);
      dc.SetPen(wxPen(wxColour(0x45, 0x3B, 0x42)));
      // The first visible column gets no separator, as it starts at the list's own edge.
      if (c > 1) dc.DrawLine(cx, rr.y, cx, rr.GetBottom());
    }
  }
  // Scroll bar: background, top, up arrow, span down to the bottom, down arrow, thumb.
  const wxRect sb(r.GetRight() + 1 - sb_w, r.y, sb_w, r.height);
  FillRect(dc, sb, kScrollBg);
  int y = sb.y;
  if (top.IsOk()) {
    dc.DrawBitmap(top, sb.x, y);
    y += top.GetHeight();
  }
  if (up.IsOk()) {
    dc.DrawBitmap(up, sb.x, y);
    y += up.GetHeight();
  }
  const int down_h = down.IsOk() ? down.GetHeight() : 0;
  // The span is stretched from below the up arrow to the very bottom, so the down arrow must be
  // drawn after it to cover its end. The height test keeps Rescale from getting a zero or negative
  // size.
  if (span.IsOk() && sb.GetBottom() + 1 - y > 0)
    dc.DrawBitmap(span.ConvertToImage().Rescale(span.GetWidth(), sb.GetBottom() + 1 - y), sb.x, y);
  if (down.IsOk()) dc.DrawBitmap(down, sb.x, sb.GetBottom() + 1 - down_h);
  // y still marks the end of the up arrow, so the thumb sits at a fixed 12 pixels below it.
  if (thumb.IsOk()) dc.DrawBitmap(thumb, sb.x, y + 12);
}

// The sensor graph's content: sample curves, the cursor and the three values.
void DrawGraph(wxDC& dc, const ResStorage& skin) {
  // Window coordinates; the graph itself takes them relative to its own top-left.
  const wxRect p = skin.GetComponentWxRect(skin_id::kSensorPlot);
  const wxColour colours[] = {wxColour(0, 255, 0), wxColour(255, 0, 0), wxColour(0, 0, 255)};
  for (int line = 0; line < 3; ++line) {
    dc.SetPen(wxPen(colours[line], 2));
    wxPoint last;
    for (int i = 0; i <= 70; ++i) {
      const double t = i / 70.0;
      // v is a fraction of the plot height. The curves centre on 0.68, 0.5 and 0.32 and swing by
      // 0.32, the last by only 0.112, so they stay between 0 and 1.
      const double v =
          0.5 +
          0.32 * std::sin(6.28 * (t * (1.3 + 0.4 * line) + 0.2 * line)) * (line == 2 ? 0.35 : 1.0) -
          0.18 * (line - 1);
      // Window y grows downwards, so 1 - v puts high values at the top.
      const wxPoint pt(p.x + static_cast<int>(p.width * t),
                       p.y + static_cast<int>(p.height * (1 - v)));
      // The first sample only sets the starting point, as there is no previous one to join it to.
      if (i) dc.DrawLine(last, pt);
      last = pt;
    }
  }
  dc.SetPen(wxPen(wxColour(125, 125, 125)));
  const int cx = p.x + p.width * 40 / 100;
  dc.DrawLine(cx, p.y, cx, p.GetBottom() + 1);
  const std::uint32_t captions[] = {skin_id::kSensorCaptionX, skin_id::kSensorCaptionY,
                                    skin_id::kSensorCaptionZ};
  const char* values[] = {"0.12", "-0.98", "0.05"};
  dc.SetFont(Font(85, false));
  for (int i = 0; i < 3; ++i) {
    const wxRect c = skin.GetComponentWxRect(captions[i]);
    dc.SetTextForeground(colours[i]);
    dc.DrawLabel(values[i], c, wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
  }
}

std::vector<wxBitmap> Bitmaps(const ResStorage& skin, std::uint32_t id) {
  return skin.GetComponentBitmaps(id);
}

}  // namespace

namespace {

struct BuiltControls {
  std::vector<std::pair<CBaseWnd*, wxRect>> visible;  // back to front, window coordinates
};

// Creates the real controls of a window inside `host`; areas, the list and the graph are drawn
// into `dc` (when given) as their windows would draw them.
// A window showing part of a picture: the list and the graph in a live window, which are
// windows of their own there, above the pieces created before them.
class PictureWindow : public wxWindow {
 public:
  PictureWindow(wxWindow* parent, const wxRect& r, const wxBitmap& picture)
      : wxWindow(parent, wxID_ANY, r.GetPosition(), r.GetSize()), picture_(picture) {
    // Paint-style background stops the system from erasing first, which avoids flicker; the paint
    // handler is then responsible for the window's pixels.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.DrawBitmap(picture_, 0, 0);
    });
  }

 private:
  wxBitmap picture_;
};

// Runs in one of two modes. With a dc, areas are painted into it, and controls too if
// render_controls is set; with live_areas and no dc, picture windows are cut from that bitmap
// instead. The created windows belong to their wx parents, so destroying the host destroys them.
BuiltControls CreateControls(wxWindow* host, wxDC* dc, const ResStorage& skin,
                             const SkinWindow& window, const ResourceLibrary* library, int language,
                             bool render_controls, const wxBitmap* live_areas = nullptr) {
  BuiltControls built;
  std::map<std::uint32_t, wxWindow*> made;
  // Finds the parent window and its origin. Component rectangles are in window coordinates, so a
  // child at (120, 60) in a parent at (100, 50) is created at (20, 10). An element whose parent
  // has not been created earlier in the list goes on the host.
  auto parent_of = [&](const SkinElement& e) -> std::pair<wxWindow*, wxPoint> {
    auto it = made.find(e.parent);
    if (it == made.end()) return {host, wxPoint(0, 0)};
    return {it->second, skin.GetComponentWxRect(e.parent).GetPosition()};
  };
  for (const SkinElement& e : window.elements) {
    const wxRect r = skin.GetComponentWxRect(e.id);
    const auto bitmaps = Bitmaps(skin, e.id);
    CBaseWnd* ctrl = nullptr;
    if (live_areas && (e.kind == ElementKind::List || e.kind == ElementKind::AreaBitmap ||
                       e.id == skin_id::kMapArea)) {
      // The rectangle must lie within the picture, as GetSubBitmap requires. The parent window
      // owns the new child, so no pointer is kept.
      new PictureWindow(host, r, live_areas->GetSubBitmap(r));
      continue;
    }
    switch (e.kind) {
      case ElementKind::Area:
        // In the live pass there is no dc: plain areas are already in the backdrop's picture, and
        // ctrl stays null.
        if (!dc) break;
        if (e.id == skin_id::kMapArea) {
          const auto png = library ? library->LoadPng(330) : std::vector<std::uint8_t>();
          // The stream reads the vector's memory without copying it, so png has to outlive the
          // load. No library, an empty resource or a failed decode all end in the dark fill.
          wxMemoryInputStream in(png.data(), png.size());
          wxImage notice;
          if (!png.empty() && notice.LoadFile(in, wxBITMAP_TYPE_PNG))
            dc->DrawBitmap(wxBitmap(notice.Rescale(r.width, r.height, wxIMAGE_QUALITY_HIGH)), r.x,
                           r.y);
          else
            FillRect(*dc, r, wxColour(26, 26, 26));
        } else if (e.id == skin_id::kDefogPane1 || e.id == skin_id::kDefogPane2) {
          FillRect(*dc, r, kVideo);
        }
        break;
      case ElementKind::AreaBitmap:
        if (!dc) break;
        if (e.id == skin_id::kSensorGraph) {
          if (!bitmaps.empty() && bitmaps[0].IsOk()) dc->DrawBitmap(bitmaps[0], r.x, r.y);
          DrawGraph(*dc, skin);
        } else {
          // The fill comes first because the centred image may be smaller than the area.
          FillRect(*dc, r, kVideo);
          if (!bitmaps.empty()) DrawCentred(*dc, bitmaps[0], r);
        }
        break;
      case ElementKind::List:
        if (dc) DrawList(*dc, r, bitmaps, library, language);
        break;
      case ElementKind::StaticPlain:
      case ElementKind::StaticTile:
      case ElementKind::Static3: {
        auto [parent, origin] = parent_of(e);
        auto* s = new CStaticEx;
        if (e.kind == ElementKind::Static3) s->style_flags |= STATIC_THREE_PIECE;
        if (e.kind == ElementKind::StaticTile) s->style_flags |= STATIC_TILE_VERTICAL;
        s->Create(parent, wxID_ANY, wxRect(r.GetPosition() - origin, r.GetSize()));
        s->SetBitmaps(bitmaps);
        if (!e.text.empty()) {
          s->style_flags |= STATIC_TEXT;
          s->font_size = e.font_size;
          s->font_face = e.font_face;
          s->text_colour = e.text_colour;
          s->text_format = e.text_format;
          s->SetLabel(wxString::FromUTF8(e.text));
        }
        ctrl = s;
        break;
      }
      case ElementKind::Button: {
        auto [parent, origin] = parent_of(e);
        auto* b = new CButtonEx;
        b->Create(parent, wxID_ANY, wxRect(r.GetPosition() - origin, r.GetSize()));
        b->SetBitmaps(bitmaps);
        // Applied after the images so that the layout's size is the one that holds.
        b->SetSize(r.GetSize());
        ctrl = b;
        break;
      }
      case ElementKind::Slider: {
        auto [parent, origin] = parent_of(e);
        auto* s = new CSliderCtrlEx;
        s->Create(parent, wxID_ANY, wxRect(r.GetPosition() - origin, r.GetSize()));
        s->SetBitmaps(bitmaps);
        // The range goes in before the position, so the position is set against the slider's final
        // limits.
        s->SetRange(0, e.range_max);
        s->SetPos(e.position);
        ctrl = s;
        break;
      }
    }
    if (!ctrl) continue;
    // Recorded before the hidden test, so children of a hidden control still find it as their
    // parent.
    made[e.id] = ctrl;
    if (e.hidden) {
      ctrl->Hide();
      continue;
    }
    built.visible.push_back({ctrl, r});
    // Drawn as they come, so later elements cover earlier ones.
    if (dc && render_controls && r.width > 0 && r.height > 0) {
      wxBitmap piece(r.GetSize(), 24);
      {
        // The control renders at its own (0, 0) into a separate bitmap, which is then placed at
        // its window position. The inner block ends the memory DC first, releasing the bitmap
        // before it is drawn.
        wxMemoryDC m(piece);
        ctrl->Render(m);
      }
      dc->DrawBitmap(piece, r.x, r.y);
    }
  }
  return built;
}

// Paints the composed picture behind the live controls of a shown window.
class Backdrop : public wxWindow, public BackgroundOwner {
 public:
  Backdrop(wxWindow* parent, const wxImage& picture)
      : wxWindow(parent, wxID_ANY, wxPoint(0, 0), picture.GetSize()), picture_(picture) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.DrawBitmap(picture_, 0, 0);
    });
  }
  // The request is in the child's coordinates, so the child's position is added to find the
  // matching part of the picture: a child at (120, 60) asking from (4, 2) is served from (124,
  // 62).
  void PaintChildBackground(wxWindow* child, const BackgroundRequest& r) override {
    wxMemoryDC src;
    src.SelectObjectAsSource(picture_);
    const wxPoint at = child->GetPosition();
    r.dc->Blit(r.left, r.top, r.right - r.left, r.bottom - r.top, &src, at.x + r.left,
               at.y + r.top);
  }

 private:
  wxBitmap picture_;
};

}  // namespace

wxImage ComposeSkinWindow(const ResStorage& skin, const SkinWindow& window,
                          const ResourceLibrary* library, int language) {
  const wxRect frame_rect = skin.GetComponentWxRect(window.window);
  // At least one pixel each way, so an empty rectangle still gives a valid bitmap.
  const wxSize size(std::max(frame_rect.width, 1), std::max(frame_rect.height, 1));
  wxBitmap canvas(size, 24);
  {
    // The block limits the DC's life: the canvas must be deselected before it is converted to an
    // image.
    wxMemoryDC dc(canvas);
    dc.SetBackground(wxBrush(wxColour(40, 40, 40)));
    dc.Clear();
    // A hidden frame holds the controls while they render into the canvas.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "skin preview", wxPoint(0, 0), size,
                              wxBORDER_NONE | wxFRAME_NO_TASKBAR);
    frame->SetBackgroundColour(wxColour(36, 36, 36));
    CreateControls(frame, &dc, skin, window, library, language, true);
    // The controls are the frame's children and go with it; their pixels are already in the
    // canvas.
    frame->Destroy();
  }
  return canvas.ConvertToImage();
}

wxFrame* ShowSkinWindow(const ResStorage& skin, const SkinWindow& window,
                        const ResourceLibrary* library, int language, const wxPoint& at) {
  const wxRect r = skin.GetComponentWxRect(window.window);
  const wxSize size(std::max(r.width, 1), std::max(r.height, 1));
  auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(window.name), at, size,
                            wxBORDER_NONE | wxFRAME_NO_TASKBAR);
  // The areas, the list and the graph go into the backdrop's picture; the controls are live.
  wxBitmap areas(size, 24);
  {
    wxMemoryDC dc(areas);
    dc.SetBackground(wxBrush(wxColour(40, 40, 40)));
    dc.Clear();
    // The first pass creates controls as well as painting areas. This tiny holder takes them and
    // is destroyed with them, leaving only the picture.
    auto* holder = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
    CreateControls(holder, &dc, skin, window, library, language, false);
    holder->Destroy();
  }
  auto* backdrop = new Backdrop(frame, areas.ConvertToImage());
  // Second pass: no dc, so nothing is painted here. The controls are created on the backdrop, and
  // the list, graph and similar areas become windows showing their part of the picture.
  CreateControls(backdrop, nullptr, skin, window, library, language, false, &areas);
  frame->Show();
  return frame;
}

wxImage ComposeDocked(const ResStorage& skin, const ResourceLibrary* library, int language) {
  const auto& windows = SkinWindows();
  const wxRect main = skin.GetComponentWxRect(skin_id::kMainWindow);
  int height = main.height;
  // The canvas must fit the tallest docked window below the main one: a main height of 700 with
  // docked heights of 200 and 260 gives 960. Windows with a negative align do not count.
  for (const auto& w : windows)
    if (w.align >= 0)
      height = std::max(height, main.height + skin.GetComponentWxRect(w.window).height);
  wxBitmap canvas(main.width, height, 24);
  wxMemoryDC dc(canvas);
  dc.SetBackground(wxBrush(wxColour(58, 64, 74)));  // a desktop behind the windows
  dc.Clear();
  for (const auto& w : windows) {
    if (w.name == "main") {
      dc.DrawBitmap(wxBitmap(ComposeSkinWindow(skin, w, library, language)), 0, 0);
    } else if (w.align >= 0) {
      const wxRect r = skin.GetComponentWxRect(w.window);
      // The owner rectangle starts at (0, 0) because the main window is drawn there, so the
      // aligned x is already a canvas coordinate.
      const Rect owner{0, 0, main.width, main.height};
      dc.DrawBitmap(wxBitmap(ComposeSkinWindow(skin, w, library, language)),
                    AlignedX(w.align, owner, r.width), main.height);
    }
  }
  // This DC lives until the function returns, so the canvas is deselected explicitly before
  // conversion.
  dc.SelectObject(wxNullBitmap);
  return canvas.ConvertToImage();
}

}  // namespace kavrin
