#include "views/map_bg_dlg.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/tooltip.h>

#include "library/string_ids.h"
#include "platform/log.h"
#include "platform/message_wx.h"
#include "skin/button_ex.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_components.h"
#include "skin/skin_messages.h"
#include "skin/static_ex.h"
#include "views/gdk_keys.h"
#include "views/map_dlg.h"
#include "views/map_keys.h"
// After the toolkit headers: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace kavrin {

namespace {

Rect FromWx(const wxRect& r) { return Rect{r.x, r.y, r.x + r.width, r.y + r.height}; }
wxRect ToWx(const Rect& r) { return wxRect(r.left, r.top, r.width(), r.height()); }

}  // namespace

MapBGDlg::MapBGDlg(const ResourceLibrary* library, MapTileSettings tiles)
    : m_language(LANG_ENGLISH), library_(library), tiles_(std::move(tiles)) {}

MapBGDlg::MapBGDlg(const SkinContext& look, MapTileSettings tiles)
    : MapBGDlg(look.strings, std::move(tiles)) {
  m_language = look.language;
  m_skin = look.skin;
}

void MapBGDlg::ConnectView(WindowHandle view, WindowHandle position_slider) {
  if (m_mapPage) m_mapPage->ConnectView(view, position_slider);
}

MapBGDlg::~MapBGDlg() {
  if (filtered_window_) gdk_window_remove_filter(filtered_window_, &MapBGDlg::OnServerEvent, this);
  if (key_handler_) {
    if (GtkWidget* top = GetHandle()) g_signal_handler_disconnect(top, key_handler_);
  }
}

bool MapBGDlg::Create(int template_id, wxWindow* parent, const wxSize& size) {
  if (!CSlideSon::Create(template_id, parent, size)) return false;
  // Template 184: its own size until the skin resizes it, centred on the screen.
  if (size == wxDefaultSize)
    SetSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));
  CentreOnScreen();
  // The pieces and the map page cover the client area; nothing is erased under them.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayoutMapFrame();
    e.Skip();
  });
  Bind(wxEVT_BUTTON, &MapBGDlg::OnCommand, this, kFirstCommand, kLastCommand);
  // Mapping a child window raises it, so the order set while hidden is lost on the first show.
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    if (e.IsShown()) ApplyZOrder();
    e.Skip();
  });
  // Every key of the window, the page's included, passes the toplevel widget first.
  if (GtkWidget* top = GetHandle()) {
    key_handler_ = g_signal_connect(top, "event", G_CALLBACK(&MapBGDlg::OnKeyEvent), this);
    gtk_widget_realize(top);
    filtered_window_ = gtk_widget_get_window(top);
    if (filtered_window_ && GDK_IS_X11_WINDOW(filtered_window_))
      gdk_window_add_filter(filtered_window_, &MapBGDlg::OnServerEvent, this);
    else
      filtered_window_ = nullptr;
  }
  return OnInitDialog();
}

// A window closing over the map makes the server expose what it covered. WebKit repaints
// such a part from the wrong rows of its own store and leaves a blank strip, so the whole
// page is drawn again once the last expose of the series is in.
GdkFilterReturn MapBGDlg::OnServerEvent(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const XEvent* e = static_cast<const XEvent*>(xevent);
  auto* frame = static_cast<MapBGDlg*>(self);
  if (e->type == Expose && e->xexpose.count == 0 && frame->m_mapPage)
    frame->CallAfter([frame] {
      if (frame->m_mapPage && frame->m_mapPage->browser())
        frame->m_mapPage->browser()->Window()->Refresh(false);
    });
  return GDK_FILTER_CONTINUE;
}

bool MapBGDlg::OnInitDialog() {
  m_mapPage = new MapDlg(this, library_, tiles_, wxID_ANY, m_browserLater);
  return true;
}

CStaticEx* MapBGDlg::MakePiece(std::uint32_t component, int id, unsigned edges,
                               std::uint32_t style) {
  auto* piece = new CStaticEx;
  piece->style_flags |= STATIC_HANDLE | style;
  piece->edge_mask = edges;
  piece->notify_window = this;
  piece->target_window = this;
  piece->Create(this, id, ToWx(m_skin->GetComponentRect(component)));
  piece->SetBitmaps(m_skin->GetComponentBitmaps(component));
  return piece;
}

int MapBGDlg::SetupMapFrame() {
  if (!m_skin) return 0;
  m_skinRects.frame = m_skin->GetComponentRect(skin_id::kMapFrame);
  m_skinRects.map = m_skin->GetComponentRect(skin_id::kMapArea);
  m_skinRects.top = m_skin->GetComponentRect(skin_id::kMapTop);
  m_skinRects.bottom = m_skin->GetComponentRect(skin_id::kMapBottom);
  m_skinRects.left = m_skin->GetComponentRect(skin_id::kMapLeft);
  m_skinRects.right = m_skin->GetComponentRect(skin_id::kMapRight);
  m_skinRects.close = m_skin->GetComponentRect(skin_id::kMapClose);

  const Rect& frame = m_skinRects.frame;
  SetSize(wxDefaultCoord, wxDefaultCoord, frame.width(), frame.height(), wxSIZE_USE_EXISTING);
  m_aspectRatio = frame.height() > 0 ? static_cast<float>(frame.width()) / frame.height() : 0.0f;

  if (m_mapPage) {
    m_mapPage->SetSize(ToWx(m_skinRects.map));
    m_mapPage->Show();
  }

  // The top and bottom bars stretch a three-piece skin across the width, the side bars repeat
  // theirs down the height, so the frame can grow beyond the skin's size. GTK draws sibling
  // windows in the order they were made, so the pieces are made bottom-most first; the
  // stacking order (for the pointer) is set as well below.
  m_bottomBar = MakePiece(skin_id::kMapBottom, IDC_BOTTOM_BAR, EDGE_LEFT | EDGE_RIGHT | EDGE_BOTTOM,
                          STATIC_THREE_PIECE);
  m_rightBar = MakePiece(skin_id::kMapRight, IDC_RIGHT_BAR, EDGE_RIGHT, STATIC_TILE_VERTICAL);
  m_leftBar = MakePiece(skin_id::kMapLeft, IDC_LEFT_BAR, EDGE_LEFT, STATIC_TILE_VERTICAL);
  m_topBar = MakePiece(skin_id::kMapTop, IDC_TOP_BAR, EDGE_LEFT | EDGE_RIGHT | EDGE_TOP,
                       STATIC_THREE_PIECE);
  m_closeButton = new CButtonEx;
  m_closeButton->notify_window = this;
  m_closeButton->Create(m_topBar, IDC_CLOSE, ToWx(m_skinRects.close));
  m_closeButton->SetBitmaps(m_skin->GetComponentBitmaps(skin_id::kMapClose));

  if (!m_toolTip) {
    const std::string tip = library_ ? library_->LoadString(IDS_TIP_CLOSE, m_language) : "";
    m_toolTip = new wxToolTip(wxString::FromUTF8(tip));
    m_closeButton->SetToolTip(m_toolTip);
  }

  ApplyZOrder();
  LayoutMapFrame();
  return 1;
}

void MapBGDlg::ApplyZOrder() {
  if (!m_topBar) return;
  wxWindow* const order[] = {m_topBar, m_leftBar, m_rightBar, m_bottomBar, m_mapPage};
  CBaseWnd::SetZOrder(order, m_mapPage ? 5 : 4);
}

bool MapBGDlg::MainFrameMaximised() const {
  const auto* top = dynamic_cast<const wxTopLevelWindow*>(owner);
  return top && top->IsMaximized();
}

void MapBGDlg::LayoutMapFrame() {
  const wxSize client = GetClientSize();
  const int bottom_height = m_bottomBar ? m_bottomBar->GetSize().y : 0;
  const wxPoint map_at = m_mapPage ? m_mapPage->GetPosition() : wxPoint();
  const MapFrameLayout l = LayoutMapFrameRects(m_skinRects, client.x, client.y, bottom_height,
                                               Point{map_at.x, map_at.y});
  if (m_bottomBar) m_bottomBar->SetSize(ToWx(l.bottom));
  if (m_leftBar) m_leftBar->SetSize(ToWx(l.left));
  if (m_rightBar) m_rightBar->SetSize(ToWx(l.right));
  if (m_topBar) {
    m_topBar->SetSize(ToWx(l.top));
    if (m_closeButton) m_closeButton->SetSize(ToWx(l.close));
  }
  if (m_mapPage) m_mapPage->SetSize(ToWx(l.map));
  // A maximised main window is not moved or resized through the top and bottom bars.
  wxWindow* target = MainFrameMaximised() ? nullptr : this;
  if (m_topBar) m_topBar->target_window = target;
  if (m_bottomBar) m_bottomBar->target_window = target;
  if (m_leftBar) m_leftBar->target_window = this;
  if (m_rightBar) m_rightBar->target_window = this;
}

void MapBGDlg::FollowOwner() {
  CSlideSon::FollowOwner();
  LayoutMapFrame();
}

void MapBGDlg::PlaceAt(const wxRect& rect) {
  CSlideSon::PlaceAt(rect);
  LayoutMapFrame();
}

void MapBGDlg::OnCommand(wxCommandEvent& event) {
  if (event.GetId() == IDC_CLOSE) Hide();
}

bool MapBGDlg::ActsOnFrame(const wxObject* piece) const {
  for (const CStaticEx* p : {m_topBar, m_leftBar, m_rightBar, m_bottomBar})
    if (p && p == piece) return p->target_window == this;
  return false;
}

bool MapBGDlg::TryBefore(wxEvent& event) {
  // Ahead of the docking base's own handlers, so its button-up work follows the resize.
  const wxEventType type = event.GetEventType();
  if (type == EVT_SKIN_HANDLE_DOWN) {
    ClearRubberBand();
    press_point_ = static_cast<const SkinHandleEvent&>(event).screen_pos;
  }
  if (type == EVT_SKIN_HANDLE_MOVE || type == EVT_SKIN_HANDLE_UP) {
    const auto& e = static_cast<const SkinHandleEvent&>(event);
    if (!ActsOnFrame(e.GetEventObject()))
      ClearRubberBand();
    else if (type == EVT_SKIN_HANDLE_MOVE)
      OnHandleMove(e);
    else
      OnHandleUp(e.hit_code);
  }
  return CSlideSon::TryBefore(event);
}

void MapBGDlg::OnHandleMove(const SkinHandleEvent& e) {
  // A move to where the button went down is no drag yet.
  if (m_rubberBand.IsEmpty() && e.screen_pos == press_point_) return;
  const Rect band = RubberBandRect(OwnRect(), e.hit_code, Point{e.screen_pos.x, e.screen_pos.y});
  if (band == Rect{}) return;  // not an edge
  m_rubberBand = ToWx(band);
  outline_.ShowAt(m_rubberBand);
}

void MapBGDlg::OnHandleUp(int hit) {
  const wxRect band = m_rubberBand;
  ClearRubberBand();
  if (band.width <= 0 || band.height <= 0) return;
  // The size before the drag is what the outline is compared with: the window's own.
  const Rect result = MapFrameResizeResult(FromWx(band), OwnRect(), m_skinRects.frame, hit);
  SetSize(ToWx(result));
  LayoutMapFrame();
}

void MapBGDlg::ClearRubberBand() {
  if (outline_.IsShown()) outline_.Hide();
  m_rubberBand = wxRect();
}

wxWindow* MapBGDlg::ViewWindow() const {
  if (m_mapPage && m_mapPage->m_view)
    if (wxWindow* view = WindowFromHandle(m_mapPage->m_view)) return view;
  return CBaseWnd::MainView();
}

bool MapBGDlg::PreTranslateKey(bool key_up, int virtual_key, bool alt) {
  switch (FilterMapFrameKey(key_up, virtual_key, alt)) {
    case MapFrameKeyAction::kCloseMainWindow:
      // Not from inside the toolkit's key handling: the main window owns this window.
      if (wxTheApp)
        wxTheApp->CallAfter([] {
          if (wxWindow* top = wxTheApp->GetTopWindow()) top->Destroy();
        });
      return true;
    case MapFrameKeyAction::kConsume:
      return true;
    case MapFrameKeyAction::kTogglePlay:
      if (wxWindow* view = ViewWindow()) SendSkinMessage(view, WM_TOGGLE_PLAY, 0, 0);
      LogDebug(kSpaceTrace);
      return false;
    case MapFrameKeyAction::kPass:
      break;
  }
  return false;
}

gboolean MapBGDlg::OnKeyEvent(GtkWidget*, GdkEvent* event, gpointer self) {
  if (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE) return FALSE;
  const GdkEventKey* key = &event->key;
  return static_cast<MapBGDlg*>(self)->PreTranslateKey(event->type == GDK_KEY_RELEASE,
                                                       VirtualKeyOf(key), AltHeld(key))
             ? TRUE
             : FALSE;
}

}  // namespace kavrin
