/*
 * Shows up to two pictures side by side, each with its own zoom, offset and filter level.
 * SetPictures keeps every picture twice: `captured` stays untouched as the filter's input, while
 * `shown` is what gets painted, saved and printed. A level change starts a timer, whose handler
 * filters and replaces `shown`; ShownChanged must follow each such replacement, because painting
 * uses a converted image. Create comes before everything that needs windows, and SetupDefogWindow
 * adds the skinned controls once a skin is present, so control pointers may be null until then.
 */
#include "defog/defog_dlg.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cstring>

#include "library/string_ids.h"
#include "skin/button_ex.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_messages.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"
#include "snapshot/snapshot.h"

namespace kavrin {

namespace {

enum : std::uint32_t {
  // The five background pieces take consecutive numbers, and SetupDefogWindow reaches them by
  // adding 0 to 4; the last one is the piece that holds the level controls.
  COMP_PIECE_FIRST = 0x10000065,  // … 0x10000069
  COMP_PIECE_LEVELS = 0x10000069,
  COMP_PANE_1 = 0x1000006a,
  COMP_PANE_2 = 0x1000006b,
  COMP_SAVE = 0x1000006c,
  COMP_PRINT = 0x1000006d,
  COMP_CLOSE = 0x1000006e,
  COMP_WINDOW = 0x1000006f,
  COMP_ZOOM_IN_1 = 0x10000070,
  COMP_ZOOM_OUT_1 = 0x10000071,
  COMP_FIT_1 = 0x10000072,
  COMP_ZOOM_IN_2 = 0x10000073,
  COMP_ZOOM_OUT_2 = 0x10000074,
  COMP_FIT_2 = 0x10000075,
  COMP_SLIDER_1 = 0x10000076,
  COMP_LEVEL_1 = 0x10000077,
  COMP_SLIDER_2 = 0x10000078,
  COMP_LEVEL_2 = 0x10000079,
};

// Used when the resource library has no text for the question.
constexpr char kOverwriteFallback[] =
    "A file with this name already exists.\nDo you want to replace it?";
constexpr char kNameTooLongFallback[] = "The file name is too long.";

wxRect ToWx(const Rect& r) { return wxRect(r.left, r.top, r.width(), r.height()); }

// Control 1024 or 1025: black without a picture; the window draws into it and gets its mouse.
class DefogPaneWindow : public wxWindow {
 public:
  DefogPaneWindow(DefogDlg* dlg, int index, wxWindowID id, const wxRect& rect)
      : wxWindow(dlg, id, rect.GetPosition(), rect.GetSize(),
                 wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
    // PaintPane covers the whole client area, so wxWidgets need not erase it first, which would
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_PAINT, [this, dlg, index](wxPaintEvent&) {
      wxPaintDC dc(this);
      dlg->PaintPane(index, dc);
    });
    // The dialog handles the mouse for both panes in its own coordinates, so positions are
    // translated before they are passed on.
    Bind(wxEVT_LEFT_DOWN, [this, dlg](wxMouseEvent& e) { dlg->OnLeftDown(InDialog(e)); });
    // The second press of a quick pair arrives as a double click instead of a press; without this
    // line a drag begun with it would not start.
    Bind(wxEVT_LEFT_DCLICK, [this, dlg](wxMouseEvent& e) { dlg->OnLeftDown(InDialog(e)); });
    Bind(wxEVT_MOTION, [this, dlg](wxMouseEvent& e) { dlg->OnMouseMove(InDialog(e)); });
    Bind(wxEVT_LEFT_UP, [this, dlg](wxMouseEvent& e) { dlg->OnLeftUp(InDialog(e)); });
    // Being handled here without Skip, the wheel event goes no further.
    Bind(wxEVT_MOUSEWHEEL, [](wxMouseEvent&) {});
  }

 private:
  // The pane is a direct child of the dialog, so adding its position is enough: (5, 5) in a pane
  // at (100, 20) is (105, 25) in the dialog.
  wxPoint InDialog(const wxMouseEvent& e) const { return GetPosition() + e.GetPosition(); }
};

}  // namespace

// Converts 8, 24 or 32 bit pixels to the RGB order of wxImage, row by row in the order stored.
// Other depths and inconsistent sizes give an invalid image, so callers test IsOk().
wxImage ImageFromDib(const DibBitmap& bitmap) {
  const int w = bitmap.width, h = bitmap.height, bpp = bitmap.bits_per_pixel;
  if (bitmap.empty() || (bpp != 24 && bpp != 32 && bpp != 8)) return wxImage();
  const int bytes = bpp / 8;
  // Rows may be padded, so the stride can exceed width times pixel size but not fall below it. The
  // product is computed as size_t, since int could overflow on large pictures.
  if (bitmap.stride < w * bytes || bitmap.bits.size() < static_cast<std::size_t>(bitmap.stride) * h)
    return wxImage();
  // The image is not cleared, as the loops below write every pixel.
  wxImage image(w, h, false);
  unsigned char* out = image.GetData();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = bitmap.bits.data() + static_cast<std::size_t>(y) * bitmap.stride;
    for (int x = 0; x < w; ++x, out += 3) {
      if (bpp == 8) {
        const std::uint8_t i = row[x];
        // An index beyond the palette is taken as a grey level: 0x80 becomes 0x808080.
        const std::uint32_t c = i < bitmap.palette.size() ? bitmap.palette[i] : i * 0x010101u;
        out[0] = (c >> 16) & 0xFF, out[1] = (c >> 8) & 0xFF, out[2] = c & 0xFF;
      } else {
        const std::uint8_t* p = row + x * bytes;
        // Stored as blue, green, red; a fourth byte is ignored.
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
      }
    }
  }
  return image;
}

// Copies four-byte pixels into a bitmap of its own, so the source may be released afterwards. Rows
// are copied one at a time because the two strides may differ. A null pointer, a size that is not
// positive or too small a stride gives an empty bitmap.
DibBitmap DibFromPixels(const std::uint8_t* pixels, int width, int height, int stride) {
  DibBitmap b;
  if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return b;
  b.width = width;
  b.height = height;
  b.bits_per_pixel = 32;
  b.stride = DibStride(width, 32);
  b.bits.resize(static_cast<std::size_t>(b.stride) * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(b.bits.data() + static_cast<std::size_t>(y) * b.stride,
                pixels + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 4);
  return b;
}

// The filter makes FilterEvent see the events of the whole application. The other constructor
// delegates here, so registration happens once per object and pairs with the removal in the
// destructor.
DefogDlg::DefogDlg() { wxEvtHandler::AddFilter(this); }

DefogDlg::DefogDlg(const SkinContext& look, wxWindow* view_window) : DefogDlg() {
  skin = look.skin;
  strings = look.strings;
  language = look.language;
  view = view_window;
}

DefogDlg::~DefogDlg() {
  // wxWidgets holds a plain pointer to the filter; left registered, it would be called after the
  // dialog is gone.
  wxEvtHandler::RemoveFilter(this);
  for (Pane& p : panes) p.filter_timer.Stop();
}

// Builds the window and both panes from dialog units, then connects the events. The sizes are
// provisional: with a skin, SetupDefogWindow replaces them by the skin's rectangles.
bool DefogDlg::Create(wxWindow* parent) {
  if (!wxDialog::Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                        wxBORDER_NONE | wxSTAY_ON_TOP))
    return false;
  SetBackgroundColour(*wxBLACK);
  SetClientSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));
  const wxSize pane_size = ConvertDialogToPixels(wxSize(286, 174));
  panes[0].window = new DefogPaneWindow(this, 0, IDC_DEFOG_FRONT_PANE,
                                        wxRect(ConvertDialogToPixels(wxPoint(7, 7)), pane_size));
  panes[1].window = new DefogPaneWindow(this, 1, IDC_DEFOG_REAR_PANE,
                                        wxRect(ConvertDialogToPixels(wxPoint(298, 7)), pane_size));
  CentreOnScreen();
  for (int i = 0; i < 2; ++i) {
    // Each pane has a timer with its own id, so a level change in one pane neither delays nor
    // triggers the filter of the other.
    panes[i].filter_timer.SetOwner(this, kFilterTimerId[i]);
    Bind(
        wxEVT_TIMER, [this, i](wxTimerEvent&) { RunFilter(i); }, kFilterTimerId[i]);
  }
  Bind(wxEVT_BUTTON, &DefogDlg::OnCommand, this, 23501, 23550);
  Bind(EVT_SKIN_HSCROLL, &DefogDlg::OnScroll, this);
  // The dialog needs its own mouse handlers besides those of the panes: during a drag it holds the
  // capture and receives the events itself.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnLeftDown(e.GetPosition()); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { OnMouseMove(e.GetPosition()); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnLeftUp(e.GetPosition()); });
  // The system can take the capture away in mid-drag, and then no button release arrives to end
  // it.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging = false; });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // Closing only hides: the window lives as long as the main view.
    if (!e.CanVeto()) {
      e.Skip();
      return;
    }
    e.Veto();
    Hide();
  });
  // Dialog initialisation: fit both panes, then the skin when it came with the constructor
  // (else SetupDefogWindow follows once it is set).
  FitPane(0);
  FitPane(1);
  SetupDefogWindow();
  return true;
}

// Gives an empty string when there is no string library; callers then leave out the tooltip or use
// a fallback text.
std::string DefogDlg::LibraryString(int id) const {
  return strings ? strings->LoadString(id, language) : std::string();
}

// `component` gives the place and `images` the bitmaps, so that two buttons can share one set of
// pictures. The skin must be set. The parent window owns the button and deletes it.
CButtonEx* DefogDlg::MakeButton(int id, std::uint32_t component, std::uint32_t images, int tip) {
  auto* b = new CButtonEx;
  b->Create(this, id, ToWx(skin->GetComponentRect(component)), wxTAB_TRAVERSAL);
  b->SetBitmaps(skin->GetComponentBitmaps(images));
  const std::string text = LibraryString(tip);
  if (!text.empty()) b->SetToolTip(wxString::FromUTF8(text));
  return b;
}

void DefogDlg::SetupDefogWindow() {
  // pieces[0] doubles as the sign that the controls exist, so calling this again adds no second
  // set.
  if (!skin || pieces[0]) return;
  const Rect window = skin->GetComponentRect(COMP_WINDOW);
  SetClientSize(window.width(), window.height());

  // The background pieces first: later siblings lie above them.
  for (int i = 0; i < 5; ++i) {
    auto* piece = new CStaticEx;
    piece->style_flags |= STATIC_HANDLE;
    piece->style_flags |= BASE_CACHE_BACKGROUND;
    piece->edge_mask = 0;
    piece->target_window = this;
    const std::uint32_t component = COMP_PIECE_FIRST + i;
    piece->Create(this, IDC_DEFOG_PIECE_FIRST + i, ToWx(skin->GetComponentRect(component)));
    piece->SetBitmaps(skin->GetComponentBitmaps(component));
    pieces[i] = piece;
  }

  save_button = MakeButton(IDC_DEFOG_SAVE, COMP_SAVE, COMP_SAVE, IDS_TIP_SAVE_PICTURES);
  print_button = MakeButton(IDC_DEFOG_PRINT, COMP_PRINT, COMP_PRINT, IDS_TIP_PRINT_PICTURES);
  close_button = MakeButton(IDC_DEFOG_CLOSE, COMP_CLOSE, COMP_CLOSE, IDS_TIP_CLOSE);
  panes[0].zoom_in =
      MakeButton(IDC_DEFOG_ZOOM_IN_1, COMP_ZOOM_IN_1, COMP_ZOOM_IN_1, IDS_TIP_ZOOM_IN);
  panes[0].zoom_out =
      MakeButton(IDC_DEFOG_ZOOM_OUT_1, COMP_ZOOM_OUT_1, COMP_ZOOM_OUT_1, IDS_TIP_ZOOM_OUT);
  panes[0].fit = MakeButton(IDC_DEFOG_FIT_1, COMP_FIT_1, COMP_FIT_1, IDS_TIP_FIT);
  // The second pane's zoom and fit buttons have rectangles of their own but take the images of the
  // first pane's.
  panes[1].zoom_in =
      MakeButton(IDC_DEFOG_ZOOM_IN_2, COMP_ZOOM_IN_2, COMP_ZOOM_IN_1, IDS_TIP_ZOOM_IN);
  panes[1].zoom_out =
      MakeButton(IDC_DEFOG_ZOOM_OUT_2, COMP_ZOOM_OUT_2, COMP_ZOOM_OUT_1, IDS_TIP_ZOOM_OUT);
  panes[1].fit = MakeButton(IDC_DEFOG_FIT_2, COMP_FIT_2, COMP_FIT_1, IDS_TIP_FIT);

  // The sliders and level texts are children of the fifth piece, not of the dialog, so their
  // rectangles are requested relative to that piece's corner.
  const Rect levels = skin->GetComponentRect(COMP_PIECE_LEVELS);
  CStaticEx* holder = pieces[4];
  const std::uint32_t slider_rects[2] = {COMP_SLIDER_1, COMP_SLIDER_2};
  const std::uint32_t text_rects[2] = {COMP_LEVEL_1, COMP_LEVEL_2};
  for (int i = 0; i < 2; ++i) {
    auto* slider = new CSliderCtrlEx;
    slider->Create(holder, IDC_DEFOG_SLIDER_1 + i,
                   ToWx(skin->GetComponentRect(slider_rects[i], levels.left, levels.top)));
    // The slider's parent is the background piece, so the dialog has to be named as the window to
    // notify.
    slider->notify_window = this;
    slider->SetBitmaps(skin->GetComponentBitmaps(COMP_SLIDER_1));
    slider->SetRange(0, kMaxLevel);
    // Starts from the pane's stored level, so a level chosen before the skin arrived is not lost.
    slider->SetPos(panes[i].level);
    panes[i].level_slider = slider;

    auto* text = new CStaticEx;
    text->style_flags |= STATIC_TEXT;
    text->style_flags |= BASE_ASK_BACKGROUND;
    text->Create(holder, IDC_DEFOG_LEVEL_1 + i,
                 ToWx(skin->GetComponentRect(text_rects[i], levels.left, levels.top)));
    text->notify_window = this;
    text->SetBitmaps(skin->GetComponentBitmaps(COMP_LEVEL_1));
    text->SetLabel(wxString::Format("%d", panes[i].level));
    panes[i].level_text = text;
  }

  panes[0].window->SetSize(ToWx(skin->GetComponentRect(COMP_PANE_1)));
  panes[1].window->SetSize(ToWx(skin->GetComponentRect(COMP_PANE_2)));
  // The panes came with the template, before the pieces.
  for (wxWindow* w : std::initializer_list<wxWindow*>{
           panes[0].window, panes[1].window, save_button, print_button, close_button,
           panes[0].zoom_in, panes[0].zoom_out, panes[0].fit, panes[1].zoom_in, panes[1].zoom_out,
           panes[1].fit})
    w->Raise();
  // The panes have just changed size, so the zoom and offset worked out for the old size no longer
  // fit.
  FitPane(0);
  FitPane(1);
}

// Replaces both pictures and resets zoom, offset and level. A missing or empty picture clears its
// pane; the other pane is not affected by that.
void DefogDlg::SetPictures(std::optional<DibBitmap> front, std::optional<DibBitmap> rear) {
  std::optional<DibBitmap>* given[2] = {&front, &rear};
  for (int i = 0; i < 2; ++i) {
    Pane& p = panes[i];
    // A filter run still pending belongs to the old picture and must not reach the new one.
    p.filter_timer.Stop();
    p.captured.reset();
    p.shown.reset();
    p.width = p.height = 0;
    if (*given[i] && !(*given[i])->empty()) {
      p.captured = std::move(**given[i]);
      p.shown = *p.captured;  // an independent copy
      p.width = p.shown->width;
      p.height = p.shown->height;
    }
    ShownChanged(i);
    p.level = 0;
    // The level controls don't exist until the skin is set up.
    if (p.level_text) {
      p.level_text->SetLabel("0");
      p.level_text->Refresh(false);
    }
    if (p.level_slider) p.level_slider->SetPos(0);
  }
  FitPane(0);
  FitPane(1);
  // FitPane does nothing for a pane without a picture, so this refresh of the dialog and its
  // children is what wipes a pane that was just cleared.
  Refresh(false);
}

// Converts once per change rather than on each paint, which matters while dragging. Code that
// assigns `shown` without calling this would go on painting the old picture.
void DefogDlg::ShownChanged(int i) {
  shown_images_[i] = panes[i].shown ? ImageFromDib(*panes[i].shown) : wxImage();
}

wxImage DefogDlg::ShownImage(int pane) const { return shown_images_[pane]; }

wxRect DefogDlg::PaneRect(int pane) const {
  return panes[pane].window ? panes[pane].window->GetRect() : wxRect();
}

void DefogDlg::RepaintPane(int pane) {
  if (panes[pane].window) panes[pane].window->Refresh(false);
}

// Recomputes zoom and offset together from the pane's present client size, discarding earlier
// dragging. Without a picture or a window it changes nothing.
void DefogDlg::FitPane(int i) {
  Pane& p = panes[i];
  if (!p.has_picture() || !p.window) return;
  const wxSize client = p.window->GetClientSize();
  const PaneView v = FitView(client.x, client.y, p.width, p.height);
  p.zoom = v.zoom;
  p.offset = wxPoint(v.offset.x, v.offset.y);
  RepaintPane(i);
}

void DefogDlg::ZoomIn(int i) {
  Pane& p = panes[i];
  if (!p.has_picture()) return;
  p.zoom += kZoomStep;
  RepaintPane(i);
}

// ZoomOutStep decides whether a further step is allowed, given the zoom that fits the picture's
// width. When it refuses, the pane goes back to the fitted view, which also resets an offset left
// over from dragging.
void DefogDlg::ZoomOut(int i) {
  Pane& p = panes[i];
  if (!p.has_picture() || !p.window) return;
  double next;
  if (ZoomOutStep(p.zoom, FitZoom(p.window->GetClientSize().x, p.width), &next)) {
    p.zoom = next;
    RepaintPane(i);
  } else {
    FitPane(i);
  }
}

// Records level `n`, brings label and slider in line and schedules the filter. Level 0 needs no
// filter and takes effect at once.
void DefogDlg::ChangeLevel(int i, int n) {
  Pane& p = panes[i];
  // Stopping and restarting the timer means that a slider in motion keeps pushing the run back;
  // the filter starts only after kFilterDelayMs without a change.
  p.filter_timer.Stop();
  p.level = n;
  if (p.level_text) {
    p.level_text->SetLabel(wxString::Format("%d", n));
    p.level_text->Refresh(false);
  }
  if (p.level_slider) {
    // Only the slider position is clamped; the stored level and the label keep `n` as given.
    p.level_slider->SetPos(std::clamp(n, 0, kMaxLevel));
    p.level_slider->Refresh(false);
  }
  // Without a picture the level is still recorded and displayed, but there is nothing to filter.
  if (!p.has_picture()) return;
  if (n != 0) {
    p.filter_timer.StartOnce(kFilterDelayMs);
  } else {
    // A copy, so that `captured` remains available as input for later levels.
    p.shown = *p.captured;
    p.width = p.shown->width;
    p.height = p.shown->height;
    ShownChanged(i);
    Refresh(false);
  }
}

// Called by the pane's timer. The result is built in a local bitmap and moved into place only when
// complete, so an early return leaves the pane showing what it did before.
void DefogDlg::RunFilter(int i) {
  Pane& p = panes[i];
  p.filter_timer.Stop();
  if (!p.has_picture()) return;
  // Every level is applied to the captured picture, never to an earlier result.
  DibBitmap result;
  if (p.level == 0) {
    result = *p.captured;
  } else {
    const cv::Mat image = BitmapToImage(*p.captured);
    // An empty image at any stage ends the run without touching `shown` or the run counter.
    if (image.empty()) return;
    const cv::Mat filtered = DefogImage(image, p.level);
    if (filtered.empty()) return;
    result = ImageToBitmap(filtered);
    if (result.empty()) return;
  }
  p.shown = std::move(result);
  // Size follows the result, while zoom and offset stay, so changing the level doesn't move the
  // view.
  p.width = p.shown->width;
  p.height = p.shown->height;
  ++p.filter_runs;
  ShownChanged(i);
  RepaintPane(i);
}

// Composes the pane in an off-screen bitmap and copies it over in one go, so no half-drawn state
// is visible. Without a picture the result is plain black.
void DefogDlg::PaintPane(int i, wxDC& dc) {
  const Pane& p = panes[i];
  if (!p.window) return;
  const wxSize client = p.window->GetClientSize();
  // A bitmap without width or height can't be created, so a collapsed pane is skipped.
  if (client.x <= 0 || client.y <= 0) return;
  wxBitmap buffer(client);
  wxMemoryDC mdc(buffer);
  mdc.SetBackground(*wxBLACK_BRUSH);
  mdc.Clear();
  const wxImage& shown = shown_images_[i];
  if (p.has_picture() && shown.IsOk()) {
    // The plan pairs a source rectangle in picture pixels with a destination in pane pixels. Only
    // that source part is cut out and scaled, so a strong zoom doesn't build a huge image of which
    // little is seen.
    const PaneDrawPlan plan = PlanPaneDraw(shown.GetWidth(), shown.GetHeight(), p.zoom,
                                           {p.offset.x, p.offset.y}, client.x, client.y);
    if (!plan.dest.empty()) {
      const wxImage part = shown
                               .GetSubImage(wxRect(plan.source.x, plan.source.y, plan.source.width,
                                                   plan.source.height))
                               .Scale(plan.dest.width, plan.dest.height, wxIMAGE_QUALITY_HIGH);
      mdc.DrawBitmap(wxBitmap(part), plan.dest.x, plan.dest.y);
    }
  }
  dc.Blit(0, 0, client.x, client.y, &mdc, 0, 0);
}

// Draws into the child's device context the parts of the background pieces that lie behind it.
// Everything is compared in dialog coordinates, then shifted back for the copy.
void DefogDlg::PaintChildBackground(wxWindow* child, const BackgroundRequest& req) {
  if (!child || !req.dc) return;
  // A direct child already has a position in the dialog; one nested deeper, such as a control on a
  // background piece, is converted by way of the screen.
  const wxPoint at = child->GetParent() == this
                         ? child->GetPosition()
                         : ScreenToClient(child->ClientToScreen(wxPoint(0, 0)));
  const wxRect want(at.x + req.left, at.y + req.top, req.right - req.left, req.bottom - req.top);
  for (CStaticEx* piece : pieces) {
    if (!piece || !piece->IsShown()) continue;
    const wxRect r = piece->GetRect();
    const wxRect overlap = r.Intersect(want);
    if (overlap.IsEmpty()) continue;
    // The piece's cached picture is used only when it matches the present size; otherwise the
    // piece is rendered into a temporary bitmap.
    wxBitmap image = piece->cache;
    if (!image.IsOk() || image.GetSize() != r.GetSize()) {
      image = wxBitmap(r.GetSize());
      wxMemoryDC m(image);
      piece->Render(m);
    }
    wxMemoryDC src;
    src.SelectObjectAsSource(image);
    // For a child at (100, 50) asking for 20 by 10 pixels from its corner, over a piece at (90,
    // 40), the copy goes to (0, 0) in the child and starts at (10, 10) in the piece.
    req.dc->Blit(overlap.x - at.x, overlap.y - at.y, overlap.width, overlap.height, &src,
                 overlap.x - r.x, overlap.y - r.y);
  }
}

// Takes dialog coordinates and returns 0 or 1, or -1 when the point is in neither pane. A pane
// without a window has an empty rectangle.
int DefogDlg::PaneAt(const wxPoint& point) const {
  for (int i = 0; i < 2; ++i) {
    const wxRect r = PaneRect(i);
    if (StrictlyInside({r.x, r.y, r.width, r.height}, point.x, point.y)) return i;
  }
  return -1;
}

void DefogDlg::OnLeftDown(const wxPoint& point) {
  const int i = PaneAt(point);
  if (i < 0 || !panes[i].has_picture()) return;
  const Pane& p = panes[i];
  // A picture at its fitted zoom can't be dragged. The comparison is exact, so it relies on
  // FitView and FitZoom arriving at the same double.
  if (p.zoom == FitZoom(p.window->GetClientSize().x, p.width)) return;
  dragging = true;
  drag_pane = i;
  drag_anchor = point;
  // With the capture, moves and the release still arrive when the pointer leaves the pane or the
  // dialog.
  if (!HasCapture()) CaptureMouse();
}

// Adds the distance since the last accepted point: from (50, 50) to (53, 48) the offset changes by
// (3, -2), and (53, 48) becomes the new anchor. Moves outside the starting pane are ignored and
// leave the anchor alone, so on re-entry the picture catches up in one step.
void DefogDlg::OnMouseMove(const wxPoint& point) {
  if (!dragging || drag_pane < 0 || PaneAt(point) != drag_pane) return;
  panes[drag_pane].offset += point - drag_anchor;
  drag_anchor = point;
  RepaintPane(drag_pane);
}

void DefogDlg::OnLeftUp(const wxPoint& point) {
  if (!dragging) return;
  if (drag_pane >= 0 && PaneAt(point) == drag_pane && panes[drag_pane].has_picture()) {
    panes[drag_pane].offset += point - drag_anchor;
    RepaintPane(drag_pane);
  }
  // The drag ends wherever the button is released; only the last movement depends on still being
  // in the same pane.
  dragging = false;
  if (HasCapture()) ReleaseMouse();
}

void DefogDlg::OnCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case IDC_DEFOG_SAVE:
      SavePictures();
      break;
    case IDC_DEFOG_PRINT:
      PrintPictures();
      break;
    case IDC_DEFOG_CLOSE:
      // Hiding keeps the pictures, levels and controls for the next time the window is shown.
      Hide();
      break;
    case IDC_DEFOG_ZOOM_IN_1:
      ZoomIn(0);
      break;
    case IDC_DEFOG_ZOOM_OUT_1:
      ZoomOut(0);
      break;
    case IDC_DEFOG_FIT_1:
      FitPane(0);
      break;
    case IDC_DEFOG_ZOOM_IN_2:
      ZoomIn(1);
      break;
    case IDC_DEFOG_ZOOM_OUT_2:
      ZoomOut(1);
      break;
    case IDC_DEFOG_FIT_2:
      FitPane(1);
      break;
    default:
      break;
  }
}

// Turns messages of the two level sliders into ChangeLevel calls; other senders and scroll codes
// are passed over.
void DefogDlg::OnScroll(wxCommandEvent& event) {
  event.Skip();
  const int i = event.GetId() == IDC_DEFOG_SLIDER_1   ? 0
                : event.GetId() == IDC_DEFOG_SLIDER_2 ? 1
                                                      : -1;
  // The integer packs two values: the low 16 bits hold the scroll code, the high 16 the position.
  // 0x00030005 means code 5 at position 3.
  const int code = event.GetInt() & 0xFFFF;
  if (i < 0 || (code != SB_THUMBTRACK && code != SB_ENDSCROLL)) return;
  // The shift is done unsigned so that a set top bit is not carried down as a sign.
  ChangeLevel(i, static_cast<int>(static_cast<unsigned>(event.GetInt()) >> 16));
}

// Saves the pictures as currently shown, filter included, but at full size, regardless of zoom and
// offset. A pane without a picture is passed as null.
void DefogDlg::SavePictures() {
  const wxImage front = panes[0].has_picture() ? ShownImage(0) : wxImage();
  const wxImage rear = panes[1].has_picture() ? ShownImage(1) : wxImage();
  SnapshotTexts texts{LibraryString(IDS_ASK_OVERWRITE), LibraryString(IDS_NAME_TOO_LONG)};
  if (texts.overwrite_question.empty()) texts.overwrite_question = kOverwriteFallback;
  if (texts.too_long.empty()) texts.too_long = kNameTooLongFallback;
  SaveSnapshotPictures(this, front.IsOk() ? &front : nullptr, rear.IsOk() ? &rear : nullptr,
                       initial_name.empty() ? SnapshotInitialName("", 0) : initial_name, texts);
}

// Prints the shown pictures at full size, and does nothing when neither pane has one.
void DefogDlg::PrintPictures() {
  const wxImage front = panes[0].has_picture() ? ShownImage(0) : wxImage();
  const wxImage rear = panes[1].has_picture() ? ShownImage(1) : wxImage();
  if (!front.IsOk() && !rear.IsOk()) return;
  const long style = GetWindowStyleFlag();
  // A window that stays on top could cover the dialogs opened for printing, so the flag is dropped
  // meanwhile and set again afterwards.
  SetWindowStyleFlag(style & ~wxSTAY_ON_TOP);
  // The first picture is mandatory for the free function, so a lone rear picture takes that place.
  // The call is qualified because this method has the same name and would hide it.
  if (front.IsOk())
    ::kavrin::PrintPictures(this, front, rear.IsOk() ? &rear : nullptr);
  else
    ::kavrin::PrintPictures(this, rear, nullptr);
  SetWindowStyleFlag(style | wxSTAY_ON_TOP);
}

// Sees the events of the whole application before their handlers do. Event_Skip lets normal
// handling continue, and Event_Processed ends it.
int DefogDlg::FilterEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CHAR_HOOK) return Event_Skip;
  auto* w = wxDynamicCast(event.GetEventObject(), wxWindow);
  // Only keys from this dialog or its descendants count. A separate dialog opened above it has its
  // own top-level window, so its Enter and Escape are left alone.
  if (!w || (w != this && wxGetTopLevelParent(w) != this)) return Event_Skip;
  const int key = static_cast<wxKeyEvent&>(event).GetKeyCode();
  if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_ESCAPE) return Event_Skip;
  // Enter and Escape close the window, whichever control has the focus.
  Hide();
  return Event_Processed;
}

}  // namespace kavrin
