/*
 * Checks that a buffer of BGRA pixels becomes a wxImage with the right colours, and that saving an
 * image picks the format from the path's extension. Both tests take their input from one
 * generator, which builds a small buffer with a chosen row stride. The second test writes below
 * the KAVRIN_TEST_TMP folder, or /tmp when that is unset, and loads each file back with the
 * expected type forced.
 */
#include "shell/snapshot.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kavrin {
namespace {

// A 4 x 2 picture with padded rows: red, green, blue, white, then black, grey, ...
std::vector<std::uint8_t> Bgra(int width, int height, int stride) {
  // The 0xEE fill marks the padding. With width 4 and stride 24, a reader that ignored the stride
  // would look for row 1 at byte 16, inside the padding, instead of byte 24.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(stride) * height, 0xEE);
  const std::uint8_t colours[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {255, 255, 255},
                                      {0, 0, 0},     {128, 128, 128}, {10, 20, 30}, {200, 100, 50}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto* c = colours[(y * width + x) % 8];
      std::uint8_t* p = &px[static_cast<std::size_t>(y) * stride + x * 4];
      p[0] = c[2];
      p[1] = c[1];
      p[2] = c[0];
      p[3] = 0xFF;
    }
  return px;
}

TEST(Snapshot, CapturedPixelsKeepTheirColoursAndSkipRowPadding) {
  const auto px = Bgra(4, 2, 24);
  const wxImage image = PictureFromBgra(px.data(), 4, 2, 24);
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetRed(0, 0), 255);
  EXPECT_EQ(image.GetGreen(1, 0), 255);
  EXPECT_EQ(image.GetBlue(2, 0), 255);
  // Pixel (2, 1) has colour 1 * 4 + 2 = 6, and its three different values also expose swapped
  // channels.
  EXPECT_EQ(image.GetRed(2, 1), 10);
  EXPECT_EQ(image.GetGreen(2, 1), 20);
  EXPECT_EQ(image.GetBlue(2, 1), 30);
  // No picture, or rows shorter than the width: nothing.
  EXPECT_FALSE(PictureFromBgra(nullptr, 4, 2, 24).IsOk());
  // Four pixels of 4 bytes need 16 bytes a row.
  EXPECT_FALSE(PictureFromBgra(px.data(), 4, 2, 8).IsOk());
  EXPECT_FALSE(PictureFromBgra(px.data(), 0, 2, 24).IsOk());
}

TEST(Snapshot, EncoderFollowsTheExtension) {
  const char* tmp = std::getenv("KAVRIN_TEST_TMP");
  const std::string dir = std::string(tmp ? tmp : "/tmp") + "/snapshot_test";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const auto px = Bgra(4, 2, 16);
  const wxImage image = PictureFromBgra(px.data(), 4, 2, 16);
  struct Case {
    const char* name;
    wxBitmapType type;
  };
  const Case cases[] = {{"a-CH1.png", wxBITMAP_TYPE_PNG},
                        {"a-CH1.bmp", wxBITMAP_TYPE_BMP},
                        {"a-CH1.jpg", wxBITMAP_TYPE_JPEG}};
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    ASSERT_TRUE(SavePicture(image, path)) << c.name;
    wxImage back;
    ASSERT_TRUE(back.LoadFile(path, c.type)) << c.name << " is not of its extension's type";
    EXPECT_EQ(back.GetSize(), wxSize(4, 2));
    // JPEG is lossy, so an exact red is not expected of it.
    if (c.type != wxBITMAP_TYPE_JPEG) {
      EXPECT_EQ(back.GetRed(0, 0), 255) << c.name;
    }
  }
  EXPECT_FALSE(SavePicture(wxImage(), dir + "/none.png"));
  EXPECT_FALSE(SavePicture(image, dir + "/missing/folder/x.png"));
}

}  // namespace
}  // namespace kavrin
