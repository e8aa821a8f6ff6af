/*
 * Draws the video export dialog on a single canvas and runs the export job behind it. The
 * constructor copies the clip records, picks a layout and file name and builds a list of items;
 * painting, hovering and pressing all read that list, so what is drawn and what reacts share one
 * geometry. Starting an export creates a job that a timer polls for progress until it has finished
 * and its result becomes the status text. Cancel, the close box and Escape share one path, which
 * cancels a running job and closes the dialog only when none runs.
 */
#include "views/export_video_dlg.h"

#include <sys/stat.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdio>

#include "export/piece_marks.h"
#include "library/string_ids.h"
#include "platform/message_box.h"

namespace kavrin {
namespace {

// The skin's colours: the panel, the lighter title strip, the read-out cyan.
const wxColour kPanel(30, 31, 34);
const wxColour kStrip(43, 44, 48);
const wxColour kField(18, 19, 21);
const wxColour kCyan(141, 236, 255);
const wxColour kText(230, 232, 235);
const wxColour kDim(150, 153, 158);
const wxColour kDisabled(85, 87, 92);

constexpr int kTitleHeight = 34;
constexpr int kLabelX = 22, kValueX = 140, kRowHeight = 26;
// Tops of the rows. Labels and items both use them, so a row moves as a whole when its value
// changes.
constexpr int kRowPiece = 52, kRowLayout = 88, kRowFigures = 126, kRowQuality = 164, kRowFile = 202,
              kRowProgress = 250;
constexpr int kButtonWidth = 104, kButtonHeight = 30;

// A folder of that name counts as existing too; if stat fails for whatever reason, the path counts
// as absent.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string DefaultFolder() {
  const wxString videos = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Videos);
  std::string folder = videos.utf8_string();
  struct stat st;
  // The videos folder may be unset, missing or not a folder; the home folder then takes its place.
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    folder = wxGetHomeDir().utf8_string();
  return folder;
}

// Replaces only the first "%s" and appends the argument when there is none. The text is never used
// as a printf format, so other percent signs in it do no harm.
std::string Printf1(const std::string& format, const std::string& arg) {
  const std::size_t at = format.find("%s");
  if (at == std::string::npos) return format + " " + arg;
  return format.substr(0, at) + arg + format.substr(at + 2);
}

}  // namespace

ExportVideoDlg::ExportVideoDlg(wxWindow* parent, const ClipRecord& record, double from, double to,
                               double rear_offset, TextFn text)
    : ExportVideoDlg(parent, {ExportPiece{&record, from, to}}, rear_offset, std::move(text)) {}

// Needs at least one piece, since the first one is read unconditionally, and valid record
// pointers. The records are copied, so the caller's need to last only for this call.
ExportVideoDlg::ExportVideoDlg(wxWindow* parent, const std::vector<ExportPiece>& pieces,
                               double rear_offset, TextFn text)
    : rear_offset_(rear_offset),
      text_(std::move(text)),
      layout_(LAYOUT_FRONT),
      quality_(kExportQualityNormal),
      tick_(this) {
  // pieces_ points into records_. Without the reserve, a push_back could move the records and
  // leave the earlier pointers dangling; for the same reason records_ must not grow later.
  records_.reserve(pieces.size());
  for (const ExportPiece& p : pieces) {
    records_.push_back(*p.record);
    pieces_.push_back({&records_.back(), p.from, p.to});
  }
  if (HasRear()) layout_ = LAYOUT_SIDE_BY_SIDE;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, wxID_ANY, wxString::FromUTF8(Text(IDS_EXPORT_TITLE)), wxDefaultPosition,
         wxSize(kWidth, kHeight), wxBORDER_NONE);
  SetSize(kWidth, kHeight);
  SetFont(wxFont(wxFontInfo(10).FaceName("Liberation Sans")));
  double length = 0;
  for (const ExportPiece& p : pieces_) length += p.to - p.from;
  const ExportPiece& first = pieces_.front();
  // The name's end time is the first start plus the total length: pieces 10 to 20 and 0 to 5 give
  // 10 to 25, even though the second lies in another clip.
  out_path_ = DefaultFolder() + "/" +
              DefaultExportName(first.record->front_path, first.from, first.from + length);
  // Must follow Create and SetFont, because the item widths are measured in the window's font, and
  // the filling of pieces_, which decides whether the rear layouts are enabled.
  BuildItems();
  // Everything is drawn on one child: GTK gives the keyboard to a child, never to an empty
  // top-level window.
  canvas_ = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(kWidth, kHeight),
                         wxWANTS_CHARS | wxBORDER_NONE);
  // wxAutoBufferedPaintDC requires this style. OnPaint covers the whole area, so nothing needs
  // erasing first.
  canvas_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  canvas_->Bind(wxEVT_PAINT, &ExportVideoDlg::OnPaint, this);
  canvas_->Bind(wxEVT_LEFT_DOWN, &ExportVideoDlg::OnLeftDown, this);
  // The second press of a quick pair arrives as a double click; without this binding it would be
  // lost when toggling fast.
  canvas_->Bind(wxEVT_LEFT_DCLICK, &ExportVideoDlg::OnLeftDown, this);
  canvas_->Bind(wxEVT_LEFT_UP, &ExportVideoDlg::OnLeftUp, this);
  canvas_->Bind(wxEVT_MOTION, &ExportVideoDlg::OnMotion, this);
  // The char hook reaches the top-level window before the focused child handles the key.
  Bind(wxEVT_CHAR_HOOK, &ExportVideoDlg::OnKey, this);
  Bind(wxEVT_TIMER, &ExportVideoDlg::OnTick, this);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // Closing during an export only asks the job to cancel, and the window stays to show the
    // outcome. A close that cannot be vetoed goes on, and the destructor then waits for the job.
    if (running() && e.CanVeto()) {
      CancelOrClose();
      e.Veto();
      return;
    }
    e.Skip();
  });
  // The keys (Escape, Enter) belong to this window once it is up, not to the main window.
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    e.Skip();
    if (e.IsShown())
      CallAfter([this] {
        Raise();
        SetFocus();
      });
  });
  CentreOnParent();
}

ExportVideoDlg::~ExportVideoDlg() {
  // The timer goes first so that no tick looks at a job that is being torn down.
  tick_.Stop();
  job_.reset();  // cancels and waits
}

void ExportVideoDlg::Redraw() {
  if (canvas_) canvas_->Refresh(false);
}

std::string ExportVideoDlg::Text(int id) const { return text_ ? text_(id) : std::string(); }

void ExportVideoDlg::set_out_path(const std::string& path) {
  out_path_ = path;
  Redraw();
}

// Lays out the clickable items. hover_ is an index into this list, so a rebuild makes an earlier
// value meaningless.
void ExportVideoDlg::BuildItems() {
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  items_.clear();
  auto row = [&](ItemKind kind, int y, std::initializer_list<std::pair<int, int>> entries) {
    int x = kValueX;
    for (auto [value, id] : entries) {
      // Each button is its text plus 22 wide, with a gap of 6: a text of 40 gives a button of 62,
      // and the next one starts at 140 + 62 + 6 = 208.
      const int w = dc.GetTextExtent(wxString::FromUTF8(Text(id))).x + 22;
      Item item{kind, value, id, wxRect(x, y, w, kRowHeight)};
      items_.push_back(item);
      x += w + 6;
    }
  };
  row(ITEM_LAYOUT, kRowLayout,
      {{LAYOUT_FRONT, IDS_EXPORT_FRONT},
       {LAYOUT_REAR, IDS_EXPORT_REAR},
       {LAYOUT_SIDE_BY_SIDE, IDS_EXPORT_SIDE_BY_SIDE},
       {LAYOUT_PICTURE_IN_PICTURE, IDS_EXPORT_PIP}});
  // The layouts other than front need a rear picture in every piece; otherwise they stay visible
  // but disabled.
  const bool has_rear = HasRear();
  for (Item& it : items_)
    if (it.kind == ITEM_LAYOUT && it.value != LAYOUT_FRONT) it.enabled = has_rear;
  row(ITEM_FIGURE, kRowFigures,
      {{OVERLAY_TIME, IDS_EXPORT_TIME},
       {OVERLAY_SPEED, IDS_EXPORT_SPEED},
       {OVERLAY_GPS, IDS_EXPORT_GPS},
       {OVERLAY_G, IDS_EXPORT_G}});
  row(ITEM_QUALITY, kRowQuality,
      {{kExportQualityHigh, IDS_EXPORT_HIGH},
       {kExportQualityNormal, IDS_EXPORT_NORMAL},
       {kExportQualitySmall, IDS_EXPORT_SMALL}});
  // This button and the lower ones are placed from the right edge, all with the same margin of 22
  // used on the left.
  items_.push_back({ITEM_CHOOSE, 0, IDS_EXPORT_CHOOSE,
                    wxRect(kWidth - 22 - kButtonWidth, kRowFile, kButtonWidth, kRowHeight)});
  const int by = kHeight - 18 - kButtonHeight;
  items_.push_back({ITEM_EXPORT, 0, IDS_EXPORT_START,
                    wxRect(kWidth - 22 - 2 * kButtonWidth - 10, by, kButtonWidth, kButtonHeight)});
  items_.push_back({ITEM_CANCEL, 0, IDS_EXPORT_CANCEL,
                    wxRect(kWidth - 22 - kButtonWidth, by, kButtonWidth, kButtonHeight)});
  // Has no string id, since OnPaint draws a cross for it instead of a text.
  items_.push_back(
      {ITEM_CLOSE_BOX, 0, 0, wxRect(kWidth - kTitleHeight, 0, kTitleHeight, kTitleHeight)});
}

bool ExportVideoDlg::Selected(const Item& item) const {
  switch (item.kind) {
    case ITEM_LAYOUT:
      return item.value == layout_;
    case ITEM_FIGURE:
      // Figures are bits of one mask, so several can be on at once, while layout and quality each
      // hold a single value.
      return (overlays_ & item.value) != 0;
    case ITEM_QUALITY:
      return item.value == quality_;
    default:
      return false;
  }
}

void ExportVideoDlg::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(canvas_);
  dc.SetFont(GetFont());
  // Taken once, so that all items of this pass are drawn in the same state.
  const bool busy = running();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kPanel));
  dc.DrawRectangle(0, 0, kWidth, kHeight);
  dc.SetBrush(wxBrush(kStrip));
  dc.DrawRectangle(0, 0, kWidth, kTitleHeight);
  // An outline only: with a filled brush this rectangle would paint over the panel and title
  // strip.
  dc.SetPen(wxPen(kStrip));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, kWidth, kHeight);

  wxFont bold = GetFont().Bold();
  dc.SetFont(bold);
  dc.SetTextForeground(kText);
  dc.DrawText(wxString::FromUTF8(Text(IDS_EXPORT_TITLE)), kLabelX, 9);
  dc.SetFont(GetFont());

  auto label = [&](int id, int y) {
    dc.SetTextForeground(kDim);
    const wxString t = wxString::FromUTF8(Text(id));
    dc.DrawText(t, kLabelX, y + (kRowHeight - dc.GetTextExtent(t).y) / 2);
  };
  label(IDS_EXPORT_PIECE, kRowPiece);
  label(IDS_EXPORT_LAYOUT, kRowLayout);
  label(IDS_EXPORT_FIGURES, kRowFigures);
  label(IDS_EXPORT_QUALITY, kRowQuality);
  label(IDS_EXPORT_FILE, kRowFile);
  dc.SetTextForeground(kText);
  {
    const wxString piece = wxString::FromUTF8(PieceText());
    dc.DrawText(piece, kValueX, kRowPiece + (kRowHeight - dc.GetTextExtent(piece).y) / 2);
  }
  // The file: a dark field, the path shortened from the left so its name stays visible.
  const wxRect field(kValueX, kRowFile, kWidth - 22 - kButtonWidth - 8 - kValueX, kRowHeight);
  dc.SetPen(wxPen(kStrip));
  dc.SetBrush(wxBrush(kField));
  dc.DrawRoundedRectangle(field, 4);
  {
    wxString path = wxString::FromUTF8(out_path_);
    const int room = field.width - 16;
    // The first pass swaps two characters for the ellipsis; each later pass removes the ellipsis
    // and one more character, then puts the ellipsis back: "/home/a.mp4" becomes "…ome/a.mp4",
    // then "…me/a.mp4". Every pass is one character shorter, and the length test ends the loop
    // even in a very narrow field.
    while (path.length() > 4 && dc.GetTextExtent(path).x > room)
      path = wxString::FromUTF8("…") + path.Mid(2);
    dc.SetTextForeground(kText);
    dc.DrawText(path, field.x + 8, field.y + (field.height - dc.GetTextExtent(path).y) / 2);
  }

  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    // During an export only cancel and the close box look active. The export button also turns
    // grey after a successful export, until a new job replaces that result.
    const bool enabled =
        it.enabled && (!busy || it.kind == ITEM_CANCEL || it.kind == ITEM_CLOSE_BOX) &&
        !(it.kind == ITEM_EXPORT && finished_once_ && job_ && job_->result() == EXPORT_DONE);
    const bool hover = static_cast<int>(i) == hover_ && enabled;
    if (it.kind == ITEM_CLOSE_BOX) {
      dc.SetPen(wxPen(hover ? kCyan : kDim, 2));
      const int c = it.rect.x + it.rect.width / 2, m = it.rect.y + it.rect.height / 2;
      // DrawLine leaves out its end point, hence 5 on one side and 6 on the other for an even
      // cross.
      dc.DrawLine(c - 5, m - 5, c + 6, m + 6);
      dc.DrawLine(c + 5, m - 5, c - 6, m + 6);
      continue;
    }
    const bool on = Selected(it);
    const bool accent = it.kind == ITEM_EXPORT;
    wxColour fill = on ? wxColour(38, 70, 78) : kStrip;
    wxColour border = on ? kCyan : wxColour(60, 62, 67);
    wxColour text = enabled ? (on ? kCyan : kText) : kDisabled;
    // The export button has its own colours, which replace those chosen above for selected and
    // plain items.
    if (accent) {
      fill = enabled ? kCyan : wxColour(60, 80, 86);
      border = fill;
      text = enabled ? kPanel : kDisabled;
    }
    if (hover && !accent) border = kCyan;
    dc.SetPen(wxPen(border));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRoundedRectangle(it.rect, it.kind == ITEM_EXPORT || it.kind == ITEM_CANCEL ? 15 : 5);
    wxString t = wxString::FromUTF8(Text(it.string_id));
    // Once an export has ended, the same button reads as close; its action needs no switch, as
    // CancelOrClose tells the two cases apart.
    if (it.kind == ITEM_CANCEL && finished_once_ && !busy)
      t = wxString::FromUTF8(Text(IDS_EXPORT_CLOSE));
    if (it.kind == ITEM_FIGURE) t = wxString::FromUTF8(on ? "✓ " : "") + t;
    dc.SetFont(accent ? bold : GetFont());
    dc.SetTextForeground(text);
    // Measured after the tick mark is added and the font is set, so the final text is what gets
    // centred.
    const wxSize ts = dc.GetTextExtent(t);
    dc.DrawText(t, it.rect.x + (it.rect.width - ts.x) / 2, it.rect.y + (it.rect.height - ts.y) / 2);
    dc.SetFont(GetFont());
  }

  // Progress: a thin track filled in cyan, the share done and the time left under it.
  const wxRect track(kLabelX, kRowProgress, kWidth - 2 * kLabelX, 8);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kField));
  dc.DrawRoundedRectangle(track, 4);
  if (fraction_ > 0) {
    dc.SetBrush(wxBrush(kCyan));
    // At least 8 wide, so that the rounded ends of radius 4 keep their shape at the very start.
    dc.DrawRoundedRectangle(
        wxRect(track.x, track.y, std::max(8, static_cast<int>(track.width * fraction_)), 8), 4);
  }
  dc.SetTextForeground(kText);
  dc.DrawText(wxString::FromUTF8(status_), kLabelX, kRowProgress + 16);
}

void ExportVideoDlg::OnLeftDown(wxMouseEvent& e) {
  const wxPoint p = e.GetPosition();
  // Items are tested before the title strip, so the close box inside the strip is pressed and does
  // not start a drag. A disabled item still takes the click.
  for (const Item& it : items_)
    if (it.rect.Contains(p)) {
      Press(it);
      return;
    }
  // The title strip moves the borderless window, as the main window's does.
  if (p.y < kTitleHeight) {
    dragging_ = true;
    // The distance from the window's corner to the cursor. With the window at 100,100 and a press
    // at 150,110 it is 50,10; a cursor at 200,130 then moves the window to 150,120.
    drag_from_ = canvas_->ClientToScreen(p) - GetPosition();
    // Capture keeps the motion and release events coming when the cursor leaves the window during
    // a fast drag.
    canvas_->CaptureMouse();
  }
}

void ExportVideoDlg::OnLeftUp(wxMouseEvent&) {
  if (dragging_) {
    dragging_ = false;
    // Capture may already be gone, and wx does not allow releasing a mouse that is not captured.
    if (canvas_->HasCapture()) canvas_->ReleaseMouse();
  }
}

void ExportVideoDlg::OnMotion(wxMouseEvent& e) {
  if (dragging_) {
    // Works in screen coordinates, because client coordinates shift with the window as it moves.
    Move(canvas_->ClientToScreen(e.GetPosition()) - drag_from_);
    return;
  }
  int over = -1;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].rect.Contains(e.GetPosition())) over = static_cast<int>(i);
  // Redraws only when the cursor enters or leaves an item, not on every motion event.
  if (over != hover_) {
    hover_ = over;
    Redraw();
  }
}

void ExportVideoDlg::OnKey(wxKeyEvent& e) {
  switch (e.GetKeyCode()) {
    case WXK_ESCAPE:
      CancelOrClose();
      return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // Enter during an export is swallowed without effect; keys not listed here are skipped on to
      // the normal handling.
      if (!running()) StartExport();
      return;
    default:
      e.Skip();
  }
}

void ExportVideoDlg::Press(const Item& it) {
  // Comes before the running test below, because these two must work while an export runs and all
  // other items must not.
  if (it.kind == ITEM_CANCEL || it.kind == ITEM_CLOSE_BOX) {
    CancelOrClose();
    return;
  }
  if (!it.enabled || running()) return;
  switch (it.kind) {
    case ITEM_LAYOUT:
      layout_ = it.value;
      break;
    case ITEM_FIGURE:
      // Flips just this figure's bit and leaves the others as they are.
      overlays_ ^= it.value;
      break;
    case ITEM_QUALITY:
      quality_ = it.value;
      break;
    case ITEM_CHOOSE:
      ChooseFile();
      break;
    case ITEM_EXPORT:
      StartExport();
      break;
    default:
      break;
  }
  Redraw();
}

void ExportVideoDlg::ChooseFile() {
  const std::size_t slash = out_path_.find_last_of('/');
  wxFileDialog dialog(this, wxString::FromUTF8(Text(IDS_EXPORT_TITLE)),
                      wxString::FromUTF8(out_path_.substr(0, slash)),
                      wxString::FromUTF8(out_path_.substr(slash + 1)),
                      wxString::FromUTF8(Text(IDS_EXPORT_MP4_FILTER) + " (*.mp4)|*.mp4"),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  std::string path = dialog.GetPath().utf8_string();
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".mp4") != 0) {
    // The ending counts in any case: "CLIP.MP4" stays as it is, while "clip" becomes "clip.mp4".
    if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".mp4") != 0) path += ".mp4";
  }
  out_path_ = path;
  // The save dialog asked already when the name was taken.
  agreed_overwrite_ = FileExists(path) ? path : std::string();
}

void ExportVideoDlg::StartExport() {
  if (running() || out_path_.empty()) return;
  bool overwrite = false;
  if (FileExists(out_path_)) {
    // Asks only when this exact path was not already agreed to in the save dialog. Any answer but
    // yes leaves the dialog as it was, with no job started.
    if (agreed_overwrite_ != out_path_ &&
        ShowMessageBox(Text(IDS_ASK_OVERWRITE), wxYES_NO, this) != wxID_YES)
      return;
    // Set only for a file that exists and may be replaced; in all other cases the job is told not
    // to overwrite.
    overwrite = true;
  }
  ExportRequest req;
  // These pieces still point into records_, which outlives the job because the destructor resets
  // the job before the members go.
  req.pieces = pieces_;
  req.layout = static_cast<ExportLayout>(layout_);
  req.overlays = overlays_;
  req.out_path = out_path_;
  req.overwrite = overwrite;
  req.quality = quality_;
  req.rear_offset = HasRear() ? rear_offset_ : 0;
  // Ends the old job before the new one is constructed; the assignment alone would have both alive
  // for a moment.
  job_.reset();
  job_ = std::make_unique<ExportJob>(req);
  // Clearing the finished flag and the progress keeps the previous outcome from showing during the
  // new export.
  finished_once_ = false;
  fraction_ = 0;
  status_ = "0 %";
  job_->Start();
  tick_.Start(100);
  Redraw();
}

// Progress is polled here on the window's own thread, so the export thread never has to touch the
// window.
void ExportVideoDlg::OnTick(wxTimerEvent&) {
  if (!job_) return;
  fraction_ = job_->fraction();
  // Tested before the text is built, so the outcome is not overwritten by another time-left line.
  if (job_->finished()) {
    Finish();
    return;
  }
  char percent[16];
  // The cast cuts off, so 0.999 shows as 99 % and the display does not reach 100 early.
  std::snprintf(percent, sizeof percent, "%d %%", static_cast<int>(fraction_ * 100));
  status_ = std::string(percent) + "   " +
            Printf1(Text(IDS_EXPORT_TIME_LEFT), FormatTimeLeft(job_->SecondsLeft()));
  Redraw();
}

void ExportVideoDlg::Finish() {
  tick_.Stop();
  // The result and error text are read only after the thread has ended.
  job_->Wait();
  finished_once_ = true;
  const int rc = job_->result();
  const std::string name = out_path_.substr(out_path_.find_last_of('/') + 1);
  switch (rc) {
    case EXPORT_DONE:
      // Fills the bar whatever the last polled fraction was; the other outcomes empty it.
      fraction_ = 1;
      status_ = Printf1(Text(IDS_EXPORT_SAVED), name);
      break;
    case EXPORT_CANCELLED:
      fraction_ = 0;
      status_ = Text(IDS_EXPORT_CANCELLED);
      break;
    case EXPORT_DISK_FULL:
      fraction_ = 0;
      status_ = Text(IDS_EXPORT_DISK_FULL);
      break;
    // Both cases mean that the target could not be written, so they share one text.
    case EXPORT_CANNOT_WRITE:
    case EXPORT_EXISTS:
      fraction_ = 0;
      status_ = Text(IDS_EXPORT_CANNOT_WRITE);
      break;
    default:
      fraction_ = 0;
      // Only this case adds the job's own error text, as the general message alone does not tell
      // what went wrong.
      status_ = Text(IDS_EXPORT_FAILED) + " " + job_->error();
      break;
  }
  Redraw();
}

// Works in two steps: the first call during an export only requests the cancel, and a further call
// after the job has ended closes the dialog.
void ExportVideoDlg::CancelOrClose() {
  if (running()) {
    job_->Cancel();  // the tick shows the outcome once the thread has cleaned up
    return;
  }
  // EndModal is valid only for a dialog shown modally; otherwise hiding leaves the object alive
  // for its owner. The caller gets wxID_OK only if the latest job succeeded.
  if (IsModal())
    EndModal(finished_once_ && job_ && job_->result() == EXPORT_DONE ? wxID_OK : wxID_CANCEL);
  else
    Hide();
}

// A single piece with fewer than two video streams is enough to rule the rear layouts out for the
// whole export.
bool ExportVideoDlg::HasRear() const {
  for (const ExportPiece& p : pieces_)
    if (p.record->video_stream_count < 2) return false;
  return true;
}

std::string ExportVideoDlg::PieceText() const {
  const ExportPiece& first = pieces_.front();
  if (pieces_.size() == 1) return FormatPiece(first.from, first.to);
  // Across clips the times of either clip alone would mislead: the recorder's clock.
  const ExportPiece& last = pieces_.back();
  double length = 0;
  // The sum of the pieces, not the last time minus the first, so a pause between two clips is not
  // counted.
  for (const ExportPiece& p : pieces_) length += p.to - p.from;
  // Seconds since midnight at the clip's start: 13:05:30 gives 46800 + 300 + 30 = 47130.
  auto day = [](const ClipRecord& r) { return r.hour * 3600 + r.minute * 60 + r.second; };
  return FormatClockPiece(day(*first.record), first.from, day(*last.record), last.to, length);
}

}  // namespace kavrin
