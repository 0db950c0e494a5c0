#pragma once
// The tool library file "tools.json": reading it (with the repairs of older
// entries, the merge of the built-in tools and the numbering), and writing
// the whole library back. Loading never fails: a missing, unreadable or
// invalid file gives the built-in library. A file that does not read is
// kept beside the library as "tools.json.invalid-{UTC time}" before the
// first save replaces it, so that nothing the user had is lost.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/tool_library/library_tool.hpp"
#include "core/document/project/project_file.hpp"
#include "core_types/json/text_writer.hpp"
#include "core_types/json/value.hpp"
#include "core_types/result.hpp"

namespace app::tool_library {

// No tool library file larger than this is read.
inline constexpr std::uint64_t kMaxLibraryFileBytes = std::uint64_t{16} << 20;

struct ToolLibraryFile {
  Groups groups;
  std::vector<std::string> deleted_defaults;
  bool operator==(const ToolLibraryFile&) const = default;
};

// One tool object, as the library file and the recent tools of the settings
// keep it. A tool read without a kind has it inferred and
// `tool_type_missing` set.
core_types::Result<LibraryTool> read_tool(const core_types::json::Value& object);
void write_tool(core_types::json::TextWriter& writer, const LibraryTool& tool);

// The file's text as a library, before any repair; fails when the text is
// not a library document.
core_types::Result<ToolLibraryFile> parse_library(std::string_view text);
// The file's text: two-space indentation, no line feed at the end.
std::string library_text(const Groups& groups, const std::vector<std::string>& deleted_defaults);

// Gives every unnumbered tool a number: a built-in tool in its built-in
// place its built-in number, the others the smallest free numbers in
// library order. Returns whether a number was given.
bool number_tools(Groups& groups);

// "{file name}.invalid-{yyyymmddThhmmssZ}" beside `file`, for the given UTC
// time in seconds since 1970.
std::filesystem::path invalid_file_path(const std::filesystem::path& file, std::int64_t utc_seconds);

// Reads the library at `file` (none: no data directory), merges the
// built-in tools not deleted, repairs kinds, numbers unnumbered tools and
// fills empty manufacturers; writes the file back when any of that changed
// something.
ToolLibraryFile load_library(const std::optional<std::filesystem::path>& file,
                             const core::project_store::FileSteps& steps = {});

// Writes the whole library to `file` through a temporary file, creating its
// folder. A file there that does not read as a library is first moved aside
// (see invalid_file_path); when that fails nothing is written. Failures are
// returned for the caller to ignore.
core_types::Status save_library(const std::optional<std::filesystem::path>& file, const Groups& groups,
                                const std::vector<std::string>& deleted_defaults,
                                const core::project_store::FileSteps& steps = {});

// Tool name -> tool number of the library at `file`, the first numbered tool
// of each name in library order.
std::map<std::string, std::uint32_t> library_tool_numbers_by_name(const std::optional<std::filesystem::path>& file);

}  // namespace app::tool_library
