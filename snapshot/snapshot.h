#pragma once
// Saving and printing the current front and rear pictures, shared by the main view and the
// defog window: the save dialog with its overwrite question, image files through the wx
// image handlers, and one print job with a page per picture.
#include <wx/image.h>
#include <wx/print.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "snapshot/snapshot_names.h"

namespace kavrin {

// Writes one picture in the format its file name's extension names; false when the
// extension names no known format or the file could not be written.
bool WriteSnapshotPicture(const std::string& path, const wxImage& picture);

// Shows the save dialog; returns the chosen path, empty when cancelled. Tests replace it.
using SnapshotNameChooser =
    std::function<std::string(wxWindow* parent, const std::string& initial_name)>;
void SetSnapshotNameChooser(SnapshotNameChooser chooser);  // null: the real dialog

// What the save command tells the user, from the resource library.
struct SnapshotTexts {
  std::string overwrite_question;  // Yes replaces the existing files
  std::string too_long;            // the names would be longer than the file system takes
};

// The save dialog, shown again for as long as the user declines to replace an existing
// file of a channel that is saved, or the names come out too long (told first).
// Nothing when cancelled.
std::optional<SnapshotNames> AskSnapshotNames(wxWindow* parent, const std::string& initial_name,
                                              bool check_front, bool check_rear,
                                              const SnapshotTexts& texts);

// AskSnapshotNames, then each present picture to its file; returns how many were written.
int SaveSnapshotPictures(wxWindow* parent, const wxImage* front, const wxImage* rear,
                         const std::string& initial_name, const SnapshotTexts& texts);

// One page per picture, each stretched over the whole printable area of its page.
class SnapshotPrintout : public wxPrintout {
 public:
  static constexpr char kJobName[] = "DRS";
  explicit SnapshotPrintout(std::vector<wxImage> pictures);
  bool OnPrintPage(int page) override;
  bool HasPage(int page) override;
  void GetPageInfo(int* min_page, int* max_page, int* from, int* to) override;

 private:
  std::vector<wxImage> pictures_;
};

// The application's printer settings; the print dialog starts from them.
wxPrintData& ApplicationPrintData();

// Runs the print dialog and the job it starts (wxPrinter::Print with its dialog); returns
// whether the job was printed. Tests replace it.
using PrintRunner =
    std::function<bool(wxWindow* owner, wxPrintDialogData& job, wxPrintout& printout)>;
void SetPrintRunner(PrintRunner runner);  // null: the real dialog and printer

// Prints `front` (and `rear` when given) as one job, landscape, through the print dialog;
// the chosen settings then become the application's printer. 1 when printed, 0 when
// cancelled or failed.
int PrintPictures(wxWindow* owner, const wxImage& front, const wxImage* rear);

}  // namespace kavrin
