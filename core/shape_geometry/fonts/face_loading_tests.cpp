/*
 * Tests the way from a family and face to an opened font: the face words in style and file names,
 * the reading of font bytes, the kern table, and the search through installed fonts. The plain
 * tests work on names and bytes built in place or read from a font file. The fixture tests first
 * install a chosen set of fonts with use_fonts and then load through a FontManager, whose parsed
 * faces are shared between managers by way of the font state. Faces are told apart by the names
 * stored in the font files.
 */
#include "core/shape_geometry/fonts/face_loading.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"

namespace core::fonts {
namespace face_loading_tests {

using test::dejavu;
using test::FixtureFont;

FontType system_font(std::string family, FontFaceStyle face = FontFaceStyle::Regular) {
  return SystemFont{std::move(family), std::nullopt, face};
}

class FaceLoadingTest : public test::FontFixture {};

// ---------------------------------------------------------------------------
// Names of styles and files

TEST(FaceFromStyleName, ReadsTheStyleWords) {
  struct Case {
    const char* style;
    FontFaceStyle face;
  };
  // A weight word and a slant word combine, and case does not matter. A style with neither, such
  // as "Condensed" or an empty one, falls back to Regular.
  const Case cases[] = {
      {"Semibold Italic", FontFaceStyle::BoldItalic}, {"Bold Oblique", FontFaceStyle::BoldItalic},
      {"BLACK ITALIC", FontFaceStyle::BoldItalic},    {"Bold", FontFaceStyle::Bold},
      {"DemiBold", FontFaceStyle::Bold},              {"Heavy", FontFaceStyle::Bold},
      {"Italic", FontFaceStyle::Italic},              {"Light Oblique", FontFaceStyle::Italic},
      {"Regular", FontFaceStyle::Regular},            {"Book", FontFaceStyle::Regular},
      {"Condensed", FontFaceStyle::Regular},          {"", FontFaceStyle::Regular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(fontconfig::face_from_style_name(c.style), c.face);
  }
}

TEST(HandleNameFaceHint, ReadsTheFileStem) {
  struct Case {
    const char* path;
    std::optional<FontFaceStyle> hint;
  };
  // Unlike a style name, a file name that states no face gives no hint instead of Regular, so
  // "Corvo-Light" has none. "SemiBold" counts as bold because it contains "bold" once lowercased.
  // The last path does contain "Bold", but its stem is not UTF-8 and is refused before the words
  // are looked for.
  const Case cases[] = {
      {"/f/Corvo-BoldItalic.ttf", FontFaceStyle::BoldItalic},
      {"/f/CorvoBlackOblique.otf", FontFaceStyle::BoldItalic},
      {"/f/Corvo-Heavy.ttf", FontFaceStyle::Bold},
      {"/f/Corvo-SemiBold.ttf", FontFaceStyle::Bold},
      {"/f/corvo_italic.ttf", FontFaceStyle::Italic},
      {"/f/Corvo-Regular.ttf", FontFaceStyle::Regular},
      {"/f/Corvo-Roman.ttf", FontFaceStyle::Regular},
      {"/f/Corvo.ttf", std::nullopt},
      {"/f/Corvo-Light.ttf", std::nullopt},
      {"/f/", std::nullopt},
      {"/f/\xFF-Bold.ttf", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(handle_name_face_hint(FontHandle{std::filesystem::path(c.path), 0}), c.hint);
  }
  // Bytes in memory have no file name, so there is nothing to read a hint from.
  auto bytes = std::make_shared<const std::vector<unsigned char>>();
  EXPECT_EQ(handle_name_face_hint(FontHandle{bytes, 0}), std::nullopt);
}

TEST(OrderByNameHint, PutsFilesNamedForTheFaceFirst) {
  std::vector<fontconfig::InstalledFace> faces;
  for (const char* file : {"Corvo-Bold.ttf", "Corvo.ttf", "Corvo-Italic.ttf", "Corvo-Book.ttf", "Corvo-BoldItalic.ttf"}) {
    faces.push_back({});
    faces.back().file = std::string("/f/") + file;
  }
  // The ranks are 0 for Corvo-Italic, 1 for Corvo and Corvo-Book, which state no face, and 2 for
  // the two others. BoldItalic ranks as another face although its name contains "italic". Within a
  // rank the stable sort keeps the order of the input.
  order_by_name_hint(faces, FontFaceStyle::Italic);
  std::vector<std::string> order;
  for (const auto& f : faces) order.push_back(f.file.filename().string());
  EXPECT_EQ(order, (std::vector<std::string>{"Corvo-Italic.ttf", "Corvo.ttf", "Corvo-Book.ttf", "Corvo-Bold.ttf",
                                             "Corvo-BoldItalic.ttf"}));
}

TEST(FontBytes, FailuresAreMessages) {
  auto missing = get_font_bytes(FontHandle{std::filesystem::path("/nonexistent/Corvo.ttf"), 0});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "Failed to read font file \"/nonexistent/Corvo.ttf\": No such file or directory");
  // A device named as a font is refused, not read without end.
  auto endless = get_font_bytes(FontHandle{std::filesystem::path("/dev/zero"), 0});
  ASSERT_FALSE(endless.ok());
  EXPECT_EQ(endless.message(), "Failed to read font file \"/dev/zero\": not a regular file (a character device)");
  auto not_a_font = font_arc_from_bytes(std::make_shared<const std::vector<unsigned char>>(100, 7), 0);
  ASSERT_FALSE(not_a_font.ok());
  // Only the start of the message is compared; the reason after it is left open.
  EXPECT_EQ(not_a_font.message().rfind("Failed to create a shared font face: ", 0), 0u) << not_a_font.message();
  auto bytes = std::make_shared<const std::vector<unsigned char>>(test::read_bytes(dejavu("DejaVuSans.ttf")));
  EXPECT_TRUE(font_arc_from_bytes(bytes, 0).ok());
  // The file holds a single face, so index 0 is the only one that opens.
  EXPECT_FALSE(font_arc_from_bytes(bytes, 1).ok());
}

// ---------------------------------------------------------------------------
// Kerning pairs

std::vector<unsigned char> be(std::initializer_list<int> words) {
  std::vector<unsigned char> out;
  for (int w : words) {
    // High byte first, as font tables store their numbers. A negative value comes out in two's
    // complement: -50 becomes FF CE.
    out.push_back(static_cast<unsigned char>((w >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(w & 0xFF));
  }
  return out;
}

// An OpenType format 0 subtable with the given coverage and pairs
// (left, right, value); `length` as stated in its header.
std::vector<unsigned char> subtable(int coverage, std::vector<std::array<int, 3>> pairs, int length = -1) {
  const int n = static_cast<int>(pairs.size());
  // Seven words of header make 14 bytes and each pair adds 6, so two pairs give a length of 26.
  // The three words after the pair count are the binary search hints, left at zero.
  auto out = be({0, length < 0 ? 14 + 6 * n : length, coverage, n, 0, 0, 0});
  for (const auto& p : pairs) {
    auto bytes = be({p[0], p[1], p[2]});
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

TEST(KerningPairs, ReadsTheKernTable) {
  // In this layout the lowest bit of the coverage means horizontal, the bit of value 4
  // cross-stream, and the high byte holds the format.
  const int horizontal = 0x0001, vertical = 0x0000, cross_stream = 0x0005, format2 = 0x0201;
  // Version 0, then the number of subtables that follow.
  auto table = be({0, 4});
  // The second subtable states a length of 2 but takes up 26 bytes, so the reader can reach the
  // ones behind it only by not relying on that number. Its pairs are also out of order, and both
  // must still be found.
  for (auto part : {subtable(vertical, {{1, 2, -50}}),
                    subtable(horizontal, {{3, 4, -7}, {1, 2, -20}}, /* wrapped length */ 2),
                    subtable(cross_stream, {{1, 5, -9}}),
                    subtable(horizontal, {{1, 2, -99}, {1, 5, 30}})}) {
    table.insert(table.end(), part.begin(), part.end());
  }
  auto pairs = KerningPairs::from_kern_table(table);
  // The vertical and the cross-stream subtable are left out of the count.
  EXPECT_EQ(pairs.subtable_count(), 2u);
  EXPECT_EQ(pairs.value(1, 2), -20);  // the first subtable holding it
  EXPECT_EQ(pairs.value(3, 4), -7);
  // The first horizontal subtable lacks this pair, so the second one answers; the -9 of the
  // cross-stream subtable must not show up.
  EXPECT_EQ(pairs.value(1, 5), 30);
  EXPECT_EQ(pairs.value(2, 1), 0);
  // Cut to 16 bits, 0x10001 would be 1 and wrongly find the pair (1, 2).
  EXPECT_EQ(pairs.value(0x10001, 2), 0);

  // Apple layout: 32-bit version and count; a format 2 subtable is skipped
  // by its length.
  auto apple = be({1, 0, 0, 2});
  // Here the length takes 32 bits and the format sits in the low byte of the coverage. The header
  // fills 8 bytes, and the padding brings the subtable to its stated 12.
  auto skipped = be({0, 12, format2 >> 8, 0});
  skipped.resize(12, 0);
  apple.insert(apple.end(), skipped.begin(), skipped.end());
  // 8 bytes of subtable header, 8 for the pair count and search words, and 6 for the one pair make
  // the stated 22.
  auto part = be({0, 16 + 6, 0x0000, 0, 1, 0, 0, 0, 8, 9, -3});
  apple.insert(apple.end(), part.begin(), part.end());
  EXPECT_EQ(KerningPairs::from_kern_table(apple).value(8, 9), -3);

  // A table cut short keeps the pairs it holds.
  table.resize(4 + 20 + 14 + 6);
  // The cut leaves the table header (4), the vertical subtable (20), and the header (14) and first
  // pair (6) of the next. The pair count there still says two, so the reader has to stop at the
  // end of the data.
  EXPECT_EQ(KerningPairs::from_kern_table(table).value(3, 4), -7);
  EXPECT_EQ(KerningPairs::from_kern_table(be({0})).subtable_count(), 0u);
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(FaceLoadingTest, FaceOfACollectionIsFoundByItsPostScriptName) {
  const auto ttc = scratch() / "pair.ttc";
  // The serif face is the second in the file, so loading index 0 for both families would fail the
  // second check of this test's reason: each family must come back under its own name.
  test::write_collection(ttc, {dejavu("DejaVuSans.ttf"), dejavu("DejaVuSerif.ttf")});
  use_fonts({{ttc, "pair.ttc", ""}});
  FontManager fonts;
  for (const char* family : {"DejaVu Serif", "DejaVu Sans"}) {
    SCOPED_TRACE(family);
    ASSERT_TRUE(fonts.ensure_font_loaded(system_font(family)).ok());
    EXPECT_EQ(fonts.face_for(system_font(family))->face->family_name(), family);
  }
}

TEST_F(FaceLoadingTest, NameSearchOpensTheMatchedFaceOfACollection) {
  const auto ttc = scratch() / "pair.ttc";
  test::write_collection(ttc, {dejavu("DejaVuSans.ttf"), dejavu("DejaVuSerif.ttf")});
  use_fonts({{ttc, "pair.ttc", ""}});
  FontManager fonts;
  // No family is called that; the PostScript name of the second face is.
  ASSERT_TRUE(fonts.ensure_font_loaded(system_font("dejavuserif")).ok());
  // The match is the face at index 1 of the collection. Opening the file at index 0 would give
  // DejaVuSans here.
  EXPECT_EQ(fonts.face_for(system_font("dejavuserif"))->face->postscript_name(), "DejaVuSerif");
}

TEST_F(FaceLoadingTest, NameSearchMatches) {
  // Full names and PostScript names as fontconfig lists them.
  const std::string rules = R"(
  <match target="scan">
    <test name="file"><string>@FONTS@/corvo.ttf</string></test>
    <edit name="family" mode="assign_replace"><string>Corvo Next</string></edit>
    <edit name="fullname" mode="assign_replace"><string>Corvo Next Medium</string></edit>
  </match>
  <match target="scan">
    <test name="file"><string>@FONTS@/aria.ttf</string></test>
    <edit name="family" mode="assign_replace"><string>Aria Pro Family</string></edit>
    <edit name="fullname" mode="assign_replace"><string>Aria Sans Pro</string></edit>
    <edit name="postscriptname" mode="assign_replace"><string>AriaSP-Regular</string></edit>
  </match>)";
  // The rules change only what fontconfig lists; the names inside the files stay as they are. That
  // is why the PostScript name of the loaded face tells which file was picked.
  use_fonts({{dejavu("DejaVuSans.ttf"), "corvo.ttf", ""},
             {dejavu("DejaVuSerif.ttf"), "aria.ttf", ""},
             {dejavu("DejaVuSansMono.ttf"), "mono.ttf", ""}},
            rules);
  struct Case {
    const char* family;
    const char* postscript;  // empty: not found
  };
  // The search drops spaces and case before it looks for a name inside another: "Aria Sans"
  // becomes "ariasans", which "ariasanspro" contains.
  const Case cases[] = {
      {"Corvo", "DejaVuSans"},             // contained in a full name
      {"corvo next medium", "DejaVuSans"}, // a full name, case ignored
      {"ariasp-REGULAR", "DejaVuSerif"},   // a PostScript name, case ignored
      {"Aria Sans", "DejaVuSerif"},        // the start of a full name
      {"DejaVu Sans Mono", "DejaVuSansMono"},  // the family itself
      {"Nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    // A new manager for each case starts without any system faces of its own.
    FontManager fonts;
    auto loaded = fonts.ensure_font_loaded(system_font(c.family));
    ASSERT_EQ(loaded.ok(), *c.postscript != 0) << (loaded.ok() ? "" : loaded.message());
    if (loaded.ok()) {
      EXPECT_EQ(fonts.face_for(system_font(c.family))->face->postscript_name(), c.postscript);
    }
  }
}

TEST_F(FaceLoadingTest, LoadedFacesAreSharedForTheRun) {
  use_fonts({{dejavu("DejaVuSerif.ttf"), "DejaVuSerif.ttf", ""}});
  FontManager first;
  ASSERT_TRUE(first.ensure_font_loaded(system_font("DejaVu Serif")).ok());
  // Read once per run: a later manager does not need the file.
  std::filesystem::remove(current_font_dir() / "DejaVuSerif.ttf");
  FontManager second;
  // This manager has no such face yet, but finds the parsed one in the font state and opens it
  // without touching the disk.
  ASSERT_TRUE(second.ensure_font_loaded(system_font("DejaVu Serif")).ok());
  EXPECT_EQ(&second.face_for(system_font("DejaVu Serif"))->face->shared(),
            &first.face_for(system_font("DejaVu Serif"))->face->shared());
  // The parsed data is shared, while each manager opens its own face object on it.
  EXPECT_NE(second.face_for(system_font("DejaVu Serif"))->face.get(), first.face_for(system_font("DejaVu Serif"))->face.get());
}

TEST_F(FaceLoadingTest, ManagersOnSeveralThreadsLoadTheSameFace) {
  use_fonts({{dejavu("DejaVuSans.ttf"), "DejaVuSans.ttf", ""},
             {dejavu("DejaVuSans-Bold.ttf"), "DejaVuSans-Bold.ttf", ""}});
  std::vector<std::future<float>> widths;
  for (int i = 0; i < 4; ++i) {
    // Each thread has its own manager, so the font state is what they share. Its lock is not held
    // while a file is parsed: two threads may both load the same face, and the later one replaces
    // the entry. The widths must not depend on who comes first.
    widths.push_back(std::async(std::launch::async, [] {
      FontManager fonts;
      return fonts.measure_line_width("AVA", system_font("DejaVu Sans", FontFaceStyle::Bold), 2048, 0) +
             fonts.measure_line_width("AVA", system_font("DejaVu Sans"), 2048, 0);
    }));
  }
  FontManager here;
  const float expected = here.measure_line_width("AVA", system_font("DejaVu Sans", FontFaceStyle::Bold), 2048, 0) +
                         here.measure_line_width("AVA", system_font("DejaVu Sans"), 2048, 0);
  // DejaVu Sans has 2048 units to the em, so at size 2048 the width is in font units: three
  // advances of 1401 less 131 of kerning for each of AV and VA, 3941 in all.
  EXPECT_EQ(here.measure_line_width("AVA", system_font("DejaVu Sans"), 2048, 0), 3 * 1401 - 2 * 131);
  for (auto& w : widths) EXPECT_EQ(w.get(), expected);
}

}  // namespace face_loading_tests
}  // namespace core::fonts
