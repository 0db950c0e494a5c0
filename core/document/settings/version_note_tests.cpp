/*
 * Checks the wording of the note against load reports made by hand: items left out, a newer file
 * that lost nothing, and repairs alone or after the first part. The report helper fills the skip
 * counts and the reader fields, while repairs are set in the test itself. Each call leaves the
 * program version at its default, so the expected texts depend on kProgramMajor being 1.
 */
#include "core/document/settings/version_note.hpp"

#include <gtest/gtest.h>

namespace core::settings {
namespace version_note_tests {

using core::project_store::ProjectLoadReport;

// Without `reader` the two version fields keep their defaults, which gives the general wording
// instead of a version number.
ProjectLoadReport report(std::uint64_t shapes, std::uint64_t toolpaths, std::uint64_t models,
                         std::optional<std::uint32_t> reader = std::nullopt) {
  ProjectLoadReport r;
  r.skipped_shapes = shapes;
  r.skipped_toolpaths = toolpaths;
  r.skipped_models = models;
  if (reader) {
    r.needs_newer_reader = true;
    r.required_major = *reader;
  }
  return r;
}

TEST(VersionNote, ListsWhatWasLeftOut) {
  // The zero count of models does not appear, and two items are joined by "and" with no comma.
  EXPECT_EQ(version_note(report(1, 2, 0)),
            "This project was saved with a newer version of Quarn. 1 shape and 2 toolpaths use features this version "
            "can't show, so they were left out.\n\nIf you save the project here, they will be removed from the file. "
            "Use Save As to keep the original, or open it in a newer version of Quarn.");
  // These cases compare only the start of the note. The last one requires major 1, which is not
  // above the program's own, so no number is named.
  struct Case {
    ProjectLoadReport r;
    std::string starts;
  } cases[] = {
      {report(1, 1, 1), "This project was saved with a newer version of Quarn. 1 shape, 1 toolpath and 1 3D model use"},
      {report(0, 0, 3, 4), "This project was saved with Quarn 4. 3 3D models use"},
      {report(2, 0, 0, 1), "This project was saved with a newer version of Quarn. 2 shapes use"},
  };
  for (const auto& c : cases) {
    auto note = version_note(c.r);
    ASSERT_TRUE(note.has_value());
    // Searching backwards from position 0 can match only at the very start, so 0 means the note
    // begins with the text.
    EXPECT_EQ(note->rfind(c.starts, 0), 0u) << *note;
  }
  EXPECT_NE(version_note(report(0, 0, 3, 4))->find("or open it in Quarn 4."), std::string::npos);
}

TEST(VersionNote, NewerFileWithNothingLeftOut) {
  EXPECT_EQ(version_note(report(0, 0, 0, 2)),
            "This project was saved with Quarn 2. It opened, but some of its settings may only work in Quarn 2.");
  // With nothing skipped, a reader that is not newer gives no note at all.
  EXPECT_FALSE(version_note(report(0, 0, 0, 1)).has_value());
  EXPECT_FALSE(version_note(report(0, 0, 0)).has_value());
}

TEST(VersionNote, RepairsAreListedOneALine) {
  ProjectLoadReport repaired;
  repaired.repairs = {"The polygon \"P\" had 9 sides.", "The toolpath \"T\" was left out."};
  EXPECT_EQ(version_note(repaired),
            "Parts of this project were damaged; opening it put them right:\nThe polygon \"P\" had 9 sides.\nThe "
            "toolpath \"T\" was left out.");

  // After what a newer version made, in a paragraph of its own.
  ProjectLoadReport both = report(0, 1, 0);
  both.repairs = {"The toolpath \"T\" was left out."};
  const std::optional<std::string> note = version_note(both);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->rfind("This project was saved with a newer version of Quarn. 1 toolpath use", 0), 0u) << *note;
  EXPECT_TRUE(note->ends_with(
      "newer version of Quarn.\n\nParts of this project were damaged; opening it put them right:\nThe toolpath "
      "\"T\" was left out."))
      << *note;
}

}  // namespace version_note_tests
}  // namespace core::settings
