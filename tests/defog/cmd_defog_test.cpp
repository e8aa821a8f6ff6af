#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "cli/picture_header.h"
#include "defog/defog_filter.h"
#include "defog_fixtures.h"
#include "tests/library/test_support.h"
#include "tests/support/test_tmp.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

// A real PNG of width x height one-bit grey pixels, all black: a few kilobytes on disk for any
// size, as a hostile file would be.
std::vector<std::uint8_t> BlackPng(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int shift : {24, 16, 8, 0}) v.push_back(static_cast<std::uint8_t>(x >> shift));
  };
  const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});  // depth 1, grey, deflate, no filter, no interlace
  chunk("IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  const std::vector<std::uint8_t> row(1 + (width + 7) / 8, 0);  // filter byte and black pixels
  std::vector<std::uint8_t> idat, buf(1 << 16);
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = last ? nullptr : const_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int rc;
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.insert(idat.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", {});
  return png;
}

using CliRun = test::CommandResult;

// Runs `kavrin-cli defog <args>`; `out` gets standard output, or standard error with
// `errors`.
CliRun DefogCli(const std::string& args, bool errors = false) {
  return test::Run(std::string(KAVRIN_CLI_PATH) + " defog " + args +
                   (errors ? " 2>&1 >/dev/null" : " 2>/dev/null"));
}

class CmdDefog : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::TestTempDir("cmd_defog");
    // 3-channel scene written losslessly; alpha is not part of a picture file.
    const DibBitmap scene = test::MakeBitmap32(160, 90, test::Scene);
    cv::Mat bgra(scene.height, scene.width, CV_8UC4, const_cast<std::uint8_t*>(scene.bits.data()),
                 static_cast<size_t>(scene.stride));
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    input_ = (dir_ / "scene.png").string();
    ASSERT_TRUE(cv::imwrite(input_, bgr));
    picture_ = bgr;
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string input_;
  cv::Mat picture_;
};

TEST_F(CmdDefog, WritesWhatTheFilterComputes) {
  const DibBitmap want = ImageToBitmap(DefogImage(picture_, 6.0));
  const cv::Mat want_mat(want.height, want.width, CV_8UC3,
                         const_cast<std::uint8_t*>(want.bits.data()),
                         static_cast<size_t>(want.stride));
  // Both formats are lossless, so the difference must be zero; the capital extension shows that
  // its case does not matter.
  for (const char* name : {"out.png", "out.BMP"}) {
    SCOPED_TRACE(name);
    const CliRun run = DefogCli(input_ + " " + Path(name) + " --level 6");
    ASSERT_EQ(run.status, 0);
    const cv::Mat got = cv::imread(Path(name), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(got.type(), CV_8UC3);
    ASSERT_EQ(got.size(), want_mat.size());
    EXPECT_EQ(cv::norm(got, want_mat, cv::NORM_INF), 0.0);
  }
  // JPEG is lossy: only a picture of the right size is asked for.
  ASSERT_EQ(DefogCli(input_ + " " + Path("out.jpg") + " --level 6").status, 0);
  EXPECT_EQ(cv::imread(Path("out.jpg")).size(), want_mat.size());
}

TEST_F(CmdDefog, JsonReportsScalesAndGamma) {
  const CliRun run = DefogCli(input_ + " " + Path("json.png") + " --level 3 --json");
  ASSERT_EQ(run.status, 0);
  DefogInfo info;
  DefogImage(picture_, 3.0, &info);
  const nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["width"], 160);
  EXPECT_EQ(j["height"], 90);
  EXPECT_EQ(j["level"], 3);
  // For width 160 the scales are ceil(0.6 / 4) = 1, ceil(15 / 4) = 4 and ceil(47 / 4) = 12.
  EXPECT_EQ(j["scales"], nlohmann::json::array({1, 4, 12}));
  EXPECT_DOUBLE_EQ(j["green_mean"].get<double>(), info.green_mean);
  EXPECT_DOUBLE_EQ(j["gamma"].get<double>(), info.gamma);
}

TEST_F(CmdDefog, ExitCodesSeparateBadUsageFromUnusableInput) {
  std::FILE* junk = std::fopen(Path("junk.png").c_str(), "wb");
  ASSERT_NE(junk, nullptr);
  std::fputs("not a picture", junk);
  std::fclose(junk);
  struct Case {
    const char* name;
    std::string args;
    int status;
  };
  // Status 2 stands for arguments that are wrong in themselves, 1 for well-formed arguments whose
  // files cannot be read or written.
  const Case cases[] = {
      {"level 0", input_ + " " + Path("a.png") + " --level 0", 2},
      {"level 16", input_ + " " + Path("a.png") + " --level 16", 2},
      {"no level", input_ + " " + Path("a.png"), 2},
      {"unknown output format", input_ + " " + Path("a.gif") + " --level 2", 2},
      {"missing input", Path("none.png") + " " + Path("a.png") + " --level 2", 1},
      {"input is no picture", Path("junk.png") + " " + Path("a.png") + " --level 2", 1},
      {"output folder missing", input_ + " " + Path("no/such/a.png") + " --level 2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DefogCli(c.args).status, c.status) << c.name;
  EXPECT_FALSE(fs::exists(Path("a.png")));
}

// The codecs load with the commands that handle picture files only: every other command
// starts without them, and a copy of the program that cannot find the picture module says so
// for defog and still runs the rest.
TEST_F(CmdDefog, PictureCodecsLoadOnlyForPictureCommands) {
  // What the dynamic loader maps at start, dependencies of dependencies included.
  const CliRun loaded = test::Run("LD_TRACE_LOADED_OBJECTS=1 " + std::string(KAVRIN_CLI_PATH));
  ASSERT_EQ(loaded.status, 0);
  EXPECT_NE(loaded.out.find("libopencv_core"), std::string::npos) << loaded.out;
  EXPECT_EQ(loaded.out.find("libopencv_imgcodecs"), std::string::npos) << loaded.out;

  const fs::path copy = dir_ / "kavrin-cli";
  fs::copy_file(KAVRIN_CLI_PATH, copy, fs::copy_options::overwrite_existing);
  const std::string installed = std::string(KAVRIN_PICTURE_MODULE_DIR) + "/kavrin_picture_files.so";
  if (fs::exists(installed)) GTEST_SKIP() << "an installed module would be found: " << installed;
  const CliRun defog =
      test::Run(copy.string() + " defog " + input_ + " " + Path("a.png") + " --level 2 2>&1");
  EXPECT_EQ(defog.status, 1);
  EXPECT_NE(defog.out.find("cannot load the picture codecs"), std::string::npos) << defog.out;
  EXPECT_FALSE(fs::exists(Path("a.png")));
  EXPECT_EQ(test::Run(copy.string() + " --help >/dev/null").status, 0);
}

// Pictures beyond the bound are refused from their header, before anything is decoded; the
// 20000x20000 one took tens of gigabytes when it was decoded and filtered.
TEST_F(CmdDefog, RefusesPicturesBeyondTheBound) {
  struct Case {
    std::uint32_t width, height;
  };
  for (const Case c : {Case{20000, 20000}, Case{3841, 2160}, Case{1, 8294401}}) {
    const std::string name = "big" + std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> png = BlackPng(c.width, c.height);
    ASSERT_LT(png.size(), 2u << 20);
    std::FILE* f = std::fopen(Path((name + ".png").c_str()).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    const CliRun run = DefogCli(
        Path((name + ".png").c_str()) + " " + Path((name + "-out.png").c_str()) + " --level 3",
        true);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(name.substr(3) + " pixels; at most 8294400 pixels"), std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(Path((name + "-out.png").c_str())));
  }
  // Formats whose size is not read from the header are not taken either.
  ASSERT_TRUE(cv::imwrite(Path("scene.tiff"), picture_));
  const CliRun tiff = DefogCli(Path("scene.tiff") + " " + Path("t.png") + " --level 3", true);
  EXPECT_EQ(tiff.status, 1);
  EXPECT_NE(tiff.out.find("not a PNG, JPEG or BMP picture"), std::string::npos) << tiff.out;
}

// The header reader agrees with the encoders on each format and refuses cut headers.
TEST(PictureHeader, SizesOfEncodedPictures) {
  const cv::Mat picture(37, 91, CV_8UC3, cv::Scalar(10, 20, 30));
  for (const char* ext : {".png", ".jpg", ".bmp"}) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(cv::imencode(ext, picture, bytes));
    cli::PictureSize size;
    ASSERT_TRUE(cli::ReadPictureSize(bytes.data(), bytes.size(), &size)) << ext;
    EXPECT_EQ(size.width, 91) << ext;
    EXPECT_EQ(size.height, 37) << ext;
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{20}})
      EXPECT_FALSE(cli::ReadPictureSize(bytes.data(), cut, &size)) << ext << " cut at " << cut;
  }
  // A JPEG whose frame header follows a large metadata segment, and a top-down BMP.
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg));
  std::vector<std::uint8_t> app = {0xFF, 0xE1, 0xFF, 0xFF};
  app.resize(2 + 0xFFFF, 'x');
  jpeg.insert(jpeg.begin() + 2, app.begin(), app.end());
  cli::PictureSize size;
  ASSERT_TRUE(cli::ReadPictureSize(jpeg.data(), jpeg.size(), &size));
  EXPECT_EQ(size.width, 91);
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(cv::imencode(".bmp", picture, bmp));
  const std::int32_t top_down = -37;
  std::memcpy(bmp.data() + 22, &top_down, 4);
  ASSERT_TRUE(cli::ReadPictureSize(bmp.data(), bmp.size(), &size));
  EXPECT_EQ(size.height, 37);
}

}  // namespace
}  // namespace kavrin
