#pragma once
// The skinned report list of the playlist: rows of text columns with their own colours for
// selected rows and the row being played, a skinned column header and a separate skinned
// vertical scroll bar beside it instead of the system scroll bars.
#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/colour.h"
#include "skin/list_rules.h"

namespace kavrin {

class CSkinListCtrl;

// Extended list styles, by their usual values.
enum ListExStyle : long {
  LVS_EX_GRIDLINES = 0x01,
  LVS_EX_HEADERDRAGDROP = 0x10,
  LVS_EX_FULLROWSELECT = 0x20,
};

enum ColumnAlign { COLUMN_LEFT = 0, COLUMN_RIGHT = 1, COLUMN_CENTRE = 2 };

class CSkinHeaderCtrl : public wxWindow {
 public:
  CSkinHeaderCtrl() = default;
  bool Create(CSkinListCtrl* list);
  // Start, span, end; each replaces (and so frees) the image held before.
  void SetImages(const wxBitmap& start, const wxBitmap& span, const wxBitmap& end);
  int PreferredHeight() const;
  void Render(wxDC& dc);  // the paint handler's work

  wxBitmap start, span, end;
  wxSize start_size, span_size, end_size;

 private:
  void OnPaint(wxPaintEvent&);
  void OnRightDown(wxMouseEvent& e);
  CSkinListCtrl* list_ = nullptr;
};

class CSkinVerticleScrollbar : public wxWindow {
 public:
  CSkinVerticleScrollbar();
  ~CSkinVerticleScrollbar() override;
  bool Create(wxWindow* parent, CSkinListCtrl* list);
  void SetImages(const wxBitmap& top, const wxBitmap& up, const wxBitmap& down,
                 const wxBitmap& span, const wxBitmap& thumb);
  int BarWidth() const;  // the top image's width
  void UpdateThumb();    // "Update": thumb place from the list's scroll position, repaint
  void Render(wxDC& dc);
  ScrollbarMetrics Metrics() const;

  wxBitmap top, up, down, span, thumb;
  CSkinListCtrl* list = nullptr;
  int thumb_top = 0;
  double scale = 0;
  bool thumb_pressed = false, up_pressed = false, down_pressed = false;
  int pending_x = 0, pending_y = 0;

  // Mouse handling, public so that tests can drive it with plain coordinates.
  void ButtonDown(int x, int y);
  void MouseMove(int x, int y);
  void ButtonUp(int x, int y);
  void OnArrowTimer();  // the 250 ms delay, then the 50 ms repeat

 private:
  void OnPaint(wxPaintEvent&);
  wxTimer arrow_timer_;
  bool repeating_ = false;
};

class CSkinListCtrl : public wxWindow {
 public:
  CSkinListCtrl();
  ~CSkinListCtrl() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxRect& rect);
  // Creates the scroll bar beside the list (a child of the list's parent) and remembers the
  // main view, which gets the header's filter-menu requests, and how to ask it for the row
  // being played (-1 none).
  void SetView(wxWindow* view, std::function<int()> highlighted_row);
  // The list component's 13 images in record order; lays the parts out. Returns 1.
  int Setup(const std::vector<wxBitmap>& images);
  // Places list and scroll bar together in `rect` (parent client coordinates).
  void PlaceWithScrollbar(const wxRect& rect);
  void LayoutParts();

  // Columns and rows, in the shape of the framework's report list.
  int InsertColumn(int column, const std::string& heading, int align, int width);
  int GetColumnCount() const { return static_cast<int>(columns_.size()); }
  int GetColumnWidth(int column) const;
  std::string GetColumnHeading(int column) const;
  int GetColumnAlign(int column) const;
  int InsertItem(int row, const std::string& text);
  bool SetItemText(int row, int column, const std::string& text);
  std::string GetItemText(int row, int column = 0) const;
  bool SetItemData(int row, const void* data);
  // A group's header row: drawn as one band across the columns from column 1 on.
  bool SetItemGroup(int row, bool group = true);
  bool IsGroupRow(int row) const;
  const void* GetItemData(int row) const;
  bool DeleteItem(int row);
  void DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(rows_.size()); }
  bool IsSelected(int row) const;
  void Select(int row, bool on = true);
  void SelectAll();
  int GetSelectedCount() const;
  // Rows in index order; -1 past the last.
  int GetNextSelected(int after) const;
  void SetExtendedStyle(long style) { ex_style_ = style; }
  long GetExtendedStyle() const { return ex_style_; }
  void SetColours(COLORREF back, COLORREF text);
  void SetListFont(const wxFont& font);
  void SetRedraw(bool on);

  // Scrolling in rows, as a report list does.
  int RowHeight() const { return row_height_; }
  int RowsPerPage() const;
  int GetScrollLimit() const;  // rows that do not fit, 0 when all do
  int GetTopRow() const { return top_row_; }
  void ScrollRows(int rows);
  void ScrollPixels(int dy) { ScrollRows(dy / (row_height_ > 0 ? row_height_ : 1)); }
  void EnsureVisible(int row);
  int RowAt(const wxPoint& client) const;  // -1 below the last row or over the header
  wxRect RowRect(int row) const;

  // Keyboard of the list: arrows, pages, Home/End (Shift extends), Ctrl+A.
  void HandleKey(int key_code, bool shift, bool ctrl);
  // A wheel turn: towards the user (negative rotation) is one press of the down arrow.
  void HandleWheel(int rotation);

  bool Show(bool show = true) override;

  // Files dropped on the list; without a handler they go the skinned windows' way.
  using DropHandler = std::function<void(const std::vector<std::string>& paths)>;
  static void SetDropHandler(DropHandler handler);
  void Render(wxDC& dc);
  RowColours ColoursOfRow(int row) const;

  CSkinHeaderCtrl header;
  COLORREF selected_text = kSelectedText, selected_back = kSelectedBack;
  COLORREF playing_text = kPlayingText, playing_back = kPlayingBack;
  CSkinVerticleScrollbar* scrollbar = nullptr;  // a sibling window; destroyed with the list
  std::vector<wxBitmap> images;                 // the 13 of Setup
  wxWindow* view = nullptr;
  std::function<int()> highlighted_row;

 private:
  struct Column {
    std::string heading;
    int align = COLUMN_LEFT;
    int width = 0;
  };
  struct Row {
    std::vector<std::string> texts;
    const void* data = nullptr;
    bool selected = false;
    bool group = false;
  };

  void OnPaint(wxPaintEvent&);
  void RenderGroupRow(wxDC& dc, int row, const wxRect& rect);
  void OnLeftDown(wxMouseEvent& e);
  void OnLeftDClick(wxMouseEvent& e);
  void OnRightDown(wxMouseEvent& e);
  void OnKeyDown(wxKeyEvent& e);
  void OnChar(wxKeyEvent& e);
  void Changed();
  void MoveFocus(int row, bool shift, bool ctrl);
  int HeaderHeight() const;
  void SendListEvent(wxEventType type, int row);

  std::vector<Column> columns_;
  std::vector<Row> rows_;
  int top_row_ = 0;
  int focus_row_ = -1, anchor_row_ = -1;
  int row_height_ = 18;
  long ex_style_ = 0;
  COLORREF back_ = kListBackground, text_ = 0xDEDEDE;
  wxFont font_;
  int redraw_off_ = 0;
};

}  // namespace kavrin
