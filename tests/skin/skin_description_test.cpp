/*
 * Feeds small XML texts to the skin parser and checks what comes back through its lookups, along
 * with the bitmap name table and the choice of language. ParseSkinDescription files each item in a
 * map for its kind. FindForBitmaps and FindForRect then search those maps in different orders,
 * which matters once two kinds share an id. Bitmap names become numbers through BitmapIdForName,
 * where 0 means no such bitmap. The language tests change the process environment, so they clear
 * the variables they set before they end.
 */
#include "skin/skin_description.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kavrin;

TEST(BitmapNameTable, IdsFollowTheTableOrder) {
  EXPECT_EQ(BitmapIdForName("button_about_normal.bmp"), 500);
  EXPECT_EQ(BitmapIdForName("static_main_bg_top_s_nolvar.bmp"), 614);
  EXPECT_EQ(BitmapIdForName("static_main_bg_top_m.bmp"), 630);
  EXPECT_EQ(BitmapIdForName("rear_window_0.bmp"), 650);
  EXPECT_EQ(BitmapIdForName("kmh.bmp"), 576);
  EXPECT_EQ(BitmapIdForName("Button_About_Normal.bmp"), 0);  // case matters
  EXPECT_EQ(BitmapIdForName("missing.bmp"), 0);
  EXPECT_EQ(BitmapIdForName(""), 0);
  EXPECT_EQ(BitmapIdForIndex(136), 0);  // the unused slots
}

TEST(SkinDescription, ParsesEveryKindWithRectanglesAndBitmaps) {
  // Ids are written here with and without 0x and are read as hexadecimal either way. The hover
  // name has a space before it and a line break after it, and must still resolve to the bare file
  // name.
  const char* xml = R"(<?xml version="1.0"?>
<component>
  <item type="button" id="10000002">
    <location x="10" y="20"/><size width="30" height="40"/>
    <image><normal>button_close_normal.bmp</normal><hover> button_close_hover.bmp
</hover><press>button_close_press.bmp</press></image>
  </item>
  <!-- a comment between items is not an item -->
  <item type="slider" id="0x10000005">
    <location x="1" y="2"/><size width="100" height="12"/>
    <image><thumb_normal>slider_volume_thumb.bmp</thumb_normal><blank>slider_volume.bmp</blank></image>
  </item>
  text between items
  <item type="static" id="1000001A"><location x="0" y="500"/><size width="800" height="90"/>
    <image><start>static_main_bg_bottom_s.bmp</start><middle>static_main_bg_bottom_m.bmp</middle>
    <end>static_main_bg_bottom_e.bmp</end></image></item>
  <item type="list" id="10000040"><image><ver_scrollbar_thumb>list_ver_scrollbar_thumb.bmp</ver_scrollbar_thumb></image></item>
  <item type="dummy" id="10000041"><image><bg>dummy_sensor_graph_bg.bmp</bg></image></item>
  <item type="combobox" id="10000042">
    <color><highlight_bg r="1" g="2" b="3"/><normal_bg r="300" g="255"/><normal_fg/></color>
  </item>
  <item type="window" id="10000043"/>
  <item id="10000044" type="BUTTON"/>
</component>
<component><item type="button" id="99"/></component>)";
  SkinDescription d = ParseSkinDescription(xml);

  // The pointer refers to a record held in the maps of d, so d has to outlive it.
  const ComponentRecord* close = d.FindForBitmaps(0x10000002);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->kind, ComponentKind::Button);
  // A button has five image slots in a fixed order, with normal, hover and press first. Slots
  // whose element is absent keep 0 and are not dropped, so an index means the same image in each
  // button.
  EXPECT_EQ(close->bitmap_ids, (std::vector<int>{BitmapIdForName("button_close_normal.bmp"),
                                                 BitmapIdForName("button_close_hover.bmp"),
                                                 BitmapIdForName("button_close_press.bmp"), 0, 0}));
  EXPECT_EQ((std::array{close->x, close->y, close->width, close->height}),
            (std::array{10, 20, 30, 40}));

  const ComponentRecord* volume = d.FindForRect(0x10000005);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->kind, ComponentKind::Slider);
  EXPECT_EQ(volume->bitmap_ids[0], BitmapIdForName("slider_volume_thumb.bmp"));
  // The blank image goes to slot 4 although it is the second element in the XML: the element name
  // picks the slot, not its position.
  EXPECT_EQ(volume->bitmap_ids[4], BitmapIdForName("slider_volume.bmp"));

  EXPECT_EQ(d.FindForRect(0x1000001A)->bitmap_ids.size(), 3u);
  ASSERT_NE(d.FindForBitmaps(0x10000040), nullptr);
  EXPECT_EQ(d.FindForBitmaps(0x10000040)->bitmap_ids.size(), 13u);
  // The scrollbar thumb is the only image given, yet it lands in the last of the 13 slots, and the
  // twelve before it are still there.
  EXPECT_EQ(d.FindForBitmaps(0x10000040)->bitmap_ids[12], 589);
  EXPECT_EQ(d.FindForBitmaps(0x10000041)->bitmap_ids, std::vector<int>{575});

  const ComponentRecord* combo = d.FindForBitmaps(0x10000042);
  ASSERT_NE(combo, nullptr);
  // The slots are made for the kind, so a combobox with no image element still gets seven.
  EXPECT_EQ(combo->bitmap_ids.size(), 7u);
  // Colours have fixed slots too: highlight_bg, highlight_fg, normal_bg, normal_fg.
  EXPECT_EQ(combo->colours[0], RGB(1, 2, 3));
  EXPECT_EQ(combo->colours[1], 0u);  // no highlight_fg element
  // Channels keep their low byte: r="300" becomes 300 - 256 = 44. The missing b attribute reads as
  // 0.
  EXPECT_EQ(combo->colours[2], RGB(300 & 0xFF, 255, 0));
  // The normal_fg element is present but has no attributes, which gives the same 0 as a missing
  // element.
  EXPECT_EQ(combo->colours[3], 0u);

  // Unknown types (and type names in another case) are ignored; only the first component counts.
  EXPECT_EQ(d.FindForRect(0x10000043), nullptr);
  EXPECT_EQ(d.FindForRect(0x10000044), nullptr);
  EXPECT_EQ(d.FindForRect(0x99), nullptr);
  // Counting over all maps also catches a record filed under a wrong kind, which the lookups by id
  // could miss. The six are one each of button, slider, static, list, dummy and combobox.
  std::size_t total = 0;
  for (const auto& m : d.maps) total += m.size();
  EXPECT_EQ(total, 6u);
}

TEST(SkinDescription, FirstWinsAndSearchOrders) {
  const char* xml = R"(<component>
  <item type="button" id="20"><location x="1" y="1"/><size width="5" height="5"/></item>
  <item type="button" id="20"><location x="9" y="9"/><size width="9" height="9"/></item>
  <item type="static" id="20"><location x="7" y="7"/><size width="7" height="7"/></item>
  <item type="static" id="30"><location x="3"/></item>
  <item type="slider" id="30"><location x="4"/></item>
  </component>)";
  SkinDescription d = ParseSkinDescription(xml);
  // The second button with id 20 would give x = 9; the first record stays and the later one is
  // dropped whole.
  EXPECT_EQ(d.of(ComponentKind::Button).at(0x20).x, 1);
  // The static item with the same id is kept in its own map, but both lookups reach the button
  // before it.
  EXPECT_EQ(d.FindForBitmaps(0x20)->kind, ComponentKind::Button);
  EXPECT_EQ(d.FindForRect(0x20)->kind, ComponentKind::Button);
  // Static before slider for bitmaps, slider before static for rectangles.
  EXPECT_EQ(d.FindForBitmaps(0x30)->kind, ComponentKind::Static);
  EXPECT_EQ(d.FindForRect(0x30)->kind, ComponentKind::Slider);
  EXPECT_EQ(d.FindForRect(0x30)->y, 0);  // a missing attribute stays 0
}

TEST(SkinDescription, BrokenOrOddDocumentsGiveWhatCanBeRead) {
  // An empty text, a text cut off inside a tag and a root other than component all give an empty
  // result instead of an error.
  EXPECT_TRUE(ParseSkinDescription("").maps[0].empty());
  EXPECT_TRUE(ParseSkinDescription("<component><item type=").maps[0].empty());
  EXPECT_TRUE(
      ParseSkinDescription("<skin><item type=\"button\" id=\"1\"/></skin>").maps[0].empty());
  // Items start at the first "item"; every element sibling after it is read as an item.
  SkinDescription d = ParseSkinDescription(
      "<component><note type=\"button\" id=\"5\"/><item type=\"button\" id=\"6\"/>"
      "<thing type=\"button\" id=\"7\"/><item type=\"button\" id=\"zz\"/></component>");
  // The note has a valid type and id but stands before the first item, so it is passed over, while
  // the thing element after it counts.
  EXPECT_EQ(d.FindForRect(5), nullptr);
  EXPECT_NE(d.FindForRect(6), nullptr);
  EXPECT_NE(d.FindForRect(7), nullptr);
  EXPECT_NE(d.FindForRect(0), nullptr);  // an unreadable id is 0
  // The two numbers are read differently: the id is hexadecimal, so all of 12abc counts, while x
  // is decimal and stops at the first character that is no digit, giving 15.
  EXPECT_EQ(ParseSkinDescription("<component><item type=\"button\" id=\"12abc\"><location "
                                 "x=\"15px\" y=\"-3\"/></item></component>")
                .FindForRect(0x12abc)
                ->x,
            15);
}

// Languages without an entry fall back to 1033. The jav_ID case shows that the language part must
// match as a whole: a test of the first two letters would take it for ja.
TEST(Language, ChosenFromTheLocale) {
  struct {
    const char* locale;
    int lang;
  } cases[] = {{"ja_JP.UTF-8", 1041}, {"ko_KR.UTF-8", 1042}, {"ru_RU", 1049}, {"ru", 1049},
               {"de_DE.UTF-8", 1033}, {"en_US", 1033},       {"C", 1033},     {"", 1033},
               {"jav_ID", 1033}};
  for (auto c : cases) EXPECT_EQ(LanguageFromLocale(c.locale), c.lang) << c.locale;
}

TEST(Language, EnvironmentOrder) {
  // These three outrank LANG, so values inherited from the shell would spoil the first check.
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(UserUiLanguage(), 1033);
  setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
  EXPECT_EQ(UserUiLanguage(), 1042);
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(UserUiLanguage(), 1041);
  // LANGUAGE may hold a list separated by colons; its first entry decides here, even over LC_ALL.
  setenv("LANGUAGE", "ru:en", 1);
  EXPECT_EQ(UserUiLanguage(), 1049);
  // LANGUAGE is still ru:en at this point, but a C locale switches it off, as in gettext, so the
  // answer drops from 1049 to 1033.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(UserUiLanguage(), 1033);
  // Later tests in the same process would otherwise inherit these values.
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
  EXPECT_EQ(UserUiLanguage(), 1033);
}
