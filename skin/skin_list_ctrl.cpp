/*
 * Draws and drives a report-style list with its header and a separate vertical scroll bar, painted
 * from skin bitmaps. The list holds rows, columns, selection and top row; the header reads the
 * columns, the bar the scroll limit and top row. Visible changes in the list end in Changed, which
 * moves the thumb and repaints, while input on the bar comes back as ScrollRows or ScrollPixels.
 * Create the list first, then call SetView, which makes the bar, then Setup, which hands out the
 * bitmaps. List and bar point at each other, and whichever is destroyed first clears the other's
 * pointer.
 */
#include "skin/skin_list_ctrl.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <utility>

#include "platform/message.h"
#include "skin/base_wnd.h"
#include "skin/painter.h"
#include "skin/skin_messages.h"

namespace kavrin {
namespace {

wxColour Wx(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }
// An invalid bitmap counts as 0 by 0, so the layout sums still work when a part of the skin is
// absent.
wxSize SizeOf(const wxBitmap& b) { return b.IsOk() ? b.GetSize() : wxSize(0, 0); }
constexpr int kCellPadding = 6;

wxFont ArialPixels(int height) { return wxFont(wxFontInfo(wxSize(0, height)).FaceName("Arial")); }

// One handler shared by all lists, built on first use. While it is empty, drops go to
// CBaseWnd::HandleDrop.
CSkinListCtrl::DropHandler& ListDropHandler() {
  static CSkinListCtrl::DropHandler handler;
  return handler;
}

class ListDropTarget : public wxFileDropTarget {
 public:
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> paths;
    for (const wxString& n : names) paths.push_back(n.utf8_string());
    if (ListDropHandler())
      ListDropHandler()(paths);
    else
      CBaseWnd::HandleDrop(paths);
    return true;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Header

bool CSkinHeaderCtrl::Create(CSkinListCtrl* list) {
  list_ = list;
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // no background erasing
  if (!wxWindow::Create(list, wxID_ANY, wxPoint(0, 0), wxSize(list->GetClientSize().x, 20),
                        wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
    return false;
  Bind(wxEVT_PAINT, &CSkinHeaderCtrl::OnPaint, this);
  Bind(wxEVT_RIGHT_DOWN, &CSkinHeaderCtrl::OnRightDown, this);
  // Double clicks do nothing here; there is no divider to track and nothing to drag.
  Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
  SetCursor(*wxSTANDARD_CURSOR);
  return true;
}

void CSkinHeaderCtrl::SetImages(const wxBitmap& s, const wxBitmap& m, const wxBitmap& e) {
  start = s;
  span = m;
  end = e;
  start_size = SizeOf(start);
  span_size = SizeOf(span);
  end_size = SizeOf(end);
  Refresh(false);
}

int CSkinHeaderCtrl::PreferredHeight() const {
  return std::max({start_size.y, span_size.y, end_size.y, 20});
}

// Lays the span over the bar first and then goes over it column by column, so later parts cover
// it. With columns of 100 and 50 pixels and an end part 3 wide, the end parts start at 97 and 147.
void CSkinHeaderCtrl::Render(wxDC& dc) {
  const wxSize client = GetClientSize();
  dc.SetBackground(wxBrush(Wx(kListBackground)));
  dc.Clear();
  CPainter painter(dc);
  if (span.IsOk())
    painter.DrawTransparent(span, kMagenta, wxRect(),
                            wxRect(start_size.x, 0, client.x - start_size.x, span_size.y));
  if (!list_) return;
  dc.SetFont(ArialPixels(15));
  dc.SetTextForeground(Wx(kHeaderText));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  int left = 0;
  for (int i = 0; i < list_->GetColumnCount(); ++i) {
    const int width = list_->GetColumnWidth(i);
    const int right = left + width;
    if (i == 0) {
      if (start.IsOk())
        painter.DrawTransparent(start, kMagenta, wxRect(), wxRect(wxPoint(left, 0), start_size));
    } else if (span.IsOk()) {
      painter.DrawTransparent(span, kMagenta, wxRect(), wxRect(wxPoint(left + 1, 0), span_size));
    }
    if (span.IsOk() && width - 4 > 0)
      painter.DrawTransparent(span, kMagenta, wxRect(0, 0, span_size.x, 1),
                              wxRect(left + start_size.x, 0, width - 4, 1));
    if (end.IsOk() && width > 0)
      painter.DrawTransparent(end, kMagenta, wxRect(),
                              wxRect(wxPoint(right - end_size.x, 0), end_size));
    const wxRect text_rect = wxRect(left, 0, width, client.y).Deflate(2);
    if (text_rect.width > 0) {
      const wxString text = wxControl::Ellipsize(wxString::FromUTF8(list_->GetColumnHeading(i)), dc,
                                                 wxELLIPSIZE_END, text_rect.width);
      wxDCClipper clip(dc, text_rect);
      dc.DrawLabel(text, text_rect, wxALIGN_CENTRE);
    }
    left = right;
  }
}

void CSkinHeaderCtrl::OnPaint(wxPaintEvent&) {
  wxBufferedPaintDC dc(this);
  Render(dc);
}

void CSkinHeaderCtrl::OnRightDown(wxMouseEvent& e) {
  // The playlist's kind-filter menu belongs to the main view.
  if (list_ && list_->view) {
    const wxPoint screen = ClientToScreen(e.GetPosition());
    PostSkinMessage(list_->view, WM_PLAYLIST_FILTER_MENU, 0, PackScreenPoint(screen.x, screen.y));
  }
  e.Skip();
}

// ---------------------------------------------------------------------------------------
// Vertical scroll bar

CSkinVerticleScrollbar::CSkinVerticleScrollbar() {
  arrow_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnArrowTimer(); });
}

CSkinVerticleScrollbar::~CSkinVerticleScrollbar() {
  // Keeps the list from using the bar, or destroying it again, after it is gone.
  if (list) list->scrollbar = nullptr;
}

bool CSkinVerticleScrollbar::Create(wxWindow* parent, CSkinListCtrl* l) {
  list = l;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // No control id of its own: wx ids stop below 32767, so 0xFFFF cannot be kept.
  if (!wxWindow::Create(parent, wxID_ANY, wxPoint(0, 0), wxSize(0, 0),
                        wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
    return false;
  Bind(wxEVT_PAINT, &CSkinVerticleScrollbar::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { ButtonDown(e.GetX(), e.GetY()); });
  // The second press of a quick pair arrives as a double click; without this line it would not
  // count as a press.
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { ButtonDown(e.GetX(), e.GetY()); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { MouseMove(e.GetX(), e.GetY()); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { ButtonUp(e.GetX(), e.GetY()); });
  // Capture can be taken away with no button-up, so the pressed state is dropped here; wxWidgets
  // also expects a window that captures the mouse to handle this event.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    arrow_timer_.Stop();
    thumb_pressed = up_pressed = down_pressed = false;
  });
  return true;
}

void CSkinVerticleScrollbar::SetImages(const wxBitmap& t, const wxBitmap& u, const wxBitmap& d,
                                       const wxBitmap& s, const wxBitmap& th) {
  top = t;
  up = u;
  down = d;
  span = s;
  thumb = th;
}

// The top part sets the width of the whole bar; without it the bar is 0 wide and the list keeps
// all the room.
int CSkinVerticleScrollbar::BarWidth() const { return SizeOf(top).x; }

ScrollbarMetrics CSkinVerticleScrollbar::Metrics() const {
  ScrollbarMetrics m;
  m.client_height = GetClientSize().y;
  m.top_height = SizeOf(top).y;
  m.up_width = SizeOf(up).x;
  m.up_height = SizeOf(up).y;
  m.down_width = SizeOf(down).x;
  m.down_height = SizeOf(down).y;
  m.thumb_width = SizeOf(thumb).x;
  m.thumb_height = SizeOf(thumb).y;
  return m;
}

// Must run after the scroll limit or top row changes, or hit tests and drags work from an old
// thumb_top.
void CSkinVerticleScrollbar::UpdateThumb() {
  if (!list) return;
  const ScrollbarPosition p = UpdateScrollbar(Metrics(), list->GetScrollLimit(), list->GetTopRow());
  thumb_top = p.thumb_top;
  scale = p.scale;
  Refresh(false);
}

void CSkinVerticleScrollbar::Render(wxDC& dc) {
  const wxSize client = GetClientSize();
  dc.SetBackground(wxBrush(Wx(kScrollbarBackground)));
  dc.Clear();
  CPainter painter(dc);
  const ScrollbarMetrics m = Metrics();
  if (top.IsOk()) painter.DrawBitmap(top, 0, 0);
  if (up.IsOk()) painter.DrawBitmap(up, 0, m.top_height);
  // The span runs to the bottom edge and the down arrow is painted over its end, so the order
  // matters. In a bar 200 high with a down arrow of 16, the arrow starts at 184.
  const int span_top = m.top_height + m.up_height;
  if (span.IsOk() && client.y > span_top)
    painter.DrawTransparent(span, kMagenta, wxRect(),
                            wxRect(0, span_top, SizeOf(span).x, client.y - span_top));
  if (down.IsOk()) painter.DrawBitmap(down, 0, client.y - m.down_height);
  if (thumb.IsOk() && list && list->GetScrollLimit() != 0)
    painter.DrawTransparent(thumb, kMagenta, wxRect(),
                            wxRect(wxPoint(0, thumb_top), SizeOf(thumb)));
}

void CSkinVerticleScrollbar::OnPaint(wxPaintEvent&) {
  wxBufferedPaintDC dc(this);
  Render(dc);
}

void CSkinVerticleScrollbar::ButtonDown(int x, int y) {
  // With the mouse captured, moves and the button-up arrive even when the pointer leaves the bar.
  if (!HasCapture()) CaptureMouse();
  switch (ScrollbarHitTest(Metrics(), thumb_top, x, y)) {
    case ZONE_THUMB:
      // Without anything to scroll there is no thumb to drag.
      thumb_pressed = list && list->GetScrollLimit() > 0;
      break;
    case ZONE_DOWN:
      down_pressed = true;
      break;
    case ZONE_UP:
      up_pressed = true;
      break;
    default:
      break;
  }
  // The press itself scrolls nothing: a release within 250 ms scrolls one row in ButtonUp, and a
  // longer hold hands over to OnArrowTimer.
  if (up_pressed || down_pressed) {
    repeating_ = false;
    arrow_timer_.StartOnce(250);
  }
}

void CSkinVerticleScrollbar::OnArrowTimer() {
  if (!list || !(up_pressed || down_pressed)) {
    arrow_timer_.Stop();
    return;
  }
  // The first tick only switches to a 50 ms interval, so scrolling begins at about 300 ms. A hold
  // of 420 ms gives three rows, at 300, 350 and 400, and ButtonUp adds one if the pointer is still
  // on the arrow.
  if (!repeating_) {
    repeating_ = true;
    arrow_timer_.Start(50);
    return;
  }
  list->ScrollRows(up_pressed ? -1 : 1);
}

void CSkinVerticleScrollbar::MouseMove(int, int y) {
  if (!thumb_pressed || !list) return;
  const ScrollbarMetrics m = Metrics();
  const ThumbDrag d = DragThumb(m, ScrollbarPosition{thumb_top, scale}, list->GetScrollLimit(), y);
  pending_x = 0;
  // The distance is taken from the current top row and replaces any earlier one, so moves that
  // arrive before the scroll runs are not added up. With rows 18 high, top row 10 and target 13 it
  // is 54.
  pending_y = list->RowHeight() * (d.target - list->GetTopRow());
  if (pending_y) {
    // Deferred, so a burst of moves costs one scroll: the first call takes the latest distance and
    // sets it to 0, and later calls find nothing to do. The list is tested again because it may be
    // gone by then.
    CallAfter([this] {
      if (!list || !pending_y) return;
      const int dy = pending_y;
      pending_y = 0;
      list->ScrollPixels(dy);
      if (thumb_pressed) {
        // Keep the thumb under the pointer, not where the whole-row scroll put it.
        Refresh(false);
      }
    });
  }
  thumb_top = d.thumb_top;
  Refresh(false);
}

void CSkinVerticleScrollbar::ButtonUp(int x, int y) {
  // Copied before they are cleared, since the release is judged by what was pressed.
  const bool was_thumb = thumb_pressed, was_up = up_pressed, was_down = down_pressed;
  arrow_timer_.Stop();
  repeating_ = false;
  if (HasCapture()) ReleaseMouse();
  thumb_pressed = up_pressed = down_pressed = false;
  if (!list) return;
  const ScrollbarMetrics m = Metrics();
  const int zone = ScrollbarHitTest(m, thumb_top, x, y);
  if (was_up || was_down) {
    if (was_up && zone == ZONE_UP) list->ScrollRows(-1);
    if (was_down && zone == ZONE_DOWN) list->ScrollRows(1);
  } else if (!was_thumb && zone != ZONE_THUMB && x >= 0 && y >= 0 && y < m.client_height &&
             x < GetClientSize().x) {
    // A click on the track scrolls one page, down when it lies below the thumb's top edge and up
    // otherwise.
    list->ScrollRows(y > thumb_top ? list->RowsPerPage() : -list->RowsPerPage());
  }
  // Puts the thumb on the position of the actual top row, as a drag can leave it between two rows.
  UpdateThumb();
  list->Refresh(false);
}

// ---------------------------------------------------------------------------------------
// List

CSkinListCtrl::CSkinListCtrl() : font_(ArialPixels(15)) {}

CSkinListCtrl::~CSkinListCtrl() {
  // The scroll bar is a sibling; it must not outlive the list it scrolls.
  if (scrollbar) {
    // Cleared first, so the bar's destructor does not write into the list that is being destroyed.
    scrollbar->list = nullptr;
    scrollbar->Destroy();
  }
}

void CSkinListCtrl::SetDropHandler(DropHandler handler) { ListDropHandler() = std::move(handler); }

bool CSkinListCtrl::Create(wxWindow* parent, wxWindowID id, const wxRect& rect) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                        wxBORDER_NONE | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE))
    return false;
  header.Create(this);
  Bind(wxEVT_PAINT, &CSkinListCtrl::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CSkinListCtrl::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CSkinListCtrl::OnLeftDClick, this);
  Bind(wxEVT_RIGHT_DOWN, &CSkinListCtrl::OnRightDown, this);
  Bind(wxEVT_KEY_DOWN, &CSkinListCtrl::OnKeyDown, this);
  Bind(wxEVT_CHAR, &CSkinListCtrl::OnChar, this);
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    HandleWheel(e.GetWheelRotation());
    ScrollRows(e.GetWheelRotation() < 0 ? e.GetLinesPerAction() : -e.GetLinesPerAction());
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    header.SetSize(0, 0, GetClientSize().x, HeaderHeight());
    if (scrollbar) scrollbar->UpdateThumb();
    e.Skip();
  });
  SetDropTarget(new ListDropTarget);
  // Needs the window for its device context, and sets the row height that the page and hit-test
  // divisions use.
  SetListFont(font_);
  return true;
}

void CSkinListCtrl::SetView(wxWindow* v, std::function<int()> highlighted) {
  // Made on the first call only, as a sibling of the list, so the list must already have its
  // parent. Later calls just replace the view and the callback.
  if (!scrollbar) {
    scrollbar = new CSkinVerticleScrollbar;
    scrollbar->Create(GetParent(), this);
    scrollbar->Show(IsShown());
  }
  view = v;
  highlighted_row = std::move(highlighted);
}

int CSkinListCtrl::Setup(const std::vector<wxBitmap>& imgs) {
  // There are always 13 slots, so the fixed indexes below are valid for a shorter vector; extra
  // bitmaps are ignored and missing ones stay null.
  images.assign(13, wxNullBitmap);
  for (std::size_t i = 0; i < imgs.size() && i < images.size(); ++i) images[i] = imgs[i];
  header.SetImages(images[0], images[1], images[2]);
  // Vertical: top 7, bottom 8 (not drawn), up 9, down 10, span 11, thumb 12.
  if (scrollbar) scrollbar->SetImages(images[7], images[9], images[10], images[11], images[12]);
  PlaceWithScrollbar(GetRect());
  return 1;
}

// `rect` is the room for list and bar together: 300 wide with a bar of 16 gives the list 284 and
// puts the bar at rect.x + 284. The width is held at 0 or more, since wxWidgets reads -1 as a
// default size. LayoutParts comes last because the thumb depends on the bar's new height.
void CSkinListCtrl::PlaceWithScrollbar(const wxRect& rect) {
  const int bar = scrollbar ? scrollbar->BarWidth() : 0;
  SetSize(rect.x, rect.y, std::max(rect.width - bar, 0), rect.height);
  if (scrollbar) scrollbar->SetSize(rect.x + rect.width - bar, rect.y, bar, rect.height);
  LayoutParts();
}

void CSkinListCtrl::LayoutParts() {
  header.SetSize(0, 0, GetClientSize().x, HeaderHeight());
  // A taller list shows more rows and lowers the limit: with 100 rows, going from 20 to 30 a page
  // moves a top row of 80 to 70.
  top_row_ = std::clamp(top_row_, 0, GetScrollLimit());
  if (scrollbar) scrollbar->UpdateThumb();
  Refresh(false);
}

int CSkinListCtrl::HeaderHeight() const { return header.PreferredHeight(); }

bool CSkinListCtrl::Show(bool show) {
  const bool changed = wxWindow::Show(show);
  // The bar is a sibling, so hiding the list alone would leave it on screen.
  if (scrollbar) scrollbar->Show(show);
  return changed;
}

int CSkinListCtrl::InsertColumn(int column, const std::string& heading, int align, int width) {
  column = std::clamp(column, 0, GetColumnCount());
  columns_.insert(columns_.begin() + column, Column{heading, align, width});
  // Texts at or beyond the new column shift right to stay under their headings; shorter rows need
  // nothing, as GetItemText gives an empty text past their end.
  for (Row& r : rows_)
    if (static_cast<int>(r.texts.size()) > column) r.texts.insert(r.texts.begin() + column, "");
  header.Refresh(false);
  Changed();
  return column;
}

int CSkinListCtrl::GetColumnWidth(int c) const {
  return c >= 0 && c < GetColumnCount() ? columns_[c].width : 0;
}
std::string CSkinListCtrl::GetColumnHeading(int c) const {
  return c >= 0 && c < GetColumnCount() ? columns_[c].heading : std::string();
}
int CSkinListCtrl::GetColumnAlign(int c) const {
  return c >= 0 && c < GetColumnCount() ? columns_[c].align : COLUMN_LEFT;
}

int CSkinListCtrl::InsertItem(int row, const std::string& text) {
  row = std::clamp(row, 0, GetItemCount());
  Row r;
  r.texts.push_back(text);
  rows_.insert(rows_.begin() + row, std::move(r));
  // Keeps focus and anchor on the same rows: with the focus on 4, an insert at 2 or 4 makes it 5
  // and one at 5 leaves it. A value of -1 stays, as `row` is not negative here.
  if (focus_row_ >= row) ++focus_row_;
  if (anchor_row_ >= row) ++anchor_row_;
  Changed();
  return row;
}

bool CSkinListCtrl::SetItemText(int row, int column, const std::string& text) {
  if (row < 0 || row >= GetItemCount() || column < 0) return false;
  auto& texts = rows_[row].texts;
  if (static_cast<int>(texts.size()) <= column) texts.resize(column + 1);
  texts[column] = text;
  Changed();
  return true;
}

std::string CSkinListCtrl::GetItemText(int row, int column) const {
  if (row < 0 || row >= GetItemCount() || column < 0) return {};
  const auto& texts = rows_[row].texts;
  return column < static_cast<int>(texts.size()) ? texts[column] : std::string();
}

// Only the pointer is stored, and deleting the row does not free what it points to.
bool CSkinListCtrl::SetItemData(int row, const void* data) {
  if (row < 0 || row >= GetItemCount()) return false;
  rows_[row].data = data;
  return true;
}

const void* CSkinListCtrl::GetItemData(int row) const {
  return row >= 0 && row < GetItemCount() ? rows_[row].data : nullptr;
}

bool CSkinListCtrl::DeleteItem(int row) {
  if (row < 0 || row >= GetItemCount()) return false;
  rows_.erase(rows_.begin() + row);
  // The count is already one lower here. Focus 4 of five rows becomes 3 when row 2 or row 4 goes;
  // if the focused row had a successor, the focus stays and falls on it. Deleting the only row
  // gives -1.
  if (focus_row_ > row || focus_row_ >= GetItemCount()) --focus_row_;
  if (anchor_row_ > row || anchor_row_ >= GetItemCount()) --anchor_row_;
  top_row_ = std::clamp(top_row_, 0, GetScrollLimit());
  Changed();
  return true;
}

void CSkinListCtrl::DeleteAllItems() {
  rows_.clear();
  focus_row_ = anchor_row_ = -1;
  top_row_ = 0;
  Changed();
}

bool CSkinListCtrl::IsSelected(int row) const {
  return row >= 0 && row < GetItemCount() && rows_[row].selected;
}

void CSkinListCtrl::Select(int row, bool on) {
  if (row < 0 || row >= GetItemCount()) return;
  rows_[row].selected = on;
  Changed();
}

void CSkinListCtrl::SelectAll() {
  if (rows_.empty()) return;
  // The flags are set directly, so the repaint happens once, in SetRedraw(true).
  SetRedraw(false);
  for (Row& r : rows_) r.selected = true;
  SetRedraw(true);
}

int CSkinListCtrl::GetSelectedCount() const {
  return static_cast<int>(
      std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.selected; }));
}

// Start with -1 and pass each result back in to visit the selected rows in ascending order; -1
// ends the walk.
int CSkinListCtrl::GetNextSelected(int after) const {
  for (int i = std::max(after + 1, 0); i < GetItemCount(); ++i)
    if (rows_[i].selected) return i;
  return -1;
}

void CSkinListCtrl::SetColours(COLORREF back, COLORREF text) {
  back_ = back;
  text_ = text;
  Changed();
}

void CSkinListCtrl::SetListFont(const wxFont& font) {
  font_ = font;
  wxClientDC dc(this);
  dc.SetFont(font_);
  // A character height of 15 gives rows of 18. The minimum of 8 keeps the row height from becoming
  // 0, as RowsPerPage and RowAt divide by it.
  row_height_ = std::max(dc.GetCharHeight() + 3, 8);
  Changed();
}

void CSkinListCtrl::SetRedraw(bool on) {
  // Off calls are counted, but a single on call clears the whole count and repaints.
  redraw_off_ = on ? 0 : redraw_off_ + 1;
  if (on) Changed();
}

void CSkinListCtrl::Changed() {
  if (redraw_off_) return;
  if (scrollbar) scrollbar->UpdateThumb();
  Refresh(false);
}

// Counts whole rows only: a client 400 high with a header of 20 and rows of 18 gives 21. The
// result is at least 1, even when no row fits.
int CSkinListCtrl::RowsPerPage() const {
  const int h = GetClientSize().y - HeaderHeight();
  return std::max(h / row_height_, 1);
}

int CSkinListCtrl::GetScrollLimit() const { return std::max(GetItemCount() - RowsPerPage(), 0); }

void CSkinListCtrl::ScrollRows(int rows) {
  const int next = std::clamp(top_row_ + rows, 0, GetScrollLimit());
  if (next == top_row_) return;
  top_row_ = next;
  Changed();
}

// Scrolls by the least amount. With top row 10 and 20 rows a page, row 35 scrolls by 6, so rows 16
// to 35 show; row 7 scrolls by -3.
void CSkinListCtrl::EnsureVisible(int row) {
  if (row < 0 || row >= GetItemCount()) return;
  if (row < top_row_)
    ScrollRows(row - top_row_);
  else if (row >= top_row_ + RowsPerPage())
    ScrollRows(row - (top_row_ + RowsPerPage() - 1));
}

wxRect CSkinListCtrl::RowRect(int row) const {
  return wxRect(0, HeaderHeight() + (row - top_row_) * row_height_, GetClientSize().x, row_height_);
}

// The inverse of RowRect: with a header of 20, rows of 18 and top row 10, y = 60 gives row 12. The
// header and the space below the last row give -1.
int CSkinListCtrl::RowAt(const wxPoint& p) const {
  if (p.y < HeaderHeight() || p.x < 0 || p.x >= GetClientSize().x) return -1;
  const int row = top_row_ + (p.y - HeaderHeight()) / row_height_;
  return row < GetItemCount() ? row : -1;
}

RowColours CSkinListCtrl::ColoursOfRow(int row) const {
  const RowColours normal =
      IsGroupRow(row) ? RowColours{kGroupText, kGroupBack} : RowColours{text_, kListBackground};
  return RowColoursFor(IsSelected(row), row, highlighted_row ? highlighted_row() : -1, normal);
}

bool CSkinListCtrl::SetItemGroup(int row, bool group) {
  if (row < 0 || row >= GetItemCount()) return false;
  rows_[row].group = group;
  Changed();
  return true;
}

bool CSkinListCtrl::IsGroupRow(int row) const {
  return row >= 0 && row < GetItemCount() && rows_[row].group;
}

void CSkinListCtrl::RenderGroupRow(wxDC& dc, int row, const wxRect& rect) {
  // Label, times and figures one after another, in bold, over the whole row.
  int left = 0;
  for (int col = 0; col < GetColumnCount() && columns_[col].width <= 0; ++col)
    left += columns_[col].width;
  wxString text;
  for (int col = 1; col < GetColumnCount(); ++col) {
    const std::string t = GetItemText(row, col);
    if (t.empty()) continue;
    if (!text.empty()) text += wxString::FromUTF8("   ·   ");
    text += wxString::FromUTF8(t);
  }
  // Kept for the end of the method, because Render goes on drawing the next rows with the same
  // device context.
  const wxFont normal = dc.GetFont();
  dc.SetFont(normal.Bold());
  const wxRect cell(left + kCellPadding * 3, rect.y, rect.width - left - kCellPadding * 4,
                    rect.height);
  wxDCClipper clip(dc, cell);
  dc.DrawLabel(wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, cell.width), cell,
               wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
  dc.SetFont(normal);
}

void CSkinListCtrl::Render(wxDC& dc) {
  const wxSize client = GetClientSize();
  const int header_h = HeaderHeight();
  dc.SetBackground(wxBrush(Wx(back_)));
  dc.Clear();
  dc.SetFont(font_);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetPen(*wxTRANSPARENT_PEN);
  // One row more than a page, so a row cut off by the bottom edge is painted too.
  const int last = std::min(GetItemCount(), top_row_ + RowsPerPage() + 1);
  for (int row = top_row_; row < last; ++row) {
    const wxRect rect = RowRect(row);
    const RowColours c = ColoursOfRow(row);
    dc.SetBrush(wxBrush(Wx(c.back)));
    dc.DrawRectangle(rect);
    dc.SetTextForeground(Wx(c.text));
    if (IsGroupRow(row)) {
      RenderGroupRow(dc, row, rect);
      continue;
    }
    int left = 0;
    for (int col = 0; col < GetColumnCount(); ++col) {
      const int width = columns_[col].width;
      const wxRect cell =
          wxRect(left + kCellPadding, rect.y, width - 2 * kCellPadding, rect.height);
      left += width;
      if (cell.width <= 0) continue;
      const wxString text = wxControl::Ellipsize(wxString::FromUTF8(GetItemText(row, col)), dc,
                                                 wxELLIPSIZE_END, cell.width);
      const int align = columns_[col].align == COLUMN_CENTRE  ? wxALIGN_CENTRE_HORIZONTAL
                        : columns_[col].align == COLUMN_RIGHT ? wxALIGN_RIGHT
                                                              : wxALIGN_LEFT;
      wxDCClipper clip(dc, cell);
      dc.DrawLabel(text, cell, align | wxALIGN_CENTRE_VERTICAL);
    }
  }
  if (ex_style_ & LVS_EX_GRIDLINES) {
    dc.SetPen(wxPen(Wx(kGridLine)));
    for (int y = header_h + row_height_ - 1; y < client.y; y += row_height_)
      dc.DrawLine(0, y, client.x, y);
    // Column lines stop at group rows, whose text runs across the columns.
    int x = 0;
    for (int col = 0; col < GetColumnCount(); ++col) {
      x += columns_[col].width;
      if (columns_[col].width <= 0) continue;
      int from = header_h;
      // The extra pass with row == last draws the final stretch down to the bottom edge. With a
      // header of 20, rows of 18 and a group row at y = 56, the line runs from 20 to 56 and again
      // from 74.
      for (int row = top_row_; row <= last; ++row) {
        const bool band = row < last && IsGroupRow(row);
        const int y = row < last ? RowRect(row).y : client.y;
        if (band || row == last) {
          if (y > from) dc.DrawLine(x - 1, from, x - 1, y);
          from = y + row_height_;
        }
      }
    }
  }
}

void CSkinListCtrl::OnPaint(wxPaintEvent&) {
  wxBufferedPaintDC dc(this);
  Render(dc);
}

void CSkinListCtrl::MoveFocus(int row, bool shift, bool ctrl) {
  if (rows_.empty()) return;
  // Needs the empty check above: with no rows the upper bound would be -1, below the lower one,
  // which std::clamp does not allow.
  row = std::clamp(row, 0, GetItemCount() - 1);
  focus_row_ = row;
  // With Ctrl only the focus moves. With Shift the selection becomes the range from the anchor, so
  // anchor 3 and row 6 select 3 to 6 and clear the rest; a plain move sets the anchor and selects
  // the row alone.
  if (!ctrl) {
    if (!shift || anchor_row_ < 0) anchor_row_ = row;
    const int lo = std::min(anchor_row_, row), hi = std::max(anchor_row_, row);
    for (int i = 0; i < GetItemCount(); ++i) rows_[i].selected = i >= lo && i <= hi;
  }
  EnsureVisible(row);
  Changed();
  // Whoever shows what the focused row stands for (a drive's route) follows the focus.
  SendListEvent(wxEVT_LIST_ITEM_FOCUSED, row);
}

void CSkinListCtrl::HandleKey(int key, bool shift, bool ctrl) {
  const int page = RowsPerPage();
  const int at = focus_row_;
  switch (key) {
    case WXK_DOWN:
      MoveFocus(at < 0 ? 0 : at + 1, shift, ctrl);
      break;
    case WXK_UP:
      MoveFocus(at < 0 ? 0 : at - 1, shift, ctrl);
      break;
    case WXK_PAGEDOWN:
      // One row less than a page, so the old focus row can stay in view: with 20 rows a page, 5
      // goes to 24.
      MoveFocus(at < 0 ? 0 : at + page - 1, shift, ctrl);
      break;
    case WXK_PAGEUP:
      MoveFocus(at < 0 ? 0 : at - page + 1, shift, ctrl);
      break;
    case WXK_HOME:
      MoveFocus(0, shift, ctrl);
      break;
    case WXK_END:
      MoveFocus(GetItemCount() - 1, shift, ctrl);
      break;
    default:
      break;
  }
}

void CSkinListCtrl::HandleWheel(int rotation) {
  if (rotation < 0)
    HandleKey(WXK_DOWN, false, false);
  else if (rotation > 0)
    HandleKey(WXK_UP, false, false);
}

void CSkinListCtrl::OnKeyDown(wxKeyEvent& e) {
  switch (e.GetKeyCode()) {
    case WXK_DOWN:
    case WXK_UP:
    case WXK_PAGEDOWN:
    case WXK_PAGEUP:
    case WXK_HOME:
    case WXK_END:
      HandleKey(e.GetKeyCode(), e.ShiftDown(), e.ControlDown());
      break;
    default:
      // Skipping lets wxWidgets go on to the character event, which OnChar needs for Ctrl+A.
      e.Skip();
  }
}

void CSkinListCtrl::OnChar(wxKeyEvent& e) {
  if (e.GetKeyCode() == 1 ||
      (e.ControlDown() && (e.GetKeyCode() == 'A' || e.GetKeyCode() == 'a'))) {
    SelectAll();
    return;
  }
  e.Skip();
}

void CSkinListCtrl::OnLeftDown(wxMouseEvent& e) {
  // The event is not skipped, so the default focusing on a click does not happen and is done here.
  SetFocus();
  const int row = RowAt(e.GetPosition());
  if (row < 0) {
    if (!e.ControlDown() && !e.ShiftDown()) {
      for (Row& r : rows_) r.selected = false;
      Changed();
    }
    return;
  }
  if (e.ControlDown()) {
    // The toggled row becomes the anchor, so a later Shift click extends from here.
    focus_row_ = anchor_row_ = row;
    rows_[row].selected = !rows_[row].selected;
    Changed();
    return;
  }
  MoveFocus(row, e.ShiftDown(), false);
}

void CSkinListCtrl::SendListEvent(wxEventType type, int row) {
  wxListEvent ev(type, GetId());
  ev.SetEventObject(this);
  ev.m_itemIndex = row;
  GetEventHandler()->ProcessEvent(ev);
}

void CSkinListCtrl::OnLeftDClick(wxMouseEvent& e) {
  const int row = RowAt(e.GetPosition());
  if (row >= 0) MoveFocus(row, false, false);
  // Sent for empty space too, with -1, as the report list does.
  SendListEvent(wxEVT_LIST_ITEM_ACTIVATED, row);
}

void CSkinListCtrl::OnRightDown(wxMouseEvent& e) {
  SetFocus();
  const int row = RowAt(e.GetPosition());
  // A right click on a selected row leaves a multiple selection whole, so a handler can act on all
  // of it; any other row is first selected alone.
  if (row >= 0 && !IsSelected(row)) MoveFocus(row, false, false);
  SendListEvent(wxEVT_LIST_ITEM_RIGHT_CLICK, row);
}

}  // namespace kavrin
