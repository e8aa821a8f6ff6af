#pragma once
// CChildView: the main view, the single child window that fills the main frame. It will own
// every control, pane and secondary window of the main window; for now it is an empty
// window with a message handle, which the frame publishes as the view window.
#include <wx/window.h>

#include <string>

#include "platform/message.h"

namespace kavrin {

class CChildView : public wxWindow {
 public:
  CChildView() = default;
  ~CChildView() override;

  bool Create(wxWindow* parent, wxWindowID id);
  WindowHandle handle() const { return m_handle; }

  // Lets the secondary windows keep their place beside the main window after it moved or
  // changed size. The view has no secondary windows yet.
  void FollowOwnerWindows() {}

  // A folder named as the only command-line argument; empty when none was given.
  std::string m_commandLineFolder;

 private:
  WindowHandle m_handle = 0;
};

}  // namespace kavrin
