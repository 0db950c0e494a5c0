#pragma once
// Every toolpath's preview key, kept from one frame to the next. The scene
// signature needs them each frame, and working them out reads every setting
// of every toolpath; they are made again only when the toolpaths' stamp or
// what the keys read from the project moved.

#include <cstdint>
#include <map>
#include <string>

#include "app/model/toolpath_model/stored_toolpaths.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_draw {

class KeptPreviewKeys {
 public:
  // The toolpaths' names with their preview keys, as toolpath_preview_keys
  // makes them with the generation service.
  const std::map<std::string, std::uint64_t>& keys(const toolpath_model::StoredToolpaths& toolpaths,
                                                   const core::project_store::Project& project);
  // Whether the last call made the keys afresh.
  bool made_afresh() const { return made_afresh_; }

 private:
  bool made_ = false;
  bool made_afresh_ = false;
  std::uint64_t stamp_ = 0;
  std::uint64_t project_inputs_ = 0;
  std::map<std::string, std::uint64_t> keys_;
};

}  // namespace app::canvas_draw
