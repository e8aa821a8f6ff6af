// Saving and printing the pictures the panes show.
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include <memory>
#include <vector>

#include "engine/player.h"
#include "platform/message_box.h"
#include "shell/child_view.h"
#include "shell/snapshot.h"
#include "shell/view_rules.h"

namespace kavrin {

wxImage CapturePicture(VideoState* player) {
  if (!player) return wxImage();
  std::unique_ptr<std::uint8_t[]> pixels;
  int width = 0, height = 0, stride = 0;
  if (player_capture(player, &pixels, &width, &height, &stride) != 0 || !pixels) return wxImage();
  return PictureFromBgra(pixels.get(), width, height, stride);
}

wxImage PictureFromBgra(const std::uint8_t* bgra, int width, int height, int stride) {
  if (!bgra || width <= 0 || height <= 0 || stride < width * 4) return wxImage();
  wxImage image(width, height, false);
  unsigned char* rgb = image.GetData();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bgra + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x, rgb += 3) {
      rgb[0] = row[x * 4 + 2];
      rgb[1] = row[x * 4 + 1];
      rgb[2] = row[x * 4 + 0];
    }
  }
  return image;
}

namespace {
// The encoders a snapshot may need, added once; the toolkit's start adds only some of them.
void EnsureEncoders() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
}
}  // namespace

bool SavePicture(const wxImage& image, const std::string& path) {
  if (!image.IsOk()) return false;
  EnsureEncoders();
  const wxString ext = wxFileName(wxString::FromUTF8(path)).GetExt().Lower();
  wxBitmapType type = wxBITMAP_TYPE_JPEG;
  if (ext == "bmp")
    type = wxBITMAP_TYPE_BMP;
  else if (ext == "png")
    type = wxBITMAP_TYPE_PNG;
  wxImage copy = image;
  if (type == wxBITMAP_TYPE_JPEG) copy.SetOption(wxIMAGE_OPTION_QUALITY, 90);
  return copy.SaveFile(wxString::FromUTF8(path), type);
}

namespace {
// One page per picture, each stretched over the whole printable area.
class PicturePrintout : public wxPrintout {
 public:
  explicit PicturePrintout(std::vector<wxImage> pictures)
      : wxPrintout("DRS"), pictures_(std::move(pictures)) {}
  bool HasPage(int page) override { return page >= 1 && page <= static_cast<int>(pictures_.size()); }
  void GetPageInfo(int* min, int* max, int* from, int* to) override {
    *min = *from = 1;
    *max = *to = static_cast<int>(pictures_.size());
  }
  bool OnPrintPage(int page) override {
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page)) return false;
    int w = 0, h = 0;
    GetPageSizePixels(&w, &h);
    dc->SetUserScale(1.0, 1.0);
    dc->SetDeviceOrigin(0, 0);
    const wxImage& picture = pictures_[page - 1];
    if (picture.IsOk() && w > 0 && h > 0)
      dc->DrawBitmap(wxBitmap(picture.Scale(w, h, wxIMAGE_QUALITY_HIGH)), 0, 0);
    return true;
  }

 private:
  std::vector<wxImage> pictures_;
};

wxPrintDialogData g_printer;  // the application's printer
}  // namespace

void PrintPictures(wxWindow* owner, const wxImage& front, const wxImage& rear) {
  std::vector<wxImage> pictures;
  if (front.IsOk()) pictures.push_back(front);
  if (rear.IsOk()) pictures.push_back(rear);
  if (pictures.empty()) return;
  wxPrintDialogData data(g_printer);
  data.EnableSelection(false);
  data.EnablePageNumbers(false);
  data.EnablePrintToFile(false);
  data.SetAllPages(true);
  wxPrintDialog dialog(owner, &data);
  if (dialog.ShowModal() != wxID_OK) return;
  const wxPrintDialogData chosen = dialog.GetPrintDialogData();
  // Landscape for this job only; the printer the user chose stays as it was.
  wxPrintDialogData job(chosen);
  job.GetPrintData().SetOrientation(wxLANDSCAPE);
  wxPrinter printer(&job);
  PicturePrintout printout(std::move(pictures));
  printer.Print(owner, &printout, false);
  g_printer = chosen;
}

void CChildView::SaveSnapshot() {
  if (!m_frontPlayer && !m_rearPlayer) return;
  Pause();
  SnapshotNames names;
  for (;;) {
    wxFileDialog dialog(this, wxEmptyString, wxEmptyString, wxEmptyString,
                        "JPEG File (*.jpg)|*.jpg|Bitmap File (*.bmp)|*.bmp|PNG File (*.png)|*.png",
                        wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) return;
    std::string chosen = dialog.GetPath().utf8_string();
    // The dialog adds no extension of its own; the chosen filter's one is the default.
    if (wxFileName(dialog.GetPath()).GetExt().empty()) {
      static const char* const kExt[] = {".jpg", ".bmp", ".png"};
      const int index = dialog.GetFilterIndex();
      chosen += kExt[index >= 0 && index < 3 ? index : 0];
    }
    names = SnapshotFileNames(chosen);
    if (m_frontPlayer && wxFileName::FileExists(wxString::FromUTF8(names.front)) &&
        ShowMessageBox(String(205), wxYES_NO, this) != wxID_YES)
      continue;
    break;
  }
  if (m_frontPlayer) SavePicture(CapturePicture(m_frontPlayer), names.front);
  if (m_rearPlayer) SavePicture(CapturePicture(m_rearPlayer), names.rear);
}

void CChildView::PrintSnapshot() {
  if (!m_frontPlayer && !m_rearPlayer) return;
  if (m_paused == 0) Pause();
  PrintPictures(this, CapturePicture(m_frontPlayer), CapturePicture(m_rearPlayer));
}

}  // namespace kavrin
