#pragma once
// The program's message boxes: caption "Kavrin", the application title. While one is open the
// process has a top-level window of that title (a second start only beeps then).
// For tests, KAVRIN_MESSAGE_BOXES=stderr writes "Kavrin: <text>" to standard error and answers
// at once with OK or Yes; "stderr:no" answers No.
#include <wx/defs.h>

#include <string>

class wxWindow;

namespace kavrin {

inline constexpr char kApplicationTitle[] = "Kavrin";

// `style` takes wxOK or wxYES_NO plus an optional icon flag; without an icon an OK box warns
// and a question asks. Returns wxID_OK, wxID_YES or wxID_NO.
int ShowMessageBox(const std::string& text, long style = wxOK, wxWindow* parent = nullptr);

}  // namespace kavrin
