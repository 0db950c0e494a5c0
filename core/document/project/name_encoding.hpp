#pragma once
// Names in a project file's text that are not UTF-8. A name typed on a
// system that wrote another encoding should not keep the whole project from
// opening: its broken bytes are replaced and the open says so. Bytes that are
// not UTF-8 anywhere else still refuse the file, naming where they lie.

#include <string>
#include <string_view>
#include <vector>

#include "core_types/result.hpp"

namespace core::project_store {

struct MendedNames {
  std::string text;
  // One sentence for each name mended, naming what it names and its line.
  std::vector<std::string> repairs;
};

// The text with each byte that starts no well-formed UTF-8 sequence replaced
// by U+FFFD inside names: the value of every "name" member, the keys of the
// toolpath maps ("toolpaths", "toolpath_visibility",
// "toolpath_tool_is_imperial") and the entries of a "layers" list. Such bytes
// anywhere else fail, the reason naming the line and the member ("line 12,
// in the value of \"gcode\", holds bytes that are not UTF-8"). Text outside
// names, and names that are UTF-8, are kept byte for byte.
core_types::Result<MendedNames> mend_names_not_utf8(std::string_view text);

}  // namespace core::project_store
