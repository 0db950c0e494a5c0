/*
 * Runs the layer checks over small source trees written to the temp folder and compares the
 * rendered violations, text and order, with full expected lists. A fixture writes a CMakeLists.txt
 * and some headers, a test adds its own files, and a helper then reads the tables back from disk,
 * passes them to the check and turns each violation into a string. Derived fixtures add to the
 * tables through two strings that must be filled before the base SetUp writes them out. Two tests
 * give the readers bare text, and the last two check the real source tree.
 */
#include "tools/layer_check/layer_check.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace layer_check_tests {

namespace fs = std::filesystem;
using tools::layer_check::check_includes;
using tools::layer_check::check_sub_layers;
using tools::layer_check::read_layer_table;
using tools::layer_check::read_partly_ordered_layers;
using tools::layer_check::read_sealed_includes;
using tools::layer_check::read_sub_layer_table;
using tools::layer_check::to_string;

// Stream buffer iterators copy the text unformatted, so blanks and line breaks survive. A file
// that cannot be opened gives an empty string, which shows up later as a table that was not read.
std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A two-layer tree, kernel below document, that passes the check as it stands, so whatever a test
// sees reported comes from the files that test added.
class FixtureTree : public ::testing::Test {
 protected:
  // The folder is named after the running test alone, without its suite, so tests of different
  // names do not disturb each other, but two suites with a test of the same name would share a
  // folder.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("layer_check_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was aborted skips TearDown, and its leftover sources would be scanned along with
    // the new ones.
    fs::remove_all(root_);
    // The comment row, the trailing comment and the uneven spacing are part of the test: the
    // readers have to skip them to find the names and folders. The order of the rows makes kernel
    // the lower layer.
    write("CMakeLists.txt",
          "set(QUARN_LAYERS\n"
          "  # name    folder\n"
          "  kernel    core/src/geometry   # polygons\n"
          "  document  core/src/project_store\n"
          ")\n"
          "set(QUARN_SEALED_INCLUDES\n"
          "  polyclipping/  core/src/geometry/clipper_adapter.cpp\n"
          ")\n");
    write("core/src/geometry/polygon.hpp", "#pragma once\n");
    // The one include between the layers points downward, from document to kernel. The file also
    // lies directly in its layer's folder, which is why the ordered fixtures below report it.
    write("core/src/project_store/project.hpp", "#pragma once\n#include \"core/src/geometry/polygon.hpp\"\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Replaces a file that already exists, which OrderedFixtureTree relies on to swap the table. The
  // folders are made first because an ofstream does not create them, and the temporary stream is
  // closed at the end of its statement, so the text is on disk before a check reads it.
  void write(const std::string& relative, const std::string& text) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }

  // Goes through the CMakeLists.txt on disk instead of building the tables in code, so the readers
  // and the check are tested together. The strings keep the order in which check_includes returns
  // the violations.
  std::vector<std::string> check() {
    const std::string table = read_text(root_ / "CMakeLists.txt");
    auto layers = read_layer_table(table);
    auto sealed = read_sealed_includes(table);
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one. The check therefore goes on after a failed read, and value_or below supplies an empty
    // table in place of reading an empty optional.
    EXPECT_TRUE(layers.has_value());
    EXPECT_TRUE(sealed.has_value());
    std::vector<std::string> out;
    for (const auto& v : check_includes(root_, layers.value_or(std::vector<tools::layer_check::Layer>{}),
                                        sealed.value_or(std::vector<tools::layer_check::SealedInclude>{}))) {
      out.push_back(to_string(v));
    }
    return out;
  }

  // Set by SetUp; every path given to write is relative to it.
  fs::path root_;
};

// The document layer of the fixture ordered inside: records, then undo, then
// project; its other folders (edits, settings) and its own files have no
// place in the order.
class OrderedFixtureTree : public FixtureTree {
 protected:
  // The base runs first, since it sets root_ and clears the folder; the table it wrote is then
  // replaced. The new text has no sealed block, so check() is not meant for this fixture. The
  // slash and comment after the undo folder must be dropped by the reader, or the reports would
  // not name it as core/src/project_store/undo.
  void SetUp() override {
    FixtureTree::SetUp();
    write("CMakeLists.txt",
          "set(QUARN_LAYERS\n"
          "  kernel    core/src/geometry\n"
          "  document  core/src/project_store\n"
          ")\n"
          "set(QUARN_SUB_LAYERS\n"
          "  # layer   folder, lowest first\n"
          "  document  core/src/project_store/records\n"
          "  document  core/src/project_store/undo/   # the history\n"
          "  document  core/src/project_store/project\n" +
              extra_rows_ + ")\n" + extra_tables_);
  }

  // The counterpart of check() for the order inside layers. The partly ordered layers need no
  // has_value test, as their reader returns a plain list that is empty when there is no block.
  std::vector<std::string> check_order() {
    const std::string table = read_text(root_ / "CMakeLists.txt");
    auto layers = read_layer_table(table);
    auto rows = read_sub_layer_table(table);
    EXPECT_TRUE(layers.has_value());
    EXPECT_TRUE(rows.has_value());
    std::vector<std::string> out;
    for (const auto& v : check_sub_layers(root_, layers.value_or(std::vector<tools::layer_check::Layer>{}),
                                          rows.value_or(std::vector<tools::layer_check::SubLayer>{}),
                                          read_partly_ordered_layers(table))) {
      out.push_back(to_string(v));
    }
    return out;
  }

  // Two folders outside the order, edits and settings, that include each
  // other; and a round of three through the layer's own files, the undo
  // history and edits.
  void write_two_rounds() {
    // Gives edits two ways out, to settings and to undo, and so a place in both rounds: edits to
    // settings and back, and edits to undo to the layer's own folder and back.
    write("core/src/project_store/edits/trim.hpp",
          "#pragma once\n#include \"core/src/project_store/settings/options.hpp\"\n"
          "#include \"core/src/project_store/undo/history.hpp\"\n");
    // Sorts before trim.hpp and repeats its include of settings, so the step from edits to
    // settings has to be reported here and not in the header. The first include stays within edits
    // and is no step between folders.
    write("core/src/project_store/edits/trim.cpp",
          "#include \"core/src/project_store/edits/trim.hpp\"\n"
          "#include \"core/src/project_store/settings/options.hpp\"\n");
    write("core/src/project_store/settings/options.hpp",
          "#pragma once\n#include \"core/src/project_store/edits/trim.hpp\"\n");
    write("core/src/project_store/store.hpp", "#pragma once\n#include \"core/src/project_store/edits/trim.hpp\"\n");
    // Completes the round of three. It breaks no order by itself, because store.hpp lies in the
    // layer's own folder, which has no row.
    write("core/src/project_store/undo/history.hpp", "#pragma once\n#include \"core/src/project_store/store.hpp\"\n");
  }

  // Extra rows placed inside the sub-layer block, before its closing parenthesis. A derived
  // fixture fills this before it calls OrderedFixtureTree::SetUp; set later, it would not reach
  // the file.
  std::string extra_rows_;
  // Whole blocks placed after the sub-layer table, under the same rule of being filled first.
  std::string extra_tables_;
};

TEST_F(OrderedFixtureTree, AnIncludeOfALaterSubLayerIsRefusedAndEarlierOnesPass) {
  write("core/src/project_store/records/guide.hpp", "#pragma once\n");
  write("core/src/project_store/undo/history.hpp", "#pragma once\n#include \"core/src/geometry/polygon.hpp\"\n");
  // All three includes pass: undo and records come before project, and project.hpp has no place in
  // the order to be later than. As project.hpp includes only a kernel header, no cycle arises
  // either.
  write("core/src/project_store/project/sheet.hpp",
        "#pragma once\n#include \"core/src/project_store/undo/history.hpp\"\n"
        "#include <core/src/project_store/records/guide.hpp>\n#include \"core/src/project_store/project.hpp\"\n");
  // Records is the first row and undo the second, so the last include goes up. The blank line is
  // counted, which puts the report at 3, and the angle brackets show that this check covers both
  // forms.
  write("core/src/project_store/records/guide.cpp",
        "#include \"core/src/project_store/records/guide.hpp\"\n\n"
        "#include <core/src/project_store/undo/history.hpp>\n");
  // The layer's own file has no place in the order, and is reported as such.
  EXPECT_EQ(check_order(),
            (std::vector<std::string>{
                "core/src/project_store/project.hpp: lies directly in the folder of layer document, which has no "
                "place in its order; it belongs in a folder with a row",
                "core/src/project_store/records/guide.cpp:3: sub-layer core/src/project_store/records "
                "includes <core/src/project_store/undo/history.hpp> of the later sub-layer "
                "core/src/project_store/undo"}));
}

TEST_F(OrderedFixtureTree, EveryIncludeThatClosesACycleOfFoldersIsReportedWithTheWayBack) {
  // Two folders outside the order that include each other (reported at the
  // first include of the files in name order), and a round of three through
  // the layer's own files, the undo history and edits.
  write_two_rounds();
  // A layer without rows has no order inside: its folders may form a cycle.
  write("core/src/geometry/clip/clip.hpp", "#pragma once\n#include \"core/src/geometry/offset/offset.hpp\"\n");
  // Clip and offset include each other, but kernel has no rows, so neither the cycle nor the
  // folders without a row appear in the list below.
  write("core/src/geometry/offset/offset.hpp", "#pragma once\n#include \"core/src/geometry/clip/clip.hpp\"\n");
  // The reports follow the file names, and within a file the one without a line comes first. The
  // round of three is reported three times, once at each of its includes, with the path starting
  // from the including folder. Faults of a folder appear once: project.hpp stands for the layer's
  // own files although store.hpp lies there too, and trim.cpp stands for edits.
  EXPECT_EQ(check_order(),
            (std::vector<std::string>{
                "core/src/project_store/edits/trim.cpp: lies in core/src/project_store/edits, which has no row in "
                "the sub-layer table of layer document",
                "core/src/project_store/edits/trim.cpp:2: includes \"core/src/project_store/settings/options.hpp\" of "
                "core/src/project_store/settings, closing the cycle core/src/project_store/edits -> "
                "core/src/project_store/settings -> core/src/project_store/edits",
                "core/src/project_store/edits/trim.hpp:3: includes \"core/src/project_store/undo/history.hpp\" of "
                "core/src/project_store/undo, closing the cycle core/src/project_store/edits -> "
                "core/src/project_store/undo -> core/src/project_store -> core/src/project_store/edits",
                "core/src/project_store/project.hpp: lies directly in the folder of layer document, which has no "
                "place in its order; it belongs in a folder with a row",
                "core/src/project_store/settings/options.hpp: lies in core/src/project_store/settings, which has no "
                "row in the sub-layer table of layer document",
                "core/src/project_store/settings/options.hpp:2: includes \"core/src/project_store/edits/trim.hpp\" "
                "of core/src/project_store/edits, closing the cycle core/src/project_store/settings -> "
                "core/src/project_store/edits -> core/src/project_store/settings",
                "core/src/project_store/store.hpp:2: includes \"core/src/project_store/edits/trim.hpp\" of "
                "core/src/project_store/edits, closing the cycle core/src/project_store -> "
                "core/src/project_store/edits -> core/src/project_store/undo -> core/src/project_store",
                "core/src/project_store/undo/history.hpp:2: includes \"core/src/project_store/store.hpp\" of "
                "core/src/project_store, closing the cycle core/src/project_store/undo -> core/src/project_store -> "
                "core/src/project_store/edits -> core/src/project_store/undo"}));
}

// Both folders have rows here, undo before project. The include from undo to project therefore
// breaks two rules and is reported twice on the same line, first for the order and then for the
// cycle, while the one from project to undo goes down and is reported for the cycle alone.
TEST_F(OrderedFixtureTree, ACycleBetweenTwoSubLayersIsRefusedAtTheUpwardIncludeAndReportedAtBoth) {
  write("core/src/project_store/undo/history.hpp",
        "#pragma once\n#include \"core/src/project_store/project/sheet.hpp\"\n");
  write("core/src/project_store/project/sheet.hpp",
        "#pragma once\n#include \"core/src/project_store/undo/history.hpp\"\n");
  // The file names are compared as plain text: '.' sorts just before '/', so project.hpp comes
  // ahead of project/sheet.hpp. Comparing paths part by part would turn these two around.
  EXPECT_EQ(check_order(),
            (std::vector<std::string>{
                "core/src/project_store/project.hpp: lies directly in the folder of layer document, which has no "
                "place in its order; it belongs in a folder with a row",
                "core/src/project_store/project/sheet.hpp:2: includes \"core/src/project_store/undo/history.hpp\" of "
                "core/src/project_store/undo, closing the cycle core/src/project_store/project -> "
                "core/src/project_store/undo -> core/src/project_store/project",
                "core/src/project_store/undo/history.hpp:2: sub-layer core/src/project_store/undo includes "
                "\"core/src/project_store/project/sheet.hpp\" of the later sub-layer core/src/project_store/project",
                "core/src/project_store/undo/history.hpp:2: includes \"core/src/project_store/project/sheet.hpp\" of "
                "core/src/project_store/project, closing the cycle core/src/project_store/undo -> "
                "core/src/project_store/project -> core/src/project_store/undo"}));
}

TEST_F(OrderedFixtureTree, AFolderWithNoRowIsRefusedSoThatNoIncludeGoesUpThroughIt) {
  // Records, the lowest folder, reach the project, the highest, through
  // edits: with no row, edits neither include a later folder nor close a
  // cycle, so only its missing row stops the way up. A file directly in the
  // layer's folder has no place in the order either.
  write("core/src/project_store/project/sheet.hpp", "#pragma once\n");
  write("core/src/project_store/edits/trim.hpp",
        "#pragma once\n#include \"core/src/project_store/project/sheet.hpp\"\n");
  // Holds no upward include itself, but is the first file of edits in name order, so the report
  // about the folder lands here and not at trim.hpp, which reaches the project.
  write("core/src/project_store/edits/trim.cpp", "#include \"core/src/project_store/edits/trim.hpp\"\n");
  // First step of the way up: records to edits to project. Nothing leads back from project, so
  // there is no cycle to report.
  write("core/src/project_store/records/guide.hpp",
        "#pragma once\n#include \"core/src/project_store/edits/trim.hpp\"\n");
  EXPECT_EQ(check_order(),
            (std::vector<std::string>{
                "core/src/project_store/edits/trim.cpp: lies in core/src/project_store/edits, which has no row in "
                "the sub-layer table of layer document",
                "core/src/project_store/project.hpp: lies directly in the folder of layer document, which has no "
                "place in its order; it belongs in a folder with a row"}));
}

// The same order, with the document layer marked as still being ordered.
class PartlyOrderedFixtureTree : public OrderedFixtureTree {
 protected:
  // The extra block has to be set before the base SetUp, which writes it into the CMakeLists.txt.
  void SetUp() override {
    extra_tables_ = "set(QUARN_PARTLY_ORDERED_LAYERS\n  document   # edits and settings have no rows yet\n)\n";
    OrderedFixtureTree::SetUp();
  }
};

TEST_F(PartlyOrderedFixtureTree, OnlyACycleThroughARegisteredFolderIsRefused) {
  // Edits and settings (neither with a row) include each other, which
  // passes here; the round through the undo history (which has a row) is
  // still reported at each of its includes.
  write_two_rounds();
  // Of the eight reports the same files give in a fully ordered layer, three remain. The three
  // about places without a row are gone, and so are the two for the cycle of edits and settings;
  // what is left passes through undo.
  EXPECT_EQ(check_order(),
            (std::vector<std::string>{
                "core/src/project_store/edits/trim.hpp:3: includes \"core/src/project_store/undo/history.hpp\" of "
                "core/src/project_store/undo, closing the cycle core/src/project_store/edits -> "
                "core/src/project_store/undo -> core/src/project_store -> core/src/project_store/edits",
                "core/src/project_store/store.hpp:2: includes \"core/src/project_store/edits/trim.hpp\" of "
                "core/src/project_store/edits, closing the cycle core/src/project_store -> "
                "core/src/project_store/edits -> core/src/project_store/undo -> core/src/project_store",
                "core/src/project_store/undo/history.hpp:2: includes \"core/src/project_store/store.hpp\" of "
                "core/src/project_store, closing the cycle core/src/project_store/undo -> core/src/project_store -> "
                "core/src/project_store/edits -> core/src/project_store/undo"}));
}

// The first text has a comment after one name and the closing parenthesis right behind the other,
// and neither may end up in a name.
TEST(PartlyOrderedLayers, ReadFromTheirBlockAndNoneWithoutOne) {
  EXPECT_EQ(read_partly_ordered_layers("set(QUARN_PARTLY_ORDERED_LAYERS\n  app_model  # being ordered\n  gcode)\n"),
            (std::vector<std::string>{"app_model", "gcode"}));
  // A block of another table must not be taken for this one, although its row holds names as well.
  EXPECT_EQ(read_partly_ordered_layers("set(QUARN_SUB_LAYERS\n  gcode core/gcode/text\n)\n"),
            std::vector<std::string>{});
  EXPECT_EQ(read_partly_ordered_layers("set(QUARN_PARTLY_ORDERED_LAYERS app_model\n"), std::vector<std::string>{})
      << "an unclosed block marks no layer";
}

// Adds four rows that are each wrong in one way. The docs row has a folder inside document, so
// only its layer name is at fault; geometry/clip belongs to kernel's folder; project_storehouse
// begins with the text project_store without lying below it, which a bare prefix comparison would
// let through; and records already has a row in the base table.
class BadSubLayerRows : public OrderedFixtureTree {
 protected:
  void SetUp() override {
    extra_rows_ =
        "  docs      core/src/project_store/notes\n"
        "  document  core/src/geometry/clip\n"
        "  document  core/src/project_storehouse\n"
        "  document  core/src/project_store/records\n";
    OrderedFixtureTree::SetUp();
  }
};

TEST_F(BadSubLayerRows, RowsOutsideTheirLayerOrOfNoLayerOrGivenTwiceAreReported) {
  // The rows are reported in table order. None of their folders exists in this tree, so the rows
  // are judged by their text and not by what is on disk. These violations are of the table itself
  // and carry no line.
  EXPECT_EQ(check_order(),
            (std::vector<std::string>{
                "CMakeLists.txt: sub-layer core/src/project_store/notes names docs, which is no layer of the table",
                "CMakeLists.txt: sub-layer core/src/geometry/clip lies outside its layer document "
                "(core/src/project_store)",
                "CMakeLists.txt: sub-layer core/src/project_storehouse lies outside its layer document "
                "(core/src/project_store)",
                "CMakeLists.txt: sub-layer core/src/project_store/records is registered twice",
                "core/src/project_store/project.hpp: lies directly in the folder of layer document, which has no "
                "place in its order; it belongs in a folder with a row"}));
}

TEST_F(FixtureTree, KernelIncludingTheProjectIsNamedWithFileAndLine) {
  // The system header is left alone, and the blank line after it counts towards the reported 3.
  write("core/src/geometry/offset_tests.cpp",
        "#include <vector>\n\n#include \"core/src/project_store/project.hpp\"\n");
  EXPECT_EQ(check(), std::vector<std::string>{
                         "core/src/geometry/offset_tests.cpp:3: layer kernel includes "
                         "\"core/src/project_store/project.hpp\" of the later layer document"});
}

TEST_F(FixtureTree, ProjectHeadersInAngleBracketsAreCheckedAsQuotedOnes) {
  // This file has to exist. Its folder belongs to no layer, so an include of it in angle brackets
  // is taken for a project header only because the file is found below the root.
  write("core/src/undo/undo.hpp", "#pragma once\n");
  // Line by line: a system header, ignored; a sealed header outside its owner, reported; a header
  // of the same layer, passed; one of the later layer, reported; a file that does not exist but
  // whose path lies in a layer's folder, still reported; and a file on disk in no layer, reported.
  write("core/src/geometry/offset.cpp",
        "#include <vector>\n"
        "#include <polyclipping/clipper.hpp>\n"  // not a project header: left to the sealed check
        "#include <core/src/geometry/polygon.hpp>\n"
        "#include <core/src/project_store/project.hpp>\n"
        "#include <core/src/project_store/missing.hpp>\n"
        "#include <core/src/undo/undo.hpp>\n");
  // The same include as in offset.cpp, but from the owner named in the table, so it adds no
  // report.
  write("core/src/geometry/clipper_adapter.cpp", "#include <polyclipping/clipper.hpp>\n");
  EXPECT_EQ(check(), (std::vector<std::string>{
                         "core/src/geometry/offset.cpp:2: includes <polyclipping/clipper.hpp>, which only "
                         "core/src/geometry/clipper_adapter.cpp may include",
                         "core/src/geometry/offset.cpp:4: layer kernel includes "
                         "<core/src/project_store/project.hpp> of the later layer document",
                         "core/src/geometry/offset.cpp:5: layer kernel includes "
                         "<core/src/project_store/missing.hpp> of the later layer document",
                         "core/src/geometry/offset.cpp:6: includes <core/src/undo/undo.hpp>, which is in no layer "
                         "of the table"}));
}

TEST_F(FixtureTree, DownwardAndOwnLayerIncludesPass) {
  // Covers both allowed cases: a header of the file's own layer and one of the layer before it.
  write("core/src/project_store/sheets.cpp",
        "#include \"core/src/project_store/project.hpp\"\n#include \"core/src/geometry/polygon.hpp\"\n");
  EXPECT_TRUE(check().empty());
}

TEST_F(FixtureTree, AnIncludeOutsideEveryLayerFails) {
  // Here undo.hpp is not on disk: in quotes, an include that is in no layer is reported without
  // the file having to exist. The blanks before and after the '#' are legal C++ and must not hide
  // the include.
  write("core/src/geometry/offset.cpp", "  #  include \"core/src/undo/undo.hpp\"\n");
  EXPECT_EQ(check(), std::vector<std::string>{"core/src/geometry/offset.cpp:1: includes "
                                              "\"core/src/undo/undo.hpp\", which is in no layer of the table"});
}

// Both files lie in the same layer and include the same header, so the owner's path alone decides
// which of them is reported.
TEST_F(FixtureTree, ASealedLibraryIsIncludedByItsOwnerOnly) {
  write("core/src/geometry/clipper_adapter.cpp", "#include <polyclipping/clipper.hpp>\n");
  write("core/src/geometry/offset.cpp", "#include <vector>\n#include <polyclipping/clipper.hpp>\n");
  EXPECT_EQ(check(), std::vector<std::string>{"core/src/geometry/offset.cpp:2: includes "
                                              "<polyclipping/clipper.hpp>, which only "
                                              "core/src/geometry/clipper_adapter.cpp may include"});
}

TEST(LayerTable, IncompleteTablesAreRefused) {
  // A complete table under another name does not count as the sub-layer table.
  EXPECT_FALSE(read_sub_layer_table("set(QUARN_LAYERS a core/a)\n").has_value());
  // Rows are pairs of layer and folder. Three words leave the last layer without a folder, and the
  // whole table is refused instead of keeping its first row.
  EXPECT_FALSE(read_sub_layer_table("set(QUARN_SUB_LAYERS a core/a/x a\n)").has_value());
  EXPECT_FALSE(read_layer_table("project(x)\n").has_value());
  // The four words make two full pairs, so the unclosed parenthesis is the sole reason for the
  // refusal.
  EXPECT_FALSE(read_layer_table("set(QUARN_LAYERS a core/a b\n").has_value());
  EXPECT_FALSE(read_layer_table("set(QUARN_LAYERS a core/a b)\n").has_value());
  // Two rows on one line are accepted, so words are paired by count and not by line. The slash
  // after the first folder is dropped, giving core/a.
  auto layers = read_layer_table("set(QUARN_LAYERS a core/a/ b core/b)");
  ASSERT_TRUE(layers.has_value());
  // Asserted, since the lines below index both elements.
  ASSERT_EQ(layers->size(), 2u);
  EXPECT_EQ((*layers)[0].folder, "core/a");
  EXPECT_EQ((*layers)[1].name, "b");
}

// The project's own sources keep to the table of its root CMakeLists.txt.
TEST(ProjectLayers, EveryIncludePointsToItsOwnOrAnEarlierLayer) {
  // Has to be set to the source root by whoever runs the tests; without it the test fails and is
  // not skipped.
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  // Must stop the test here, because building a path from a null pointer is undefined.
  ASSERT_NE(source, nullptr);
  const std::string table = read_text(fs::path(source) / "CMakeLists.txt");
  auto layers = read_layer_table(table);
  auto sealed = read_sealed_includes(table);
  ASSERT_TRUE(layers.has_value());
  ASSERT_TRUE(sealed.has_value());
  // A floor against a table that reads without error but has lost rows.
  EXPECT_GE(layers->size(), 6u);
  // Collected into one string so that a failure prints the whole list of violations at once, one
  // to a line.
  std::string report;
  for (const auto& v : check_includes(source, *layers, *sealed)) report += to_string(v) + "\n";
  EXPECT_EQ(report, "");
}

// Inside the layers that have rows in the sub-layer table, every include
// keeps to their order and no two folders include each other.
TEST(ProjectLayers, EveryIncludeKeepsTheOrderInsideItsLayer) {
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string table = read_text(fs::path(source) / "CMakeLists.txt");
  auto layers = read_layer_table(table);
  auto rows = read_sub_layer_table(table);
  ASSERT_TRUE(layers.has_value());
  ASSERT_TRUE(rows.has_value());
  // Only layers that have rows are checked, so an empty table would let this test pass without
  // looking at a single file.
  EXPECT_FALSE(rows->empty());
  std::string report;
  // The partly ordered layers of the same CMakeLists.txt are passed on, so folders without a row
  // and files directly in the layer's folder are accepted in them and reported in the other layers
  // that have rows.
  for (const auto& v : check_sub_layers(source, *layers, *rows, read_partly_ordered_layers(table))) {
    report += to_string(v) + "\n";
  }
  EXPECT_EQ(report, "");
}

}  // namespace layer_check_tests
