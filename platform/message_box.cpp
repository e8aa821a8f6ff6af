/*
 * Shows a modal dialog, or answers from the environment without one, and reduces the outcome to
 * OK, Yes or No.
 */
#include "platform/message_box.h"

#include <wx/msgdlg.h>

#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "platform/window_titles.h"

namespace kavrin {

int ShowMessageBox(const std::string& text, long style, wxWindow* parent) {
  const bool question = (style & wxYES_NO) != 0;
  // Only the first six characters are compared, so "stderr:no" also enters this branch.
  if (const char* mode = std::getenv("KAVRIN_MESSAGE_BOXES");
      mode && std::strncmp(mode, "stderr", 6) == 0) {
    LogErrorf("%s: %s\n", kApplicationTitle, text.c_str());
    if (!question) return wxID_OK;
    return std::strcmp(mode, "stderr:no") == 0 ? wxID_NO : wxID_YES;
  }
  if (!(style & wxICON_MASK)) style |= question ? wxICON_QUESTION : wxICON_EXCLAMATION;
  WindowTitleEntry entry(kApplicationTitle);
  wxMessageDialog dialog(parent, wxString::FromUTF8(text), kApplicationTitle, style);
  int result = dialog.ShowModal();
  // Closing a question in any way other than Yes counts as No.
  if (question) return result == wxID_YES ? wxID_YES : wxID_NO;
  return wxID_OK;
}

}  // namespace kavrin
