#pragma once
// The sensor window: the clip's three acceleration curves across the whole clip, a cursor at
// the playing position with the three values there, a skinned background that moves the
// window and a close button. Docks below the main window on its left.
#include <cstdint>
#include <span>

#include "library/telemetry.h"
#include "skin/skin_context.h"
#include "skin/slide_son.h"
#include "views/push_graph.h"

namespace kavrin {

class CButtonEx;
class CStaticEx;
class ResStorage;
class ResourceLibrary;

class SensorDlg : public CSlideSon {
 public:
  static constexpr int kTemplateId = 161;
  // Template 161, in dialog units: the window and the graph's placeholder at 0,0.
  static constexpr int kTemplateWidth = 550;
  static constexpr int kTemplateHeight = 154;
  static constexpr int kPlaceholderId = 1014;
  static constexpr int kPlaceholderWidth = 515;
  static constexpr int kPlaceholderHeight = 86;
  // Commands 23571 … 23580 share one handler.
  static constexpr int kFirstCommand = 23571;
  static constexpr int kBackgroundId = 23572;
  static constexpr int kCloseButtonId = 23573;
  static constexpr int kLastCommand = 23580;
  // Skin components.
  static constexpr std::uint32_t kWindowComponent = 0x10000021;
  static constexpr std::uint32_t kGraphComponent = 0x1000001f;
  static constexpr std::uint32_t kPlotComponent = 0x10000020;
  static constexpr std::uint32_t kCaptionComponents[3] = {0x10000030, 0x10000031, 0x10000032};
  static constexpr std::uint32_t kCloseComponent = 0x10000007;
  static constexpr int kCloseTipString = 198;

  SensorDlg();
  // With the look it is built in.
  explicit SensorDlg(const SkinContext& look);
  ~SensorDlg() override;

  // Creates the hidden window from template 161 with `parent` (the view) as parent and
  // runs the dialog initialisation.
  bool Create(wxWindow* parent);
  // Builds the skinned window; 0 without a skin storage.
  int SetupSensorWindow();
  void ResetSensorGraph();
  void PlotClipSamples(std::span<const GSample> samples);

  C2DPushGraph graph;
  CStaticEx* background = nullptr;
  CButtonEx* close_button = nullptr;
  std::uint16_t language = 0;
  ResStorage* skin = nullptr;
  // Where the close button's tip text comes from; set with the skin.
  const ResourceLibrary* library = nullptr;

 protected:
  // The controls of template 161; a test replaces it to leave the placeholder out.
  virtual void CreateTemplateControls();
  virtual bool OnInitDialog();

 private:
  void OnCommand(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void WatchKeys(wxWindow* window);
  void AddSensorLines();
};

}  // namespace kavrin
