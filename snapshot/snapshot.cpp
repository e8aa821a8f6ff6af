/*
 * Saves or prints the front and rear pictures. Saving asks for one name, derives a file name per
 * channel from it, checks for existing files and then writes each present picture on its own.
 * Printing wraps the pictures in a printout, runs it through the print dialog and keeps the chosen
 * settings for the next job. Two replaceable hooks stand in for the dialogs when they are set, and
 * the printer settings live as long as the program.
 */
#include "snapshot/snapshot.h"

#include <wx/filedlg.h>
#include <wx/printdlg.h>

#include <filesystem>

#include "platform/message_box.h"

namespace kavrin {

namespace {

SnapshotNameChooser g_name_chooser;
PrintRunner g_print_runner;

std::string DialogName(wxWindow* parent, const std::string& initial_name) {
  // No overwrite prompt is requested: it would test the chosen name, while the files written carry
  // a channel suffix. AskSnapshotNames checks those names instead.
  wxFileDialog dialog(parent, wxEmptyString, wxEmptyString, wxString::FromUTF8(initial_name),
                      kSnapshotWildcard, wxFD_SAVE);
  if (dialog.ShowModal() != wxID_OK) return {};
  return WithDefaultExtension(dialog.GetPath().utf8_string(), dialog.GetFilterIndex());
}

}  // namespace

bool WriteSnapshotPicture(const std::string& path, const wxImage& picture) {
  if (!picture.IsOk()) return false;
  wxBitmapType type;
  // The format comes from the extension alone, and an unknown one returns before any file is
  // touched.
  switch (SnapshotFormatForExtension(SnapshotFileNames(path).extension)) {
    case SnapshotFormat::Jpeg:
      type = wxBITMAP_TYPE_JPEG;
      break;
    case SnapshotFormat::Bmp:
      type = wxBITMAP_TYPE_BMP;
      break;
    case SnapshotFormat::Png:
      type = wxBITMAP_TYPE_PNG;
      break;
    default:
      return false;
  }
  // SaveFile needs a registered handler for the type; they are registered here if this one is
  // absent.
  if (!wxImage::FindHandler(type)) wxInitAllImageHandlers();
  // The pictures carry no transparency; a mask colour must not turn into one.
  wxImage plain = picture.Copy();
  // Works on the copy, so the caller's picture keeps its mask.
  plain.SetMask(false);
  return plain.SaveFile(wxString::FromUTF8(path), type);
}

void SetSnapshotNameChooser(SnapshotNameChooser chooser) { g_name_chooser = std::move(chooser); }

std::optional<SnapshotNames> AskSnapshotNames(wxWindow* parent, const std::string& initial_name,
                                              bool check_front, bool check_rear,
                                              const SnapshotTexts& texts) {
  // Ends only on cancel or on accepted names. A retry starts again from initial_name, not from the
  // name just refused.
  for (;;) {
    const std::string chosen =
        g_name_chooser ? g_name_chooser(parent, initial_name) : DialogName(parent, initial_name);
    if (chosen.empty()) return std::nullopt;
    SnapshotNames names = SnapshotFileNames(chosen);
    if (names.too_long) {
      ShowMessageBox(texts.too_long, wxOK, parent);
      continue;
    }
    // With an error code exists() does not throw; a path that cannot be checked counts as not
    // existing. Only channels about to be saved are checked, so an old rear file raises no
    // question when just the front is saved.
    std::error_code ec;
    const bool exists = (check_front && std::filesystem::exists(names.front, ec)) ||
                        (check_rear && std::filesystem::exists(names.rear, ec));
    if (exists && ShowMessageBox(texts.overwrite_question, wxYES_NO, parent) != wxID_YES) continue;
    return names;
  }
}

int SaveSnapshotPictures(wxWindow* parent, const wxImage* front, const wxImage* rear,
                         const std::string& initial_name, const SnapshotTexts& texts) {
  // A null or invalid picture counts as absent, and with none present no dialog appears.
  const bool has_front = front && front->IsOk();
  const bool has_rear = rear && rear->IsOk();
  if (!has_front && !has_rear) return 0;
  const auto names = AskSnapshotNames(parent, initial_name, has_front, has_rear, texts);
  if (!names) return 0;
  // One failed file does not stop the other. A result of 0 can mean cancelled as well as nothing
  // written.
  int written = 0;
  if (has_front && WriteSnapshotPicture(names->front, *front)) ++written;
  if (has_rear && WriteSnapshotPicture(names->rear, *rear)) ++written;
  return written;
}

SnapshotPrintout::SnapshotPrintout(std::vector<wxImage> pictures)
    : wxPrintout(kJobName), pictures_(std::move(pictures)) {}

bool SnapshotPrintout::HasPage(int page) {
  return page >= 1 && page <= static_cast<int>(pictures_.size());
}

void SnapshotPrintout::GetPageInfo(int* min_page, int* max_page, int* from, int* to) {
  // Pages count from 1; without pictures all four values are 0.
  const int n = static_cast<int>(pictures_.size());
  *min_page = n > 0 ? 1 : 0;
  *max_page = n;
  *from = *min_page;
  *to = n;
}

bool SnapshotPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (!dc || !HasPage(page)) return false;
  const wxImage& picture = pictures_[static_cast<std::size_t>(page - 1)];
  if (!picture.IsOk() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0) return false;
  // The printable area in device pixels; the picture fills it, its aspect ratio not kept.
  int w = 0, h = 0;
  dc->GetSize(&w, &h);
  if (w <= 0 || h <= 0) return false;
  dc->SetDeviceOrigin(0, 0);
  // The axes scale separately: a 1000 x 500 picture on a 3000 x 2000 area gets factors 3 and 4.
  // The size checks above keep zero out of the division.
  dc->SetUserScale(static_cast<double>(w) / picture.GetWidth(),
                   static_cast<double>(h) / picture.GetHeight());
  dc->DrawBitmap(wxBitmap(picture), 0, 0);
  dc->SetUserScale(1, 1);
  return true;
}

wxPrintData& ApplicationPrintData() {
  // Created on first use and handed out by reference, so the assignment in PrintPictures lasts for
  // later jobs.
  static wxPrintData data;
  return data;
}

void SetPrintRunner(PrintRunner runner) { g_print_runner = std::move(runner); }

int PrintPictures(wxWindow* owner, const wxImage& front, const wxImage* rear) {
  std::vector<wxImage> pictures{front};
  if (rear) pictures.push_back(*rear);
  // Counted before the vector is moved into the printout, which leaves it without its pictures.
  const int pages = static_cast<int>(pictures.size());

  // The job asks for landscape; the dialog starts from the application's printer.
  const wxPrintData before = ApplicationPrintData();
  wxPrintData landscape(before);
  landscape.SetOrientation(wxLANDSCAPE);
  wxPrintDialogData job(landscape);
  job.SetMinPage(1);
  job.SetMaxPage(pages);
  job.SetFromPage(1);
  job.SetToPage(pages);
  job.SetAllPages(true);
  job.EnablePageNumbers(false);
  job.EnableSelection(false);
  job.EnablePrintToFile(false);
  SnapshotPrintout printout(std::move(pictures));
  // The framework's own path, the dialog part of the job: a dialog shown on its own and a
  // job started after it is answered with Cancel by GTK, and nothing is printed.
  wxPrinter printer(&job);
  const bool printed =
      g_print_runner ? g_print_runner(owner, job, printout) : printer.Print(owner, &printout, true);
  // Cancelled or failed: the stored printer settings stay as they were.
  if (!printed) return 0;
  // The settings the dialog returned become the printer, without the job's landscape.
  wxPrintData chosen =
      g_print_runner ? job.GetPrintData() : printer.GetPrintDialogData().GetPrintData();
  // Puts back the orientation from before the job, or landscape would stick to the application's
  // settings. The printer works on its own copy of the job data, which is why the result is read
  // from there unless a runner filled in job.
  chosen.SetOrientation(before.GetOrientation());
  ApplicationPrintData() = chosen;
  return 1;
}

}  // namespace kavrin
