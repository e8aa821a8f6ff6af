#pragma once
// The map frame: the skinned docking window around the map page. Four border pieces from the
// skin draw its edges and resize it by their borders (keeping the skin's aspect ratio, never
// below the skin's size), a close button in the top bar hides it, and it keeps the map's keys
// from the page (Space key-up plays or pauses).
#include <gtk/gtk.h>

#include <cstdint>

#include "platform/message.h"
#include "skin/rubber_band.h"
#include "skin/skin_context.h"
#include "skin/slide_son.h"
#include "views/map_frame_geometry.h"
#include "views/map_settings.h"

class wxToolTip;

namespace kavrin {

class CButtonEx;
class CStaticEx;
class MapDlg;
class ResStorage;
class ResourceLibrary;
class SkinHandleEvent;

class MapBGDlg : public CSlideSon {
 public:
  static constexpr int kTemplateId = 184;
  // Template size in dialog units, before the skin resizes the window.
  static constexpr int kTemplateWidth = 105;
  static constexpr int kTemplateHeight = 69;

  // Control ids; commands kFirstCommand .. kLastCommand share one handler.
  enum : int {
    kFirstCommand = 23581,
    IDC_TOP_BAR = 23582,
    IDC_LEFT_BAR = 23583,
    IDC_RIGHT_BAR = 23584,
    IDC_BOTTOM_BAR = 23585,
    IDC_CLOSE = 23586,
    kLastCommand = 23600,
  };
  static constexpr const char kSpaceTrace[] = "VK_SPACE!!!!!!!!!!!!!!!!\n";

  // `library` (strings, and the page's resources) must outlive the window; may be null.
  MapBGDlg(const ResourceLibrary* library, MapTileSettings tiles);
  // With the whole look: the skin and its language too.
  MapBGDlg(const SkinContext& look, MapTileSettings tiles);
  ~MapBGDlg() override;

  // Creates the window hidden from template 184 and the map page inside it.
  bool Create(int template_id, wxWindow* parent, const wxSize& size = wxDefaultSize) override;
  bool Create(wxWindow* parent) { return Create(kTemplateId, parent); }

  // Builds the pieces, the button and the tip from the skin; 0 without a skin storage.
  int SetupMapFrame();
  // Where a clicked marker's seek goes: the view and its position slider (to the map page).
  void ConnectView(WindowHandle view, WindowHandle position_slider);
  // Places pieces, button and map page for the current client size.
  void LayoutMapFrame();
  void FollowOwner() override;
  void PlaceAt(const wxRect& rect) override;

  // Members, in the order of the design.
  CStaticEx* m_topBar = nullptr;
  CStaticEx* m_leftBar = nullptr;
  CStaticEx* m_rightBar = nullptr;
  CStaticEx* m_bottomBar = nullptr;
  CButtonEx* m_closeButton = nullptr;
  MapDlg* m_mapPage = nullptr;
  // Set before Create: the page's browser is made from the event loop (start-up).
  bool m_browserLater = false;
  wxToolTip* m_toolTip = nullptr;  // owned by the close button
  MapFrameSkin m_skinRects;        // frame, map, top, bottom, left, right, close
  float m_aspectRatio = 0;
  wxRect m_rubberBand;  // screen coordinates; empty when no resize is under way
  std::uint16_t m_language;
  ResStorage* m_skin = nullptr;

 protected:
  // Whether the main frame (the owner) is maximised; tests stand in for a window manager.
  virtual bool MainFrameMaximised() const;
  bool TryBefore(wxEvent& event) override;

 private:
  bool OnInitDialog();
  CStaticEx* MakePiece(std::uint32_t component, int id, unsigned edges, std::uint32_t style);
  void OnCommand(wxCommandEvent& event);
  void OnHandleMove(const SkinHandleEvent& event);
  void OnHandleUp(int hit_code);
  void ClearRubberBand();
  void ApplyZOrder();
  bool ActsOnFrame(const wxObject* piece) const;
  wxWindow* ViewWindow() const;
  static gboolean OnKeyEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  // The server's expose events of the frame's window, before the toolkit sees them.
  static GdkFilterReturn OnServerEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  // The frame's key pre-translation; true when the key is consumed.
  bool PreTranslateKey(bool key_up, int virtual_key, bool alt);

  const ResourceLibrary* library_;
  MapTileSettings tiles_;
  CRubberBand outline_;
  wxPoint press_point_;
  gulong key_handler_ = 0;
  GdkWindow* filtered_window_ = nullptr;
};

}  // namespace kavrin
