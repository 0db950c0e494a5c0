#pragma once
// Toolpaths saved as a group and cut one after another share a base name and
// differ by a role suffix: " (roughing)" then " (finishing)" for a pocket with
// a finishing tool; " (clearance)", " (clearance 2)", ... then " (v-carve)"
// for a V-carve with flat-area clearing; " (pocket)" and " (plug)" for an
// inlay. Here: the names, the reduction of a name to its base, numbered
// default names, the insertion of a pair in cut order and the warning when a
// group is listed out of cut order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::toolpath_model {

using NamePair = std::pair<std::string, std::string>;

// base + " (roughing)", base + " (finishing)".
NamePair pocket_pair_names(std::string_view base);
// base + " (clearance)", base + " (v-carve)".
NamePair vcarve_pair_names(std::string_view base);
// base + " (pocket)", base + " (plug)".
NamePair inlay_pair_names(std::string_view base);
// Pass 0: base + " (clearance)"; pass k: base + " (clearance k+1)".
std::string vcarve_clearance_name(std::string_view base, std::uint64_t pass);

// (base, N) for a name ending in " (clearance N)" with N at least 2 (one
// leading '+' and leading zeros allowed) and a non-empty base.
std::optional<std::pair<std::string, std::uint64_t>> numbered_clearance(std::string_view name);

// The name without its one role suffix; the name itself when it has none or
// the suffix would leave an empty base.
std::string strip_pocket_role_suffix(std::string_view name);

// "{kind} {n}" with n one above the largest number already used by a base
// "{kind} {number}" in the store.
std::string next_numbered_toolpath_name(std::string_view kind, const ToolpathMap& store);

// Stores the two members of a pair under their names, first member first,
// where the earliest of their old or new names stood (at the end for a new
// pair), removing the toolpaths stored under `replaced`. Every other
// toolpath keeps its relative order.
void insert_pocket_pair(ToolpathMap& store, const std::vector<std::string>& replaced, const std::string& first_name,
                        Toolpath first, const std::string& second_name, Toolpath second);

// The bases whose finishing pass is listed before their roughing pass.
std::vector<std::string> tied_finishing_before_roughing_bases(const std::vector<std::string>& names);
// The bases whose V-carve pass is listed before their first clearance pass.
std::vector<std::string> tied_vcarve_before_clearance_bases(const std::vector<std::string>& names);
// The bases with a numbered clearance pass before the pass it follows, or
// after their V-carve pass; each once.
std::vector<std::string> later_clearance_out_of_order_bases(const std::vector<std::string>& names);

// One sentence for each of the three checks above that finds something,
// joined by one blank; none when every group is in cut order.
std::optional<std::string> tied_pocket_pair_order_warning(const std::vector<std::string>& names);
std::optional<std::string> tied_pocket_pair_order_warning(const ToolpathMap& store);

}  // namespace app::toolpath_model
