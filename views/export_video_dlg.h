#pragma once
// The export window: the piece, its layout, the figures to burn in, the quality and the
// output file, then a progress bar with the time left and Cancel. Drawn in the skin's dark
// style; the export runs on a thread of its own.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/export_job.h"
#include "library/data_dir.h"

namespace kavrin {

class ExportVideoDlg : public wxDialog {
 public:
  using TextFn = std::function<std::string(int string_id)>;

  // `record` is copied: the export goes on even when the viewer moves to another clip.
  ExportVideoDlg(wxWindow* parent, const ClipRecord& record, double from, double to,
                 double rear_offset, TextFn text);
  // A piece across consecutive clips of a drive; the records are copied too.
  ExportVideoDlg(wxWindow* parent, const std::vector<ExportPiece>& pieces, double rear_offset,
                 TextFn text);
  ~ExportVideoDlg() override;

  enum ItemKind {
    ITEM_LAYOUT,
    ITEM_FIGURE,
    ITEM_QUALITY,
    ITEM_CHOOSE,
    ITEM_EXPORT,
    ITEM_CANCEL,
    ITEM_CLOSE_BOX
  };
  struct Item {
    ItemKind kind;
    int value;  // layout, overlay bit or quality
    int string_id;
    wxRect rect;
    bool enabled = true;
  };
  const std::vector<Item>& items() const { return items_; }

  // State that the window shows (tests read it).
  int layout() const { return layout_; }
  int overlays() const { return overlays_; }
  int quality() const { return quality_; }
  const std::string& out_path() const { return out_path_; }
  void set_out_path(const std::string& path);
  bool running() const { return job_ && !job_->finished(); }
  const std::string& status() const { return status_; }

  void StartExport();
  void CancelOrClose();

  static constexpr int kWidth = 560, kHeight = 340;

 private:
  void BuildItems();
  void OnPaint(wxPaintEvent& e);
  void OnLeftDown(wxMouseEvent& e);
  void OnLeftUp(wxMouseEvent& e);
  void OnMotion(wxMouseEvent& e);
  void OnKey(wxKeyEvent& e);
  void OnTick(wxTimerEvent& e);
  void Press(const Item& item);
  void ChooseFile();
  void Finish();
  std::string Text(int id) const;
  void Redraw();
  bool Selected(const Item& item) const;

  bool HasRear() const;
  std::string PieceText() const;

  std::vector<ClipRecord> records_;
  std::vector<ExportPiece> pieces_;  // pointing into records_
  double rear_offset_;
  TextFn text_;
  int layout_;
  int overlays_ = 15;
  int quality_;
  std::string out_path_;
  std::string agreed_overwrite_;  // a path the save dialog already asked about
  std::vector<Item> items_;
  wxWindow* canvas_ = nullptr;
  int hover_ = -1;
  bool dragging_ = false;
  wxPoint drag_from_;
  std::unique_ptr<ExportJob> job_;
  wxTimer tick_;
  std::string status_;
  double fraction_ = 0;
  bool finished_once_ = false;
};

}  // namespace kavrin
