/*
 * Matches source text against three fixed patterns and reports the hits by file and line.
 * `hand_finished_places` gathers and sorts the files below a folder, reads each one and hands its
 * text to `hand_finished_lines`, which has `code_only` blank the comments and literals before it
 * matches. Blanking replaces characters one for one, so an offset in the blanked text is the same
 * offset in the source.
 */
#include "tools/edit_check/edit_check.hpp"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace tools::edit_check {

namespace fs = std::filesystem;

namespace {

// The text with its comments and the insides of its literals blanked out,
// line breaks kept, so that line numbers stay.
std::string code_only(std::string_view text) {
  std::string out(text);
  std::size_t i = 0;
  while (i < out.size()) {
    if (out[i] == '"' || out[i] == '\'') {
      const char quote = out[i++];
      while (i < out.size() && out[i] != quote && out[i] != '\n') {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // literal. Before a line break it goes alone, because the break has to stay.
        const std::size_t width = out[i] == '\\' && i + 1 < out.size() && out[i + 1] != '\n' ? 2 : 1;
        for (std::size_t k = 0; k < width; ++k) out[i++] = ' ';
      }
      ++i;
    } else if (out.compare(i, 2, "//") == 0) {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      // An unclosed comment runs to the end of the text: `find` gives npos, `min` picks size - 2,
      // and adding 2 gives the size.
      const std::size_t end = std::min(out.find("*/", i + 2), out.size() - 2) + 2;
      for (; i < end; ++i) {
        if (out[i] != '\n') out[i] = ' ';
      }
    } else {
      ++i;
    }
  }
  return out;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The entry itself may do what it is there for.
bool is_entry(const fs::path& relative) {
  const std::string name = relative.generic_string();
  return name == "app/model/screen_state/project_edit.cpp" || name == "app/model/screen_state/project_edit.hpp";
}

}  // namespace

std::vector<int> hand_finished_lines(std::string_view text) {
  // `\s` also matches line breaks, so a call split over two lines is found and counts at the line
  // where the match begins.
  static const std::regex kHandFinished(
      R"(\bhas_unsaved_changes\s*=\s*true\b|\btoolpaths_updated\s*,\s*true\s*\)|\bmark_toolpaths_updated\s*\()");
  const std::string code = code_only(text);
  std::vector<int> lines;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), kHandFinished); it != std::sregex_iterator(); ++it) {
    const auto at = code.begin() + it->position();
    const int line = 1 + static_cast<int>(std::count(code.begin(), at, '\n'));
    // Matches come in text order, so comparing with the last entry is enough to list a line once.
    if (lines.empty() || lines.back() != line) lines.push_back(line);
  }
  return lines;
}

std::vector<Place> hand_finished_places(const fs::path& root, std::string_view folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file()) continue;
    const fs::path& path = entry.path();
    if (path.extension() != ".hpp" && path.extension() != ".cpp") continue;
    if (path.filename().string().ends_with("_tests.cpp")) continue;
    if (is_entry(fs::relative(path, root))) continue;
    files.push_back(path);
  }
  // Directory iteration has no fixed order; sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  std::vector<Place> places;
  for (const fs::path& path : files) {
    for (const int line : hand_finished_lines(read_text(path))) {
      places.push_back({fs::relative(path, root).generic_string(), line});
    }
  }
  return places;
}

}  // namespace tools::edit_check
