/*
 * Implements MainViewLink without a real main view: calls are logged in order as text, while
 * window messages and menu commands reaching the panel go into lists of their own. Tests set the
 * public fields to choose what the view answers, then read the lists. Messages and commands arrive
 * through events, so a test may have to pump before looking.
 */
#pragma once
// A main view for the window tests: a frame with a panel that records what the playlist and
// the loading dialogs ask of it.
#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/message_wx.h"
#include "views/main_view_link.h"

namespace kavrin::test {

class FakeView : public MainViewLink {
 public:
  FakeView() {
    frame = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(100, 40), wxSize(760, 300));
    panel = new wxPanel(frame);
    RegisterWindow(panel);
    panel->Bind(EVT_WINDOW_MESSAGE, [this](WindowMessageEvent& e) {
      messages.push_back({e.message(), e.lparam()});
    });
    panel->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
    frame->Show();
  }
  // The panel is the frame's child and goes with it, so it needs no Destroy of its own.
  ~FakeView() override { frame->Destroy(); }

  wxWindow* ViewWindow() override { return panel; }
  int HighlightedRow() const override { return highlight; }
  bool AnyPaneFullScreen() override { return full_screen; }
  int PlayItem(int row) override {
    calls.push_back("PlayItem " + std::to_string(row));
    return 1;
  }
  int DeleteSelectedItems() override {
    calls.push_back("DeleteSelectedItems");
    return 0;
  }
  void ShowPlaylistButton() override { calls.push_back("ShowPlaylistButton"); }
  // The call is logged before the work runs, and the caller is blocked until the work returns.
  int OpenFolder(const std::string& path) override {
    calls.push_back("OpenFolder " + path);
    if (work) work();
    return open_folder_result;
  }
  int AddFolderFiles(const std::string& path) override {
    calls.push_back("AddFolderFiles " + path);
    return 1;
  }
  void RefreshPlaylist() override { calls.push_back("RefreshPlaylist"); }
  void AddDialogFiles(wxFileDialog* dialog) override {
    calls.push_back(dialog ? "AddDialogFiles dialog" : "AddDialogFiles none");
  }

  struct Message {
    std::uint32_t number;
    LPARAM_ lparam;
  };
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  // Read anew at each query, so a test can change it between two renders; -1 means no row is
  // playing.
  int highlight = -1;
  bool full_screen = false;
  int open_folder_result = 1;
  std::function<void()> work;  // runs inside OpenFolder: the loading work
  std::vector<std::string> calls;
  std::vector<Message> messages;
  std::vector<int> commands;
};

}  // namespace kavrin::test
