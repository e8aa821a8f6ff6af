// Nudging the rear camera into step while watching: keys and the view's context menu change
// the rear offset at once, store it, and show it for two seconds over both pictures. The
// same menu keeps the pictures' shape and opens a folder.
#include <wx/menu.h>

#include <cmath>

#include "engine/coordination.h"
#include "engine/engine_events.h"
#include "engine/engine_shared.h"
#include "engine/player.h"
#include "library/drive_rows.h"
#include "library/string_ids.h"
#include "platform/settings.h"
#include "shell/child_view.h"
#include "shell/rear_sync_rules.h"

namespace kavrin {

namespace {

constexpr std::uint16_t kSyncShadowOverlay = 20, kSyncTextOverlay = 21;
constexpr int kSyncShownMs = 2000;
// Resource-library strings.
constexpr int kSyncText = 287;  // "Rear camera %s s"
constexpr int kSyncMenuFirst = 288;
// Menu entries, in menu order: string, command, change.
constexpr struct {
  int string_id;
  int command;
  double delta;
  bool reset;
} kSyncMenu[] = {
    {288, 32790, kRearSyncFineStep, false},
    {289, 32791, -kRearSyncFineStep, false},
    {290, 32792, kRearSyncCoarseStep, false},
    {291, 32793, -kRearSyncCoarseStep, false},
    {292, 32794, 0, true},
};
static_assert(kSyncMenu[0].string_id == kSyncMenuFirst);
constexpr int kKeepShapeCommand = 32796;

void ShowSyncOverlay(const std::string& text) {
  engine_call(
      [text] {
        for (auto& r : engine().renderer) {
          if (!r) continue;
          const int h = std::max(1, r->SurfaceHeight()), w = std::max(1, r->SurfaceWidth());
          const int font = std::clamp(h / 12, 12, 96), x = font / 2, y = font / 2;
          const int shadow = std::max(1, font / 16);
          r->AddTextOverlay(kSyncShadowOverlay, text, x + shadow, y + shadow, w, y + 2 * font, font,
                            0x000000, "", 200);
          r->AddTextOverlay(kSyncTextOverlay, text, x, y, w, y + 2 * font, font, 0xFFE14D, "", 255);
        }
      },
      false);
}

void HideSyncOverlay() {
  engine_call(
      [] {
        for (auto& r : engine().renderer) {
          if (!r) continue;
          r->RemoveOverlay(kSyncShadowOverlay);
          r->RemoveOverlay(kSyncTextOverlay);
        }
      },
      false);
}

}  // namespace

bool CChildView::HandleRearSyncKey(const wxKeyEvent& e) {
  if (e.ControlDown() || e.AltDown()) return false;
  int code = e.GetUnicodeKey() != WXK_NONE ? static_cast<int>(e.GetUnicodeKey()) : e.GetKeyCode();
  RearSyncKey k = RearSyncKeyAction(code, e.ShiftDown());
  if (!k.handled) return false;
  NudgeRearSync(k.delta, k.reset);
  return true;
}

void CChildView::NudgeRearSync(double delta, bool reset) {
  const bool both = m_frontPlayer && m_rearPlayer;
  const double before = both ? engine().rear_offset.load() : ReadRearCamSync();
  const double after = reset ? 0.0 : NudgedRearOffset(before, delta);
  WriteRearCamSync(after);
  if (both) {
    engine().rear_offset.store(after);
    // A step of a second or more would take the rear that long to catch up by pacing: it
    // moves to its new place at once instead.
    if (std::fabs(after - before) >= 0.5) {
      const double front = get_video_clock(m_frontPlayer);
      if (std::isfinite(front) && front > 0)
        player_seek_to_us(m_rearPlayer, static_cast<std::int64_t>(front * 1000000.0));
    }
  }
  const std::string format = String(kSyncText);
  ShowSyncOverlay(FillPlain(format, {RearOffsetText(after)}, "Rear camera %s s"));
  player_refresh(m_frontPlayer, 0);
  player_refresh(m_rearPlayer, 0);
  m_syncOverlayTimer.StartOnce(kSyncShownMs);
}

void CChildView::InitRearSync() {
  m_syncOverlayTimer.SetOwner(this);
  Bind(
      wxEVT_TIMER,
      [this](wxTimerEvent&) {
        HideSyncOverlay();
        player_refresh(m_frontPlayer, 0);
        player_refresh(m_rearPlayer, 0);
      },
      m_syncOverlayTimer.GetId());
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) { ShowViewMenu(e); });
}

// A right click on the position slider or the bottom panel is about the piece to export;
// the menu key, Shift+F10 or a click elsewhere on the view gives the rear camera's offset
// first, then the pictures' shape and the folder to open, and the piece's commands below.
void CChildView::ShowViewMenu(const wxContextMenuEvent& e) {
  const bool on_control = e.GetPosition() != wxDefaultPosition && e.GetEventObject() != this;
  wxMenu menu;
  if (!on_control) {
    for (const auto& m : kSyncMenu)
      menu.Append(MenuItemId(m.command), wxString::FromUTF8(String(m.string_id)));
    menu.AppendSeparator();
    menu.AppendCheckItem(MenuItemId(kKeepShapeCommand),
                         wxString::FromUTF8(String(IDS_KEEP_PICTURE_SHAPE)))
        ->Check(m_keepPictureShape);
    menu.Append(MenuItemId(ID_BROWSE_FOLDER), wxString::FromUTF8(String(IDS_ADD_FOLDER)));
    menu.AppendSeparator();
  }
  AppendPieceItems(menu);
  const int chosen = GetPopupMenuSelectionFromUser(menu);
  if (HandlePieceChoice(chosen)) return;
  if (chosen == MenuItemId(kKeepShapeCommand)) SetKeepPictureShape(!m_keepPictureShape);
  if (chosen == MenuItemId(ID_BROWSE_FOLDER)) BrowseForFolder();
  for (const auto& m : kSyncMenu)
    if (chosen == MenuItemId(m.command)) NudgeRearSync(m.delta, m.reset);
}

void CChildView::SetKeepPictureShape(bool on) {
  m_keepPictureShape = on;
  WriteSetting(kKeepPictureShapeSetting, on ? 1 : 0);
  player_set_fill_window(on ? 0 : 1);
  // A paused picture is drawn again in its new place.
  player_refresh(m_frontPlayer, 0);
  player_refresh(m_rearPlayer, 0);
}

}  // namespace kavrin
