#pragma once
// Edits that finish themselves by hand. Every edit of the project goes
// through `project_screen::edit_project` (or `finish_edit`), which marks the
// project changed and raises "toolpaths updated"; code that does either
// itself is a place where one of them may be forgotten. This finds such
// places in the sources: an assignment of true to `has_unsaved_changes`, a
// `set` of `toolpaths_updated` to true and a call of
// `mark_toolpaths_updated`. Comments do not count.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tools::edit_check {

struct Place {
  std::string file;  // relative to the source root
  int line = 0;
  bool operator==(const Place&) const = default;
};

// The lines of one source text that finish an edit by hand.
std::vector<int> hand_finished_lines(std::string_view text);

// The places in the .hpp and .cpp files below `root`/`folder`, test files
// (`*_tests.cpp`) and the entry's own files left out, in the order of files
// and lines.
std::vector<Place> hand_finished_places(const std::filesystem::path& root, std::string_view folder);

}  // namespace tools::edit_check
