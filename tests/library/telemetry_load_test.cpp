// The AVI and MOV telemetry readers on generated recordings, complete and damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "library/avi_header.h"
#include "library/clip_name.h"
#include "library/data_dir.h"
#include "library/telemetry.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using test::TempDir;

// The clip's telemetry record as the library prepares it before a load.
ClipTelemetry Prepared(std::string path) {
  HeaderInfo h;
  // The container is picked from the file name, not from the bytes: a name with upper-case ".MOV"
  // in it is read as MOV and any other as AVI.
  int container =
      FileNameOf(path).find(".MOV") != std::string::npos ? CONTAINER_MOV : CONTAINER_AVI;
  ReadClipHeader(path, container, &h);
  ClipTelemetry t;
  // The sample and fix counts keep their defaults, which the tests need because a load leaves a
  // clip alone once it has samples.
  t.total_frames = h.total_frames;
  t.frame_rate = h.video_streams[0].frame_rate;
  t.text_stream_index = h.text_stream_index;
  return t;
}

std::string Write(const TempDir& dir, const fixtures::ClipSpec& spec,
                  const char* name = "2017_0125_103000_NOR_0001.AVI") {
  std::string p = dir / name;
  std::string error;
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
  // that returns a string. After a failed write the path still comes back and the test runs on.
  EXPECT_TRUE(fixtures::WriteClip(p, spec, &error)) << error;
  return p;
}

TEST(LoadAviTelemetry, TextStreamClip) {
  TempDir dir;
  // The expected counts fit 30 frames a second, so 95 frames end five frames into second 3 and the
  // last GPS slot belongs to a second that is not full.
  fixtures::ClipSpec spec = test::SmallClip(Generation::kTextStream, 95);
  spec.drive_offset = 40;  // moving
  std::string p = Write(dir, spec);
  ClipTelemetry t = Prepared(p);
  LoadAviTelemetry(t, p);
  fixtures::ClipTelemetryPlan plan = fixtures::PlanTelemetry(spec);

  ASSERT_EQ(t.g_count, 95);
  // Count and vector size are separate values, so both are checked, with ASSERT because the loop
  // below indexes up to the count.
  ASSERT_EQ(t.g_samples.size(), 95u);
  for (int i = 0; i < 95; ++i) {  // written with three decimals
    // The margin is half of the last printed digit: 0.1234 written as 0.123 is off by 0.0004 and
    // passes.
    EXPECT_NEAR(t.g_samples[static_cast<size_t>(i)].x, plan.per_frame[static_cast<size_t>(i)].x,
                5e-4)
        << i;
    EXPECT_NEAR(t.g_samples[static_cast<size_t>(i)].z, plan.per_frame[static_cast<size_t>(i)].z,
                5e-4)
        << i;
  }
  ASSERT_EQ(t.gps_count, 4);  // seconds 0 to 3
  ASSERT_EQ(t.gps_fixes.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const GpsFix& f = t.gps_fixes[static_cast<size_t>(k)];
    const fixtures::TrackPoint& want = plan.per_second[static_cast<size_t>(k)];
    EXPECT_EQ(f.status, 'A');
    EXPECT_EQ(f.filled, 2);
    EXPECT_NEAR(f.latitude, want.latitude, 5e-7) << k;
    EXPECT_NEAR(f.longitude, want.longitude, 5e-7) << k;
    // Text clips give km/h, and 0.5 leaves room for rounding to a whole number. The header atom
    // test below expects knots instead.
    EXPECT_NEAR(f.speed, want.speed_kmh, 0.5) << k;
    EXPECT_EQ(f.year, 0);  // text lines carry no fix date
  }
}

TEST(LoadAviTelemetry, LinesWithAndWithoutIdentifierAndPosition) {
  TempDir dir;
  fixtures::ClipSpec plain = test::SmallClip(Generation::kTextStream, 40);
  // The two copies differ from plain in one text option each, so a difference in the samples can
  // only come from how the changed line is read.
  fixtures::ClipSpec ident = plain;
  ident.text.identifier = true;
  fixtures::ClipSpec no_gps = plain;
  no_gps.text.gps = false;
  std::string a = Write(dir, plain, "2017_0125_103000_NOR_0001.AVI");
  std::string b = Write(dir, ident, "2017_0125_103100_NOR_0001.AVI");
  std::string c = Write(dir, no_gps, "2017_0125_103200_NOR_0001.AVI");
  ClipTelemetry ta = Prepared(a), tb = Prepared(b), tc = Prepared(c);
  LoadAviTelemetry(ta, a);
  LoadAviTelemetry(tb, b);
  LoadAviTelemetry(tc, c);
  ASSERT_EQ(ta.g_count, 40);
  ASSERT_EQ(tb.g_count, 40);
  ASSERT_EQ(tc.g_count, 40);
  // Compared bit for bit, without a margin: neither an added identifier nor a missing position may
  // change what is read as acceleration.
  EXPECT_EQ(0, std::memcmp(ta.g_samples.data(), tb.g_samples.data(), 40 * sizeof(GSample)));
  EXPECT_EQ(0, std::memcmp(ta.g_samples.data(), tc.g_samples.data(), 40 * sizeof(GSample)));
  // Forty frames reach into second 1, which makes slots 0 and 1 even though no line has a position
  // to put in them.
  EXPECT_EQ(tc.gps_count, 2);  // a slot per second, without positions
  EXPECT_EQ(tc.gps_fixes[0].status, 0);
  EXPECT_EQ(tb.gps_fixes[1].latitude, ta.gps_fixes[1].latitude);
}

TEST(LoadAviTelemetry, HeaderAtomClip) {
  TempDir dir;
  fixtures::ClipSpec spec = test::SmallClip(Generation::kHeaderAtoms, 90);
  spec.drive_offset = 100;
  std::string p = Write(dir, spec);
  ClipTelemetry t = Prepared(p);
  LoadAviTelemetry(t, p);
  fixtures::ClipTelemetryPlan plan = fixtures::PlanTelemetry(spec);
  // The count comes from the plan because header atoms do not hold one sample per frame: in the
  // LoadClip test 60 frames give 20 samples.
  ASSERT_EQ(t.g_count, static_cast<int>(plan.sensor.size()));
  // These samples are stored as binary floats, so they must come back exactly, unlike the rounded
  // text values.
  EXPECT_EQ(
      0, std::memcmp(t.g_samples.data(), plan.sensor.data(), plan.sensor.size() * sizeof(GSample)));
  ASSERT_EQ(t.gps_count, 3);
  for (int k = 0; k < 3; ++k) {
    const GpsFix& f = t.gps_fixes[static_cast<size_t>(k)];
    const fixtures::StartTime& utc = plan.utc_per_second[static_cast<size_t>(k)];
    EXPECT_EQ(f.is_rmc, 1);
    EXPECT_EQ(f.filled, 0);
    EXPECT_NEAR(f.latitude, plan.per_second[static_cast<size_t>(k)].latitude, 1e-6);
    // The plan is in km/h and a knot is 1.852 km/h, so a planned 37.04 must load as 20.
    EXPECT_NEAR(f.speed, plan.per_second[static_cast<size_t>(k)].speed_kmh / 1.852, 0.05);  // knots
    EXPECT_EQ((std::vector<int>{f.year, f.month, f.day, f.hour, f.minute, f.second}),
              (std::vector<int>{utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second}));
  }
  EXPECT_EQ(t.gps_fixes[0].hour, 1);  // 10:30 local is 01:30 UTC
}

TEST(LoadAviTelemetry, DamagedHeaderAtomsKeepWhatIsThere) {
  const std::string rmc =
      fixtures::NmeaRmc(fixtures::StartTime{}, fixtures::TrackPoint{37.5, 127.0, 20, 0, true});
  std::vector<fixtures::GValue> ten(10, fixtures::GValue{0.25f, -0.5f, 1.0f});
  struct Case {
    const char* name;
    Bytes payload;
    int fixes, samples;
  };
  Bytes sens_claims_more = fixtures::HeaderAtoms({rmc, rmc}, ten);
  // SENS is the last atom: an 8-byte header and ten samples of three 4-byte floats, 120 bytes.
  // Counting back 128 from the end lands on the first byte of its size.
  std::size_t sens = sens_claims_more.size() - (8 + 120);
  // Atom sizes are big-endian, so the first byte is the highest one and 0x00000080 becomes
  // 0x01000080.
  sens_claims_more[sens] = 0x01;  // SENS says 16 MiB of samples; the chunk holds 10
  Bytes record_past_end = fixtures::HeaderAtoms({rmc, rmc, rmc}, ten);
  // The offset skips the atom header (8), two whole records (8 bytes of header plus the sentence
  // each) and the first 4 bytes of the third record's header. Record lengths are little-endian,
  // unlike atom sizes, hence SetU32.
  test::SetU32(record_past_end, 8 + 2 * (8 + rmc.size()) + 4, 1000);  // third record's length
  Bytes gpsr_too_big = fixtures::HeaderAtoms({rmc}, ten);
  gpsr_too_big[0] = 0x7F;  // GPSR claims 2 GiB: no SENS is found after it
  Bytes no_gpsr = fixtures::Atom("SENS", fixtures::SensPayload(ten));
  // The last two numbers are the fixes and samples expected. A bad record length costs that record
  // alone, since SENS is found through the size of GPSR; a bad GPSR size keeps its record but
  // loses the SENS behind it.
  Case cases[] = {{"SENS claims more", sens_claims_more, 2, 10},
                  {"record past the payload", record_past_end, 2, 10},
                  {"GPSR claims more", gpsr_too_big, 1, 0},
                  {"SENS only", no_gpsr, 0, 10},
                  {"empty", {}, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fixtures::ClipSpec spec = test::SmallClip(Generation::kHeaderAtoms, 12);
    // The payload replaces the telemetry the fixture would write, so the expected counts follow
    // from the case and not from the 12 frames.
    spec.strd_payload = c.payload;
    std::string p = Write(dir, spec);
    ClipTelemetry t = Prepared(p);
    LoadAviTelemetry(t, p);
    EXPECT_EQ(t.gps_count, c.fixes);
    EXPECT_EQ(t.g_count, c.samples);
    EXPECT_EQ(t.gps_fixes.size(), static_cast<size_t>(t.gps_count));
    if (c.samples) {
      // Index 9 is the last of the ten samples, so this also shows that the data was read right up
      // to its end.
      EXPECT_EQ(t.g_samples[9].x, 0.25f);
    }
  }
}

// Text chunks around the 128-byte limit: shorter lines are read, longer ones take a slot
// without values; an odd size is followed by its pad byte and the walk goes on after it.
TEST(LoadAviTelemetry, TextChunksAroundTheLengthLimit) {
  // The sizes lie on both sides of the limit and include the odd 127 and 129, which need a pad
  // byte.
  for (std::size_t size : {126u, 127u, 128u, 129u, 130u}) {
    SCOPED_TRACE(size);
    TempDir dir;
    fixtures::ClipSpec spec = test::SmallClip(Generation::kTextStream, 12);
    spec.raw_text_chunks = true;
    spec.text_line = [size](int frame, const std::string& line) {
      // Other frames get one or two NULs, so that each chunk is even and ends in at least one NUL:
      // 61 characters become 62, and 60 become 62 as well.
      if (frame != 5) return line + std::string(line.size() % 2 ? 1 : 2, '\0');  // even
      std::string l = line;
      // Frame 5 is brought to the exact size with spaces and gets no NUL, so its end is known from
      // the chunk size alone.
      l.resize(size, ' ');
      return l;
    };
    std::string p = Write(dir, spec);
    ClipTelemetry t = Prepared(p);
    testing::internal::CaptureStdout();
    LoadAviTelemetry(t, p);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(t.g_count, 12);
    // 127 is the longest line that is read; 128 already counts as too long. The frame count stays
    // 12 in both cases, so later samples keep their frame numbers.
    if (size >= 128) {
      EXPECT_EQ(t.g_samples[5].x, 0.0f);
      EXPECT_EQ(t.g_samples[5].z, 0.0f);
    } else {
      EXPECT_NE(t.g_samples[5].z, 0.0f);
    }
    // The last frame shows that the walk is still in step: a skipped pad byte after 127 or 129
    // would put every later chunk header one byte off.
    EXPECT_NE(t.g_samples[11].z, 0.0f);
  }
}

TEST(LoadAviTelemetry, BadAccelerationEndsTheLoadAndKeepsTheSamples) {
  TempDir dir;
  fixtures::ClipSpec spec = test::SmallClip(Generation::kTextStream, 30);
  spec.text_line = [](int frame, const std::string& line) {
    return frame == 20 ? std::string("QX410: 2017-01-25 10:30:00 ACC 1 2 3") : line;
  };
  std::string p = Write(dir, spec);
  ClipTelemetry t = Prepared(p);
  LoadAviTelemetry(t, p);
  // Frames 0 to 19 were stored before the bad line. The good lines after it, 21 to 29, are not
  // picked up again.
  EXPECT_EQ(t.g_count, 20);
  EXPECT_EQ(t.gps_count, 1);
}

TEST(LoadAviTelemetry, CutFilesAndRepeatedLoads) {
  TempDir dir;
  std::string p = Write(dir, test::SmallClip(Generation::kTextStream, 30));
  const Bytes whole = fixtures::ReadFileBytes(p);
  ClipTelemetry full = Prepared(p);
  LoadAviTelemetry(full, p);
  std::string cut = dir / "cut.AVI";
  // The odd step makes the cuts fall at even and odd offsets, in headers as well as in data,
  // starting with an empty file.
  for (std::size_t n = 0; n < whole.size(); n += 101) {
    ASSERT_TRUE(
        fixtures::WriteFileBytes(cut, Bytes(whole.begin(), whole.begin() + static_cast<long>(n))));
    // The prepared fields come from the whole clip, so the load itself has to cope with the cut
    // and is not stopped by a header that could not be read.
    ClipTelemetry t = full;
    // Counts and vectors must both be emptied. With samples left in place the load would do
    // nothing and the checks below would pass on the old data.
    t.gps_count = t.g_count = 0;
    t.gps_fixes.clear();
    t.g_samples.clear();
    LoadAviTelemetry(t, cut);
    ASSERT_LE(t.g_count, full.g_count);
    ASSERT_EQ(t.g_samples.size(), static_cast<size_t>(t.g_count));
    for (int i = 0; i < t.g_count; ++i)  // a prefix of the whole clip's samples
      ASSERT_EQ(t.g_samples[static_cast<size_t>(i)].y, full.g_samples[static_cast<size_t>(i)].y);
  }
  // A clip that has samples is not read again; a missing file gives nothing.
  ClipTelemetry again = full;
  LoadAviTelemetry(again, dir / "missing.AVI");
  EXPECT_EQ(again.g_count, full.g_count);
  ClipTelemetry none = Prepared(p);
  LoadAviTelemetry(none, dir / "missing.AVI");
  EXPECT_EQ(none.g_count + none.gps_count, 0);
}

TEST(LoadMovTelemetry, AtomsOfAGeneratedMov) {
  for (bool udta : {true, false}) {
    for (bool quicktime : {true, false}) {
      SCOPED_TRACE(std::string(udta ? "udta " : "top level ") + (quicktime ? "mhlr" : "mp4 hdlr"));
      TempDir dir;
      fixtures::MovSpec spec;
      spec.clip = test::SmallClip(Generation::kHeaderAtoms, 75);
      spec.atoms_in_udta = udta;
      spec.quicktime_handler = quicktime;
      std::string front;
      ASSERT_TRUE(fixtures::WriteMovPair(dir.path(), spec, "NOR", &front, nullptr));
      ClipTelemetry t = Prepared(front);
      // The header reader reports 1800 for this 75-frame clip; the load must replace that with the
      // count it finds in the file.
      EXPECT_EQ(t.total_frames, 1800);
      testing::internal::CaptureStdout();
      LoadMovTelemetry(t, front);
      // The text goes through C stdio, so it is flushed before the captured output is compared
      // word for word.
      std::fflush(stdout);
      std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(out, "frame_count = 75\n= GPSR_ATOM =\n");
      EXPECT_EQ(t.total_frames, 75);
      fixtures::ClipTelemetryPlan plan = fixtures::PlanTelemetry(spec.clip);
      ASSERT_EQ(t.gps_count, 3);
      EXPECT_NEAR(t.gps_fixes[2].longitude, plan.per_second[2].longitude, 1e-6);
      EXPECT_EQ(t.gps_fixes[2].year + t.gps_fixes[2].hour + t.gps_fixes[2].second,
                0);  // no date or time
      ASSERT_EQ(t.g_count, static_cast<int>(plan.sensor.size()));
      EXPECT_EQ(0, std::memcmp(t.g_samples.data(), plan.sensor.data(),
                               plan.sensor.size() * sizeof(GSample)));
    }
  }
}

TEST(LoadMovTelemetry, WithoutAVideoHandlerTheCountStays) {
  TempDir dir;
  fixtures::MovSpec spec;
  spec.clip = test::SmallClip(Generation::kHeaderAtoms, 20);
  spec.video_handler = false;
  std::string p = dir / "2017_0125_103000_NOR_00001.MOV";
  ASSERT_TRUE(fixtures::WriteFileBytes(p, fixtures::BuildMov(spec, 0)));
  // Built by hand instead of through Prepared, so that 1800 is a known value which the load must
  // leave alone.
  ClipTelemetry t;
  t.total_frames = 1800;
  testing::internal::CaptureStdout();
  LoadMovTelemetry(t, p);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(t.total_frames, 1800);
  EXPECT_GT(t.g_count, 0);
}

// Hand-built atom layouts: zero sizes, 64-bit sizes, sizes past the end, unknown types.
TEST(LoadMovTelemetry, DamagedAtomSizes) {
  const std::string rmc =
      fixtures::NmeaRmc(fixtures::StartTime{}, fixtures::TrackPoint{37.5, 127.0, 20, 0, true});
  const Bytes gpsr = fixtures::Atom("GPSR", fixtures::GpsrPayload({rmc, rmc}));
  const Bytes sens =
      fixtures::Atom("SENS", fixtures::SensPayload(std::vector<fixtures::GValue>(4)));
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  Bytes zero = {0, 0, 0, 0, 'f', 'r', 'e', 'e'};
  // A 32-bit size of 1 means that the real size follows the type as 64 bits. The header is then 16
  // bytes, and the ordinary 8-byte header of gpsr is dropped when its payload is appended.
  Bytes big64 = {0, 0, 0, 1, 'G', 'P', 'S', 'R', 0, 0, 0, 0, 0, 0, 0, 0};
  big64.insert(big64.end(), gpsr.begin() + 8, gpsr.end());
  const std::uint64_t n64 = big64.size();
  // Written big-endian, highest byte first: i = 0 shifts by 56 and i = 7 by 0. The size includes
  // the 16 header bytes.
  for (int i = 0; i < 8; ++i) big64[8 + i] = static_cast<std::uint8_t>(n64 >> (56 - 8 * i));
  Bytes huge64 = big64;
  huge64[8] = 0x7F;  // far past the end
  Bytes past_end = sens;
  past_end[0] = 0x10;  // SENS claims 256 MiB
  // The 64-bit size is 2^64 - 8. Added to a position it wraps to 8 bytes earlier, so a walk that
  // followed it could go round without end.
  Bytes backwards = {0,    0,    0,    1,    'f',  'r',  'e',  'e',
                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8};
  Bytes unknown = fixtures::Atom("abcd", {});
  // GPSR holds two records and SENS four samples, so the counts tell which atoms the walk reached.
  // An atom whose size runs past the end still gives the data that is there.
  struct Case {
    const char* name;
    Bytes file;
    int fixes, samples;
  } cases[] = {
      {"size 0 ends the walk", cat({zero, gpsr, sens}), 0, 0},
      {"64-bit size", cat({big64, sens}), 2, 4},
      {"64-bit size past the end", cat({huge64, sens}), 2, 0},
      {"size past the end", cat({gpsr, past_end}), 2, 4},
      {"unknown type ends the walk", cat({gpsr, unknown, sens}), 2, 0},
      {"size wrapping round to point backwards", cat({backwards, gpsr, sens}), 0, 0},
      {"truncated header", cat({gpsr, Bytes{0, 0, 0}}), 2, 0},
      {"container holds them",
       fixtures::Atom("moov", cat({fixtures::Atom("udta", cat({gpsr, sens}))})), 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string p = dir / "2017_0125_103000_NOR_00001.MOV";
    ASSERT_TRUE(fixtures::WriteFileBytes(p, c.file));
    ClipTelemetry t;
    t.total_frames = 1800;
    testing::internal::CaptureStdout();
    LoadMovTelemetry(t, p);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(t.gps_count, c.fixes);
    EXPECT_EQ(t.g_count, c.samples);
    // None of these layouts has a video handler, so the preset frame count must survive.
    EXPECT_EQ(t.total_frames, 1800);
  }
}

TEST(LoadClip, TelemetryIsReadWhenPlayedAndReleasedAfterwards) {
  TempDir dir;
  std::string p = Write(dir, test::SmallClip(Generation::kHeaderAtoms, 60));
  DataDirStruct lib;
  std::string key;
  ASSERT_GT(lib.ClassifyRecording(p, DUP_EQUAL_PATH, &key), 1);
  int n = -1;
  EXPECT_EQ(lib.GetGpsFixes(key, &n), nullptr);  // not read by the scan
  ClipRecord* rec = lib.LoadClip(key);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(lib.GetGpsFixes(key, &n), nullptr);
  EXPECT_EQ(n, 2);
  ASSERT_NE(lib.GetGSamples(key, &n), nullptr);
  // Sixty frames give two seconds of fixes and 20 samples.
  EXPECT_EQ(n, 20);
  EXPECT_EQ(lib.ReleaseTelemetry(key), 1);
  EXPECT_EQ(lib.GetGSamples(key, &n), nullptr);
  // n still held 20 from the call before, so the failed lookup itself must set it to 0.
  EXPECT_EQ(n, 0);
  // Releasing has to empty the record fully, because a clip that still had samples would not be
  // read a second time.
  ASSERT_NE(lib.LoadClip(key), nullptr);  // read again
  EXPECT_NE(lib.GetGSamples(key, &n), nullptr);
  EXPECT_EQ(n, 20);
}

}  // namespace
}  // namespace kavrin
