#include "app/model/canvas_draw/kept_preview_keys.hpp"

#include "app/model/canvas_draw/toolpath_preview_pass.hpp"
#include "app/model/generation_service/generation_keys.hpp"

namespace app::canvas_draw {

const std::map<std::string, std::uint64_t>& KeptPreviewKeys::keys(const toolpath_model::StoredToolpaths& toolpaths,
                                                                  const core::project_store::Project& project) {
  const std::uint64_t inputs = generation_service::hash_gfx_preview_project_inputs(toolpaths, project);
  made_afresh_ = !made_ || toolpaths.stamp() != stamp_ || inputs != project_inputs_;
  if (made_afresh_) {
    keys_ = toolpath_preview_keys(toolpaths, project);
    stamp_ = toolpaths.stamp();
    project_inputs_ = inputs;
    made_ = true;
  }
  return keys_;
}

}  // namespace app::canvas_draw
