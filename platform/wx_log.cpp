/*
 * Passes the wxWidgets log text on to LogError as UTF-8, adding a line break where one is missing,
 * once RouteToolkitLog has installed the target.
 */
#include "platform/wx_log.h"

#include <wx/log.h>

#include <string>

#include "platform/log.h"

namespace kavrin {
namespace {

class ErrorChannelLog : public wxLog {
 protected:
  void DoLogText(const wxString& msg) override {
    std::string text = msg.utf8_string();
    if (text.empty() || text.back() != '\n') text += '\n';
    LogError(text);
  }
};

}  // namespace

void RouteToolkitLog() { delete wxLog::SetActiveTarget(new ErrorChannelLog); }

}  // namespace kavrin
