/*
 * Tests how a project is saved to and opened from its file, using GoogleTest and real files in a
 * temporary folder per test. A project is built in memory, turned into text by `save`,
 * `project_file_text` or the generic JSON document, sometimes damaged, and read back strictly,
 * tolerantly or through a `ProjectStore`. The saving tests check the written text, the reader
 * requirement and the replacement of the target on disk, with `FileSteps` standing in for the
 * flush and rename. The opening tests check what is dropped, repaired and reported, and that a
 * failed open leaves the store alone. Most inputs sit on either side of a limit, so the numbers in
 * a test belong together and must be changed together.
 */
#include "core/document/project/project_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/document/project/sample_project.hpp"
#include "core/document/project/unit_conversion.hpp"
#include "core_types/json/record.hpp"
#include "core_types/json/value.hpp"
#include "core_types/project_file.hpp"
#include "core_types/utf8.hpp"
#include "core_types/work_limits.hpp"

namespace core::project_store {
namespace project_file_tests {

namespace fs = std::filesystem;
namespace json = core_types::json;
using core::drawing::Circle;
using core::drawing::Shape;
using core_types::machine::MachineType;

// A folder of its own for each test, removed afterwards.
class TempDir {
 public:
  // The suite name, test name and process id together make the path, so tests run at the same time
  // in separate processes get separate folders. It must be made inside a running test, because
  // `current_test_info()` is null anywhere else.
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            (std::string("quarn-project-file-") + info->test_suite_name() + "-" + info->name() + "-" +
             std::to_string(::getpid()));
    // A process id can come round again after a run that was killed, so what that run left is
    // cleared first. Old files would otherwise turn up in the tests that compare a folder's whole
    // listing.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Reads the bytes unchanged, so results can be compared byte for byte. A file that cannot be
// opened gives an empty string and no error; a test for which that matters has to check for it.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream is closed, and so written out, when the function
// returns; a failed write is not reported here.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Text that does not parse fails the test without stopping it: the caller goes on with a
// default-made value, so a following lookup may fail as well.
json::Value parse_doc(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << v.message();
  return v.ok() ? v.value() : json::Value();
}

// The name "circle" matters to the tests that expect it inside a repair message.
Shape circle(float x, float y, float r) {
  Circle c;
  c.center_x = x;
  c.center_y = y;
  c.radius = r;
  return Shape("circle", 0, c);
}

// `shapes` holds positions in the drawing of the toolpath's own sheet, counted from 0. The callers
// insert the result under the same name as a map key, so the name stands in the file twice.
Toolpath cnc_toolpath(std::string name, std::vector<std::uint64_t> shapes, std::string body) {
  Toolpath t;
  t.name = std::move(name);
  t.params = CncParams{};
  t.shape_indices = std::move(shapes);
  t.gcode = std::move(body);
  return t;
}

// A project's file text after `edit` changed its generic document.
template <class Edit>
std::string edited_file(const Project& project, Edit edit) {
  // Going through the generic document lets a test write what a `Project` could not hold, such as
  // a string for the width or a member that is left out.
  auto v = json::to_value(project);
  EXPECT_TRUE(v.ok());
  json::Value doc = v.value();
  edit(doc);
  return json::to_pretty_string(doc);
}

// --- saving --------------------------------------------------------------------------

TEST(ProjectSave, PathsGetTheProjectExtension) {
  TempDir dir;
  struct Case {
    std::string given;
    std::string written;
  } cases[] = {{"x.txt", "x.quarn-cnc"}, {"job", "job.quarn-cnc"}, {"Sign.QUARN-CNC", "Sign.QUARN-CNC"}};
  // The three cases are a foreign extension, which is replaced, no extension, which is added, and
  // the right extension in capitals, which is kept as it was typed. The store's path must be the
  // name written, not the name given.
  for (const auto& c : cases) {
    ProjectStore store;
    ASSERT_TRUE(save(store, dir / c.given).ok()) << c.given;
    EXPECT_EQ(store.path, dir / c.written) << c.given;
    EXPECT_TRUE(fs::exists(dir / c.written)) << c.given;
    // The name in capitals is written as given, so asking that the given file is absent would
    // contradict the check above.
    if (c.given != c.written) {
      EXPECT_FALSE(fs::exists(dir / c.given)) << c.given;
    }
  }

  // Saving again without a path uses the stored one.
  ProjectStore store;
  ASSERT_TRUE(save(store, dir / "again.quarn-cnc").ok());
  store.project.name = "second";
  // Set by hand so that the check below shows the save clearing it.
  store.project.has_unsaved_changes = true;
  ASSERT_TRUE(save(store).ok());
  EXPECT_FALSE(store.project.has_unsaved_changes);
  EXPECT_NE(read_file(dir / "again.quarn-cnc").find("\"second\""), std::string::npos);
}

// The unsaved mark is set before the copy is taken, so a save that cleared it before noticing that
// no path is known would make the comparison fail.
TEST(ProjectSave, WithoutAnyPathNothingChanges) {
  ProjectStore store;
  store.project.has_unsaved_changes = true;
  const Project before = store.project;
  auto saved = save(store);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.message(), "No save path specified");
  EXPECT_EQ(store.project, before);
  EXPECT_FALSE(store.path.has_value());
}

TEST(ProjectSave, DefaultProjectLeavesOutItsDefaultsAndReadsBackEqual) {
  TempDir dir;
  ProjectStore store;
  // The version is put to 0 in memory, yet the file must say 1 and the opened project must equal
  // the saved one. So the save stamps the version on the project in memory too, not just in the
  // text.
  store.project.format_version = 0;
  ASSERT_TRUE(save(store, dir / "p.quarn-cnc").ok());
  const std::string text = read_file(dir / "p.quarn-cnc");
  // The text ends with its last brace, without a line break. The byte comparison of the reference
  // files relies on that as well.
  EXPECT_NE(text.back(), '\n');

  const json::Value doc = parse_doc(text);
  // These members are left out of the file when they hold their defaults, so a default project's
  // file does not mention them.
  for (const char* key : {"layer_keep_out", "keep_out_enabled", "keep_out_clearance", "sheets", "active_sheet",
                          "show_all_sheets", "min_reader_major", "min_reader_level", "plunge_height"}) {
    EXPECT_EQ(doc.find(key), nullptr) << key;
  }
  ASSERT_NE(doc.find("format_version"), nullptr);
  EXPECT_EQ(json::to_compact_string(*doc.find("format_version")), "1");
  // Unset optional values come in two kinds: `laser_machine_id` is written as null, while
  // `plunge_height` in the list above is left out. Turning one into the other changes the text of
  // files already written.
  ASSERT_NE(doc.find("laser_machine_id"), nullptr);
  EXPECT_TRUE(doc.find("laser_machine_id")->is_null());
  // The order of the members is part of the format: the first and last are pinned here, and the
  // array form reads its values by position.
  EXPECT_EQ(doc.as_object().front().key, "name");
  EXPECT_EQ(doc.as_object().back().key, "safe_z");

  ProjectStore opened;
  ASSERT_TRUE(load_for_machine_type(opened, dir / "p.quarn-cnc", MachineType::CNCRouter).ok());
  EXPECT_EQ(opened.project, store.project);
  EXPECT_EQ(opened.path, dir / "p.quarn-cnc");
}

TEST(ProjectSave, OptionalMembersAreWrittenWhenSet) {
  Project p;
  // Each of the three values differs from its default, true for `show_all_sheets`, false for
  // `keep_out_enabled` and unset for `plunge_height`, so none may be left out. The float 2 is
  // written with its fraction, as 2.0.
  p.show_all_sheets = false;
  p.keep_out_enabled = true;
  p.plunge_height = 2.0f;
  auto text = project_file_text(p);
  ASSERT_TRUE(text.ok());
  const json::Value doc = parse_doc(text.value());
  EXPECT_EQ(json::to_compact_string(*doc.find("show_all_sheets")), "false");
  EXPECT_EQ(json::to_compact_string(*doc.find("keep_out_enabled")), "true");
  EXPECT_EQ(json::to_compact_string(*doc.find("plunge_height")), "2.0");
  auto back = json::from_text<Project>(text.value());
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value(), p);
}

TEST(ProjectSave, ReaderRequirementFollowsTheContent) {
  Project one;
  // One sheet with plain content asks for no particular reader, so both members stay unset and are
  // left out of the file.
  update_reader_requirement(one);
  EXPECT_FALSE(one.min_reader_major);
  EXPECT_FALSE(one.min_reader_level);

  Project two;
  two.add_sheet();  // the implicit sheet is stored first
  ASSERT_EQ(two.sheets().size(), 2u);
  update_reader_requirement(two);
  // Two stored sheets are enough to raise the requirement from unset to major 2, level 1.
  EXPECT_EQ(two.min_reader_major, 2u);
  EXPECT_EQ(two.min_reader_level, 1u);

  // A 3D model on a sheet that is not active.
  Project model = two;
  core::drawing::Model3d m;
  // `with_sheet` runs the function with the given sheet in place of the active one and then goes
  // back, so `drawing()` inside means the second sheet's. The model must raise the level to 2
  // though the active sheet holds none, which shows that the other sheets are searched too.
  ASSERT_TRUE(model.with_sheet(1, [&] { model.drawing().add_shape(Shape("model", 0, m), model.undo_manager()); }));
  ASSERT_EQ(model.active_sheet(), 0u);
  update_reader_requirement(model);
  EXPECT_EQ(model.min_reader_level, 2u);

  // A tapered ball-nose tool, but not one named like an end mill.
  Project taper;
  Toolpath t = cnc_toolpath("t", {}, "");
  CncParams params;
  // Both parts are needed for the case: a ball nose and an included angle, here 10 degrees. The
  // tool has no end mill name yet.
  params.tool.ball_nose = true;
  params.tool.included_angle_deg = 10.0f;
  t.params = params;
  taper.toolpaths().insert({"t", t});
  update_reader_requirement(taper);
  EXPECT_EQ(taper.min_reader_major, 2u);
  EXPECT_EQ(taper.min_reader_level, 2u);
  // The tool's numbers stay as they are and just its name changes. The requirement of 2 and 2
  // worked out a moment ago must then go back to unset, so the function takes back a value that
  // the content no longer calls for.
  std::get<CncParams>(taper.toolpaths().begin().value().params).tool.name = "6mm End Mill";
  update_reader_requirement(taper);
  EXPECT_FALSE(taper.min_reader_level);

  // A newer program's requirement stays.
  Project newer;
  // Unlike the 2 and 2 above, 3 and 7 are not cleared although this empty project needs neither. A
  // project from a newer program may hold content that this one does not recognise, and lowering
  // the numbers would hide that.
  newer.min_reader_major = 3;
  newer.min_reader_level = 7;
  update_reader_requirement(newer);
  EXPECT_EQ(newer.min_reader_major, 3u);
  EXPECT_EQ(newer.min_reader_level, 7u);
}

// The test does not call `update_reader_requirement`; the numbers must reach the file through
// `save` alone.
TEST(ProjectSave, TwoSheetsWriteReaderMajorTwoLevelOne) {
  TempDir dir;
  ProjectStore store;
  store.project.add_sheet();
  ASSERT_EQ(store.project.sheets().size(), 2u);
  ASSERT_TRUE(save(store, dir / "s.quarn-cnc").ok());
  const json::Value doc = parse_doc(read_file(dir / "s.quarn-cnc"));
  EXPECT_EQ(json::to_compact_string(*doc.find("min_reader_major")), "2");
  EXPECT_EQ(json::to_compact_string(*doc.find("min_reader_level")), "1");
}

TEST(ProjectSave, LongLaserImageBodiesAreWrittenAsTheNote) {
  // Makes a laser toolpath with a one-pixel image and its place in the world. Just the length of
  // the body and the operation vary, since these two decide whether the note takes the body's
  // place.
  auto image_toolpath = [](std::string body, std::optional<std::string> operation) {
    Toolpath t;
    t.params = LaserParams{};
    t.laser_raster_image = PersistedLaserLuma{1, 1, {128}};
    t.laser_raster_world_bounds = std::array<float, 4>{0, 0, 1, 1};
    t.laser_ui_operation = std::move(operation);
    t.gcode = std::move(body);
    return t;
  };
  // The two lengths sit on either side of the limit: a body of 51 characters is replaced by the
  // note, one of 50 is written in full.
  const std::string long_body(51, 'G');
  const std::string short_body(50, 'G');
  ProjectStore store;
  Project& p = store.project;
  p.toolpaths().insert({"long", image_toolpath(long_body, std::nullopt)});
  p.toolpaths().insert({"exact", image_toolpath(short_body, std::nullopt)});
  p.toolpaths().insert({"fill", image_toolpath(long_body, std::string("Fill"))});
  // On a sheet that is not active as well.
  p.add_sheet();
  p.with_sheet(1, [&] { p.toolpaths().insert({"other", image_toolpath(long_body, std::string("Image"))}); });

  TempDir dir;
  ASSERT_TRUE(save(store, dir / "l.quarn-cnc").ok());
  const json::Value doc = parse_doc(read_file(dir / "l.quarn-cnc"));
  // Looks the body up in the written document, not in the project, because the replacement is made
  // in the file alone.
  auto body = [](const json::Value& toolpaths, const char* name) {
    return toolpaths.find(name)->find("gcode")->as_string();
  };
  // The active sheet's toolpaths are at the top level of the document, the second sheet's in its
  // entry under "sheets". With the operation unset or "Image" the long body becomes the note; with
  // "Fill" it is kept, since that body is not an image engraving.
  const json::Value& top = *doc.find("toolpaths");
  EXPECT_EQ(body(top, "long"), kImageEngraveNote);
  EXPECT_EQ(body(top, "exact"), short_body);
  EXPECT_EQ(body(top, "fill"), long_body);
  EXPECT_EQ(body(*doc.find("sheets")->as_array()[1].find("toolpaths"), "other"), kImageEngraveNote);

  // The bodies in memory are the ones from before the save.
  EXPECT_EQ(p.toolpaths().at("long").gcode, long_body);
  EXPECT_EQ(p.sheets()[1].toolpaths.at("other").gcode, long_body);
}

TEST(ProjectSave, TheStreamedTextIsThePrintedDocument) {
  // The file text is written straight from the project; it must be the text
  // of the project's generic document, with the note in place of the image
  // bodies the file leaves out.
  Project p = sample_project(9);
  // Brings the requirement members of `p` up to date first, so that the streamed text and the
  // generic document are made from the same values.
  update_reader_requirement(p);
  auto text = project_file_text(p);
  ASSERT_TRUE(text.ok()) << text.message();

  auto written = json::to_value(p);
  ASSERT_TRUE(written.ok());
  json::Value doc = written.value();
  int notes = 0;
  // Picks the toolpaths by the start of their names, so it relies on `sample_project` naming its
  // image toolpaths "Image...". It changes the document in place, as the file writer would have
  // put the note.
  auto put_notes = [&](json::Value& toolpaths) {
    for (auto& m : toolpaths.as_object()) {
      if (m.key.starts_with("Image")) {
        m.value.set("gcode", json::Value::string(std::string(kImageEngraveNote)));
        ++notes;
      }
    }
  };
  put_notes(*doc.find("toolpaths"));
  put_notes(*doc.find("sheets")->as_array()[1].find("toolpaths"));
  // One image toolpath at the top level and one on the second sheet. Without this count, a sample
  // that had lost them would let the comparison below pass without testing the note at all.
  ASSERT_EQ(notes, 2);
  EXPECT_EQ(text.value(), json::to_pretty_string(doc));

  // And it opens as the project it came from, but for those bodies.
  auto opened = deserialize_project_tolerant(text.value());
  // The opened project cannot have the long bodies, since the file does not hold them. `p` is
  // therefore given the note in the same places before the two are compared.
  ASSERT_TRUE(opened.ok()) << opened.message();
  ASSERT_TRUE(p.for_each_sheet([&](std::size_t) {
    for (auto it = p.toolpaths().begin(); it != p.toolpaths().end(); ++it) {
      if (it->first.starts_with("Image")) it.value().gcode = std::string(kImageEngraveNote);
    }
  }).ok());
  EXPECT_EQ(opened->project, p);
}

// Whichever sheet is active, the file keeps its content at the top level and
// only its name and place in its entry; the streamed text and the generic
// document agree, and the file opens as the project it came from.
TEST(ProjectSave, TheActiveSheetIsWrittenAtTheTopLevelWhereverItIs) {
  // Three sheets come from two calls to `add_sheet`, because the first call also stores the
  // implicit one. Each of them takes its turn as the active sheet.
  for (std::size_t active = 0; active < 3; ++active) {
    SCOPED_TRACE(active);
    Project p;
    p.add_sheet();
    p.add_sheet();
    for (std::size_t k = 0; k < 3; ++k) {
      // `width()`, `drawing()` and `toolpaths()` work on the active sheet, so the switch has to
      // come before they are used. Sheet k gets width 100 + k and a toolpath named "t" and k,
      // which tells the sheets apart in the file.
      p.switch_sheet(k);
      p.width() = 100.0f + static_cast<float>(k);
      p.drawing().add_shape(circle(static_cast<float>(k), 0, 1), p.undo_manager());
      p.toolpaths().insert({"t" + std::to_string(k), cnc_toolpath("t" + std::to_string(k), {0}, "G1\n")});
    }
    // A position is set on the sheet that will be active, so that its entry has a
    // `layout_position` to write and the list of keys below is complete.
    ASSERT_TRUE(p.set_sheet_layout_position(active, std::pair{5.0f, 6.0f}));
    p.switch_sheet(active);

    auto text = project_file_text(p);
    ASSERT_TRUE(text.ok()) << text.message();
    auto written = json::to_value(p);
    ASSERT_TRUE(written.ok()) << written.message();
    EXPECT_EQ(text.value(), json::to_pretty_string(written.value()));

    const json::Value& doc = written.value();
    // With sheet 2 active, for example, the top level must carry the width 102 and the toolpath
    // "t2".
    EXPECT_EQ(doc.find("width")->as_number().as_double(), 100.0 + static_cast<double>(active));
    ASSERT_NE(doc.find("toolpaths")->find("t" + std::to_string(active)), nullptr);
    const auto& entries = doc.find("sheets")->as_array();
    ASSERT_EQ(entries.size(), 3u);
    std::vector<std::string> keys;
    for (const auto& m : entries[active].as_object()) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "width", "height", "thickness", "layout_position"}));
    // The active entry's sizes are written as 0, not as a copy of the real ones, which stand at
    // the top level. A reader must therefore not take the active sheet's width from its entry.
    EXPECT_EQ(entries[active].find("width")->as_number().as_double(), 0.0);
    for (std::size_t k = 0; k < 3; ++k) {
      // The inactive sheets have no other place in the file, so their entries must carry their
      // content in full.
      if (k != active) {
        EXPECT_NE(entries[k].find("toolpaths"), nullptr) << k;
      }
    }

    auto opened = deserialize_project_tolerant(text.value());
    ASSERT_TRUE(opened.ok()) << opened.message();
    // The file holds neither the undo histories nor the unsaved mark, so both are reset in the
    // copy before it is compared with the opened project.
    Project expected = p;
    (void)expected.for_each_sheet([&](std::size_t) { expected.undo_manager() = UndoManager(); });
    expected.has_unsaved_changes = false;
    EXPECT_EQ(opened->project, expected);
  }
}

TEST(ProjectSave, ANonFiniteValueFailsNamingWhereItIs) {
  Project p = sample_project(3);
  ASSERT_EQ(p.sheets().size(), 2u);
  std::string name;
  // The assertion inside the function leaves just that function when it fails, not the test, and
  // it compiles because the function returns nothing. The value is put on the inactive sheet so
  // that the message has to name a sheet as well.
  ASSERT_TRUE(p.with_sheet(1, [&] {
    ASSERT_FALSE(p.toolpaths().empty());
    name = p.toolpaths().begin()->first;
    p.toolpaths().begin().value().laser_image_gamma = std::numeric_limits<float>::quiet_NaN();
  }));
  // The place is spelled as a path through the document: the sheet's index in brackets, then the
  // toolpath's key, then the member.
  const std::string where = "sheets[1].toolpaths." + name + ".laser_image_gamma";

  auto text = project_file_text(p);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.message(), "The value of `" + where + "` is NaN, which a file cannot hold.");
  // The streaming writer and the generic document must fail with the same words, so a user sees
  // one message whichever of them met the value.
  EXPECT_EQ(json::to_value(p).message(), text.message());

  TempDir dir;
  ProjectStore store;
  store.project = p;
  auto saved = save(store, dir / "nan.quarn-cnc");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.message(), "Failed to serialize project: " + text.message());
  // The text is made before any file is, so a project that cannot be written leaves no empty or
  // partial file behind.
  EXPECT_FALSE(fs::exists(dir / "nan.quarn-cnc"));
}

TEST(ProjectSave, AFailedRenameLeavesThePreviousFileAsItWas) {
  TempDir dir;
  const fs::path target = dir / "keep.quarn-cnc";
  ProjectStore store;
  store.project.name = "first";
  ASSERT_TRUE(save(store, target).ok());
  const std::string before = read_file(target);

  store.project.name = "second";
  store.project.has_unsaved_changes = true;
  FileSteps failing;
  // Stands in for the last step of a write: it moves nothing and reports a full disk. The steps
  // not set here keep their usual behaviour, so the temporary file really is written first.
  failing.rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec = std::make_error_code(std::errc::no_space_on_device);
  };
  // A new path is tried first. The store must go on pointing to the old file and keep its unsaved
  // mark, because nothing was written; otherwise a later save without a path would go to a file
  // that was never made.
  auto saved = save(store, dir / "elsewhere.quarn-cnc", failing);
  ASSERT_FALSE(saved.ok());
  // Finding the text at position 0, searching from 0, tests that the message starts with it. The
  // rest comes from the system and differs between platforms.
  EXPECT_EQ(saved.message().rfind("Failed to write file: ", 0), 0u) << saved.message();
  EXPECT_EQ(store.path, target);
  EXPECT_TRUE(store.project.has_unsaved_changes);

  // Now the existing file is the target itself, and it must still hold the bytes of the first
  // save.
  saved = save(store, target, failing);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(read_file(target), before);
  // No temporary file is left behind.
  std::vector<fs::path> left;
  // The listing covers both failed attempts, so a temporary file left by either would show up
  // here.
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"keep.quarn-cnc"});
}

// A write survives a power cut: the temporary file is flushed before it
// is renamed over the target, and the folder after, so that the rename is
// on the disk too.
TEST(ProjectSave, TheFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
  TempDir dir;
  const fs::path target = dir / "program.nc";
  std::vector<std::string> steps;
  FileSteps watched;
  // The same hook is called for the file and for the folder, so `fstat` tells them apart. The
  // recorded size shows that the content was already written when the flush came: flushing an
  // empty file would be noted as 0 bytes.
  watched.flush = [&](int fd) {
    struct stat what {};
    if (::fstat(fd, &what) != 0) return -1;
    steps.push_back(S_ISDIR(what.st_mode) ? "folder" : "file of " + std::to_string(what.st_size) + " bytes");
    return ::fsync(fd);
  };
  // Notes the step and then does the real rename, so the target can still be read at the end.
  watched.rename = [&](const fs::path& from, const fs::path& to, std::error_code& ec) {
    steps.push_back("rename");
    fs::rename(from, to, ec);
  };
  ASSERT_TRUE(write_file_atomically(target, "G0 Z5\n", watched).ok());
  // "G0 Z5\n" is 6 bytes. If the rename came before the flush, a power cut could leave the new
  // name on a file without its content; if the folder were not flushed, the rename itself could be
  // lost.
  EXPECT_EQ(steps, (std::vector<std::string>{"file of 6 bytes", "rename", "folder"}));
  EXPECT_EQ(read_file(target), "G0 Z5\n");
}

TEST(ProjectSave, AFailedFlushLeavesThePreviousFileAsItWas) {
  TempDir dir;
  const fs::path target = dir / "program.nc";
  write_file(target, "old");
  FileSteps failing;
  // Fails the way `fsync` does, with -1 and the reason in `errno`. The writer must take the reason
  // from there before another call overwrites it, as the message below shows.
  failing.flush = [](int) {
    errno = EIO;
    return -1;
  };
  const auto written = write_file_atomically(target, "new", failing);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.message(), "Failed to write file: " + std::generic_category().message(EIO));
  EXPECT_EQ(read_file(target), "old");
  std::vector<fs::path> left;
  // After the failed flush the temporary file has to be removed too, leaving just the old target.
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"program.nc"});
}

TEST(ProjectSave, ATargetThatIsAFolderFailsToWrite) {
  TempDir dir;
  // A file cannot be renamed over a folder, so the write has to fail. The folder stays, and the
  // store, which had no path, does not gain one.
  fs::create_directories(dir / "folder.quarn-cnc");
  ProjectStore store;
  auto saved = save(store, dir / "folder.quarn-cnc");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.message().rfind("Failed to write file: ", 0), 0u);
  EXPECT_TRUE(fs::is_directory(dir / "folder.quarn-cnc"));
  EXPECT_FALSE(store.path.has_value());
}

TEST(ProjectSave, AFileWithTheLongestNameAFolderAllowsIsSavedAgain) {
  TempDir dir;
  // 255 bytes, the most a folder entry may have.
  const fs::path target = dir / (std::string(245, 'n') + ".quarn-cnc");
  write_file(target, "old");
  ProjectStore store;
  store.project.name = "long";
  // The temporary file sits in the same folder and takes its name from the target. The whole 255
  // bytes plus a process id, stamp and counter would be too long for a folder entry, so the part
  // from the target's name has to be cut for this save to succeed.
  auto saved = save(store, target);
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(store.path, target);
  auto back = deserialize_from_path_with_report(target);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value().project.name, "long");
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{target.filename()});
}

// The id of a process that has ended and been reaped.
pid_t ended_process() {
  const pid_t child = ::fork();
  // `_exit` ends the child at once, without running the exit handlers or writing out the buffers
  // it copied from the test program, which would print the test output twice.
  if (child == 0) ::_exit(0);
  int status = 0;
  // Waiting also reaps the child. An ended process that nobody has waited for keeps its id and
  // would still count as existing.
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return child;
}

// A directory iterator gives the entries in no particular order, so they are sorted to be
// comparable with an expected list.
std::vector<std::string> sorted_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProjectSave, TemporariesOfKilledSavesAreRemoved) {
  TempDir dir;
  const std::string ended = std::to_string(ended_process());
  // Signal 0 delivers nothing and just asks whether the process exists. The check makes sure that
  // the id has not been given to a new process, which would make its files look as if they were
  // still in use.
  ASSERT_NE(::kill(std::stoi(ended), 0), 0);
  const std::string running = std::to_string(::getpid());
  const std::string target = "p.quarn-cnc";
  const std::string long_target = std::string(245, 'n') + ".quarn-cnc";

  // The names that count as temporaries are a dot, the target's name, a dot, the process id, a
  // stamp in hexadecimal, a counter and ".tmp". The second name has the largest 64-bit counter, so
  // the counter must be read at full width. In the third, the dot and 199 letters make up the 200
  // bytes.
  const std::vector<std::string> abandoned = {
      ".p.quarn-cnc." + ended + "-a1b2c3-0.tmp",
      ".p.quarn-cnc." + ended + "-0-18446744073709551615.tmp",
      // The part from the target's name is cut to 200 bytes.
      "." + long_target.substr(0, 199) + "." + ended + "-f-7.tmp",
  };
  // Each of these departs from the abandoned names in one respect and must survive, since deleting
  // a file by a loose match could destroy a user's file or the temporary of a save still under
  // way.
  const std::vector<std::string> kept = {
      ".p.quarn-cnc." + running + "-a1b2c3-1.tmp",       // this process is still running
      ".p.quarn-cnc." + ended + "-a1b2c3-0.tmp.bak",     // no temporary's name
      ".p.quarn-cnc." + ended + "-A1B2C3-0.tmp",         // the stamp is written in lower case
      ".p.quarn-cnc." + ended + "-1a2b3c4-0.tmp",        // more than 24 bits of stamp
      ".p.quarn-cnc." + ended + "-a1b2c3.tmp",           // no counter
      ".p.quarn-cnc.0" + ended + "-a1b2c3-0.tmp",        // a leading zero
      ".p.quarn-cnc.0-a1b2c3-0.tmp",                     // no process
      ".p.quarn-cnc.-1-a1b2c3-0.tmp",                    // a negative process
      ".q.quarn-cnc." + ended + "-a1b2c3-0.tmp",         // another target
      "p.quarn-cnc." + ended + "-a1b2c3-0.tmp",          // no leading dot
  };
  for (const auto& name : abandoned) write_file(dir / name, "left over");
  for (const auto& name : kept) write_file(dir / name, "left over");
  // A folder with a temporary's name is not a temporary.
  const std::string folder = ".p.quarn-cnc." + ended + "-ff-2.tmp";
  // The folder has a well-formed name with an ended process, so it is its kind alone that keeps it
  // from being removed.
  fs::create_directories(dir / folder);

  ProjectStore store;
  // Each save clears the leftovers of its own target, so both targets have to be saved to get rid
  // of all three abandoned files.
  ASSERT_TRUE(save(store, dir / target).ok());
  ASSERT_TRUE(save(store, dir / long_target).ok());

  // What remains is the kept files, the folder and the two saved targets. Comparing the whole
  // listing also shows that neither save left a temporary file of its own.
  std::vector<std::string> expected = kept;
  expected.push_back(folder);
  expected.push_back(target);
  expected.push_back(long_target);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_names(dir.path()), expected);
}

// --- the Project record ---------------------------------------------------------------

// The file of a default project cut down to the given keys.
std::string with_only(std::initializer_list<const char*> keys) {
  // Each key has to be one that a default project writes, because `find` gives null for a member
  // that was left out and the result is used directly.
  auto v = json::to_value(Project{});
  json::Value out = json::Value::object();
  for (const char* key : keys) out.push_member(key, *v.value().find(key));
  return json::to_pretty_string(out);
}

constexpr std::initializer_list<const char*> kRequiredKeys = {
    "name",      "drawing",          "width",       "height",    "thickness",      "unit",
    "reference_point", "show_center_grid", "show_reference_point", "show_ruler", "show_grid", "show_toolpaths",
    "toolpaths", "home_x",           "home_y",      "home_z",    "safe_z"};

TEST(ProjectRecord, OnlyTheRequiredKeysTakeTheDefaults) {
  // The count guards the list itself: adding a required member makes older files unreadable, so it
  // should not happen unnoticed.
  ASSERT_EQ(kRequiredKeys.size(), 17u);
  const std::string text = with_only(kRequiredKeys);
  // The strict reader has two ways in, straight from the text and from a parsed document. They
  // must fill in the same defaults, so every check is made for both.
  for (bool text_path : {true, false}) {
    auto read = text_path ? json::from_text<Project>(text) : json::from_value<Project>(parse_doc(text));
    ASSERT_TRUE(read.ok()) << read.message();
    const Project& p = read.value();
    EXPECT_EQ(p.machine_type, MachineType::CNCRouter);
    EXPECT_EQ(p.layers, default_layers());
    EXPECT_EQ(p.layer_colors, default_layer_colors());
    EXPECT_EQ(p.layer_visibility, std::vector<bool>{true});
    EXPECT_EQ(p.layer_locked, std::vector<bool>{false});
    EXPECT_TRUE(p.layer_keep_out.empty());
    EXPECT_FALSE(p.show_cursor_cross || p.snap_to_grid || p.show_toolpath_start_positions || p.keep_out_enabled);
    EXPECT_TRUE(p.snap_to_points && p.show_guidelines && p.show_all_sheets);
    EXPECT_TRUE(!p.sheets_stored() && p.guidelines().empty() && p.toolpath_visibility().empty());
    EXPECT_EQ(p.current_layer, 0u);
    EXPECT_EQ(p.active_sheet(), 0u);
    // A file that does not name its version reads as 0, which sets it apart from files written
    // since, whose version is 1.
    EXPECT_EQ(p.format_version, 0u);
    EXPECT_FALSE(p.min_reader_major || p.min_reader_level || p.keep_out_clearance || p.laser_machine_id ||
                 p.plunge_height);
    // Every field is the default-made project's, but for the version of a
    // file older than versioned files.
    Project made;
    made.format_version = 0;
    EXPECT_EQ(p, made);
  }
}

TEST(ProjectRecord, ReadingErrors) {
  // Each case below changes one member of a document that is otherwise readable, so the error can
  // come from that member alone.
  const json::Value base = parse_doc(with_only(kRequiredKeys));
  struct Case {
    const char* key;
    const char* value;          // JSON text
    const char* message_start;  // empty: the read succeeds
  } cases[] = {
      {"layers", "null", "invalid type: null"},
      {"plunge_height", "null", ""},
      {"home_x", "null", "invalid type: null"},
      {"width", "10", ""},
      {"width", "\"10\"", "invalid type: string \"10\""},
      {"current_layer", "-1", "invalid value"},
      {"current_layer", "1.5", "invalid type"},
      {"format_version", "4294967296", "invalid value"},
      {"layer_colors", "[[1, 2, 3]]", "invalid length 3"},
      {"layer_colors", "[[1, 2, 3, 4, 5]]", "invalid length 5"},
      {"layer_colors", "[[1, 2, 3, 256]]", "invalid value"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps the earlier changes from adding up.
    json::Value doc = base;
    doc.set(c.key, parse_doc(c.value));
    auto read = json::from_value<Project>(json::canonical(doc));
    if (std::string(c.message_start).empty()) {
      EXPECT_TRUE(read.ok()) << c.key << ": " << read.message();
    } else {
      ASSERT_FALSE(read.ok()) << c.key << " " << c.value;
      EXPECT_EQ(read.message().rfind(c.message_start, 0), 0u) << read.message();
    }
  }

  // "Name" is not "name".
  json::Value renamed = base;
  // The value is copied before its member is erased, because `find` returns a pointer into the
  // document that the removal would leave dangling.
  json::Value name = *renamed.find("name");
  renamed.erase("name");
  renamed.set("Name", name);
  auto read = json::from_value<Project>(renamed);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), "missing field `name`");

  read = json::from_value<Project>(parse_doc("\"project\""));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), "invalid type: string \"project\", expected struct Project");
}

TEST(ProjectRecord, ArrayForm) {
  auto v = json::to_value(Project{});
  // The values in key order; the default project leaves some out, so the full
  // row is made of the written values and the defaults of the rest.
  json::Value::Array row;
  // The array form has no keys, so a value's place in this list is its meaning. Moving a key would
  // make existing arrays read into the wrong members.
  const auto keys = json::RecordInfo<StoredProject>::keys();
  // Members that the default project leaves out still need a value to hold their place, or the
  // values after them would shift. Each gets its default, or null if it is unset.
  for (auto key : keys) {
    const json::Value* written = v.value().find(key);
    if (written) row.push_back(*written);
    else if (key == "layer_keep_out" || key == "sheets") row.push_back(json::Value::array());
    else if (key == "keep_out_enabled") row.push_back(json::Value::boolean(false));
    else if (key == "active_sheet") row.push_back(json::Value::unsigned_int(0));
    else if (key == "show_all_sheets") row.push_back(json::Value::boolean(true));
    else row.push_back(json::Value::null());
  }
  ASSERT_EQ(row.size(), 42u);
  // The last member, `plunge_height`, may be absent from the end of an array, so 41 of the 42
  // values are enough and it reads as unset. With 40, the member before it is absent too, and that
  // is an error.
  json::Value::Array forty_one(row.begin(), row.begin() + 41);
  auto read = json::from_value<Project>(json::Value::array(forty_one));
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_FALSE(read.value().plunge_height);

  json::Value::Array forty(row.begin(), row.begin() + 40);
  read = json::from_value<Project>(json::Value::array(forty));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), "invalid length 40, expected struct Project with 42 elements");

  // One value beyond the record's 42 is refused and not ignored, with 43 named as the length.
  json::Value::Array too_many = row;
  too_many.push_back(json::Value::null());
  read = json::from_value<Project>(json::Value::array(too_many));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), "invalid length 43, expected fewer elements in array");
}

TEST(ProjectRecord, ARepeatedKeyFailsTheTextPathAndTheValuePathTakesTheLater) {
  const std::string base = with_only(kRequiredKeys);
  // The opening brace of the base text is cut off and replaced by one that is followed by the
  // extra member, so the text has "width" first as 1 and later as 100.
  const std::string text = "{\"width\": 1.0," + base.substr(1);  // "width" again later, 100
  auto strict = json::from_text<Project>(text);
  // Reading straight from the text meets the members one by one and stops at the second "width".
  // The way through a parsed document gets past it and ends with the later value, 100.
  ASSERT_FALSE(strict.ok());
  EXPECT_EQ(strict.message().rfind("duplicate field `width`", 0), 0u) << strict.message();
  auto value = json::from_value<Project>(json::canonical(parse_doc(text)));
  ASSERT_TRUE(value.ok()) << value.message();
  EXPECT_EQ(value.value().width(), 100.0f);

  // The tolerant reader gets there too.
  auto loaded = deserialize_project_tolerant(text);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(loaded.value().project.width(), 100.0f);
}

// --- opening -------------------------------------------------------------------------

TEST(ProjectOpen, UnreadableShapesAreDroppedAndToolpathsFollow) {
  Project p;
  for (int k = 0; k < 5; ++k) p.drawing().add_shape(circle(float(k), 0, 1), p.undo_manager());
  p.toolpaths().insert({"b", cnc_toolpath("b", {1, 2, 4}, "G1 X1\n")});
  p.toolpaths().insert({"a", cnc_toolpath("a", {2}, "G1 X2\n")});
  const std::string text = edited_file(p, [](json::Value& doc) {
    auto& shapes = doc.find("drawing")->find("shapes")->as_array();
    // The radius becomes a string, so the shape at position 2 cannot be read while its neighbours
    // can.
    shapes[2].find("geometry")->find("Circle")->set("radius", json::Value::string("wide"));
  });

  auto loaded = deserialize_project_tolerant(text);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  const Project& q = loaded.value().project;
  EXPECT_EQ(q.drawing().shapes().size(), 4u);
  const Toolpath& b = q.toolpaths().at("b");
  // The toolpath held 1, 2 and 4. Shape 2 is gone and the old shape 4 now stands at 3, which
  // leaves 1 and 3. Without the renumbering the toolpath would point past the end of the four
  // shapes that are left.
  EXPECT_EQ(b.shape_indices, (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(b.gcode, "G1 X1\n");
  const Toolpath& a = q.toolpaths().at("a");
  // This toolpath had just the lost shape. Its body is cleared along with the index, so that a
  // program for a shape no longer in the project is not kept; "b" still has shapes and keeps its
  // body.
  EXPECT_TRUE(a.shape_indices.empty());
  EXPECT_TRUE(a.gcode.empty());
  // The counts at the end of the report are shapes, toolpaths and models, in that order. Here one
  // shape was dropped and nothing else.
  EXPECT_EQ(loaded.value().report, (ProjectLoadReport{false, 0, 1, 0, 0}));

  // The cut order is the file's, not the order of the names.
  std::vector<std::string> order;
  for (const auto& [name, t] : q.toolpaths()) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
}

TEST(ProjectOpen, UnreadableModelsAndToolpathsAreCountedApart) {
  Project p;
  p.drawing().add_shape(circle(0, 0, 1), p.undo_manager());
  p.toolpaths().insert({"c", cnc_toolpath("c", {0}, "")});
  p.toolpaths().insert({"b", cnc_toolpath("b", {0}, "")});
  p.toolpaths().insert({"a", cnc_toolpath("a", {0}, "")});
  const std::string text = edited_file(p, [](json::Value& doc) {
    json::Value broken_model = json::Value::object();
    json::Value geometry = json::Value::object();
    // The geometry names its kind but holds a string. The kind is enough for the loss to be
    // counted as a model, not as an ordinary shape.
    geometry.push_member("Model3d", json::Value::string("not a model"));
    broken_model.push_member("name", json::Value::string("m"));
    broken_model.push_member("geometry", geometry);
    doc.find("drawing")->find("shapes")->push(broken_model);
    doc.find("toolpaths")->find("b")->set("params", json::Value::string("nothing"));
  });
  auto loaded = deserialize_project_tolerant(text);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  // One toolpath and one model, and 0 for the shapes: the same loss must not be counted twice.
  EXPECT_EQ(loaded.value().report, (ProjectLoadReport{false, 0, 0, 1, 1}));
  std::vector<std::string> order;
  for (const auto& [name, t] : loaded.value().project.toolpaths()) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "a"}));
}

TEST(ProjectOpen, AModelBeyondTheLimitIsDroppedAndTheRestKept) {
  // 84 bytes of data: four points and three triangles.
  auto mesh = core::mesh::Mesh::create({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}}, {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}});
  ASSERT_TRUE(mesh.ok());
  core::drawing::Model3d model;
  model.model->mesh = core::mesh::storage::MeshData(std::move(mesh).value());
  Project p;
  p.drawing().add_shape(circle(0, 0, 1), p.undo_manager());
  p.drawing().add_shape(Shape("model", 0, model), p.undo_manager());
  p.drawing().add_shape(circle(5, 0, 1), p.undo_manager());
  p.toolpaths().insert({"t", cnc_toolpath("t", {0, 2}, "G1 X1\n")});
  const std::string text = json::to_text(p).value();

  // The limit includes its own value: 4 points and 3 triangles of 12 bytes each make 84, which
  // still fits. The next open, with 83, is one byte short.
  auto whole = deserialize_project_tolerant(text, {.model_bytes = 84});
  ASSERT_TRUE(whole.ok()) << whole.message();
  EXPECT_EQ(whole->project.drawing().shapes().size(), 3u);
  EXPECT_EQ(whole->report, ProjectLoadReport{});

  auto loaded = deserialize_project_tolerant(text, {.model_bytes = 83});
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  const Project& q = loaded->project;
  ASSERT_EQ(q.drawing().shapes().size(), 2u);
  // The model stood between the two circles. With it gone, the circle at x = 5 moves from position
  // 2 to 1 and the toolpath's {0, 2} becomes {0, 1}. It never used the model, so its body stays.
  EXPECT_EQ(std::get<Circle>(q.drawing().shapes()[1].geometry).center_x, 5.0f);
  EXPECT_EQ(q.toolpaths().at("t").shape_indices, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(q.toolpaths().at("t").gcode, "G1 X1\n");
  EXPECT_EQ(loaded->report, (ProjectLoadReport{false, 0, 0, 0, 1}));
}

TEST(ProjectOpen, ImagesBeyondTheProjectsLimitAreDroppedWithTheirToolpaths) {
  auto image_toolpath = [](std::uint32_t image_side, std::uint32_t preview_side) {
    Toolpath t;
    t.params = LaserParams{};
    // An image takes one byte per pixel, so a side of 10 costs 100 bytes and a preview with a side
    // of 5 costs 25.
    t.laser_raster_image = PersistedLaserLuma{image_side, image_side, std::vector<std::uint8_t>(image_side * image_side, 80)};
    if (preview_side > 0) {
      t.laser_raster_preview =
          PersistedLaserLuma{preview_side, preview_side, std::vector<std::uint8_t>(preview_side * preview_side, 90)};
    }
    return t;
  };
  Project p;
  p.toolpaths().insert({"a", image_toolpath(10, 0)});  // 100 bytes
  p.toolpaths().insert({"b", image_toolpath(10, 5)});  // 125 bytes
  p.add_sheet();
  p.switch_sheet(1);
  p.toolpaths().insert({"c", image_toolpath(10, 0)});  // 100 bytes on the other sheet
  p.switch_sheet(0);
  const std::string text = json::to_text(p).value();

  // Goes through the sheets in order, and through each sheet's toolpaths in their stored order, so
  // the expected names must be listed the same way.
  const auto kept = [](const LoadedProject& loaded) {
    std::vector<std::string> names;
    for (const auto& sheet : loaded.project.sheets()) {
      for (const auto& [name, t] : sheet.toolpaths) names.push_back(name);
    }
    return names;
  };
  // The limit is shared by the whole project: 100 + 125 + 100 makes 325. At 324, "a" and "b" use
  // 225 and "c" no longer fits. At 224, "b" lacks one byte for its preview, and without it "a" and
  // "c" need just 200. At 99 no image fits.
  const struct {
    std::uint64_t limit;
    std::vector<std::string> kept;
    std::uint64_t skipped;
  } cases[] = {
      {325, {"a", "b", "c"}, 0},
      {324, {"a", "b"}, 1},  // the top level is taken first
      // "b" takes one of its two images before the other fails; that is
      // given back, and "c" still fits.
      {224, {"a", "c"}, 1},
      {99, {}, 3},
  };
  for (const auto& c : cases) {
    auto loaded = deserialize_project_tolerant(text, {.image_bytes = c.limit});
    ASSERT_TRUE(loaded.ok()) << c.limit << ": " << loaded.message();
    EXPECT_EQ(kept(*loaded), c.kept) << c.limit;
    EXPECT_EQ(loaded->report.skipped_toolpaths, c.skipped) << c.limit;
  }
}

TEST(ProjectOpen, NewerReaderReport) {
  struct Case {
    std::optional<std::uint32_t> major, level;
    bool needs;
  } cases[] = {{std::nullopt, std::nullopt, false}, {2, 2, false}, {2, std::nullopt, true}, {2, 3, true}, {3, 0, false}};
  // When a level is given it decides: 2 can be read and 3 cannot, while 0 can even with major 3.
  // Major 2 without a level is taken as a need for a newer program.
  for (const auto& c : cases) {
    Project p;
    p.min_reader_major = c.major;
    p.min_reader_level = c.level;
    auto text = json::to_text(p);
    ASSERT_TRUE(text.ok());
    auto loaded = deserialize_project_tolerant(text.value());
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value().report.needs_newer_reader, c.needs);
    if (c.needs) {
      // The number is looked at just where a need is reported; in the other cases the test makes
      // no demand on it.
      EXPECT_EQ(loaded.value().report.required_major, *c.major);
    }
  }

  // A newer file that stays unreadable says which version it needs.
  Project p;
  p.min_reader_major = 3;
  // A newer requirement alone does not stop the open. The width is made unreadable so that the
  // open really fails, and the message must then begin with the advice about the version and give
  // the actual error in brackets.
  const std::string text = edited_file(p, [](json::Value& doc) { doc.set("width", json::Value::string("wide")); });
  auto loaded = deserialize_project_tolerant(text);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.message().rfind("This project was saved by Quarn 3 and needs version 3 or later to open. (", 0),
            0u)
      << loaded.message();
}

TEST(ProjectOpen, ActiveSheetBeyondTheListGetsANewSheet) {
  Project p;
  p.add_sheet();
  p.add_sheet();
  ASSERT_EQ(p.sheets().size(), 3u);
  json::Value doc = json::to_value(p).value();
  // The stored list has three sheets, so 7 points to none of them. The open adds one sheet at the
  // end and makes it active, at index 3, instead of failing or using the index as it is.
  doc.set("active_sheet", json::Value::unsigned_int(7));
  TempDir dir;
  write_file(dir / "s.quarn-cnc", json::to_pretty_string(doc));
  ProjectStore store;
  ASSERT_TRUE(load_for_machine_type(store, dir / "s.quarn-cnc", MachineType::CNCRouter).ok());
  ASSERT_EQ(store.project.sheets().size(), 4u);
  EXPECT_EQ(store.project.sheets()[3].name, "Sheet 4");
  EXPECT_EQ(store.project.active_sheet(), 3u);
  // The store was new, with a count of 0, so a successful open counts as one change.
  EXPECT_EQ(store.change_count, 1u);
}

TEST(ProjectOpen, ContentInTheActiveEntryIsRecovered) {
  Project p;
  p.add_sheet();
  ASSERT_TRUE(p.rename_sheet(0, "Front"));
  // A file whose active entry holds a drawing of its own.
  core::drawing::Drawing held;
  // `add_shape` records its step in an undo manager, and this loose drawing has none, so a
  // throwaway one is passed.
  UndoManager scratch;
  held.add_shape(circle(1, 1, 1), scratch);
  json::Value doc = json::to_value(p).value();
  // A file written by `save` has no drawing in the active entry, because that content stands at
  // the top level. This document has both, and neither may be lost without a word.
  doc.find("sheets")->as_array()[0].set("drawing", json::to_value(held).value());
  auto read = json::from_value<Project>(doc);
  ASSERT_TRUE(read.ok()) << read.message();
  ASSERT_EQ(read->active_sheet(), 0u);
  ProjectStore store;
  commit_loaded_project(store, "x.quarn-cnc", std::move(read).value());
  const Project& q = store.project;
  ASSERT_EQ(q.sheets().size(), 3u);
  // The found drawing goes to a new sheet at the end, named after the entry that held it. The
  // active sheet keeps the top-level content, here an empty drawing, and stays active.
  EXPECT_EQ(q.sheets()[2].name, "Front (recovered)");
  EXPECT_EQ(q.sheets()[2].drawing.shapes().size(), 1u);
  EXPECT_TRUE(q.sheets()[0].drawing.shapes().empty());
  EXPECT_EQ(q.sheets()[0].name, "Front");
  EXPECT_EQ(q.active_sheet(), 0u);
}

TEST(ProjectOpen, SharedRevisionSpacesAreSeparated) {
  Project p;
  p.add_sheet();
  p.add_sheet();
  // Both stored drawings in the same space as the active one.
  for (int k = 0; k < 2; ++k) p.drawing().add_shape(circle(0, 0, 1), p.undo_manager());
  json::Value doc = json::to_value(p).value();
  // The second sheet gets a copy of the active drawing, revisions included, so the same revision
  // number would stand for shapes on two sheets and a cache keyed on it could mix them up.
  doc.find("sheets")->as_array()[1].set("drawing", *doc.find("drawing"));
  auto read = json::from_value<Project>(doc);
  ASSERT_TRUE(read.ok()) << read.message();
  ProjectStore store;
  commit_loaded_project(store, "x.quarn-cnc", std::move(read).value());
  const auto& first = store.project.drawing();
  const auto& second = store.project.sheets()[1].drawing;
  // A revision is the number of its space times 2^40, plus a counter. Division gives the space and
  // the remainder gives the counter.
  const std::uint64_t space = std::uint64_t{1} << 40;
  EXPECT_NE(first.next_shape_geometry_revision() / space, second.next_shape_geometry_revision() / space);
  // In its new space the copied drawing is numbered afresh from 1 in shape order, so its two
  // shapes get 1 and 2 and the next free number is 3.
  EXPECT_EQ(second.shapes()[0].geometry_revision % space, 1u);
  EXPECT_EQ(second.shapes()[1].geometry_revision % space, 2u);
  EXPECT_EQ(second.next_shape_geometry_revision() % space, 3u);
  EXPECT_EQ(first.shapes(), p.drawing().shapes());
}

TEST(ProjectOpen, ShortLayerListsArePaddedAndKeepOutCut) {
  Project p;
  p.layers = {"a", "b"};
  p.layer_keep_out = {false, false, true};
  ProjectStore store;
  // With two layers, the lists that have one entry each get a second with the default colour,
  // visible and unlocked. The keep-out list has three and loses its last. Afterwards an index that
  // is valid for `layers` is valid for these lists too.
  commit_loaded_project(store, "x.quarn-cnc", p);
  EXPECT_EQ(store.project.layer_colors.size(), 2u);
  EXPECT_EQ(store.project.layer_colors[1], kDefaultLayerColor);
  EXPECT_EQ(store.project.layer_visibility, (std::vector<bool>{true, true}));
  EXPECT_EQ(store.project.layer_locked, (std::vector<bool>{false, false}));
  EXPECT_EQ(store.project.layer_keep_out, (std::vector<bool>{false, false}));
}

// Both reading paths: the file as written, and the same file with an
// unreadable toolpath, which sends it through the tolerant read.
struct ReadingPath {
  // Used as the trace text, so a failure says which way of reading it came from.
  const char* name;
  bool damaged;
};
constexpr ReadingPath kReadingPaths[] = {{"strict", false}, {"tolerant", true}};

// The edit is made first and the damage added after it, so both paths see the same edit. A test
// that compares `skipped_toolpaths` has to allow for one more on the damaged path.
template <class Edit>
std::string file_read_by(const ReadingPath& path, const Project& project, Edit edit) {
  return edited_file(project, [&](json::Value& doc) {
    edit(doc);
    if (path.damaged) doc.find("toolpaths")->set("unreadable", json::Value::string("not a toolpath"));
  });
}

TEST(ProjectOpen, AFileWithoutLayersOpensWithTheDefaultLayer) {
  const Project fresh;
  for (const ReadingPath& path : kReadingPaths) {
    SCOPED_TRACE(path.name);
    const std::string text = file_read_by(path, Project(), [](json::Value& doc) {
      doc.set("layers", json::Value::array());
      doc.set("layer_colors", json::Value::array());
      // The other lists keep entries that have no layer: one hidden, one keep-out and a current
      // layer of 3. If they were carried over, the layer added on opening would be invisible, so
      // these lists must go back to their defaults as well.
      json::Value hidden = json::Value::array();
      hidden.push(json::Value::boolean(false));
      doc.set("layer_visibility", hidden);
      json::Value keep_out = json::Value::array();
      keep_out.push(json::Value::boolean(true));
      doc.set("layer_keep_out", keep_out);
      doc.set("current_layer", json::Value::unsigned_int(3));
    });
    TempDir dir;
    write_file(dir / "p.quarn-cnc", text);
    ProjectStore store;
    ASSERT_TRUE(load_for_machine_type(store, dir / "p.quarn-cnc", MachineType::CNCRouter).ok());

    const Project& q = store.project;
    EXPECT_EQ(q.layers, fresh.layers);
    EXPECT_EQ(q.layer_colors, fresh.layer_colors);
    EXPECT_EQ(q.layer_visibility, fresh.layer_visibility);
    EXPECT_EQ(q.layer_locked, fresh.layer_locked);
    EXPECT_EQ(q.layer_keep_out, fresh.layer_keep_out);
    EXPECT_EQ(q.current_layer, 0u);
    EXPECT_EQ(store.load_report.added_default_layers, 1u);
    // The one skipped toolpath is the unreadable one that sends the file to the tolerant reader.
    EXPECT_EQ(store.load_report.skipped_toolpaths, path.damaged ? 1u : 0u);
  }

  // A file with layers reports none added.
  auto loaded = deserialize_project_tolerant(json::to_text(Project()).value());
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value().report, ProjectLoadReport{});
}

TEST(ProjectOpen, ShapeIndicesPastTheDrawingAreDropped) {
  Project p;
  p.add_sheet();  // two sheets: the first, active, holds three shapes, the second one
  for (int k = 0; k < 3; ++k) p.drawing().add_shape(circle(float(k), 0, 1), p.undo_manager());
  // Three shapes make 0 to 2 the valid positions, so 3 and 7 go, while 0 and 1 stay in their
  // order.
  p.toolpaths().insert({"some past", cnc_toolpath("some past", {0, 3, 1, 7}, "G1 X1\n")});
  p.toolpaths().insert({"all past", cnc_toolpath("all past", {5}, "G1 X2\n")});
  p.toolpaths().insert({"none", cnc_toolpath("none", {}, "G1 X3\n")});
  p.with_sheet(1, [&] {
    p.drawing().add_shape(circle(0, 0, 1), p.undo_manager());
    p.toolpaths().insert({"some past", cnc_toolpath("some past", {1, 0}, "G1 X4\n")});
  });

  for (const ReadingPath& path : kReadingPaths) {
    SCOPED_TRACE(path.name);
    auto loaded = deserialize_project_tolerant(file_read_by(path, p, [](json::Value&) {}));
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    const Project& q = loaded.value().project;
    EXPECT_EQ(q.toolpaths().at("some past").shape_indices, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(q.toolpaths().at("some past").gcode, "G1 X1\n");
    EXPECT_TRUE(q.toolpaths().at("all past").shape_indices.empty());
    // Losing its last shape clears a toolpath's body. "none" never had a shape, so it has lost
    // nothing and keeps its own.
    EXPECT_EQ(q.toolpaths().at("all past").gcode, "");
    EXPECT_EQ(q.toolpaths().at("none").gcode, "G1 X3\n");
    // Indices are checked against the drawing of the toolpath's own sheet. Position 1 exists on
    // the first sheet but not here, where there is one shape.
    EXPECT_EQ(q.sheets()[1].toolpaths.at("some past").shape_indices, std::vector<std::uint64_t>{0});
    EXPECT_EQ(q.sheets()[1].toolpaths.at("some past").gcode, "G1 X4\n");
    // Two from "some past", one from "all past" and one from the second sheet make 4. These are
    // counted apart from dropped shapes, of which there are none.
    EXPECT_EQ(loaded.value().report.skipped_shape_indices, 4u);
    EXPECT_EQ(loaded.value().report.skipped_shapes, 0u);
  }
}

Shape text_shape(std::string name, std::string text) {
  core::drawing::Text g;
  g.text = std::move(text);
  // Set so that the test can check that shortening a text leaves its other values alone.
  g.font_size = 10.0f;
  return Shape(std::move(name), 0, g);
}

TEST(ProjectOpen, TextsOfTooManyCharactersKeepTheFirstOnes) {
  using core_types::work_limits::kMaxTextCharacters;
  const std::string at_cap(kMaxTextCharacters, 'a');
  // Two-byte characters: a cut by bytes would end inside one.
  std::string accented;
  for (std::size_t k = 0; k < kMaxTextCharacters + 5; ++k) accented += "\xC3\xA9";
  Project p;
  // Six characters are added to the 2000, the line break among them, which gives the 2006 in the
  // message.
  p.drawing().add_shape(text_shape("Pasted", at_cap + "b\nmore"), p.undo_manager());
  p.drawing().add_shape(text_shape("At the cap", at_cap), p.undo_manager());
  p.add_sheet();
  p.with_sheet(1, [&] { p.drawing().add_shape(text_shape("Accented", accented), p.undo_manager()); });

  for (const ReadingPath& path : kReadingPaths) {
    SCOPED_TRACE(path.name);
    auto loaded = deserialize_project_tolerant(file_read_by(path, p, [](json::Value&) {}));
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    const Project& q = loaded->project;
    auto text = [](const Shape& shape) { return std::get<core::drawing::Text>(shape.geometry).text; };
    EXPECT_EQ(text(q.sheets()[0].drawing.shapes()[0]), at_cap);
    EXPECT_EQ(text(q.sheets()[0].drawing.shapes()[1]), at_cap);
    // Each of these characters is two bytes, so the first 2000 take 4000 bytes. Counting bytes
    // instead would keep half as many characters.
    EXPECT_EQ(text(q.sheets()[1].drawing.shapes()[0]), accented.substr(0, 2 * kMaxTextCharacters));
    EXPECT_EQ(std::get<core::drawing::Text>(q.sheets()[0].drawing.shapes()[0].geometry).font_size, 10.0f);
    // The repairs are told in the order of the sheets and their shapes. The text of exactly 2000
    // characters is not among them.
    EXPECT_EQ(loaded->report.repairs,
              (std::vector<std::string>{
                  "The text \"Pasted\" had 2006 characters, more than the 2000 a text may hold; it keeps its first "
                  "2000.",
                  "The text \"Accented\" had 2005 characters, more than the 2000 a text may hold; it keeps its "
                  "first 2000."}));
    // The shortened text has to get a new revision, or something cached for the long one could
    // still be used. The repair is not a step to undo either: going back would restore the text
    // that is over the limit.
    EXPECT_NE(q.sheets()[0].drawing.shapes()[0].geometry_revision, p.sheets()[0].drawing.shapes()[0].geometry_revision);
    EXPECT_FALSE(q.undo_manager().can_undo());
  }
}

Shape polygon(std::string name, std::uint64_t sides) {
  core::drawing::Polygon g;
  g.radius = 5.0f;
  g.sides = sides;
  return Shape(std::move(name), 0, g);
}

TEST(ProjectOpen, PolygonsOfTooManySidesKeepTheMostAPolygonMayHave) {
  using core_types::work_limits::kMaxPolygonSides;
  Project p;
  // The number is stored without making any corners, so the project is cheap to build. The cap has
  // to be applied before something makes points from it.
  p.drawing().add_shape(polygon("Huge", 1'000'000'000), p.undo_manager());
  p.drawing().add_shape(polygon("At the cap", kMaxPolygonSides), p.undo_manager());
  p.add_sheet();
  // The largest 64-bit value must reach the message with all its digits, so it may not pass
  // through a narrower or floating type.
  p.with_sheet(1, [&] { p.drawing().add_shape(polygon("Far", UINT64_MAX), p.undo_manager()); });

  for (const ReadingPath& path : kReadingPaths) {
    SCOPED_TRACE(path.name);
    auto loaded = deserialize_project_tolerant(file_read_by(path, p, [](json::Value&) {}));
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    const Project& q = loaded->project;
    auto sides = [](const Shape& shape) { return std::get<core::drawing::Polygon>(shape.geometry).sides; };
    EXPECT_EQ(sides(q.sheets()[0].drawing.shapes()[0]), kMaxPolygonSides);
    EXPECT_EQ(sides(q.sheets()[0].drawing.shapes()[1]), kMaxPolygonSides);
    EXPECT_EQ(sides(q.sheets()[1].drawing.shapes()[0]), kMaxPolygonSides);
    EXPECT_EQ(std::get<core::drawing::Polygon>(q.sheets()[0].drawing.shapes()[0].geometry).radius, 5.0f);
    EXPECT_EQ(loaded->report.repairs,
              (std::vector<std::string>{
                  "The polygon \"Huge\" had 1000000000 sides, more than the 10000 a polygon may have; it now has "
                  "10000.",
                  "The polygon \"Far\" had 18446744073709551615 sides, more than the 10000 a polygon may have; it "
                  "now has 10000."}));
    // The capped shape is a changed shape: caches keyed on its revision
    // see the change.
    EXPECT_NE(q.sheets()[0].drawing.shapes()[0].geometry_revision, p.sheets()[0].drawing.shapes()[0].geometry_revision);
    EXPECT_FALSE(q.undo_manager().can_undo());
  }
}

// The file text of a project whose toolpaths and shapes hold the marker
// numbers, with each marker's text replaced.
std::string with_numbers_replaced(const Project& project,
                                  std::initializer_list<std::pair<std::string_view, std::string_view>> swaps) {
  // The replacement is made in the text because the generic document cannot be counted on to hold
  // NaN or 1e400. Just the first place where a marker stands is changed, so a marker must be a
  // number that occurs once in the file.
  std::string text = json::to_text(project).value();
  for (const auto& [marker, written] : swaps) {
    const std::size_t at = text.find(marker);
    // A marker that is not found fails the test, which would otherwise go on to open an undamaged
    // file.
    EXPECT_NE(at, std::string::npos) << marker;
    if (at != std::string::npos) text.replace(at, marker.size(), written);
  }
  return text;
}

TEST(ProjectOpen, AToolpathHoldingNaNOrAHugeNumberIsLeftOutByName) {
  Project p;
  p.drawing().add_shape(circle(0, 0, 1), p.undo_manager());
  p.drawing().add_shape(circle(5, 0, 1), p.undo_manager());
  Toolpath deep = cnc_toolpath("Deep", {0}, "G1 X1\n");
  // The marker numbers end in .5, which a float holds exactly, so they are written with the same
  // digits that the search looks for.
  std::get<CncParams>(deep.params).finish_depth = 1234.5f;
  Toolpath fast = cnc_toolpath("Fast", {1}, "G1 X2\n");
  std::get<CncParams>(fast.params).tool.feed_rate = 6789.5f;
  p.toolpaths().insert({"Deep", deep});
  p.toolpaths().insert({"Kept", cnc_toolpath("Kept", {0, 1}, "G1 X3\n")});
  p.toolpaths().insert({"Fast", fast});

  // 1e400 is beyond the range of a double as well, so it is not just too large for the float it is
  // meant for.
  const std::string text = with_numbers_replaced(p, {{"1234.5", "NaN"}, {"6789.5", "1e400"}});
  auto loaded = deserialize_project_tolerant(text);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  const Project& q = loaded->project;
  // Both damaged toolpaths go as a whole, since a toolpath without its depth or feed rate could
  // not be trusted to cut as planned. The one between them and both shapes are untouched.
  ASSERT_EQ(q.toolpaths().size(), 1u);
  EXPECT_EQ(q.toolpaths().at("Kept").shape_indices, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(q.toolpaths().at("Kept").gcode, "G1 X3\n");
  EXPECT_EQ(q.drawing().shapes().size(), 2u);
  // Damage, not a newer program's work: the count of toolpaths that a newer
  // version made stays 0.
  EXPECT_EQ(loaded->report.skipped_toolpaths, 0u);
  EXPECT_EQ(loaded->report.repairs,
            (std::vector<std::string>{"The toolpath \"Deep\" was left out: its `params.finish_depth` is not a number.",
                                      "The toolpath \"Fast\" was left out: its `params.tool.feed_rate` is too large to "
                                      "be read."}));
}

TEST(ProjectOpen, NonFiniteNumbersAreFoundWhereverTheyStand) {
  struct Case {
    const char* written;
    const char* repair;
  } cases[] = {
      {"Infinity", "The shape \"circle\" was left out: its `geometry.Circle.radius` is too large to be read."},
      {"-Infinity", "The shape \"circle\" was left out: its `geometry.Circle.radius` is too large to be read."},
      {"-1e999", "The shape \"circle\" was left out: its `geometry.Circle.radius` is too large to be read."},
      {"NaN", "The shape \"circle\" was left out: its `geometry.Circle.radius` is not a number."},
  };
  // The damage is put in the middle one of three circles, so the last one has to move up from
  // position 2 to 1. The infinities and the overflowing number are reported alike, as too large,
  // whatever their sign; NaN has words of its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Project p;
    p.drawing().add_shape(circle(0, 0, 1), p.undo_manager());
    p.drawing().add_shape(circle(0, 0, 2468.5f), p.undo_manager());
    p.drawing().add_shape(circle(9, 0, 1), p.undo_manager());
    p.toolpaths().insert({"t", cnc_toolpath("t", {0, 1, 2}, "G1 X1\n")});
    auto loaded = deserialize_project_tolerant(with_numbers_replaced(p, {{"2468.5", c.written}}));
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    const Project& q = loaded->project;
    ASSERT_EQ(q.drawing().shapes().size(), 2u);
    EXPECT_EQ(std::get<Circle>(q.drawing().shapes()[1].geometry).center_x, 9.0f);
    // The toolpath follows the shapes that remain.
    EXPECT_EQ(q.toolpaths().at("t").shape_indices, (std::vector<std::uint64_t>{0, 1}));
    // The loss is told once, as a repair that names the shape and the member, and is not added to
    // the count of skipped shapes.
    EXPECT_EQ(loaded->report.skipped_shapes, 0u);
    EXPECT_EQ(loaded->report.repairs, std::vector<std::string>{c.repair});
  }

  // In a value of the project itself nothing is left to leave out: the open
  // fails and says where.
  Project tall;
  // The height belongs to the sheet itself, not to a shape or toolpath that could be left out, so
  // the tolerant reader has to give up as well.
  tall.height() = 13579.5f;
  auto whole = deserialize_project_tolerant(with_numbers_replaced(tall, {{"13579.5", "NaN"}}));
  ASSERT_FALSE(whole.ok());
  EXPECT_NE(whole.message().find("invalid value: floating point `NaN`, expected f32"), std::string::npos)
      << whole.message();
}

TEST(ProjectOpen, FailedOpensChangeNothing) {
  TempDir dir;
  Project laser;
  laser.machine_type = MachineType::LaserCutter;
  Project cnc;
  // In the first two files the name and the content disagree: a laser project is under the CNC
  // extension and the other way round. The extension gets past the first check, and the message
  // has to come from the machine type read inside.
  write_file(dir / "laser.quarn-cnc", json::to_text(laser).value());
  write_file(dir / "cnc.quarn-laser", json::to_text(cnc).value());
  write_file(dir / "nojson.quarn-cnc", "this is not json");
  write_file(dir / "nowidth.quarn-cnc",
             edited_file(cnc, [](json::Value& doc) { doc.erase("width"); }));
  // The stray byte is in the value of "drawing" on the second line. That value is not a name, so
  // it is not mended, and the message gives the line and the key.
  write_file(dir / "latin1.quarn-cnc", "{\"name\": \"job\",\n\"drawing\": \"caf\xe9\"}");
  // The content of these two is a good CNC project; they are refused for their names alone.
  write_file(dir / "job", json::to_text(cnc).value());
  write_file(dir / "job.quarn-laser", json::to_text(cnc).value());
  // Names of projects that are no files: without a writer, reading the pipe
  // would wait forever, and the device never ends.
  ASSERT_EQ(::mkfifo((dir / "pipe.quarn-cnc").c_str(), 0600), 0);
  // The link's own name looks right, so the kind of file has to be judged by what the link leads
  // to.
  fs::create_symlink("/dev/zero", dir / "zero.quarn-cnc");
  fs::create_directory(dir / "folder.quarn-cnc");

  struct Case {
    std::string file;
    MachineType expected;
    std::string message;  // whole message, or its start when it ends in "…"
  } cases[] = {
      {"job", MachineType::CNCRouter, "Expected a .quarn-cnc project file."},
      {"job.quarn-laser", MachineType::CNCRouter, "Expected a .quarn-cnc project file, not .quarn-laser."},
      {"missing.quarn-cnc", MachineType::CNCRouter, "Failed to read file: …"},
      {"latin1.quarn-cnc", MachineType::CNCRouter,
       "Failed to read file: line 2, in the value of \"drawing\", holds bytes that are not UTF-8"},
      {"pipe.quarn-cnc", MachineType::CNCRouter, "Failed to read file: not a regular file (a named pipe)"},
      {"zero.quarn-cnc", MachineType::CNCRouter, "Failed to read file: not a regular file (a character device)"},
      {"folder.quarn-cnc", MachineType::CNCRouter, "Failed to read file: Is a directory"},
      {"nojson.quarn-cnc", MachineType::CNCRouter, "This file is not a Quarn project: …"},
      {"nowidth.quarn-cnc", MachineType::CNCRouter, "Failed to deserialize project: missing field `width`"},
      {"laser.quarn-cnc", MachineType::CNCRouter, "This is a Laser project (.quarn-laser). Open it with Quarn Laser."},
      {"cnc.quarn-laser", MachineType::LaserCutter, "This is a CNC project (.quarn-cnc). Open it with Quarn CNC."},
  };
  for (const auto& c : cases) {
    ProjectStore store;
    // Every part of the store is given a value that a new store would not have. A failed open that
    // had already reset or filled one of them would then show up in the checks below.
    store.project.name = "open";
    store.project.drawing().add_shape(circle(1, 2, 3), store.project.undo_manager());
    store.path = dir / "open.quarn-cnc";
    store.change_count = 5;
    store.load_report.skipped_shapes = 9;
    const Project before = store.project;

    auto opened = load_for_machine_type(store, dir / c.file, c.expected);
    ASSERT_FALSE(opened.ok()) << c.file;
    const std::string ellipsis = "…";
    if (c.message.ends_with(ellipsis)) {
      // The character takes several bytes in UTF-8, so its size is subtracted and not 1. The
      // message must also be longer than this start, so that it does give a reason.
      const std::string start = c.message.substr(0, c.message.size() - ellipsis.size());
      EXPECT_EQ(opened.message().rfind(start, 0), 0u) << c.file << ": " << opened.message();
      EXPECT_GT(opened.message().size(), start.size()) << c.file;
    } else {
      EXPECT_EQ(opened.message(), c.message) << c.file;
    }
    EXPECT_EQ(store.project, before) << c.file;
    EXPECT_EQ(store.path, dir / "open.quarn-cnc") << c.file;
    EXPECT_EQ(store.change_count, 5u) << c.file;
    EXPECT_EQ(store.load_report.skipped_shapes, 9u) << c.file;
  }
}

// A name written in another encoding (Latin-1 here) does not keep the
// project from opening: its broken bytes become U+FFFD and the open says so.
TEST(ProjectOpen, NamesThatAreNotUtf8AreMendedAndTold) {
  TempDir dir;
  Project p;
  // Plain placeholders are used first, because the bad bytes are not valid text for the JSON
  // writer. They are exchanged in the finished text afterwards.
  p.name = "NAME-OF-PROJECT";
  p.layers.front() = "NAME-OF-LAYER";
  p.drawing().add_shape(circle(1, 2, 3), p.undo_manager());
  p.toolpaths().insert({"NAME-OF-TOOLPATH", cnc_toolpath("NAME-OF-TOOLPATH", {0}, "G1 X1\n")});
  std::string text = json::to_text(p).value();
  // Counts the line breaks before the first place where the placeholder stands and adds 1. It has
  // to be asked before the placeholders are replaced, which is why the expected messages are made
  // first.
  const auto line_of = [&](const std::string& placeholder) {
    return std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.find(placeholder)), '\n') + 1;
  };
  const auto replace_all = [&](const std::string& from, const std::string& to) {
    // The search goes on behind the text just put in, so a replacement is not searched again. The
    // toolpath's name stands both as its key and in its "name" member, so one exchange would not
    // be enough.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  };
  const std::string mended_line = "The project name on line " + std::to_string(line_of("NAME-OF-PROJECT")) +
                                  " held bytes that are not UTF-8; it now reads \"Caf\xEF\xBF\xBD\".";
  // The literal is split because "c" is a hexadecimal digit: written together, the escape would
  // run on and take it in.
  const std::string mended_layer = "The layer name on line " + std::to_string(line_of("NAME-OF-LAYER")) +
                                   " held bytes that are not UTF-8; it now reads \"R\xEF\xBF\xBD" "ck\".";
  const std::string mended_toolpath = "The toolpath name on line " + std::to_string(line_of("NAME-OF-TOOLPATH")) +
                                      " held bytes that are not UTF-8; it now reads \"Cut \xEF\xBF\xBD\".";
  // In Latin-1 the bytes e9 and fc are accented letters. None of the three bytes is valid UTF-8
  // where it stands here, so each becomes one U+FFFD.
  replace_all("NAME-OF-PROJECT", "Caf\xe9");
  replace_all("NAME-OF-LAYER", "R\xfc" "ck");
  replace_all("NAME-OF-TOOLPATH", "Cut \xff");
  write_file(dir / "latin1.quarn-cnc", text);

  ProjectStore store;
  const auto opened = load_for_machine_type(store, dir / "latin1.quarn-cnc", MachineType::CNCRouter);
  ASSERT_TRUE(opened.ok()) << opened.message();
  EXPECT_EQ(store.project.name, "Caf\xEF\xBF\xBD");
  EXPECT_EQ(store.project.layers.front(), "R\xEF\xBF\xBD" "ck");
  ASSERT_EQ(store.project.toolpaths().size(), 1u);
  // The key and the toolpath's own name must be mended to the same text, or the two would no
  // longer match. The repair is told once for both, with the line of the first.
  EXPECT_EQ(store.project.toolpaths().begin()->first, "Cut \xEF\xBF\xBD");
  EXPECT_EQ(store.project.toolpaths().begin()->second.name, "Cut \xEF\xBF\xBD");
  EXPECT_EQ(store.project.toolpaths().begin()->second.gcode, "G1 X1\n");
  EXPECT_EQ(store.project.drawing().shapes().size(), 1u);
  std::vector<std::string> told = store.load_report.repairs;
  // Both lists are sorted, so the test asks which repairs are told and not in what order.
  std::sort(told.begin(), told.end());
  std::vector<std::string> expected{mended_line, mended_layer, mended_toolpath};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(told, expected);

  // Saved again, the file is UTF-8 and opens without a word.
  ASSERT_TRUE(save(store, dir / "mended.quarn-cnc").ok());
  EXPECT_TRUE(core_types::is_valid_utf8(read_file(dir / "mended.quarn-cnc")));
  ProjectStore again;
  ASSERT_TRUE(load_for_machine_type(again, dir / "mended.quarn-cnc", MachineType::CNCRouter).ok());
  // U+FFFD is an ordinary character in UTF-8, so the mended names need no further repair. The
  // original bytes are not brought back.
  EXPECT_TRUE(again.load_report.repairs.empty());
  EXPECT_EQ(again.project.name, store.project.name);
}

TEST(ProjectOpen, ASavedProjectWithSheetsAndToolpathsOpensEqual) {
  TempDir dir;
  ProjectStore store;
  Project& p = store.project;
  p.drawing().add_shape(circle(1, 2, 3), p.undo_manager());
  // "z" goes in before "a" so that an order by name would be noticed: the last check wants "z" to
  // be first after opening.
  p.toolpaths().insert({"z", cnc_toolpath("z", {0}, "G0\n")});
  p.toolpaths().insert({"a", cnc_toolpath("a", {0}, "G1\n")});
  p.add_sheet();
  p.switch_sheet(1);
  p.drawing().add_shape(circle(4, 5, 6), p.undo_manager());
  p.toolpaths().insert({"m", cnc_toolpath("m", {0}, "G2\n")});
  // Goes back to the first sheet before saving, so the second one is written as an inactive entry.
  p.switch_sheet(0);
  ASSERT_TRUE(save(store, dir / "full.quarn-cnc").ok());

  ProjectStore opened;
  ASSERT_TRUE(load_for_machine_type(opened, dir / "full.quarn-cnc", MachineType::CNCRouter).ok());
  // Histories are not stored.
  Project expected = store.project;
  expected.undo_manager() = UndoManager();
  (void)expected.for_each_sheet([&](std::size_t) { expected.undo_manager() = UndoManager(); });
  EXPECT_EQ(opened.project, expected);
  EXPECT_EQ(opened.project.toolpaths().begin()->first, "z");
}

// --- reference files -------------------------------------------------------------------
//
// testing/write_reference_projects.py writes these files without the program,
// with every kind of stored content, so that the numbers, escapes and layout
// the program reads and writes are checked against text it did not make.

fs::path reference_file(const std::string& name) {
  // The variable gives the root of the source tree. Without it the path is relative, so the tests
  // have to be started from that root.
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  return fs::path(source != nullptr ? source : ".") / "core/document/project/testing" / name;
}

// Searches the active sheet and returns the first shape with the name. If there is none, the test
// fails and the first shape is returned so that the reference is valid, which needs a drawing that
// is not empty.
const Shape& shape_named(const Project& p, const std::string& name) {
  const auto& shapes = p.drawing().shapes();
  auto it = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.name == name; });
  EXPECT_NE(it, shapes.end()) << name;
  return it != shapes.end() ? *it : shapes.front();
}

TEST(ProjectReferenceFiles, OpenedAndSavedAgainTheyKeepEveryByte) {
  struct Case {
    const char* file;
    core_types::units::Unit unit;
  };
  const Case cases[] = {
      {"reference-mm.quarn-cnc", core_types::units::Unit::Millimeter},
      {"reference-inch.quarn-cnc", core_types::units::Unit::Inch},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string original = read_file(reference_file(c.file));
    // A file that was not found reads as empty, so this is where a wrong source folder shows up.
    ASSERT_FALSE(original.empty()) << c.file;
    // The test works on a copy, so the reference file in the source tree is not touched.
    write_file(dir / c.file, original);

    ProjectStore store;
    ASSERT_TRUE(load_for_machine_type(store, dir / c.file, MachineType::CNCRouter).ok()) << c.file;
    const ProjectLoadReport& report = store.load_report;
    EXPECT_FALSE(report.needs_newer_reader) << c.file;
    // Nothing may be dropped or added on opening. The check on the saved text would fail as well
    // in that case, but this one says what happened.
    EXPECT_EQ(report.skipped_shapes + report.skipped_models + report.skipped_toolpaths +
                  report.skipped_shape_indices + report.added_default_layers,
              0u)
        << c.file;
    EXPECT_EQ(store.project.unit, c.unit) << c.file;
    EXPECT_EQ(store.project.sheets().size(), 2u) << c.file;

    ASSERT_TRUE(save(store, dir / "saved.quarn-cnc").ok()) << c.file;
    // Equal bytes mean that the order of members, the spelling of numbers, the escapes and the
    // indentation all come back as they were, in both units.
    EXPECT_EQ(read_file(dir / "saved.quarn-cnc"), original) << c.file;
  }
}

TEST(ProjectReferenceFiles, NumbersAndEscapesReadAsTheFileWritesThem) {
  auto opened = deserialize_from_path_with_report(reference_file("reference-mm.quarn-cnc"));
  ASSERT_TRUE(opened.ok()) << opened.message();
  const Project& p = opened->project;
  EXPECT_EQ(p.name, "Reference \"mm\" \\ part/\u00e9");

  ASSERT_EQ(p.guidelines().size(), 3u);
  const Guideline& tiny = p.guidelines()[1];
  EXPECT_EQ(tiny.start_x, 1e-7f);
  EXPECT_EQ(tiny.start_y, 0.000001f);
  // Negative zero compares equal to 0, so the sign has to be asked for separately. Losing it would
  // change the text when the file is saved again.
  EXPECT_EQ(tiny.end_x, 0.0f);
  EXPECT_TRUE(std::signbit(tiny.end_x));
  EXPECT_EQ(tiny.end_y, 0.1f);
  const Guideline& huge = p.guidelines()[2];
  EXPECT_EQ(huge.start_x, 1e13f);
  // 16777216 is 2^24, the point from which a float no longer holds every whole number. It and the
  // largest float below have to be read exactly, and 123456.79 has to give the float nearest to
  // it.
  EXPECT_EQ(huge.start_y, 16777216.0f);
  EXPECT_EQ(huge.end_x, 123456.79f);
  EXPECT_EQ(huge.end_y, std::numeric_limits<float>::max());

  const auto& label = std::get<core::drawing::Text>(shape_named(p, "Label 0").geometry);
  // The text mixes control characters, which JSON has to escape, with DEL, a slash and characters
  // beyond ASCII, which may stand as they are. Each must arrive as the single character meant.
  EXPECT_EQ(label.text, "Plain\x01\x1f\x7f\u00b0/\u20ac\r\b\f");
  const auto& sign = std::get<core::drawing::Text>(shape_named(p, "Text 0").geometry);
  EXPECT_EQ(sign.text, "Sign \"0\"\tline\nnext");
}

}  // namespace project_file_tests
}  // namespace core::project_store
