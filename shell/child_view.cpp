#include "shell/child_view.h"

#include <wx/settings.h>

#include "platform/message_wx.h"

namespace kavrin {

CChildView::~CChildView() { UnregisterWindow(m_handle); }

bool CChildView::Create(wxWindow* parent, wxWindowID id) {
  if (!wxWindow::Create(parent, id, wxDefaultPosition, parent->GetClientSize(),
                        wxBORDER_NONE | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS))
    return false;
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  m_handle = RegisterWindow(this);
  return m_handle != 0;
}

}  // namespace kavrin
