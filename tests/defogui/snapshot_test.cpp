#include "snapshot/snapshot.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/skin_archive.h"
#include "wx_test_util.h"

using namespace kavrin;
using namespace kavrin::test;

namespace {

wxImage Picture(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  wxImage img(w, h);
  img.SetRGB(wxRect(0, 0, w, h), r, g, b);
  img.SetRGB(0, 0, 255, 255, 255);  // a marker in the top-left corner
  return img;
}

struct Chooser {
  std::vector<std::string> answers;
  int asked = 0;
  Chooser() {
    SetSnapshotNameChooser([this](wxWindow*, const std::string&) {
      ++asked;
      if (answers.empty()) return std::string();
      std::string a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  ~Chooser() { SetSnapshotNameChooser(nullptr); }
};

}  // namespace

TEST(Snapshot, FormatsFromTheExtension) {
  const std::string dir = TestTempDir("snapshot_formats").string();
  const wxImage pic = Picture(40, 30, 10, 120, 200);
  struct Case {
    const char* name;
    wxBitmapType type;
  } cases[] = {{"p.png", wxBITMAP_TYPE_PNG},
               {"p.bmp", wxBITMAP_TYPE_BMP},
               {"p.jpg", wxBITMAP_TYPE_JPEG},
               {"p.JPG", wxBITMAP_TYPE_JPEG}};
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    std::remove(path.c_str());
    ASSERT_TRUE(WriteSnapshotPicture(path, pic)) << c.name;
    wxImage back;
    ASSERT_TRUE(back.LoadFile(path, c.type)) << c.name;  // really of that format
    EXPECT_EQ(back.GetSize(), pic.GetSize());
    EXPECT_NEAR(back.GetGreen(20, 15), 120, 4) << c.name;
  }
  // No known format: nothing is written.
  const std::string gif = dir + "/p.gif";
  std::remove(gif.c_str());
  EXPECT_FALSE(WriteSnapshotPicture(gif, pic));
  EXPECT_FALSE(wxFileExists(gif));
  EXPECT_FALSE(WriteSnapshotPicture(dir + "/q.png", wxImage()));
}

TEST(Snapshot, AskedBeforeReplacingTheFileOfEitherChannel) {
  const std::string dir = TestTempDir("snapshot_ask").string();
  const wxImage front = Picture(30, 20, 200, 0, 0), rear = Picture(30, 20, 0, 0, 200);
  const SnapshotTexts texts{"replace?", "too long"};
  for (const char* f : {"x-CH1.png", "x-CH2.png", "y-CH1.png", "y-CH2.png"})
    std::remove((dir + "/" + f).c_str());
  {
    Chooser c;
    c.answers = {dir + "/x.png"};
    EXPECT_EQ(SaveSnapshotPictures(nullptr, &front, &rear, "", texts), 2);
    EXPECT_EQ(c.asked, 1);
  }
  // Either file existing asks: "No" shows the dialog again; cancelling there writes nothing.
  setenv("KAVRIN_MESSAGE_BOXES", "stderr:no", 1);
  for (const char* existing : {"/x-CH1.png", "/x-CH2.png"}) {
    std::remove((dir + "/x-CH1.png").c_str());
    std::remove((dir + "/x-CH2.png").c_str());
    ASSERT_TRUE(WriteSnapshotPicture(dir + existing, front));
    Chooser c;
    c.answers = {dir + "/x.png"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveSnapshotPictures(nullptr, &front, &rear, "", texts), 0) << existing;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Kavrin: replace?"), std::string::npos)
        << existing;
    EXPECT_EQ(c.asked, 2) << existing;
  }
  {
    // "No", then another name: that one is written.
    Chooser c;
    c.answers = {dir + "/x.png", dir + "/y.png"};
    EXPECT_EQ(SaveSnapshotPictures(nullptr, &front, &rear, "", texts), 2);
    EXPECT_EQ(c.asked, 2);
    EXPECT_TRUE(wxFileExists(dir + "/y-CH1.png"));
  }
  // "Yes" replaces.
  setenv("KAVRIN_MESSAGE_BOXES", "stderr", 1);
  {
    Chooser c;
    c.answers = {dir + "/x.png"};
    const wxImage other = Picture(30, 20, 0, 200, 0);
    EXPECT_EQ(SaveSnapshotPictures(nullptr, &other, nullptr, "", texts), 1);
    EXPECT_EQ(c.asked, 1);
    EXPECT_EQ(wxImage(dir + "/x-CH1.png").GetGreen(10, 10), 200);
  }
  // A name too long for the file system once "-CH1." is added is told and asked again;
  // nothing lands in the folder above or under a shortened name.
  {
    Chooser c;
    const std::string deep = dir + "/" + std::string(251, 'n') + ".png";
    c.answers = {deep, dir + "/z.png"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveSnapshotPictures(nullptr, &front, &rear, "", texts), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Kavrin: too long"), std::string::npos);
    EXPECT_EQ(c.asked, 2);
    EXPECT_TRUE(wxFileExists(dir + "/z-CH1.png"));
    EXPECT_TRUE(wxFileExists(dir + "/z-CH2.png"));
  }
  // ".jpeg" names JPEG.
  {
    Chooser c;
    c.answers = {dir + "/j.jpeg"};
    EXPECT_EQ(SaveSnapshotPictures(nullptr, &front, &rear, "", texts), 2);
    wxImage back;
    EXPECT_TRUE(back.LoadFile(dir + "/j-CH2.jpeg", wxBITMAP_TYPE_JPEG));
  }
  unsetenv("KAVRIN_MESSAGE_BOXES");
  {
    Chooser c;  // nothing to save: no dialog at all
    EXPECT_EQ(SaveSnapshotPictures(nullptr, nullptr, nullptr, "", texts), 0);
    EXPECT_EQ(c.asked, 0);
  }
}

TEST(Snapshot, PrintoutStretchesEachPictureOverItsPage) {
  SnapshotPrintout printout({Picture(40, 30, 200, 0, 0), Picture(10, 50, 0, 0, 200)});
  EXPECT_EQ(printout.GetTitle(), "DRS");
  int min = 0, max = 0, from = 0, to = 0;
  printout.GetPageInfo(&min, &max, &from, &to);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 2);
  EXPECT_EQ(to, 2);
  EXPECT_TRUE(printout.HasPage(2));
  EXPECT_FALSE(printout.HasPage(3));
  EXPECT_FALSE(printout.HasPage(0));
  const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 0, 200)};
  for (int page = 1; page <= 2; ++page) {
    wxBitmap sheet(300, 200, 24);
    {
      wxMemoryDC dc(sheet);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      printout.SetDC(&dc);
      EXPECT_TRUE(printout.OnPrintPage(page));
      printout.SetDC(nullptr);
    }
    const wxImage img = sheet.ConvertToImage();
    // The whole sheet is covered, corner to corner, aspect ratio not kept.
    for (wxPoint p : {wxPoint(299, 199), wxPoint(150, 100), wxPoint(299, 0), wxPoint(0, 199)})
      EXPECT_EQ(PixelAt(img, p.x, p.y), colours[page - 1]) << page << " " << p.x << "," << p.y;
    EXPECT_EQ(PixelAt(img, 1, 1), RGB(255, 255, 255));  // the stretched corner marker
  }
}

TEST(Snapshot, PrintDialogCancelAndChosenSettings) {
  const wxImage front = Picture(64, 36, 200, 0, 0), rear = Picture(64, 36, 0, 0, 200);
  // Cancel: nothing printed, the printer settings unchanged. The dialog is part of the job.
  ApplicationPrintData().SetOrientation(wxPORTRAIT);
  int shown = 0;
  SetPrintRunner([&](wxWindow*, wxPrintDialogData& job, wxPrintout& printout) {
    ++shown;
    EXPECT_EQ(job.GetMaxPage(), 2);
    EXPECT_TRUE(job.GetAllPages());
    EXPECT_FALSE(job.GetEnablePageNumbers());
    EXPECT_FALSE(job.GetEnablePrintToFile());
    EXPECT_EQ(job.GetPrintData().GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(printout.GetTitle(), "DRS");
    return false;
  });
  EXPECT_EQ(PrintPictures(nullptr, front, &rear), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ApplicationPrintData().GetOrientation(), wxPORTRAIT);

  // Printed: the settings chosen in the dialog, without the job's landscape, are the printer.
  SetPrintRunner([&](wxWindow*, wxPrintDialogData& job, wxPrintout&) {
    job.GetPrintData().SetPrinterName("kavrin-test-printer");
    return true;
  });
  EXPECT_EQ(PrintPictures(nullptr, front, nullptr), 1);
  EXPECT_EQ(ApplicationPrintData().GetOrientation(), wxPORTRAIT);
  EXPECT_EQ(ApplicationPrintData().GetPrinterName(), "kavrin-test-printer");
  SetPrintRunner(nullptr);
}

// The real print dialog, answered as a user does: "Print to File" as PDF, then Print. The
// file holds one landscape page per picture, each covered by its picture.
TEST(Snapshot, PrintToPdfThroughThePrintDialog) {
  if (std::system("command -v xdotool >/dev/null && command -v pdftoppm >/dev/null") != 0)
    GTEST_SKIP() << "needs xdotool and pdftoppm";
  // Only the print system's file backend: without a print server the other one keeps the
  // dialog waiting for printers.
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
  const std::string dir = TestTempDir("snapshot_print").string();
  // The file printer writes "output.pdf" in the current folder unless told otherwise.
  const std::string pdf = dir + "/output.pdf";
  std::remove(pdf.c_str());
  const wxString cwd = wxGetCwd();
  ASSERT_TRUE(wxSetWorkingDirectory(dir));
  ApplicationPrintData().SetOrientation(wxPORTRAIT);
  ApplicationPrintData().SetPrinterName("Print to File");
  // The file printer is chosen; the dialog's Print button is at its bottom right.
  const std::string answer =
      "(for i in $(seq 100); do w=$(xdotool search --onlyvisible --name '^Print$' | head -1);"
      " [ -n \"$w\" ] && { sleep 1; eval $(xdotool getwindowgeometry --shell $w);"
      " xdotool mousemove $((X + WIDTH - 59)) $((Y + HEIGHT - 30)) click 1; exit 0; };"
      " sleep 0.1; done) >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(answer.c_str()), 0);
  const wxImage front = Picture(160, 90, 220, 30, 30), rear = Picture(160, 90, 30, 30, 220);
  const int printed = PrintPictures(nullptr, front, &rear);
  wxSetWorkingDirectory(cwd);
  ASSERT_EQ(printed, 1);
  ASSERT_EQ(std::system(("pdftoppm -r 20 -png " + pdf + " " + dir + "/page").c_str()), 0);
  const struct {
    const char* file;
    unsigned char r, b;
  } pages[] = {{"/page-1.png", 220, 30}, {"/page-2.png", 30, 220}};
  for (const auto& page : pages) {
    wxImage img;
    ASSERT_TRUE(img.LoadFile(dir + page.file, wxBITMAP_TYPE_PNG)) << page.file;
    EXPECT_GT(img.GetWidth(), img.GetHeight()) << page.file << " is not landscape";
    const int x = img.GetWidth() / 2, y = img.GetHeight() / 2;
    EXPECT_NEAR(img.GetRed(x, y), page.r, 30) << page.file;
    EXPECT_NEAR(img.GetBlue(x, y), page.b, 30) << page.file;
  }
  EXPECT_FALSE(wxFileExists(dir + "/page-3.png"));
  EXPECT_EQ(ApplicationPrintData().GetOrientation(), wxPORTRAIT);
}
