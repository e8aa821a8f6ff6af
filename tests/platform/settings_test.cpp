/*
 * Checks how settings are read from and written to the user's registry file, including values
 * whose type or length is not the expected one. The fixture points XDG_CONFIG_HOME at a fresh
 * folder before each test, and both the settings functions and Store() then work on the profile
 * there. Most checks store a value on one side and look at it from the other: raw registry values
 * go in through Store() and come out through the reading functions, or a written setting is
 * inspected in the store. The tables reuse one value name, so each row replaces the value of the
 * row before.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>

#include "platform/registry.h"
#include "tests/platform/test_dir.h"

namespace fs = std::filesystem;
using kavrin::RegistryStore;
using kavrin::RegType;
using kavrin::RegValue;

namespace {

// Each case gets a clean profile of its own.
class Settings : public ::testing::Test {
 protected:
  // The variable stays set after a test, and the next SetUp replaces it.
  void SetUp() override {
    dir_ = kavrin::testing::FreshTestDir();
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  // Fetched on each call: a store kept as a field would be built with the fixture, before SetUp
  // has set the folder.
  RegistryStore Store() { return RegistryStore::User(); }
  fs::path dir_;
};

// Pairs any type with any bytes, even ones that do not fit it. The string's length decides, so
// zero bytes inside it are kept and no terminator is added.
RegValue Raw(RegType type, std::string bytes) {
  return RegValue{type, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

}  // namespace

TEST_F(Settings, CleanProfileGivesTheDefaults) {
  EXPECT_EQ(kavrin::ReadSetting("Volume", kavrin::kDefaultVolume), 64);
  EXPECT_EQ(kavrin::ReadSetting("Speed", kavrin::kDefaultSpeed), 3);
  EXPECT_EQ(kavrin::ReadRearCamSync(), 0.0);
  EXPECT_EQ(kavrin::ReadClrBase(0x123456), 0x123456u);
  // Reading opens the keys with creation, as the store's users expect to find them.
  EXPECT_TRUE(Store().OpenKey(kavrin::kSettingKey, false));
  // Passing false creates nothing, so a key found here must have been made by the reads above.
  EXPECT_TRUE(Store().OpenKey(kavrin::kConfKey, false));
}

TEST_F(Settings, WrittenValuesAreReadBackAsIntegers) {
  EXPECT_EQ(kavrin::WriteSetting("Volume", 500), 1);
  EXPECT_EQ(kavrin::WriteSetting("Speed", -1), 1);
  EXPECT_EQ(kavrin::ReadSetting("Volume", 64), 500) << "clamping is the slider's business";
  // The sign survives storage as an unsigned dword: -1 is kept as 0xFFFFFFFF and read back as -1.
  EXPECT_EQ(kavrin::ReadSetting("Speed", 3), -1);
  EXPECT_EQ(Store().QueryValue(kavrin::kSettingKey, "Volume"), RegValue::Dword(500));
}

TEST_F(Settings, WriteFailsWhenTheProfileCannotBeStored) {
  // With a plain file named Ardentia in the way, the folder for registry.txt cannot be made. The
  // write reports 0 and the read falls back to the caller's default.
  kavrin::testing::WriteText(dir_ / "Ardentia", "a file where the folder should be");
  EXPECT_EQ(kavrin::WriteSetting("Volume", 10), 0);
  EXPECT_EQ(kavrin::ReadSetting("Volume", 64), 64);
}

// The bytes count and the type does not: up to four are taken lowest first, with the missing high
// ones zero. F4 01 gives 0x01F4 = 500, and no bytes give 0, not the default. Five or more give the
// default 64, which is why "1000", five bytes with its terminator, is not read as a number.
TEST_F(Settings, ReadSettingTakesUpToFourBytesOfAnyType) {
  const struct {
    const char* what;
    RegValue stored;
    std::int32_t expected;
  } cases[] = {
      {"dword", RegValue::Dword(100), 100},
      {"negative dword", RegValue::Dword(0xFFFFFFFEu), -2},
      {"two bytes", RegValue::Binary({0xf4, 0x01}), 500},
      {"no bytes", RegValue::Binary({}), 0},
      {"four bytes of binary", RegValue::Binary({1, 0, 0, 0}), 1},
      {"five bytes", RegValue::Binary({1, 0, 0, 0, 0}), 64},
      // Text bytes are text and terminator: "64" is the three bytes '6' '4' 0.
      {"short text", RegValue::Text("64"), 0x3436},
      {"empty text", RegValue::Text(""), 0},
      {"long text", RegValue::Text("1000"), 64},
      {"eight-byte type", Raw(static_cast<RegType>(11), std::string(8, '\1')), 64},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Store().SetValue(kavrin::kSettingKey, "Volume", c.stored));
    EXPECT_EQ(kavrin::ReadSetting("Volume", 64), c.expected) << c.what;
  }
}

// Reads as much of the text as forms a decimal number and ignores the rest; where there is none,
// or it overflows, the result is 0.0. The last two rows fix the limit at 256 stored bytes: one
// more and even a leading "7" is not read.
TEST_F(Settings, RearCamSyncReadsTheLeadingDecimalNumber) {
  const struct {
    const char* what;
    RegValue stored;
    double expected;
  } cases[] = {
      {"half a second", RegValue::Text("0.5"), 0.5},
      {"negative with spaces", RegValue::Text(" \t-1.25 s"), -1.25},
      {"plus sign", RegValue::Text("+2"), 2.0},
      {"exponent", RegValue::Text("5e-1"), 0.5},
      {"dangling exponent", RegValue::Text("3e"), 3.0},
      {"leading point", RegValue::Text(".75x"), 0.75},
      {"trailing point", RegValue::Text("2."), 2.0},
      {"comma stops the number", RegValue::Text("0,5"), 0.0},
      {"not a number", RegValue::Text("abc"), 0.0},
      {"empty", RegValue::Text(""), 0.0},
      {"only a sign", RegValue::Text("-"), 0.0},
      {"hex is not decimal", RegValue::Text("0x10"), 0.0},
      {"infinity is not a number", RegValue::Text("inf"), 0.0},
      {"overflow", RegValue::Text("1e999"), 0.0},
      // Other types: their bytes are read as text up to the first zero byte.
      {"dword holding text bytes", Raw(RegType::kDword, std::string("0.5\0", 4)), 0.5},
      {"binary without terminator", Raw(RegType::kBinary, "1.5"), 1.5},
      {"256 bytes fit", Raw(RegType::kBinary, "7" + std::string(255, ' ')), 7.0},
      {"257 bytes do not", Raw(RegType::kBinary, "7" + std::string(256, ' ')), 0.0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Store().SetValue(kavrin::kConfKey, "RearCamSync", c.stored));
    EXPECT_DOUBLE_EQ(kavrin::ReadRearCamSync(), c.expected) << c.what;
  }
}

// The text is rounded, not exact: 0.1 + 0.2 is slightly above 0.3 as a double but is stored as
// "0.3". A whole number keeps one decimal, so 0 becomes "0.0".
TEST_F(Settings, RearCamSyncWrittenIsReadBackAsText) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.3, "0.3"}, {-1.5, "-1.5"}, {0, "0.0"}, {12.25, "12.25"}, {0.1 + 0.2, "0.3"}};
  for (const auto& c : cases) {
    ASSERT_EQ(kavrin::WriteRearCamSync(c.value), 1);
    auto stored = Store().QueryValue(kavrin::kConfKey, "RearCamSync");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, RegType::kSz) << c.text;
    // The stored bytes include the terminator; c_str() ends the comparison at it.
    EXPECT_EQ(std::string(stored->data.begin(), stored->data.end()).c_str(), std::string(c.text));
    EXPECT_NEAR(kavrin::ReadRearCamSync(), c.value, 1e-3) << c.text;
  }
}

// A decimal-comma locale must not turn "0.5" into 0. The locale is compiled into the test's
// folder so that the test does not depend on the machine's installed locales.
TEST_F(Settings, RearCamSyncIgnoresTheDecimalCommaOfTheLocale) {
  const fs::path locales = dir_ / "locales";
  fs::create_directories(locales);
  const std::string build =
      "localedef -i de_DE -f UTF-8 " + (locales / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  // localedef can return a failure status for mere warnings and still write the locale, so the
  // test is skipped only if the result is absent too.
  if (std::system(build.c_str()) != 0 && !fs::exists(locales / "de_DE.UTF-8"))
    GTEST_SKIP() << "localedef or the locale sources are not installed";
  // glibc looks for locales in LOCPATH, so it must be set before setlocale is called.
  setenv("LOCPATH", locales.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // Proves that the comma is in force: strtod now stops at the point and returns 0. Without this
  // the check below could pass under the wrong locale.
  EXPECT_EQ(std::strtod("0.5", nullptr), 0.0) << "the locale is not active";

  ASSERT_TRUE(Store().SetValue(kavrin::kConfKey, "RearCamSync", RegValue::Text("0.5")));
  EXPECT_DOUBLE_EQ(kavrin::ReadRearCamSync(), 0.5);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

// The value lives in the SystemColor section below kProfileKey and follows the same byte rule as
// ReadSetting: 11 22 33 reads as 0x00332211, and five bytes give the caller's default.
TEST_F(Settings, ClrBaseComesFromTheProfileSection) {
  const std::string section = std::string(kavrin::kProfileKey) + "\\Settings\\SystemColor";
  const struct {
    const char* what;
    RegValue stored;
    std::uint32_t expected;
  } cases[] = {
      {"colour", RegValue::Dword(0x00336699), 0x00336699},
      {"three bytes", RegValue::Binary({0x11, 0x22, 0x33}), 0x00332211},
      {"too long", RegValue::Binary({1, 2, 3, 4, 5}), 0xABCDEF},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Store().SetValue(section, "clrBase", c.stored));
    EXPECT_EQ(kavrin::ReadClrBase(0xABCDEF), c.expected) << c.what;
  }
  // The same name in a section that was never written gives the default, so values do not leak
  // between sections.
  EXPECT_EQ(kavrin::GetProfileInt("Settings\\Other", "clrBase", 7), 7u);
}
