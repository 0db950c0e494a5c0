/*
 * Supplies two default setting texts and copies out a toolpath's tool, turning a null from tool_of
 * into an error.
 */
#include "core/document/toolpath/toolpath.hpp"

namespace core::project_store {

std::string default_cnc_tab_style() { return "Regular"; }

std::string default_vector_selection_mode() { return "manual"; }

core_types::Result<ToolInfo> Toolpath::tool() const {
  if (const ToolInfo* t = tool_of(params)) return *t;
  return core_types::Error("tool() called on Laser toolpath");
}

}  // namespace core::project_store
