#include "skin/res_storage.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/mstream.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "skin/resource_library.h"
#include "tests/support/test_tmp.h"
#include "tests/support/zip_writer.h"
#include "wx_test_util.h"

using namespace kavrin;
using namespace kavrin::test;
namespace fs = std::filesystem;

namespace {

// Encodes a one-colour BMP in memory. The string serves as a byte container and may hold zero
// bytes.
std::string Bmp(int w, int h, COLORREF c) {
  wxImage img = Solid(w, h, c).ConvertToImage();
  wxMemoryOutputStream out;
  img.SaveFile(out, wxBITMAP_TYPE_BMP);
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

std::unique_ptr<ResourceLibrary> MakeLibrary(const std::map<std::string, std::string>& entries) {
  return test::OpenLibraryOf(test::TestTempDir("res_storage_test"), entries);
}

// Two items share one id but differ in type, which tests which of them a lookup prefers. The ids
// are hexadecimal without a prefix, and the press image is spelled in another letter case on
// purpose.
const char* kEnglish = R"(<component>
  <item type="button" id="10000002"><location x="700" y="4"/><size width="20" height="18"/>
    <image><normal>button_close_normal.bmp</normal><hover>button_close_hover.bmp</hover>
    <press>Button_Close_Press.bmp</press></image></item>
  <item type="static" id="10000002"><location x="1" y="1"/><size width="1" height="1"/>
    <image><start>kmh.bmp</start></image></item>
  <item type="static" id="10000036"><location x="0" y="0"/><size width="800" height="30"/>
    <image><start>static_main_bg_top_s.bmp</start><middle>static_main_bg_top_m.bmp</middle>
    <end>static_main_bg_top_e.bmp</end></image></item>
</component>)";

}  // namespace

TEST(ResStorage, LoadsTheDescriptionAndItsBitmaps) {
  auto lib = MakeLibrary({
      {"skin/1033.xml", kEnglish},
      {"skin/1042.xml", "<component><item type=\"dummy\" id=\"7\"/></component>"},
      {"bitmap/509.bmp", Bmp(20, 18, RGB(1, 1, 1))},  // button_close_normal
      {"bitmap/510.bmp", Bmp(20, 18, RGB(2, 2, 2))},  // button_close_hover
      {"bitmap/511.bmp", Bmp(20, 18, RGB(3, 3, 3))},  // button_close_press
      {"bitmap/630.bmp", Bmp(4, 30, RGB(4, 4, 4))},   // static_main_bg_top_m
  });
  ResStorage skin(lib.get(), 1031);  // German gets the English skin
  EXPECT_EQ(skin.language, 1033);

  auto* loading = new wxDialog(nullptr, wxID_ANY, "loading");
  auto* text = new wxStaticText(loading, 1020, "");
  EXPECT_EQ(skin.LoadSkin(loading), 1);
  EXPECT_EQ(text->GetLabel(), "Loading the configuration file...");
  loading->Destroy();
  // Bitmaps named but not in the archive: the skin is damaged, and each is named once.
  EXPECT_FALSE(skin.loaded());
  EXPECT_EQ(skin.damage(),
            "bitmap/576.bmp (kmh.bmp) is missing\n"
            "bitmap/610.bmp (static_main_bg_top_s.bmp) is missing\n"
            "bitmap/631.bmp (static_main_bg_top_e.bmp) is missing\n");

  auto close = skin.GetComponentBitmaps(0x10000002);  // the button, not the static
  ASSERT_EQ(close.size(), 5u);
  EXPECT_TRUE(close[0].IsOk());
  EXPECT_EQ(PixelAt(close[1], 0, 0), RGB(2, 2, 2));
  EXPECT_FALSE(close[2].IsOk());  // name in another letter case
  EXPECT_FALSE(close[3].IsOk());
  EXPECT_EQ(skin.GetComponentRect(0x10000002, 600, 0), (Rect{100, 4, 120, 22}));

  auto top = skin.GetComponentBitmaps(0x10000036);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_FALSE(top[0].IsOk());  // named but not in the archive
  EXPECT_TRUE(top[1].IsOk());
  EXPECT_TRUE(skin.GetComponentBitmaps(0x12345678).empty());
  EXPECT_EQ(skin.GetComponentRect(0x12345678, 5, 5), Rect{});
  EXPECT_TRUE(skin.LoadSkinBitmap("button_close_normal.bmp").IsOk());
  EXPECT_FALSE(skin.LoadSkinBitmap("BUTTON_CLOSE_NORMAL.BMP").IsOk());

  ResStorage korean(lib.get(), 1042);
  korean.LoadSkin(nullptr);
  EXPECT_EQ(korean.description().of(ComponentKind::Dummy).size(), 1u);
  EXPECT_TRUE(korean.loaded()) << korean.damage();
  EXPECT_EQ(korean.damage(), "");
  EXPECT_TRUE(korean.GetComponentBitmaps(0x10000002).empty());

  ResStorage russian(lib.get(), 1049);  // no description in that language
  EXPECT_EQ(russian.LoadSkin(nullptr), 1);
  EXPECT_FALSE(russian.loaded());
  EXPECT_EQ(russian.damage(), "skin/1049.xml is missing\n");
  EXPECT_TRUE(russian.GetComponentBitmaps(0x10000002).empty());

  ResStorage none(nullptr, 1033);
  EXPECT_EQ(none.LoadSkin(nullptr), 1);
  EXPECT_FALSE(none.loaded());
}

// Every kind of damage leaves the skin unloaded and is named; lookups of the rest still work.
TEST(ResStorage, DamageIsNamed) {
  const std::string button = R"(<component><item type="button" id="10000002">
    <image><normal>button_close_normal.bmp</normal><hover>button_close_hover.bmp</hover>
    </image></item></component>)";
  const std::string good = Bmp(20, 18, RGB(1, 1, 1));
  struct Case {
    const char* what;
    std::map<std::string, std::string> entries;
    std::string damage;  // expected start of damage()
  } cases[] = {
      {"whole",
       {{"skin/1033.xml", button}, {"bitmap/509.bmp", good}, {"bitmap/510.bmp", good}},
       ""},
      {"cut description",
       {{"skin/1033.xml", button.substr(0, 60)}, {"bitmap/509.bmp", good}},
       "skin/1033.xml: "},
      {"not a component", {{"skin/1033.xml", "<skin/>"}}, "skin/1033.xml: no \"component\""},
      {"empty description", {{"skin/1033.xml", ""}}, "skin/1033.xml is missing"},
      {"no items", {{"skin/1033.xml", "<component/>"}}, "skin/1033.xml describes no component"},
      {"bitmap cut",
       {{"skin/1033.xml", button},
        {"bitmap/509.bmp", good.substr(0, 40)},
        {"bitmap/510.bmp", good}},
       "bitmap/509.bmp (button_close_normal.bmp) cannot be decoded\n"},
      {"bitmap of random bytes",
       {{"skin/1033.xml", button}, {"bitmap/509.bmp", good}, {"bitmap/510.bmp", "BM\x01\x02xyz"}},
       "bitmap/510.bmp (button_close_hover.bmp) cannot be decoded\n"},
      {"bitmap missing",
       {{"skin/1033.xml", button}, {"bitmap/510.bmp", good}},
       "bitmap/509.bmp (button_close_normal.bmp) is missing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = MakeLibrary(c.entries);
    ASSERT_TRUE(lib);
    ResStorage skin(lib.get(), 1033);
    EXPECT_EQ(skin.LoadSkin(nullptr), 1);
    EXPECT_EQ(skin.loaded(), c.damage.empty());
    EXPECT_EQ(skin.damage().substr(0, c.damage.size()), c.damage) << skin.damage();
    if (c.damage.empty()) {
      EXPECT_EQ(skin.damage(), "");
    }
  }
}
