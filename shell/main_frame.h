#pragma once
// CMainFrame: the top-level window without caption, sizing border or menu. Its whole client
// area is the main view, which draws its own title bar; the frame gives the window its
// stepped rounded outline and minimum size, and turns a released Space key anywhere in it
// into the view's play/pause toggle.
#include <wx/frame.h>

#include <memory>
#include <string>

#include "platform/window_titles.h"
#include "shell/child_view.h"

namespace kavrin {

class CMainFrame : public wxFrame {
 public:
  explicit CMainFrame(CommandLineOpen command_line = CommandLineOpen());
  ~CMainFrame() override;

  // Creates the window with the icon of `resource_id` and runs the frame's creation, which
  // creates the main view and publishes it as the view window.
  bool LoadFrame(int resource_id);

  void SetTitle(const wxString& title) override;
  // Shows the window if it is hidden or minimised and brings it to the front.
  void ShowAndRaise();
  // Applies the window outline for the current size and state.
  void UpdateWindowRegion();
  void ClearShape();

  CChildView& view() { return m_wndView; }

 private:
  class SpaceKeyFilter;

  int OnCreate(int resource_id);
  void OnSize(wxSizeEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void UpdateMinimumSize();
  void FollowOwnerWindows();
  void OnSpaceKeyUp();

  CChildView m_wndView;
  std::unique_ptr<SpaceKeyFilter> m_keyFilter;
  WindowTitleEntry m_titleEntry;
  bool m_created = false;
};

}  // namespace kavrin
