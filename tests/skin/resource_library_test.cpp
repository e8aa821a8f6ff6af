/*
 * Checks the resource library against zip archives written on the spot: a map of entry name to
 * bytes is zipped into the scratch folder, then opened through ResourceLibrary::Open. One test
 * reads back text, skins and pictures, one hands Open damaged input and expects a false result
 * with an error text, and the last opens the archive named by KAVRIN_BUILT_LIBRARY and holds its
 * languages against the English one. An entry's folder gives the kind of resource, its file name
 * the number or language it is looked up by.
 */
#include "skin/resource_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "library/string_ids.h"
#include "tests/support/test_tmp.h"
#include "tests/support/zip_writer.h"

namespace fs = std::filesystem;
using kavrin::ResourceLibrary;
using kavrin::test::ReadText;
using kavrin::test::WriteText;

namespace {

fs::path TempDir() { return kavrin::test::TestTempDir("resource_library_test"); }

fs::path MakeArchive(const std::string& file, const std::map<std::string, std::string>& entries) {
  const fs::path path = TempDir() / file;
  kavrin::test::WriteZip(path, entries);
  return path;
}

}  // namespace

TEST(ResourceLibrary, LoadsEveryKindOfResource) {
  // Each string table tries another part of the format: escapes, CRLF with a comment and a blank
  // line, and a leading byte order mark. In these literals "\\n" puts a backslash and an n into
  // the file, which load as one line break.
  std::map<std::string, std::string> entries = {
      {"strings/1033.tsv", "178\tThis clip cannot be played.\n240\tLine one\\nLine two\n"},
      {"strings/1042.tsv",
       "178\t재생할 수 없는 파일입니다.\r\n# comment\n\n199\tTab\\there \\\\ back\n"},
      {"strings/1041.tsv",
       "\xEF\xBB\xBF"
       "178\tこのファイルは再生できません。\n"},
      {"skin/1042.xml", "<skin/>"},
      {"bitmap/500.bmp", std::string("BM\0\1", 4)},
      {"png/330.png", "\x89PNG"},
  };
  auto path = MakeArchive("good.zip", entries);
  std::string error;
  auto lib = ResourceLibrary::Open(path, &error);
  ASSERT_TRUE(lib) << error;

  EXPECT_EQ(lib->LoadString(178, kavrin::LANG_ENGLISH), "This clip cannot be played.");
  EXPECT_EQ(lib->LoadString(178, kavrin::LANG_KOREAN), "재생할 수 없는 파일입니다.");
  EXPECT_EQ(lib->LoadString(178, kavrin::LANG_JAPANESE), "このファイルは再生できません。");
  EXPECT_EQ(lib->LoadString(240, kavrin::LANG_ENGLISH), "Line one\nLine two");
  EXPECT_EQ(lib->LoadString(199, kavrin::LANG_KOREAN), "Tab\there \\ back");
  EXPECT_EQ(lib->LoadSkin(kavrin::LANG_KOREAN), "<skin/>");
  // The entry was built with an explicit length of 4, so its zero byte is part of the data and
  // must survive the round trip.
  EXPECT_EQ(lib->LoadBitmap(500), std::vector<std::uint8_t>({'B', 'M', 0, 1}));
  EXPECT_EQ(lib->LoadPng(330).size(), 4u);

  // Missing resources are empty, never an error.
  EXPECT_EQ(lib->LoadString(999, kavrin::LANG_ENGLISH), "");
  // Here the whole table is absent, while 999 above is an id absent from an existing table.
  EXPECT_EQ(lib->LoadString(178, kavrin::LANG_RUSSIAN), "");
  EXPECT_EQ(lib->LoadSkin(kavrin::LANG_JAPANESE), "");
  EXPECT_TRUE(lib->LoadBitmap(501).empty());
}

TEST(ResourceLibrary, RejectsMissingCorruptOrDamagedArchives) {
  std::string error;
  EXPECT_FALSE(ResourceLibrary::Open((TempDir() / "absent.zip").string(), &error));
  EXPECT_NE(error.find("absent.zip"), std::string::npos);

  WriteText(TempDir() / "random.zip", std::string(4096, '\x5a'));
  EXPECT_FALSE(ResourceLibrary::Open((TempDir() / "random.zip").string(), &error));

  WriteText(TempDir() / "empty.zip", "");
  EXPECT_FALSE(ResourceLibrary::Open((TempDir() / "empty.zip").string(), &error));

  // A real archive cut short loses its central directory.
  auto good = MakeArchive("tocut.zip", {{"skin/1033.xml", std::string(5000, 'x')}});
  const std::string bytes = ReadText(good);
  WriteText(TempDir() / "cut.zip", bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(ResourceLibrary::Open((TempDir() / "cut.zip").string(), &error));

  // The zip itself is sound. Reading "12x" as 12 would let this row pass, but one malformed id has
  // to refuse the whole library.
  auto bad_table = MakeArchive("badtable.zip", {{"strings/1033.tsv", "12x\ttext\n"}});
  EXPECT_FALSE(ResourceLibrary::Open(bad_table, &error));
  EXPECT_NE(error.find("strings/1033.tsv"), std::string::npos);
}

TEST(ResourceLibrary, BuiltLibraryHasEveryStringInEveryLanguage) {
  std::string error;
  auto lib = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error);
  ASSERT_TRUE(lib) << error;
  for (int lang :
       {kavrin::LANG_ENGLISH, kavrin::LANG_JAPANESE, kavrin::LANG_KOREAN, kavrin::LANG_RUSSIAN}) {
    for (int id : kavrin::kLibraryStringIds) {
      const std::string text = lib->LoadString(id, lang);
      EXPECT_FALSE(text.empty()) << "string " << id << " in " << lang;
      EXPECT_EQ(text.find('\t'), std::string::npos) << "string " << id << " in " << lang;
    }
    // Messages keep the English line structure; tool tips and labels are single lines.
    for (int id : kavrin::kLibraryStringIds) {
      // Only the presence of a break is compared, so a two-line English message may take three
      // lines elsewhere.
      const bool multi_line = lib->LoadString(id, lang).find('\n') != std::string::npos;
      EXPECT_EQ(multi_line,
                lib->LoadString(id, kavrin::LANG_ENGLISH).find('\n') != std::string::npos)
          << "string " << id << " in " << lang;
    }
  }
  // The loops would also pass with the languages swapped, so one exact text is pinned.
  EXPECT_EQ(lib->LoadString(kavrin::IDS_KIND_NORMAL, kavrin::LANG_KOREAN), "상시");
}
