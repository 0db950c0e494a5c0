#pragma once
// The one text a simulator load reads: each toolpath's body, prepared for
// the simulator, after the comment lines that tell the reader which cutter
// and which laser settings apply to it.

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"

namespace app::sim {

// The joined text as pieces in reading order, one after another as if they
// were one text. The stored bodies are viewed where they lie, so the stored
// toolpaths given to the join must outlive it; only the tool lines and the
// bodies rewritten for the load are held here. Moving keeps the views
// valid; copying would not, so it is not allowed.
class JoinedBodies {
 public:
  JoinedBodies() = default;
  JoinedBodies(JoinedBodies&&) = default;
  JoinedBodies& operator=(JoinedBodies&&) = default;
  JoinedBodies(const JoinedBodies&) = delete;
  JoinedBodies& operator=(const JoinedBodies&) = delete;

  std::span<const std::string_view> pieces() const { return pieces_; }
  // No body had anything but white space.
  bool empty() const { return pieces_.empty(); }
  std::size_t size() const;
  // The pieces as one text.
  std::string text() const;

  void add_view(std::string_view piece);
  void add_held(std::string piece);

 private:
  std::vector<std::string_view> pieces_;
  std::deque<std::string> held_;  // a deque keeps its strings in place as it grows
};

// Stored toolpath i and interface toolpath i are the same toolpath (the
// stored one carries the generated body); pairs are taken up to the shorter
// list.
JoinedBodies simulator_join_toolpath_bodies(std::span<const core::project_store::Toolpath> stored,
                                            std::span<const toolpath_model::Toolpath> interface_toolpaths,
                                            const core::project_store::Project& project, bool project_is_inch,
                                            bool machine_is_router, float plunge_height);

// The same join as one text.
std::string simulator_concat_toolpath_bodies_for_parse(std::span<const core::project_store::Toolpath> stored,
                                                       std::span<const toolpath_model::Toolpath> interface_toolpaths,
                                                       const core::project_store::Project& project,
                                                       bool project_is_inch, bool machine_is_router,
                                                       float plunge_height);

// The comment line that names the cutter of a non-laser pair.
std::string simulator_tool_line(const core::project_store::Toolpath& stored,
                                const toolpath_model::Toolpath& interface_toolpath);

// The plunge height a load passes: the project's when set, else 2 mm in the
// project unit; 0 on a laser machine.
float simulator_plunge_height(const core::project_store::Project& project);

}  // namespace app::sim
