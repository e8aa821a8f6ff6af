#pragma once
// DefogDlg: the front and rear pictures of one moment side by side, each with its own
// defog level, zoom and pan; both can be saved as image files and printed.
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <array>
#include <cstdint>
#include <optional>

#include "defog/defog_filter.h"
#include "defog/defog_view_rules.h"
#include "skin/base_wnd.h"
#include "skin/skin_context.h"

namespace kavrin {

class ResStorage;
class ResourceLibrary;
class CButtonEx;
class CSliderCtrlEx;
class CStaticEx;

enum : int {
  IDC_DEFOG_FRONT_PANE = 1024,
  IDC_DEFOG_REAR_PANE = 1025,
  IDC_DEFOG_SAVE = 23502,
  IDC_DEFOG_PRINT = 23503,
  IDC_DEFOG_CLOSE = 23504,
  IDC_DEFOG_ZOOM_IN_1 = 23505,
  IDC_DEFOG_ZOOM_OUT_1 = 23506,
  IDC_DEFOG_FIT_1 = 23507,
  IDC_DEFOG_ZOOM_IN_2 = 23508,
  IDC_DEFOG_ZOOM_OUT_2 = 23509,
  IDC_DEFOG_FIT_2 = 23510,
  IDC_DEFOG_PIECE_FIRST = 23511,  // … 23515
  IDC_DEFOG_SLIDER_1 = 23516,
  IDC_DEFOG_SLIDER_2 = 23517,
  IDC_DEFOG_LEVEL_1 = 23518,
  IDC_DEFOG_LEVEL_2 = 23519,
};

class DefogDlg : public wxDialog, public BackgroundOwner, public wxEventFilter {
 public:
  static constexpr int kTemplateId = 162;
  static constexpr int kTemplateWidth = 591, kTemplateHeight = 242;  // dialog units
  static constexpr int kMaxLevel = 15;
  static constexpr int kFilterDelayMs = 1000;
  static constexpr int kFilterTimerId[2] = {0x10000001, 0x10000002};

  struct Pane {
    std::optional<DibBitmap> captured;
    std::optional<DibBitmap> shown;
    int width = 0, height = 0;  // of the shown bitmap
    int level = 0;
    wxTimer filter_timer;
    double zoom = 0.5;
    wxPoint offset;
    wxWindow* window = nullptr;  // control 1024 or 1025
    CSliderCtrlEx* level_slider = nullptr;
    CStaticEx* level_text = nullptr;
    CButtonEx* zoom_in = nullptr;
    CButtonEx* zoom_out = nullptr;
    CButtonEx* fit = nullptr;
    int filter_runs = 0;  // how often the filter ran for this pane
    bool has_picture() const { return captured.has_value(); }
  };

  DefogDlg();
  // With the look it is built in and the view it reports to (menu commands, the tip's owner).
  DefogDlg(const SkinContext& look, wxWindow* view_window);
  ~DefogDlg() override;

  // Template 162: a pop-up, centred on the screen, hidden; the panes at their template places.
  bool Create(wxWindow* parent);
  // Builds the skinned controls; nothing without a skin storage, or when built already.
  void SetupDefogWindow();
  // Takes both pictures (either may be missing), resets both levels to 0 and fits both panes.
  void SetPictures(std::optional<DibBitmap> front, std::optional<DibBitmap> rear);
  // The save dialog's first name, from the clip and the position the pictures show.
  std::string initial_name;

  // The operations behind the controls, per pane (0 front, 1 rear).
  void FitPane(int pane);
  void ZoomIn(int pane);
  void ZoomOut(int pane);
  void ChangeLevel(int pane, int level);
  void RunFilter(int pane);  // the filter timer's work
  void SavePictures();
  void PrintPictures();

  // The shown bitmap as it is painted and saved; invalid without a picture.
  wxImage ShownImage(int pane) const;
  // Draws a pane's client area into `dc` (the pane's paint handler).
  void PaintPane(int pane, wxDC& dc);
  wxRect PaneRect(int pane) const;  // in this window's client coordinates

  void PaintChildBackground(wxWindow* child, const BackgroundRequest& request) override;

  // Mouse handling in client coordinates (the panes forward theirs here).
  void OnLeftDown(const wxPoint& point);
  void OnMouseMove(const wxPoint& point);
  void OnLeftUp(const wxPoint& point);

  std::array<Pane, 2> panes;
  const ResStorage* skin = nullptr;
  const ResourceLibrary* strings = nullptr;  // tool tips and the overwrite question
  int language = 1033;
  wxWindow* view = nullptr;
  bool dragging = false;
  int drag_pane = -1;
  wxPoint drag_anchor;
  std::array<CStaticEx*, 5> pieces{};
  CButtonEx* save_button = nullptr;
  CButtonEx* print_button = nullptr;
  CButtonEx* close_button = nullptr;

 protected:
  int FilterEvent(wxEvent& event) override;

 private:
  void OnCommand(wxCommandEvent& event);
  void OnScroll(wxCommandEvent& event);
  void RepaintPane(int pane);
  void ShownChanged(int pane);
  std::string LibraryString(int id) const;
  CButtonEx* MakeButton(int id, std::uint32_t component, std::uint32_t images, int tip);
  int PaneAt(const wxPoint& point) const;

  std::array<wxImage, 2> shown_images_;  // the shown bitmaps as images, for painting
};

// The window side of a bitmap: 24- and 32-bit pictures (blue, green, red) as an RGB image.
wxImage ImageFromDib(const DibBitmap& bitmap);
// A captured picture from 32-bit pixels (blue, green, red, unused), `stride` bytes a row.
DibBitmap DibFromPixels(const std::uint8_t* pixels, int width, int height, int stride);

}  // namespace kavrin
