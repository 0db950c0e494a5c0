#pragma once
// Every toolpath's preview key, kept from one frame to the next. The scene
// signature needs them each frame, and working them out reads every setting
// of every toolpath; they are made again only when the toolpaths' stamp or
// what the keys read from the project moved.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/model/generation_service/generation_keys.hpp"
#include "app/model/toolpath_model/stored_toolpaths.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_draw {

// Toolpath names with their preview keys, and one digest of every name and
// key in name order, which the scene signature takes in their place. Never
// changed once made, so it is handed on shared rather than copied and the
// digest always belongs to the keys beside it.
class PreviewKeySet {
 public:
  explicit PreviewKeySet(std::map<std::string, std::uint64_t> keys = {});

  const std::map<std::string, std::uint64_t>& by_name() const { return keys_; }
  std::uint64_t digest() const { return digest_; }

 private:
  std::map<std::string, std::uint64_t> keys_;
  std::uint64_t digest_ = 0;
};
using SharedPreviewKeys = std::shared_ptr<const PreviewKeySet>;

SharedPreviewKeys share_preview_keys(std::map<std::string, std::uint64_t> keys);

class KeptPreviewKeys {
 public:
  // The toolpaths' names with their preview keys, as toolpath_preview_keys
  // makes them with the generation service. The same set, not only equal
  // keys, while nothing they are made from changed.
  const SharedPreviewKeys& keys(const toolpath_model::StoredToolpaths& toolpaths,
                                const core::project_store::Project& project);
  // Whether the last call made the keys afresh.
  bool made_afresh() const { return made_afresh_; }

 private:
  bool made_afresh_ = false;
  std::uint64_t stamp_ = 0;
  generation_service::GfxPreviewProjectReadings project_readings_;
  SharedPreviewKeys keys_;
};

}  // namespace app::canvas_draw
