// Saving and printing the pictures the panes show, and handing them to the defog window.
#include <memory>
#include <optional>

#include "defog/defog_dlg.h"
#include "engine/player.h"
#include "library/string_ids.h"
#include "shell/child_view.h"
#include "snapshot/snapshot.h"

namespace kavrin {

// Each failure ends in the same empty result: a null player, a refused capture, missing pixels or
// an empty DIB. Callers have one thing to test, and a returned bitmap is never empty.
std::optional<DibBitmap> CaptureBitmap(VideoState* player) {
  if (!player) return std::nullopt;
  std::unique_ptr<std::uint8_t[]> pixels;
  int width = 0, height = 0, stride = 0;
  // Nothing while the channel's renderer is suspended or shows no picture.
  if (player_capture(player, &pixels, &width, &height, &stride) != RenderResult::kOk || !pixels)
    return std::nullopt;
  DibBitmap dib = DibFromPixels(pixels.get(), width, height, stride);
  if (dib.empty()) return std::nullopt;
  return dib;
}

namespace {
// A missing bitmap becomes a default wxImage, whose IsOk() is false; PrintSnapshot relies on that
// to tell which channels gave a picture.
wxImage CaptureImage(VideoState* player) {
  const std::optional<DibBitmap> dib = CaptureBitmap(player);
  return dib ? ImageFromDib(*dib) : wxImage();
}
}  // namespace

std::string CChildView::SnapshotInitialName() const {
  const std::string* path =
      m_playback.current_key.empty() ? nullptr : m_dataDir.GetClipPath(m_playback.current_key);
  // The front channel's clock names the file when both are open; the rear one counts only without
  // it, and with neither the time is 0.
  VideoState* player = m_playback.front ? m_playback.front : m_playback.rear;
  const double seconds = player ? static_cast<double>(player_get_position_seconds(player)) : 0;
  return ::kavrin::SnapshotInitialName(path ? *path : std::string(), seconds);
}

void CChildView::SaveSnapshot() {
  if (!m_playback.front && !m_playback.rear) return;
  Pause();
  const wxImage front = CaptureImage(m_playback.front);
  // An open channel whose capture failed is still passed below, as an invalid image; a null
  // pointer means only that the channel has no player.
  const wxImage rear = CaptureImage(m_playback.rear);
  // Asked before replacing the file of any channel that is saved.
  SaveSnapshotPictures(this, m_playback.front ? &front : nullptr, m_playback.rear ? &rear : nullptr,
                       SnapshotInitialName(),
                       {String(IDS_ASK_OVERWRITE), String(IDS_NAME_TOO_LONG)});
}

void CChildView::PrintSnapshot() {
  if (!m_playback.front && !m_playback.rear) return;
  if (m_playback.paused == 0) Pause();
  const wxImage front = CaptureImage(m_playback.front);
  const wxImage rear = CaptureImage(m_playback.rear);
  // The rear picture moves up to first place when the front one failed; if both failed, nothing is
  // printed.
  if (front.IsOk())
    PrintPictures(this, front, rear.IsOk() ? &rear : nullptr);
  else if (rear.IsOk())
    PrintPictures(this, rear, nullptr);
}

}  // namespace kavrin
