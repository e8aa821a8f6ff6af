#include "shell/main_frame.h"

#include <gtk/gtk.h>
#include <wx/eventfilter.h>
#include <wx/region.h>

#include "engine/view_window.h"
#include "platform/message_box.h"
#include "platform/message_wx.h"
#include "shell/frame_shape.h"
#include "shell/program_resources.h"
#include "shell/shell_shared.h"

namespace kavrin {

namespace {
// Until the view places the window from its skin.
const wxSize kInitialSize(960, 600);
}  // namespace

// The frame sees key-up events of every window inside it before they are handled, as a
// message pre-translation would; the event always goes on to its window afterwards.
class CMainFrame::SpaceKeyFilter : public wxEventFilter {
 public:
  explicit SpaceKeyFilter(CMainFrame* frame) : frame_(frame) { wxEvtHandler::AddFilter(this); }
  ~SpaceKeyFilter() override { wxEvtHandler::RemoveFilter(this); }

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_KEY_UP ||
        static_cast<wxKeyEvent&>(event).GetKeyCode() != WXK_SPACE)
      return Event_Skip;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (window && wxGetTopLevelParent(window) == frame_) frame_->OnSpaceKeyUp();
    return Event_Skip;
  }

 private:
  CMainFrame* frame_;
};

CMainFrame::CMainFrame(CommandLineOpen command_line) {
  m_wndView.SetCommandLineOpen(std::move(command_line));
}

CMainFrame::~CMainFrame() {
  m_keyFilter.reset();
  if (ViewWindow() == m_wndView.handle()) SetViewWindow(0);
}

bool CMainFrame::LoadFrame(int resource_id) {
  // No caption, sizing border, maximise box or client edge; shaped for the rounded corners.
  const long style = wxFRAME_SHAPED | wxBORDER_NONE | wxMINIMIZE_BOX | wxCLOSE_BOX | wxSYSTEM_MENU |
                     wxCLIP_CHILDREN;
  if (!Create(nullptr, wxID_ANY, kApplicationTitle, wxDefaultPosition, kInitialSize, style))
    return false;
  m_titleEntry.Set(kApplicationTitle);
  Centre();
  Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
  Bind(wxEVT_MOVE, &CMainFrame::OnMove, this);
  Bind(wxEVT_SET_FOCUS, &CMainFrame::OnSetFocus, this);
  Bind(wxEVT_ERASE_BACKGROUND, &CMainFrame::OnEraseBackground, this);
  return OnCreate(resource_id) != -1;
}

int CMainFrame::OnCreate(int resource_id) {
  SetIcons(ProgramIcons(resource_id));
  if (!m_wndView.Create(this, wxID_ANY)) return -1;
  m_keyFilter = std::make_unique<SpaceKeyFilter>(this);
  m_created = true;
  UpdateMinimumSize();
  UpdateWindowRegion();
  // Published only now: every notification addressed to the view needs it fully created.
  SetViewWindow(m_wndView.handle());
  return 0;
}

void CMainFrame::SetTitle(const wxString& title) {
  wxFrame::SetTitle(title);
  m_titleEntry.Set(title.utf8_string());
}

void CMainFrame::ShowAndRaise() {
  if (IsIconized()) Iconize(false);
  Show();
  Raise();
  // Maps the window again even when it was hidden behind the toolkit's back.
  if (GtkWidget* widget = GetHandle()) gtk_window_present(GTK_WINDOW(widget));
}

void CMainFrame::UpdateWindowRegion() {
  const wxSize size = GetSize();
  // A full-screen pane covers the whole monitor, corners included.
  const int channel = FullscreenChannel();
  const bool full_screen = channel == 0 || channel == 1;
  if (full_screen || !FrameWantsShape(IsMaximized(), GetMenuBar() != nullptr, m_created)) {
    ClearShape();
    return;
  }
  wxRegion region(0, 0, size.x, size.y);
  for (const CutRect& c : FrameCornerCuts(size.x, size.y))
    region.Subtract(wxRect(c.left, c.top, c.right - c.left, c.bottom - c.top));
  SetShape(region);
}

void CMainFrame::ClearShape() {
  // wxGTK keeps the previous shape for an empty region, on the window and on its client
  // area, so a full-screen window showed only its normal-size part and let the pointer
  // through to the desktop or drop it elsewhere; the toolkit itself removes both shapes.
  GtkWidget* widget = GetHandle();
  if (!widget) return;
  gtk_widget_shape_combine_region(widget, nullptr);
  gtk_widget_input_shape_combine_region(widget, nullptr);
  for (GdkWindow* window : {gtk_widget_get_window(widget), GTKGetDrawingWindow()}) {
    if (!window) continue;
    gdk_window_shape_combine_region(window, nullptr, 0, 0);
    gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
  }
}

void CMainFrame::UpdateMinimumSize() {
  const wxSize wanted(shell_shared.skin_width, shell_shared.skin_height);
  if (GetMinSize() != wanted) SetMinSize(wanted);
}

void CMainFrame::FollowOwnerWindows() {
  const int channel = FullscreenChannel();
  if (channel != 0 && channel != 1) m_wndView.FollowOwnerWindows();
}

void CMainFrame::OnSize(wxSizeEvent& event) {
  event.Skip();  // the frame's own handling sizes the view to the client area
  UpdateMinimumSize();
  UpdateWindowRegion();
  FollowOwnerWindows();
}

void CMainFrame::OnMove(wxMoveEvent& event) {
  event.Skip();
  FollowOwnerWindows();
}

void CMainFrame::OnSetFocus(wxFocusEvent&) {
  if (m_created) m_wndView.SetFocus();
}

// The view covers the whole client area; painting the frame underneath would only flicker.
void CMainFrame::OnEraseBackground(wxEraseEvent&) {}

void CMainFrame::OnSpaceKeyUp() {
  if (WindowHandle view = ViewWindow()) SendWindowMessage(view, WM_TOGGLE_PLAY, 0, 0);
}

}  // namespace kavrin
