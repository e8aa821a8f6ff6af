#pragma once
// Bitmap panel: one piece, a vertically repeated piece or a three-piece horizontal skin,
// optional text, and optionally a move/resize handle for another window.
#include <array>

#include "skin/base_wnd.h"
#include "skin/colour.h"
#include "skin/geometry.h"

namespace kavrin {

enum StaticStyle : std::uint32_t {
  STATIC_TILE_VERTICAL = 0x10000,
  STATIC_THREE_PIECE = 0x20000,
  STATIC_TEXT = 0x40000,
  STATIC_NO_TINT = 0x80000,
  STATIC_HANDLE = 0x100000,
};

// Text format flags, as the design's DrawText flags.
enum : int {
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_SINGLELINE = 0x20,
  DT_END_ELLIPSIS = 0x8000,
};

class CStaticEx : public CBaseWnd {
 public:
  enum Piece { START = 0, MIDDLE = 1, END = 2 };
  CStaticEx();

  void SetBitmapIds(int start, int middle, int end);
  void SetBitmaps(const wxBitmap& start, const wxBitmap& middle, const wxBitmap& end);
  void SetBitmaps(const std::vector<wxBitmap>& three);
  void RefreshSkin() override;
  void Draw(wxDC& dc) override;
  const wxBitmap& piece(int i) const { return pieces_[i]; }

  int font_size = 100;  // tenths of a point
  std::string font_face = "Arial";
  COLORREF text_colour;
  int text_format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

  // Handle fields.
  unsigned edge_mask = 0;
  wxPoint drag_start_cursor;
  wxRect drag_start_rect;
  int hit_code = 0;
  wxWindow* target_window = nullptr;

  int HitTest(const wxPoint& client) const;
  // The edge of the drag under way (or last begun), for the main view's border drag.
  static int drag_edge();

 protected:
  void OnLButtonDown(wxMouseEvent& e) override;
  void OnLButtonUp(wxMouseEvent& e) override;
  void OnMouseMove(wxMouseEvent& e) override;

 private:
  void Reload();
  void Forward(wxEventType type, const wxPoint& screen);
  std::array<wxBitmap, 3> pieces_, given_;
  std::array<int, 3> ids_{};
};

// The toolkit's sizing cursor for a hit code (the arrow for moving).
wxCursor CursorForHitCode(int hit_code);

}  // namespace kavrin
