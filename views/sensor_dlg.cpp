/*
 * Builds and runs a skinned window that plots three sample curves. Create must come first: it
 * makes the window and puts the graph in the place of a hidden placeholder. SetupSensorWindow then
 * sizes the pieces from the skin; it can run again, since it makes the background and close button
 * on the first run and later only gives them new sizes and bitmaps. PlotClipSamples starts from a
 * reset graph with three empty lines, ids 0 to 2, and fills them. Key events go through
 * FilterSensorKey, whose answer the two key handlers carry out.
 */
#include "views/sensor_dlg.h"

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/tooltip.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/message_wx.h"
#include "skin/button_ex.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/static_ex.h"
#include "views/map_keys.h"
#include "views/sensor_rules.h"

namespace kavrin {
namespace {

int VirtualKeyOf(const wxKeyEvent& e) {
  switch (e.GetKeyCode()) {
    case WXK_ESCAPE:
      return VK_ESCAPE_;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      return VK_RETURN_;
    case WXK_SPACE:
    case WXK_NUMPAD_SPACE:
      return VK_SPACE_;
    case WXK_F4:
      return VK_F4_;
    case WXK_CANCEL:
      return VK_CANCEL_;
    case WXK_PAUSE:
      // Ctrl+Pause is the Break combination, which Windows reports as the cancel key; Pause alone
      // stays 0.
      return e.ControlDown() ? VK_CANCEL_ : 0;
    default:
      return 0;
  }
}

}  // namespace

SensorDlg::SensorDlg() = default;

SensorDlg::SensorDlg(const SkinContext& look)
    : language(look.language), skin(look.skin), library(look.strings) {}
SensorDlg::~SensorDlg() = default;

bool SensorDlg::Create(wxWindow* parent) {
  if (!CSlideSon::Create(kTemplateId, parent)) return false;
  // No frame: the window size is the client size. (A client size given to a hidden GTK
  // window is applied again when it is shown, undoing the skin size.)
  SetSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));
  // The pieces cover the whole window.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Must precede OnInitDialog, which looks for the placeholder by its id.
  CreateTemplateControls();
  SetDropTarget(CBaseWnd::NewDropTarget());
  Bind(wxEVT_BUTTON, &SensorDlg::OnCommand, this, kFirstCommand, kLastCommand);
  Bind(wxEVT_CHAR_HOOK, &SensorDlg::OnCharHook, this);
  WatchKeys(this);
  Centre();
  return OnInitDialog();
}

void SensorDlg::CreateTemplateControls() {
  auto* placeholder =
      new wxWindow(this, kPlaceholderId, wxPoint(0, 0),
                   ConvertDialogToPixels(wxSize(kPlaceholderWidth, kPlaceholderHeight)));
  placeholder->Hide();
}

bool SensorDlg::OnInitDialog() {
  // Without a placeholder the graph has no window, but its settings and lines are still filled in;
  // later code checks GetHandle before it touches the window.
  if (graph.CreateFromPlaceholder(this, kPlaceholderId)) {
    graph.SetDropTarget(CBaseWnd::NewDropTarget());
    WatchKeys(&graph);
  }
  graph.show_labels = false;
  graph.show_grid = false;
  graph.maximum = kSensorGraphMaximum;
  graph.minimum = kSensorGraphMinimum;
  graph.bias = kSensorGraphBias;
  AddSensorLines();
  return true;
}

void SensorDlg::AddSensorLines() {
  for (std::uint32_t id = 0; id < 3; ++id) graph.AddLine(id, kSensorAxisColours[id]);
}

int SensorDlg::SetupSensorWindow() {
  if (!skin) return 0;
  const wxRect window = skin->GetComponentWxRect(kWindowComponent);
  SetSize(window.width, window.height);

  const wxRect graph_rect = skin->GetComponentWxRect(kGraphComponent);
  const std::vector<wxBitmap> graph_bitmaps = skin->GetComponentBitmaps(kGraphComponent);
  if (!graph_bitmaps.empty()) graph.background_bitmap = graph_bitmaps[0];
  graph.plot_rect = skin->GetComponentRect(kPlotComponent, graph_rect.x, graph_rect.y);
  // The captions are drawn by the graph, so they are measured from its corner too.
  graph.SetCaptionRects(skin->GetComponentRect(kCaptionComponents[0], graph_rect.x, graph_rect.y),
                        skin->GetComponentRect(kCaptionComponents[1], graph_rect.x, graph_rect.y),
                        skin->GetComponentRect(kCaptionComponents[2], graph_rect.x, graph_rect.y));

  if (!background) {
    background = new CStaticEx;
    background->style_flags |= STATIC_HANDLE;
    background->edge_mask = 0;  // moves the window, never resizes it
    background->target_window = this;
    background->notify_window = this;
    background->Create(this, kBackgroundId, wxRect(0, 0, window.width, window.height),
                       wxCLIP_CHILDREN);
    WatchKeys(background);
  } else {
    background->SetSize(0, 0, window.width, window.height);
  }
  background->SetBitmaps(skin->GetComponentBitmaps(kWindowComponent));
  // GTK draws a later sibling over an earlier one whatever their stacking, so the graph
  // moves into the background piece, which lies at the window's origin: its rectangle and
  // clicks keep their coordinates.
  if (graph.GetHandle()) {
    if (graph.GetParent() != background) graph.Reparent(background);
    graph.SetSize(graph_rect);
  }

  // Measured from the window component's corner, because the button is a child of the background,
  // which starts at that corner.
  const wxRect close = skin->GetComponentWxRect(kCloseComponent, window.x, window.y);
  if (!close_button) {
    close_button = new CButtonEx;
    close_button->notify_window = this;
    close_button->Create(background, kCloseButtonId, close, wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    WatchKeys(close_button);
  } else {
    close_button->SetSize(close);
  }
  close_button->SetBitmaps(skin->GetComponentBitmaps(kCloseComponent));

  // A tip already set is left alone, so it keeps the language it was first read in.
  if (!close_button->GetToolTip()) {
    const std::string tip =
        library ? library->LoadString(kCloseTipString, language) : std::string();
    close_button->SetToolTip(wxString::FromUTF8(tip));
  }
  return 1;
}

void SensorDlg::ResetSensorGraph() {
  graph.cursor_percent = 0;
  // Removal and AddSensorLines use the same ids, so there is one line per id however often this
  // runs; without the removal FindLine would see only the newest of several.
  for (std::uint32_t id = 0; id < 3; ++id) graph.RemoveLine(id);
  AddSensorLines();
  graph.cursor_values = {0.0f, 0.0f, 0.0f};
  if (graph.GetHandle()) graph.Refresh(true);
}

void SensorDlg::PlotClipSamples(std::span<const GSample> samples) {
  ResetSensorGraph();
  if (!samples.empty()) {
    // The reset has just made these lines, so they are empty; a null one means AddLine failed, and
    // its axis is skipped.
    PushGraphLine* lines[3] = {graph.FindLine(0), graph.FindLine(1), graph.FindLine(2)};
    for (PushGraphLine* line : lines)
      if (line) line->values.reserve(samples.size());
    for (const GSample& sample : samples) {
      const float axes[3] = {sample.x, sample.y, sample.z};
      for (int a = 0; a < 3; ++a)
        if (lines[a])
          lines[a]->values.push_back(
              SensorAxisValue(axes[a], graph.minimum, graph.maximum, graph.bias));
    }
  }
  // Update paints at once instead of waiting for the next paint event.
  if (graph.GetHandle()) {
    graph.Refresh(true);
    graph.Update();
  }
  graph.cursor_percent = 0;
  graph.cursor_values = {0.0f, 0.0f, 0.0f};
}

void SensorDlg::OnCommand(wxCommandEvent& event) {
  // Hidden, not destroyed: the curves and the pieces stay for the next showing.
  if (event.GetId() == kCloseButtonId) Hide();
}

// Key-up events reach only the window with the focus and do not climb to its parents, so each
// piece needs its own binding; the character hook does climb and is bound once.
void SensorDlg::WatchKeys(wxWindow* window) {
  window->Bind(wxEVT_KEY_UP, &SensorDlg::OnKeyUp, this);
}

void SensorDlg::OnCharHook(wxKeyEvent& event) {
  switch (FilterSensorKey(false, VirtualKeyOf(event), event.AltDown())) {
    case SensorKeyAction::kCloseMainWindow:
      // Not from inside the toolkit's key handling: the main window owns this one.
      if (wxTheApp)
        wxTheApp->CallAfter([] {
          // Looked up when the call runs, since the window may be gone by then.
          if (wxWindow* top = wxTheApp->GetTopWindow()) top->Destroy();
        });
      return;
    case SensorKeyAction::kConsume:
      return;
    default:
      // Without Skip the key goes no further; the two cases above rely on that.
      event.Skip();
  }
}

void SensorDlg::OnKeyUp(wxKeyEvent& event) {
  if (FilterSensorKey(true, VirtualKeyOf(event), event.AltDown()) == SensorKeyAction::kTogglePlay) {
    if (const WindowHandle view = HandleOfWindow(CBaseWnd::MainView()))
      SendWindowMessage(view, WM_TOGGLE_PLAY, 0, 0);
    LogDebug("VK_SPACE!!!!!!!!!!!!!!!!\n");
  }
  // Passed on even after a toggle, so the focused window still handles the release.
  event.Skip();
}

}  // namespace kavrin
