// The default skin as the build packs it: every component the windows use exists in every
// language with fitting rectangles and bitmaps; the panes keep 16:9; docked windows fit.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "skin/docking.h"
#include "skin/resource_library.h"
#include "skin/skin_components.h"
#include "skin/skin_description.h"
#include "skin/skin_windows.h"

using namespace kavrin;

namespace {

const int kLanguages[] = {1033, 1041, 1042, 1049};

// A parsed 24-bit BMP that keeps the file's bytes and reads pixels straight from them. At has no
// bounds check, so it needs ok to be true and coordinates inside the image.
struct Bmp {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
  int offset = 0, stride = 0;
  bool ok = false;
  // Pixel as 0xRRGGBB.
  std::uint32_t At(int x, int y) const {
    // BMP stores rows bottom up and channels as blue, green, red. In a 3 x 2 image with a stride
    // of 12, pixel (1, 0) is at offset + 1 * 12 + 3.
    const std::uint8_t* p = bytes.data() + offset + (height - 1 - y) * stride + 3 * x;
    return (p[2] << 16) | (p[1] << 8) | p[0];
  }
  bool HasMagenta() const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) == 0xFF00FF) return true;
    return false;
  }
};

// Returns a Bmp with ok false for data it cannot read. The bytes are taken by value so that they
// can be moved into the result.
Bmp ParseBmp(std::vector<std::uint8_t> bytes) {
  Bmp b;
  // Header numbers are little-endian and are put together byte by byte, which works for any
  // alignment.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                      (bytes[at + 3] << 24));
  };
  // The file header takes 14 bytes and the info header 40, so after this check the header reads
  // below stay within the data.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return b;
  b.offset = static_cast<int>(u32(10));
  b.width = static_cast<int>(u32(18));
  b.height = static_cast<int>(u32(22));
  const int bpp = bytes[28] | (bytes[29] << 8);
  // Rows are padded to a multiple of four bytes: width 3 needs 9 bytes and takes (9 + 3) / 4 * 4 =
  // 12.
  b.stride = (b.width * 3 + 3) / 4 * 4;
  // Accepts uncompressed 24-bit data that is completely present. A negative height marks a
  // top-down image and is refused, because At assumes bottom-up rows.
  b.ok = bpp == 24 && u32(30) == 0 && b.width > 0 && b.height > 0 &&
         bytes.size() >= static_cast<std::size_t>(b.offset + b.stride * b.height);
  // The move comes last because the header reads and the size check above still use the vector.
  b.bytes = std::move(bytes);
  return b;
}

// Opens the built library and parses its bitmaps once for the whole suite. The tests share both
// through static members and just read them, so their order does not matter.
class SkinContent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    library_ = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error).release();
    // A fatal failure returns from the function, so the loop below never dereferences a null
    // library.
    ASSERT_NE(library_, nullptr) << error;
    for (int i = 0; i < kBitmapNameCount; ++i) {
      const int id = BitmapIdForIndex(i);
      // A bitmap absent from the library still gets an entry, with ok false, so the first test can
      // report it by its id.
      bitmaps_->emplace(id, ParseBmp(library_->LoadBitmap(id)));
    }
  }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
  }
  // Parses the description anew on each call and returns it by value. Pointers from FindForRect
  // point into it, so tests keep it in a local variable.
  static SkinDescription Skin(int language) {
    return ParseSkinDescription(library_->LoadSkin(language));
  }
  // Converts position and size into edges. An unknown id gives an empty rectangle at the origin.
  static Rect RectOf(const SkinDescription& d, std::uint32_t id) {
    const ComponentRecord* r = d.FindForRect(id);
    return r ? Rect{r->x, r->y, r->x + r->width, r->y + r->height} : Rect{};
  }
  // An id outside the bitmap name table makes at() throw, which fails the test instead of adding
  // an empty entry.
  static const Bmp& BitmapOf(int id) { return bitmaps_->at(id); }

  static ResourceLibrary* library_;
  static inline std::map<int, Bmp>* bitmaps_ = new std::map<int, Bmp>;
};
ResourceLibrary* SkinContent::library_ = nullptr;

// Shared edges count as inside, so a component may fill its window completely.
bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
// Right and bottom edges are exclusive: a rectangle ending at x = 10 does not overlap one starting
// at x = 10.
bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

TEST_F(SkinContent, EveryBitmapOfTheNameTableIsA24BitBmp) {
  for (const auto& [id, bmp] : *bitmaps_) EXPECT_TRUE(bmp.ok) << "bitmap " << id;
}

// Walks the elements that the windows use and checks that each has a record of the right kind, a
// positive size and the images its kind needs.
TEST_F(SkinContent, EveryLanguageDefinesEveryComponentWithItsKindAndImages) {
  for (int lang : kLanguages) {
    const SkinDescription d = Skin(lang);
    for (const SkinWindow& w : SkinWindows()) {
      for (const SkinElement& e : w.elements) {
        const ComponentRecord* rec = d.FindForRect(e.id);
        // The record is dereferenced below, so a missing one has to end the test.
        ASSERT_NE(rec, nullptr) << lang << " " << w.name << std::hex << " 0x" << e.id;
        EXPECT_STREQ(KindName(rec->kind), ExpectedKind(e.kind)) << std::hex << e.id;
        EXPECT_GT(rec->width, 0) << std::hex << e.id;
        EXPECT_GT(rec->height, 0) << std::hex << e.id;
        const auto& ids = rec->bitmap_ids;
        // The bound is asserted before the index is used. The assertion leaves just the lambda, so
        // the remaining images and elements are still checked. An id of 0 means that the slot has
        // no bitmap.
        auto need = [&](std::size_t i) {
          ASSERT_LT(i, ids.size());
          EXPECT_NE(ids[i], 0) << lang << std::hex << " 0x" << e.id << " image " << std::dec << i;
        };
        // The slots required depend on the kind: a slider needs 0 and 4, for example, and its
        // other slots may stay empty.
        switch (e.kind) {
          case ElementKind::Button:
            need(0), need(1), need(2);
            break;
          case ElementKind::Slider:
            need(0), need(4);
            break;
          case ElementKind::Static3:
            need(0), need(1), need(2);
            break;
          case ElementKind::StaticPlain:
          case ElementKind::StaticTile:
          case ElementKind::AreaBitmap:
            need(0);
            break;
          case ElementKind::List:
            for (std::size_t i = 0; i < 13; ++i) need(i);
            break;
          case ElementKind::Area:
            break;
        }
      }
    }
  }
}

// Because the languages are proved equal here, the geometry and bitmap tests below can look at
// 1033 alone.
TEST_F(SkinContent, LanguagesShareOneLayoutAndItsImages) {
  const SkinDescription english = Skin(1033);
  for (int lang : {1041, 1042, 1049}) {
    const SkinDescription other = Skin(lang);
    for (int k = 0; k < kComponentKindCount; ++k) {
      // Equal sizes together with finding every English id in the other map prove that both hold
      // the same ids.
      ASSERT_EQ(other.maps[k].size(), english.maps[k].size()) << lang;
      for (const auto& [id, rec] : english.maps[k]) {
        const auto& o = other.maps[k].at(id);
        // Comparing arrays checks all four numbers at once and prints both sets when they differ.
        EXPECT_EQ((std::array{o.x, o.y, o.width, o.height}),
                  (std::array{rec.x, rec.y, rec.width, rec.height}))
            << lang << std::hex << " 0x" << id;
        EXPECT_EQ(o.bitmap_ids, rec.bitmap_ids) << lang << std::hex << " 0x" << id;
      }
    }
  }
}

TEST_F(SkinContent, NoComponentLiesOutsideItsWindowOrItsParent) {
  const SkinDescription d = Skin(1033);
  for (const SkinWindow& w : SkinWindows()) {
    const Rect window = RectOf(d, w.window);
    // A window's own rectangle starts at the origin, so its elements are placed relative to the
    // window, not to the screen.
    EXPECT_EQ(window.left, 0) << w.name;
    EXPECT_EQ(window.top, 0) << w.name;
    for (const SkinElement& e : w.elements) {
      const Rect r = RectOf(d, e.id);
      EXPECT_TRUE(Inside(r, window)) << w.name << std::hex << " 0x" << e.id;
      // A parent of 0 means none, and the window itself was checked just above.
      if (e.parent && e.parent != w.window) {
        EXPECT_TRUE(Inside(r, RectOf(d, e.parent))) << w.name << std::hex << " 0x" << e.id;
      }
    }
  }
}

TEST_F(SkinContent, ControlsSharingAParentDoNotOverlap) {
  const SkinDescription d = Skin(1033);
  for (const SkinWindow& w : SkinWindows()) {
    // Collects the visible elements that must keep apart. Plain statics count when they have a
    // parent; backgrounds without one may lie under other elements.
    std::vector<const SkinElement*> controls;
    for (const SkinElement& e : w.elements)
      if (!e.hidden && (e.kind == ElementKind::Button || e.kind == ElementKind::Slider ||
                        (e.kind == ElementKind::StaticPlain && e.parent)))
        controls.push_back(&e);
    // Starting the inner loop at i + 1 visits each pair once and never compares an element with
    // itself.
    for (std::size_t i = 0; i < controls.size(); ++i)
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        const SkinElement& a = *controls[i];
        const SkinElement& b = *controls[j];
        // Elements in different parents are not compared, and a child may lie on top of its own
        // parent.
        if (a.parent != b.parent || a.id == b.parent || b.id == a.parent) continue;
        EXPECT_FALSE(Overlap(RectOf(d, a.id), RectOf(d, b.id)))
            << w.name << std::hex << " 0x" << a.id << " and 0x" << b.id;
      }
  }
}

TEST_F(SkinContent, PanesKeep16To9AndMatchTheMainWindowsLayoutRules) {
  using namespace skin_id;
  const SkinDescription d = Skin(1033);
  const Rect main = RectOf(d, kMainWindow), front = RectOf(d, kFrontPane),
             rear = RectOf(d, kRearPane), bottom = RectOf(d, kBottomPanel);
  const int wl = RectOf(d, kLeftBorder).width(), wd = RectOf(d, kDivider).width(),
            wr = RectOf(d, kRightBorder).width();
  // The panes share what the two borders and the divider leave. The check for a multiple of 4
  // below also ensures that this division drops nothing.
  const int half = (main.width() - wl - wd - wr) / 2;
  EXPECT_EQ(front.width(), half);
  EXPECT_EQ(rear.width(), half);
  EXPECT_EQ(front.left, wl);
  EXPECT_EQ(RectOf(d, kDivider).left, wl + half);
  EXPECT_EQ(rear.left, wl + wd + half);
  EXPECT_EQ(front.height(), main.height() - bottom.height() - front.top);
  // Comparing whole rectangles shows that both panes have the same top, bottom and width.
  EXPECT_EQ(rear, (Rect{rear.left, front.top, rear.left + half, front.bottom}));
  // The tolerance leaves room for whole pixels: 390 x 219 gives 1.781 against 1.778 and would
  // pass.
  EXPECT_NEAR(static_cast<double>(front.width()) / front.height(), 16.0 / 9.0, 0.01);
  // The first border drag must not have to round the skin size.
  EXPECT_EQ((main.width() - wl - wd - wr) % 4, 0);
  EXPECT_EQ((main.height() - front.top - bottom.height()) % 2, 0);
  EXPECT_EQ(bottom.bottom, main.bottom);
  EXPECT_EQ(RectOf(d, kTitleBar).width(), main.width());
  // The playlist button is centred on its own.
  const Rect tab = RectOf(d, kPlaylist);
  EXPECT_EQ(tab.left, (main.width() - tab.width()) / 2);
  // Pause takes the play button's place.
  EXPECT_EQ(RectOf(d, kPause), RectOf(d, kPlay));
  // The bar has its own pair of play and pause buttons, which share a place in the same way.
  EXPECT_EQ(RectOf(d, kBarPause), RectOf(d, kBarPlay));
}

TEST_F(SkinContent, SatellitesDockSideBySideBelowTheMainWindowWithoutOverlapping) {
  const SkinDescription d = Skin(1033);
  const Rect main = RectOf(d, skin_id::kMainWindow);
  std::vector<std::pair<std::string, Rect>> docked;
  for (const SkinWindow& w : SkinWindows()) {
    // A negative alignment marks a window that does not dock.
    if (w.align < 0) continue;
    const Rect r = RectOf(d, w.window);
    const int x = AlignedX(w.align, main, r.width());
    // The docked top is the main window's bottom edge, so the two touch without overlapping.
    docked.push_back({w.name, Rect{x, main.bottom, x + r.width(), main.bottom + r.height()}});
  }
  // With fewer windows the pair loop would have less to compare and could pass without proving
  // anything.
  ASSERT_EQ(docked.size(), 3u);
  for (std::size_t i = 0; i < docked.size(); ++i) {
    EXPECT_GE(docked[i].second.left, main.left) << docked[i].first;
    EXPECT_LE(docked[i].second.right, main.right) << docked[i].first;
    // Room on the test screen (1600 x 900) for the main window and the docked row.
    EXPECT_LE(docked[i].second.bottom, 900) << docked[i].first;
    for (std::size_t j = i + 1; j < docked.size(); ++j)
      EXPECT_FALSE(Overlap(docked[i].second, docked[j].second))
          << docked[i].first << " and " << docked[j].first;
  }
  EXPECT_LE(main.width(), 1600);
}

// Compares image sizes and transparency with the component rectangles. How strict the match must
// be depends on how each kind is drawn, so every kind has its own rules.
TEST_F(SkinContent, BitmapsFitTheirComponents) {
  const SkinDescription d = Skin(1033);
  for (const SkinWindow& w : SkinWindows()) {
    for (const SkinElement& e : w.elements) {
      const ComponentRecord* rec = d.FindForRect(e.id);
      ASSERT_NE(rec, nullptr);
      const auto& ids = rec->bitmap_ids;
      // Both lookups throw for a missing slot or id. The explicit return type avoids copying a
      // whole bitmap on each use.
      auto bmp = [&](std::size_t i) -> const Bmp& { return BitmapOf(ids.at(i)); };
      // Builds the label for failure messages. The id is formatted as eight hex digits inside a
      // lambda that is called at once, giving for instance 0x10000002 after the window name.
      const std::string where = w.name + " 0x" + [&] {
        char b[16];
        std::snprintf(b, sizeof b, "%08X", e.id);
        return std::string(b);
      }();
      switch (e.kind) {
        case ElementKind::Button:
          for (std::size_t i = 0; i < 3; ++i) {
            // A button takes the size of its normal image; every state has that size.
            EXPECT_EQ(bmp(i).width, rec->width) << where << " image " << i;
            EXPECT_EQ(bmp(i).height, rec->height) << where << " image " << i;
            EXPECT_TRUE(bmp(i).HasMagenta()) << where << " image " << i << " has no transparency";
          }
          break;
        case ElementKind::Slider:
          // The images may be lower than the control but not higher, or they would be cut off.
          EXPECT_LE(bmp(0).height, rec->height) << where;
          EXPECT_LE(bmp(4).height, rec->height) << where;
          EXPECT_TRUE(bmp(0).HasMagenta()) << where;
          break;
        case ElementKind::StaticPlain:
          // Drawn at its own size and copied as it is: it must cover the control exactly.
          EXPECT_EQ(bmp(0).width, rec->width) << where;
          EXPECT_EQ(bmp(0).height, rec->height) << where;
          EXPECT_FALSE(bmp(0).HasMagenta()) << where;
          break;
        case ElementKind::StaticTile:
          // Just the width has to match; the height is left open for tiling.
          EXPECT_EQ(bmp(0).width, rec->width) << where;
          EXPECT_FALSE(bmp(0).HasMagenta()) << where;
          break;
        case ElementKind::Static3:
          for (std::size_t i = 0; i < 3; ++i) {
            // A piece lower than the control would leave a strip uncovered, while a taller one
            // does no harm.
            EXPECT_GE(bmp(i).height, rec->height) << where << " piece " << i;
            EXPECT_FALSE(bmp(i).HasMagenta()) << where << " piece " << i;
          }
          // The start and end pieces must fit side by side; the middle piece fills whatever width
          // remains, which may be nothing.
          EXPECT_LE(bmp(0).width + bmp(2).width, rec->width) << where;
          break;
        case ElementKind::List:
          for (std::size_t i = 0; i < 13; ++i) EXPECT_FALSE(bmp(i).HasMagenta()) << where << i;
          break;
        default:
          break;
      }
    }
  }
}

TEST_F(SkinContent, StaticsAreGreySoTheBaseColourTintKeepsThem) {
  // Statics are recoloured to the base colour's hue; only greys come through unchanged.
  const SkinDescription d = Skin(1033);
  // Several statics can use the same bitmap, so the ids already examined are remembered.
  std::set<int> checked;
  for (const auto& [id, rec] : d.of(ComponentKind::Static))
    for (int bitmap : rec.bitmap_ids) {
      // Skips empty slots, and insert reports false in second for an id that was seen before.
      if (!bitmap || !checked.insert(bitmap).second) continue;
      const Bmp& b = BitmapOf(bitmap);
      int coloured = 0;
      for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
          const std::uint32_t p = b.At(x, y);
          // A pixel is grey when red and green both equal blue. The comparison adds 0 or 1, so
          // 0x404041 counts once although two channels differ from blue.
          coloured += ((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF);
        }
      EXPECT_EQ(coloured, 0) << "bitmap " << bitmap;
    }
  // Guards against passing on nothing: without statics or bitmap ids the loops above would check
  // no pixel at all.
  EXPECT_GT(checked.size(), 20u);
}
