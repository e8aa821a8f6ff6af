#include "platform/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/platform/test_dir.h"

namespace fs = std::filesystem;
using kavrin::RegistryStore;
using kavrin::RegType;
using kavrin::RegValue;
using kavrin::testing::FreshTestDir;
using kavrin::testing::ReadText;
using kavrin::testing::WriteText;

namespace {

const char kKey[] = "Software\\Ardentia\\Setting";

// Each int is cut to its low eight bits, so 0x80 and 0xff go in as written.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

}  // namespace

TEST(RegistryStore, ValuesOfEveryTypeSurviveANewStoreAndAnotherProcess) {
  // The test never makes the cfg folder, so the first SetValue can succeed only if the store
  // creates missing parents.
  const std::string path = (FreshTestDir() / "cfg" / "registry.txt").string();
  // The odd text mixes characters that a quoted, line-based file cannot hold as they are. The
  // space after \x01 matters: without it the compiler would read \x01e as one character.
  const std::vector<std::pair<std::string, RegValue>> values = {
      {"Volume", RegValue::Dword(64)},
      {"Big", RegValue::Dword(0xFFFFFFFFu)},
      {"RearCamSync", RegValue::Text("0.5")},
      {"Odd text", RegValue::Text("quote \" back \\ line\nbreak\ttab \x01 end 한국어")},
      {"Empty", RegValue::Text("")},
      {"Blob", RegValue::Binary(Bytes({0, 1, 0x7f, 0x80, 0xff}))},
      {"No bytes", RegValue::Binary({})},
      // Typed values whose bytes do not fit their type's usual shape keep type and bytes.
      {"Short dword", RegValue{RegType::kDword, Bytes({0xf4, 0x01})}},
      {"Unterminated text", RegValue{RegType::kSz, Bytes({'0', '.', '5'})}},
      {"Other type", RegValue{static_cast<RegType>(11), Bytes({1, 2, 3, 4, 5, 6, 7, 8})}},
  };
  {
    // The inner block ends this store before the next one opens the same path.
    RegistryStore store(path);
    for (const auto& [name, value] : values) ASSERT_TRUE(store.SetValue(kKey, name, value)) << name;
  }
  RegistryStore fresh(path);
  for (const auto& [name, value] : values) {
    auto read = fresh.QueryValue(kKey, name);
    ASSERT_TRUE(read.has_value()) << name;
    EXPECT_EQ(*read, value) << name;
  }

  // Another process sees the values and its change is seen here.
  pid_t child = fork();
  // The child leaves through _exit, so it neither returns into gtest nor flushes output buffers
  // copied from the parent.
  if (child == 0) {
    RegistryStore store(path);
    bool ok = store.QueryValue(kKey, "Volume") == RegValue::Dword(64) &&
              store.SetValue(kKey, "Speed", RegValue::Dword(5));
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // This store had already read the key before the child wrote Speed, so it must notice the
  // changed file and not answer from what it loaded earlier.
  EXPECT_EQ(fresh.QueryValue(kKey, "Speed"), RegValue::Dword(5));
}

TEST(RegistryStore, FileIsReadableTextThatAHandEditCanChange) {
  const fs::path path = FreshTestDir() / "registry.txt";
  RegistryStore store(path.string());
  ASSERT_TRUE(store.SetValue(kKey, "Volume", RegValue::Dword(64)));
  ASSERT_TRUE(store.SetValue("SOFTWARE\\Ardentia\\conf", "RearCamSync", RegValue::Text("0.5")));
  ASSERT_TRUE(store.SetValue(kKey, "Typed", RegValue::Text("dword:1")));
  ASSERT_TRUE(store.SetValue(kKey, "Spaced", RegValue::Text(" a\nb")));
  const std::string text = ReadText(path);
  EXPECT_EQ(text.rfind("# Kavrin settings: ", 0), 0u) << text;
  EXPECT_NE(text.find("[Software\\Ardentia\\Setting]\nVolume=dword:64\nTyped=text:dword:1\n"
                      "Spaced=\\sa\\nb\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[SOFTWARE\\Ardentia\\conf]\nRearCamSync=0.5\n"), std::string::npos) << text;
  EXPECT_EQ(store.QueryValue(kKey, "Typed"), RegValue::Text("dword:1"));
  EXPECT_EQ(store.QueryValue(kKey, "Spaced"), RegValue::Text(" a\nb"));

  // A hand-edited file in the old form ("name"=…): it is read in full, broken lines are
  // skipped, and they stay in the file.
  WriteText(path,
            "# edited by hand\n"
            "\"Orphan\"=dword:1\n"
            "[Software/Ardentia/Kavrin/Settings/SystemColor]\r\n"
            "  \"clrBase\" = dword:0x007D12CD\r\n"
            "\"Broken\"=dword:12x\n"
            "\"Too big\"=dword:4294967296\n"
            "\"Bad hex\"=hex:0g\n"
            "no quotes=dword:1\n"
            "[Software\\Ardentia\\Setting]\n"
            "\"Speed\"=hex:05, 00 ,00,00\n"
            "\"speed\"=dword:6\n");
  EXPECT_EQ(store.QueryValue("software\\ardentia\\kavrin\\settings\\systemcolor", "CLRBASE"),
            RegValue::Dword(0x007D12CD));
  for (const char* name : {"Broken", "Too big", "Bad hex", "Orphan"})
    EXPECT_FALSE(store.QueryValue("Software\\Ardentia\\Kavrin\\Settings\\SystemColor", name))
        << name;
  // Names compare without regard to case: the later line wins.
  EXPECT_EQ(store.QueryValue(kKey, "Speed"), RegValue::Dword(6));
  EXPECT_EQ(store.ValueNames(kKey), std::vector<std::string>({"Speed"}));
  // The first change writes the new form with the old values, and keeps the broken lines.
  ASSERT_TRUE(store.SetValue(kKey, "Volume", RegValue::Dword(9)));
  const std::string rewritten = ReadText(path);
  EXPECT_NE(rewritten.find("clrBase=dword:8196813\n"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("\"Broken\"=dword:12x"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("# Orphan=dword:1\n"), std::string::npos) << rewritten;
  EXPECT_EQ(RegistryStore(path.string())
                .QueryValue("Software\\Ardentia\\Kavrin\\Settings\\SystemColor", "clrBase"),
            RegValue::Dword(0x007D12CD));
  EXPECT_EQ(store.QueryValue(kKey, "Speed"), RegValue::Dword(6));
  EXPECT_EQ(store.QueryValue(kKey, "Volume"), RegValue::Dword(9));
}

// Hand edits of the new form survive a rewrite: comments, a comment after a value, a byte
// order mark before the first key, and lines GKeyFile cannot read.
TEST(RegistryStore, HandEditsSurviveARewrite) {
  const fs::path path = FreshTestDir() / "registry.txt";
  WriteText(path,
            "\xEF\xBB\xBF[Software\\Ardentia\\Setting]\n"
            "# loud enough for the motorway\n"
            "Volume=dword:100 # was 64\n"
            "Speed = dword:0x5\n"
            "what is this line\n"
            "Blob=hex:01, 02,ff # three bytes\n"
            "Bad=dword:12x\n"
            "\n"
            "[SOFTWARE\\Ardentia\\conf]\n"
            "; an old-style comment\n"
            "RearCamSync=0.25 # a quarter\n");
  RegistryStore store(path.string());
  EXPECT_EQ(store.QueryValue(kKey, "Volume"), RegValue::Dword(100));
  EXPECT_EQ(store.QueryValue(kKey, "speed"), RegValue::Dword(5));
  EXPECT_EQ(store.QueryValue(kKey, "Blob"), RegValue::Binary(Bytes({1, 2, 0xff})));
  EXPECT_FALSE(store.QueryValue(kKey, "Bad")) << "a broken typed value is no value";
  EXPECT_EQ(store.QueryValue("Software\\Ardentia\\conf", "RearCamSync"),
            RegValue::Text("0.25 # a quarter"));

  ASSERT_TRUE(store.SetValue(kKey, "Speed", RegValue::Dword(2)));
  const std::string text = ReadText(path);
  for (const char* kept :
       {"\xEF\xBB\xBF[Software\\Ardentia\\Setting]\n", "# loud enough for the motorway\n",
        "Volume=dword:100 # was 64\n", "# what is this line\n",
        "Blob=hex:01, 02,ff # three bytes\n", "Bad=dword:12x\n", "# ; an old-style comment\n",
        "RearCamSync=0.25 # a quarter\n"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
  EXPECT_EQ(store.QueryValue(kKey, "Speed"), RegValue::Dword(2));
  EXPECT_EQ(store.QueryValue(kKey, "Volume"), RegValue::Dword(100));
}

// Damaged or repeated lines read the same before and after the file is rewritten for a
// change of another value, and a change of a name given several times sticks.
TEST(RegistryStore, OddLinesReadTheSameAfterARewrite) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string lines;  // below the group line
    const char* name;
  } cases[] = {
      {"a carriage return before a NUL", "Skin=abc\r\0\0junk\nSpeed=dword:3\0\n"s, "Skin"},
      {"carriage returns before the end", "Skin=abc\r\r\r\r\n"s, "Skin"},
      {"a name given twice", "Skin=one\nSpeed=dword:1\nSkin=two\n"s, "Skin"},
      {"an old-form line after a carriage return", "\r\"Skin\"=\"abc\"\n"s, "Skin"},
      {"a group given twice", "Skin=one\n[Software\\Ardentia\\Setting]\nSkin=two\n"s, "Skin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = FreshTestDir() / "registry.txt";
    WriteText(path, "[Software\\Ardentia\\Setting]\n" + c.lines);
    RegistryStore store(path.string());
    const std::optional<RegValue> before = store.QueryValue(kKey, c.name);
    ASSERT_TRUE(before);
    ASSERT_TRUE(store.SetValue(kKey, "Volume", RegValue::Dword(7)));
    EXPECT_EQ(store.QueryValue(kKey, c.name), before);
    ASSERT_TRUE(store.SetValue(kKey, "Volume", RegValue::Dword(8)));
    EXPECT_EQ(store.QueryValue(kKey, c.name), before);
    EXPECT_EQ(ReadText(path).find('\0'), std::string::npos);
  }
}

TEST(RegistryStore, ChangeOfANameGivenSeveralTimesSticks) {
  const fs::path path = FreshTestDir() / "registry.txt";
  WriteText(path,
            "[Software\\Ardentia\\Setting]\n"
            "VoluMe=dword:1\n"
            "Volume=dword:64 # loud\n"
            "Volume=dword:3\n");
  RegistryStore store(path.string());
  EXPECT_EQ(store.QueryValue(kKey, "volume"), RegValue::Dword(3)) << "the last line wins";
  ASSERT_TRUE(store.SetValue(kKey, "Volume", RegValue::Dword(77)));
  EXPECT_EQ(store.QueryValue(kKey, "volume"), RegValue::Dword(77));
  EXPECT_EQ(RegistryStore(path.string()).QueryValue(kKey, "VOLUME"), RegValue::Dword(77));
  ASSERT_TRUE(store.DeleteValue(kKey, "Volume"));
  EXPECT_FALSE(store.QueryValue(kKey, "volume"));
  EXPECT_NE(ReadText(path).find("dword:64 # loud"), std::string::npos) << "the hand edit is kept";
}

// A large hand-made file (40,000 entries, 1.5 MB) is read whole, and its entries stay
// apart: each name has its own value.
TEST(RegistryStore, LargeFileIsReadWhole) {
  const fs::path path = FreshTestDir() / "registry.txt";
  std::string text = "[Software\\Ardentia\\Setting]\n";
  for (int i = 0; i < 40000; ++i)
    text += "Entry" + std::to_string(i) + "=dword:" + std::to_string(i * 7) + " # filler filler\n";
  ASSERT_GT(text.size(), 1500000u);
  WriteText(path, text);
  RegistryStore store(path.string());
  for (int i : {0, 1, 19999, 39999})
    EXPECT_EQ(store.QueryValue(kKey, "entry" + std::to_string(i)),
              RegValue::Dword(static_cast<std::uint32_t>(i * 7)))
        << i;
  EXPECT_EQ(store.ValueNames(kKey).size(), 40000u);
  ASSERT_TRUE(store.SetValue(kKey, "Volume", RegValue::Dword(3)));
  EXPECT_EQ(RegistryStore(path.string()).ValueNames(kKey).size(), 40001u);
}

// Names and key paths the file cannot carry are refused, never written half.
TEST(RegistryStore, UnstorableNamesAreRefused) {
  RegistryStore store((FreshTestDir() / "registry.txt").string());
  for (const char* name :
       {"", "a=b", "a[b]", " lead", "trail ", "#c", "\"q\"", "two\nlines", "bad\xff"})
    EXPECT_FALSE(store.SetValue(kKey, name, RegValue::Dword(1))) << name;
  EXPECT_FALSE(store.SetValue("Software\\A]b", "Volume", RegValue::Dword(1)));
  EXPECT_FALSE(store.OpenKey("Software\\A[b", true));
  EXPECT_TRUE(store.ValueNames(kKey).empty());
  EXPECT_TRUE(store.SetValue(kKey, "Name with spaces and 한국어", RegValue::Dword(1)));
  EXPECT_EQ(store.QueryValue(kKey, "NAME WITH SPACES AND 한국어"), RegValue::Dword(1));
}

TEST(RegistryStore, KeysOpenCreateAndDelete) {
  RegistryStore store((FreshTestDir() / "sub" / "registry.txt").string());
  // The second argument asks for creation. Without it a missing key is a plain failure and nothing
  // is written.
  EXPECT_FALSE(store.OpenKey(kKey, false));
  EXPECT_FALSE(fs::exists(store.file_path())) << "reading must not create the file";
  EXPECT_TRUE(store.OpenKey(kKey, true));
  // Case, slash direction and a trailing slash make no difference to which key is meant.
  EXPECT_TRUE(store.OpenKey("SOFTWARE/ARDENTIA/SETTING/", false));
  EXPECT_TRUE(store.OpenKey("Software\\Ardentia", false)) << "a parent of a key exists";
  // Arden is only the beginning of the name Ardentia. Parents must match at a separator, not as a
  // bare string prefix.
  EXPECT_FALSE(store.OpenKey("Software\\Arden", false));
  // An empty key name is refused even when creation is asked for.
  EXPECT_FALSE(store.OpenKey("", true));

  ASSERT_TRUE(store.SetValue(kKey, "Volume", RegValue::Dword(1)));
  ASSERT_TRUE(store.SetValue("Software\\Ardentia\\conf", "RearCamSync", RegValue::Text("1")));
  ASSERT_TRUE(store.SetValue("Software\\Other", "Keep", RegValue::Dword(2)));
  EXPECT_TRUE(store.DeleteValue(kKey, "VOLUME"));
  EXPECT_FALSE(store.DeleteValue(kKey, "Volume"));
  EXPECT_TRUE(store.OpenKey(kKey, false)) << "an emptied key stays";
  // Deleting a key takes its whole subtree, so Setting and conf both go while the sibling key
  // Other keeps its value.
  EXPECT_TRUE(store.DeleteKey("software\\ardentia"));
  EXPECT_FALSE(store.OpenKey(kKey, false));
  EXPECT_FALSE(store.QueryValue("Software\\Ardentia\\conf", "RearCamSync"));
  EXPECT_EQ(store.QueryValue("Software\\Other", "Keep"), RegValue::Dword(2));
}

TEST(RegistryStore, UnusableFilesAreReportedAndNeverOverwritten) {
  const fs::path dir = FreshTestDir();
  // The path is a folder: nothing reads, nothing writes.
  fs::create_directories(dir / "folder.txt");
  RegistryStore folder((dir / "folder.txt").string());
  EXPECT_FALSE(folder.OpenKey(kKey, true));
  EXPECT_FALSE(folder.SetValue(kKey, "Volume", RegValue::Dword(1)));
  EXPECT_FALSE(folder.QueryValue(kKey, "Volume"));

  // A FIFO in the file's place: nothing waits for a writer that never comes.
  ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  RegistryStore fifo((dir / "fifo.txt").string());
  EXPECT_FALSE(fifo.QueryValue(kKey, "Volume"));
  EXPECT_FALSE(fifo.OpenKey(kKey, true));
  EXPECT_FALSE(fifo.SetValue(kKey, "Volume", RegValue::Dword(1)));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.txt"));

  // A file beyond the size limit is not read, and not replaced.
  const fs::path big = dir / "big.txt";
  WriteText(big, "[Software\\Ardentia\\Setting]\nVolume=dword:1\n# " + std::string(17u << 20, 'x') +
                     "\n");
  RegistryStore large(big.string());
  EXPECT_FALSE(large.QueryValue(kKey, "Volume"));
  EXPECT_FALSE(large.SetValue(kKey, "Volume", RegValue::Dword(2)));
  EXPECT_GT(fs::file_size(big), 17u << 20);

  // The folder cannot be made because a file is in its way.
  WriteText(dir / "blocker", "x");
  RegistryStore blocked((dir / "blocker" / "registry.txt").string());
  EXPECT_FALSE(blocked.SetValue(kKey, "Volume", RegValue::Dword(1)));
  EXPECT_EQ(ReadText(dir / "blocker"), "x");
}

TEST(RegistryStore, ChangesFromTwoProcessesAtOnceAreAllKept) {
  const std::string path = (FreshTestDir() / "registry.txt").string();
  // Child 0 writes p0_0 to p0_39 and child 1 writes p1_0 to p1_39, so 80 names must remain. If one
  // process could load the file, and the other save before the first wrote back, the second change
  // would be lost and the count would fall short.
  constexpr int kEach = 40;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    // Both children are started before either is waited for, so that their writes overlap.
    children[c] = fork();
    if (children[c] == 0) {
      RegistryStore store(path);
      for (int i = 0; i < kEach; ++i)
        if (!store.SetValue(kKey, "p" + std::to_string(c) + "_" + std::to_string(i),
                            RegValue::Dword(i)))
          _exit(1);
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(RegistryStore(path).ValueNames(kKey).size(), 2u * kEach);
}

// A writer killed while it writes leaves the previous file whole: every kill below happens
// while the save's temporary file exists (it is given its full size before it is written).
TEST(RegistryStore, WriterKilledMidWriteLeavesTheOldFileWhole) {
  const fs::path dir = FreshTestDir();
  const std::string path = (dir / "registry.txt").string();
  // The temporary files of the save: "registry.txt.XXXXXX" next to the file.
  auto temporaries = [&] {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("registry.txt.", 0) == 0 && name != "registry.txt.lock") out.push_back(e);
    }
    return out;
  };
  constexpr std::size_t kBlob = 2u << 20;  // about 6 MB of text: the write takes a while
  auto blob = [&](int generation) {
    return RegValue::Binary(std::vector<std::uint8_t>(kBlob, std::uint8_t(generation)));
  };
  RegistryStore store(path);
  ASSERT_TRUE(store.SetValue(kKey, "Blob", blob(1)));
  ASSERT_TRUE(store.SetValue(kKey, "Generation", RegValue::Dword(1)));

  int partial_kills = 0;
  for (int round = 0; round < 12; ++round) {
    for (const fs::path& t : temporaries()) fs::remove(t);
    pid_t child = fork();
    if (child == 0) {
      // Nothing may carry the child back into the test: it only writes until it is killed.
      try {
        RegistryStore writer(path);
        for (int g = 2;; ++g) writer.SetValue(kKey, "Blob", blob(g));
      } catch (...) {
      }
      _exit(1);
    }
    // Kill as soon as the temporary file exists.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool caught = false;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!temporaries().empty()) {
        kill(child, SIGKILL);
        caught = true;
        break;
      }
    }
    if (!caught) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    partial_kills += caught;

    // The file holds one complete generation: every byte of the blob the same.
    RegistryStore reader(path);
    auto value = reader.QueryValue(kKey, "Blob");
    ASSERT_TRUE(value.has_value()) << "round " << round;
    ASSERT_EQ(value->data.size(), kBlob);
    for (std::uint8_t b : value->data) ASSERT_EQ(b, value->data[0]);
    EXPECT_EQ(reader.QueryValue(kKey, "Generation"), RegValue::Dword(1)) << "round " << round;
  }
  EXPECT_GT(partial_kills, 0) << "no kill landed in the middle of a write";

  // The next writer carries on beside the killed one's temporary file and leaves none itself.
  const std::size_t stale = temporaries().size();
  ASSERT_TRUE(store.SetValue(kKey, "Generation", RegValue::Dword(2)));
  EXPECT_EQ(RegistryStore(path).QueryValue(kKey, "Generation"), RegValue::Dword(2));
  EXPECT_EQ(temporaries().size(), stale);
}

TEST(RegistryStore, UserFileFollowsXdgConfigHome) {
  const fs::path dir = FreshTestDir();
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(RegistryStore::UserFilePath(), (dir / "Ardentia" / "registry.txt").string());
  // A relative path is not accepted, so the result falls back to .config under HOME, which is
  // pointed at the test folder to make it predictable.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  setenv("HOME", dir.c_str(), 1);
  EXPECT_EQ(RegistryStore::UserFilePath(),
            (dir / ".config" / "Ardentia" / "registry.txt").string());
}
