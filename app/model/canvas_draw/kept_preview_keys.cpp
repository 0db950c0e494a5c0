#include "app/model/canvas_draw/kept_preview_keys.hpp"

#include <utility>

#include "app/model/canvas_draw/toolpath_preview_pass.hpp"

namespace app::canvas_draw {

PreviewKeySet::PreviewKeySet(std::map<std::string, std::uint64_t> keys) : keys_(std::move(keys)) {
  // The hasher ends each name with a byte no UTF-8 text holds, so names and
  // keys cannot run into one another.
  generation_service::KeyHasher h;
  h.word(keys_.size());
  for (const auto& [name, key] : keys_) {
    h.text(name);
    h.word(key);
  }
  digest_ = h.finish();
}

SharedPreviewKeys share_preview_keys(std::map<std::string, std::uint64_t> keys) {
  return std::make_shared<const PreviewKeySet>(std::move(keys));
}

const SharedPreviewKeys& KeptPreviewKeys::keys(const toolpath_model::StoredToolpaths& toolpaths,
                                               const core::project_store::Project& project) {
  // The readings belong to the toolpaths of the kept stamp: they are asked
  // only while the stamp holds.
  made_afresh_ = !keys_ || toolpaths.stamp() != stamp_ || !project_readings_.still_hold(toolpaths, project);
  if (made_afresh_) {
    keys_ = share_preview_keys(toolpath_preview_keys(toolpaths, project));
    stamp_ = toolpaths.stamp();
    project_readings_ = generation_service::GfxPreviewProjectReadings(toolpaths, project);
  }
  return keys_;
}

}  // namespace app::canvas_draw
