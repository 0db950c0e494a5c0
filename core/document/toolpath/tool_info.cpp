/*
 * Sorts cutters by name: each name test passes its own spellings to one shared search, and is_vbit
 * combines two of those tests with the included angle.
 */
#include "core/document/toolpath/tool_info.hpp"

#include <initializer_list>

#include "core_types/ascii_case.hpp"

namespace core::project_store {
namespace {

// Only the name is lowered, so the spellings must be given in lower case. An empty spelling would
// match every name.
bool contains_any_ascii_lowercased(std::string_view name, std::initializer_list<std::string_view> spellings) {
  const std::string lower = core_types::ascii_case::lowered(name);
  for (std::string_view s : spellings) {
    if (lower.find(s) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool ToolInfo::name_looks_like_vbit(std::string_view name) {
  return contains_any_ascii_lowercased(name, {"v-bit", "vbit", "v bit", "v-carve", "vcarve"});
}

bool ToolInfo::name_looks_like_end_mill(std::string_view name) {
  return contains_any_ascii_lowercased(name, {"end mill", "endmill", "end-mill"});
}

bool ToolInfo::name_looks_like_ball_nose(std::string_view name) {
  return contains_any_ascii_lowercased(name, {"ball nose", "ballnose", "ball-nose"});
}

bool ToolInfo::is_vbit() const {
  // This test must come first: "Endmill V-bit" contains spellings of both kinds.
  if (name_looks_like_end_mill(name)) return false;
  if (name_looks_like_vbit(name)) return true;
  return included_angle_deg > 0.001f;
}

}  // namespace core::project_store
