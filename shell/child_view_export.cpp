// The piece marks of the main view and the export window: I and O set the start and the end
// at the front picture shown, E opens the export window; the same from the context menu.
// The marks stay while the clips of one drive play one after another, so a start in one clip
// and an end in a later one make a piece across them.
#include <wx/eventfilter.h>
#include <wx/menu.h>

#include <algorithm>

#include "engine/player.h"
#include "engine/video_state.h"
#include "library/string_ids.h"
#include "platform/message_box.h"
#include "platform/settings.h"
#include "shell/child_view.h"
#include "skin/slider_ctrl_ex.h"
#include "views/export_video_dlg.h"

namespace kavrin {
namespace {

// Turns the picture on the screen into start and end marks and hands the piece between them to the
// export window. Keys and context menu items end in the same methods. A mark is a time together
// with a clip's index in m_markKeys, and m_markClips is indexed alike. FollowMarks fills both
// lists, so it must have run for the current clip before a mark can be set. OpenExport then
// exports from the clip shown or passes a range of clips to OpenDriveExport.
enum : int { ID_MARK_START = 2701, ID_MARK_END, ID_CLEAR_MARKS, ID_EXPORT_VIDEO };

// Sees key presses before the focused control does, so the keys work whichever child of the main
// window has the focus. It is registered exactly as long as it exists.
class PieceKeyFilter : public wxEventFilter {
 public:
  explicit PieceKeyFilter(CChildView* view) : view_(view) { wxEvtHandler::AddFilter(this); }
  ~PieceKeyFilter() override { wxEvtHandler::RemoveFilter(this); }

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_KEY_DOWN) return Event_Skip;
    auto& key = static_cast<wxKeyEvent&>(event);
    if (key.HasAnyModifiers()) return Event_Skip;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    // Keys pressed in another top-level window, a dialog included, pass through, so letters can
    // still be typed there.
    if (!window || wxGetTopLevelParent(window) != wxGetTopLevelParent(view_)) return Event_Skip;
    switch (key.GetKeyCode()) {
      // Key-down events carry the upper-case code, so a plain i arrives as 'I'.
      case 'I':
        view_->MarkStart();
        return Event_Processed;
      case 'O':
        view_->MarkEnd();
        return Event_Processed;
      case 'E':
        // After the key's own events, so the window opens with the keyboard released.
        view_->CallAfter([v = view_] { v->OpenExport(); });
        return Event_Processed;
      default:
        return Event_Skip;
    }
  }

 private:
  CChildView* view_;
};

}  // namespace

void CChildView::BindPieceCommands() { m_pieceKeys = std::make_shared<PieceKeyFilter>(this); }

// Gives -1 when the length is unknown. The player's own duration comes first; without it, 1800
// frames at 30 a second give 60.
double CChildView::ClipSeconds() const {
  if (!m_currentRecord || m_currentRecord->video_stream_count < 1) return -1;
  if (m_frontPlayer && m_frontPlayer->duration_us.load() > 0)
    return m_frontPlayer->duration_us.load() / 1e6;
  const VideoStreamEntry& s = m_currentRecord->video_streams[0];
  const int frames = s.frame_count > 0 ? s.frame_count : m_currentRecord->telemetry.total_frames;
  if (s.frame_rate <= 0 || frames <= 0) return -1;
  return static_cast<double>(frames) / s.frame_rate;
}

double CChildView::ShownSeconds() const {
  if (!m_frontPlayer || !m_currentRecord) return -1;
  // The picture on the screen, not the one being decoded ahead of it.
  const double shown = m_frontPlayer->last_shown_pts.load();
  if (shown >= 0) return shown;
  // Before a picture has been shown, the time comes from the position: a quarter of a 60 second
  // clip is 15. An unknown length counts as 0 there, so its -1 cannot make a negative time.
  const double f = player_get_fraction(m_frontPlayer);
  return f >= 0 ? f * std::max(0.0, ClipSeconds()) : -1;
}

int CChildView::MarkClip() const {
  if (m_currentKey.empty()) return -1;
  const auto it = std::find(m_markKeys.begin(), m_markKeys.end(), m_currentKey);
  return it == m_markKeys.end() ? -1 : static_cast<int>(it - m_markKeys.begin());
}

// Marks survive only while the new clip is in the list they were made with: going on to the next
// clip of the drive keeps them, a clip of another drive clears them and builds new lists.
void CChildView::FollowMarks(const std::string& key) {
  const bool marked = m_marks.has_start() || m_marks.has_end();
  if (marked && std::find(m_markKeys.begin(), m_markKeys.end(), key) != m_markKeys.end()) return;
  ClearMarks();
  m_markKeys.clear();
  m_markClips.clear();
  const int drive = DriveOfKey(m_drives, key);
  if (drive >= 0) {
    for (int ci : m_drives.drives[drive].clips) m_markKeys.push_back(m_drives.clips[ci].key);
    m_markClips = PieceClipsOf(m_drives, drive);
  } else {
    // A clip outside any drive forms a list of its own, with one entry in each so the indexes
    // still match.
    m_markKeys = {key};
    m_markClips = {PieceClip{}};
  }
}

void CChildView::MarkStart() {
  const double t = ShownSeconds();
  const int clip = MarkClip();
  // No picture, or a clip not in the list, leaves the marks as they were.
  if (t < 0 || clip < 0) return;
  m_marks.SetStart(t, clip);
  ShowMarks();
}

void CChildView::MarkEnd() {
  const double t = ShownSeconds();
  const int clip = MarkClip();
  if (t < 0 || clip < 0) return;
  m_marks.SetEnd(t, clip);
  ShowMarks();
}

void CChildView::ClearMarks() {
  m_marks.Clear();
  ShowMarks();
}

// The positions are worked out from the clip's length and the slider's range, so this has to run
// again when either changes. -1 stands for no mark.
void CChildView::ShowMarks() {
  if (!m_positionSlider) return;
  const double duration = ClipSeconds();
  const int max = m_positionSlider->range_max;
  const int clip = MarkClip();
  auto at = [&](bool has, double t, int mark_clip) {
    return has && clip >= 0 ? MarkSliderPosition(t, mark_clip, clip, duration, max) : -1;
  };
  m_positionSlider->SetMarks(at(m_marks.has_start(), m_marks.start(), m_marks.start_clip()),
                             at(m_marks.has_end(), m_marks.end(), m_marks.end_clip()));
}

void CChildView::AppendPieceItems(wxMenu& menu) {
  const bool clip = ShownSeconds() >= 0;
  menu.Append(ID_MARK_START, wxString::FromUTF8(String(IDS_MARK_START) + "\tI"));
  menu.Append(ID_MARK_END, wxString::FromUTF8(String(IDS_MARK_END) + "\tO"));
  menu.Append(ID_CLEAR_MARKS, wxString::FromUTF8(String(IDS_CLEAR_MARKS)));
  menu.AppendSeparator();
  // Never greyed out, as OpenExport itself says when there is no clip.
  menu.Append(ID_EXPORT_VIDEO, wxString::FromUTF8(String(IDS_EXPORT_TITLE) + "…\tE"));
  menu.Enable(ID_MARK_START, clip);
  menu.Enable(ID_MARK_END, clip);
  menu.Enable(ID_CLEAR_MARKS, m_marks.has_start() || m_marks.has_end());
}

// False means the choice was not one of the piece items and is left to the caller.
bool CChildView::HandlePieceChoice(int chosen) {
  switch (chosen) {
    case ID_MARK_START:
      MarkStart();
      return true;
    case ID_MARK_END:
      MarkEnd();
      return true;
    case ID_CLEAR_MARKS:
      ClearMarks();
      return true;
    case ID_EXPORT_VIDEO:
      OpenExport();
      return true;
    default:
      return false;
  }
}

void CChildView::OpenExport() {
  const double duration = ClipSeconds();
  if (!m_currentRecord || duration <= 0) {
    ShowMessageBox(String(IDS_EXPORT_NO_CLIP), wxOK, this);
    return;
  }
  // A mark in another clip of the drive: the piece runs across the clips between.
  const int clip = std::max(0, MarkClip());
  // With clip 3 shown: no marks give 3 to 3, a start in 1 gives 1 to 3, an end in 5 gives 3 to 5,
  // and an end in 2 alone gives 2 to 2, which also goes to OpenDriveExport.
  const int first = m_marks.has_start() ? m_marks.start_clip()
                    : m_marks.has_end() ? std::min(clip, m_marks.end_clip())
                                        : clip;
  const int last = m_marks.has_end() ? m_marks.end_clip() : std::max(clip, first);
  if (first != clip || last != clip) {
    OpenDriveExport(first, last);
    return;
  }
  const double from = m_marks.PieceFrom();
  double to = m_marks.PieceTo(duration, m_currentRecord->video_streams[0].frame_rate);
  // An end at or before the start gives way to the clip's end: 40 to 30 in a 60 second clip
  // becomes 40 to 60.
  if (to <= from) to = duration;
  const double offset = m_rearPlayer ? ReadRearCamSync() : 0;
  ExportVideoDlg dialog(this, *m_currentRecord, from, to, offset,
                        [this](int id) { return String(id); });
  dialog.ShowModal();
}

// Relies on OpenExport having checked m_currentRecord. A range outside m_markClips opens nothing.
void CChildView::OpenDriveExport(int first, int last) {
  const int count = static_cast<int>(m_markClips.size());
  if (first < 0 || last < first || last >= count) return;
  const double rate = m_currentRecord->video_streams[0].frame_rate;
  const double from = m_marks.has_start() ? m_marks.start() : 0;
  const double to = m_marks.PieceTo(m_markClips[last].duration, rate);
  // The start is counted within its clip, the end along the drive: a last clip starting at 120
  // with its end at 15 gives 135.
  const auto stretches =
      PlanStretches(m_markClips, first, from, static_cast<double>(m_markClips[last].start) + to);
  std::vector<ExportPiece> pieces;
  std::vector<std::string> loaded;  // telemetry read for the window only
  for (const PieceStretch& s : stretches) {
    const std::string& key = m_markKeys[s.clip];
    const ClipRecord* rec = key == m_currentKey ? m_currentRecord : m_dataDir.LoadClip(key);
    if (!rec) break;
    // The current clip is left out, because its telemetry is still in use and must not be released
    // below.
    if (key != m_currentKey) loaded.push_back(key);
    pieces.push_back({rec, s.from, s.to});
  }
  // A clip that failed to load ended the loop early, so fewer pieces than stretches means failure;
  // a piece with a gap is not offered.
  if (pieces.size() != stretches.size() || pieces.empty()) {
    for (const std::string& key : loaded) m_dataDir.ReleaseTelemetry(key);
    ShowMessageBox(String(pieces.empty() ? IDS_EXPORT_NO_CLIP : IDS_CLIP_UNREADABLE), wxOK, this);
    return;
  }
  // The window copies the records, so the telemetry read for it can go at once.
  ExportVideoDlg dialog(this, pieces, ReadRearCamSync(), [this](int id) { return String(id); });
  for (const std::string& key : loaded) m_dataDir.ReleaseTelemetry(key);
  dialog.ShowModal();
}

}  // namespace kavrin
