/*
 * Turns toolpath settings and selection counts into the texts and enabled state of a save dialog.
 * For depths, the core is cut_depth: it asks a PlannedDepthLookup for an unrestricted V-carve,
 * then falls back to the cutter's cone, then to the stored depths. Both breakthrough warnings feed
 * it through note_deep_cut into one DeepCuts record, and the depth chip calls it too, so chip and
 * warning agree on a V-carve. The footer functions work from plain counts and touch no toolpath.
 */
#include "app/model/save_toolpaths/save_dialog_model.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/gcode/motion/vbit.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"

namespace app::save_toolpaths {

using toolpath_model::Toolpath;
using toolpath_model::ToolType;

namespace {

// Prints with a fixed number of decimals, independent of the locale. The largest float has 39
// integer digits, so 64 characters suffice for the few decimals used here; if the text did not
// fit, to_chars would report an error and the result would be an empty string. The buffer is not
// null-terminated, hence the construction from a range.
std::string fixed(float value, int decimals) {
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Walks the text one encoded character at a time, checking the lead byte and then its continuation
// bytes. Empty text passes, so a caller that needs a name must test for emptiness itself.
bool valid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // The high bits of the lead byte give the sequence length: 0xC3 shifted right by 5 is 0x6, so
    // two bytes. A byte such as 0xFF fits no pattern and gets 0.
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    // Rejecting a sequence cut off by the end of the text here keeps the loop below from reading
    // past it.
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

// The depth one toolpath cuts to below the surface.
float cut_depth(const Toolpath& toolpath, const PlannedDepthLookup& planned_depth) {
  // Depths may be stored with either sign, so magnitudes are compared: a start of -1 counts as 1
  // below the surface.
  const float start = std::abs(toolpath.start_depth);
  if (toolpath.is_vcarve() && !toolpath.restrict_depth_enabled) {
    if (planned_depth) {
      // A plan is measured from the start depth, so the two add up: start 1 and plan 5.227 give
      // 6.227. A missing or non-finite plan falls through to the cone estimate, and a negative one
      // counts as 0.
      if (const std::optional<float> d = planned_depth(toolpath); d && std::isfinite(*d)) return start + std::max(*d, 0.0f);
    }
    // Without a plan, the estimate is the depth at which the cone reaches the tool's full width. A
    // sharp 90 degree bit of diameter 6 has radius 3 and so gives 3.
    core::gcode::vbit::Cone cone;
    cone.tip_radius = toolpath.tool.tip_diameter * 0.5f;
    cone.included_angle_deg = toolpath.tool.included_angle_deg;
    cone.ball_tip = toolpath.tool.tool_type == ToolType::tapered_ball_nose &&
                    !toolpath_model::ToolInfo::name_looks_like_end_mill(toolpath.tool.name);
    // Keeps the radius from falling below the tip's own when the tool diameter is the smaller
    // value.
    const float radius = std::max(toolpath.tool.diameter * 0.5f, cone.tip_radius);
    if (const std::optional<float> c = cone.depth_for_radius(radius)) return start + std::max(*c, 0.0f);
  }
  // The stored finish is a depth from the surface, not from the start, so the deeper of the two
  // wins instead of their sum: start -13 with finish 0 gives 13.
  return std::max({start, std::abs(toolpath.finish_depth), 0.0f});
}

// The toolpaths that cut below the stock, by name, and the deepest cut.
struct DeepCuts {
  std::vector<std::string> names;
  float deepest = 0.0f;
};

void note_deep_cut(DeepCuts& deep, const Toolpath& toolpath, const PlannedDepthLookup& planned_depth,
                   float thickness) {
  // Leaving before cut_depth also means that no plan is requested for a laser.
  if (toolpath.is_laser()) return;
  const float depth = cut_depth(toolpath, planned_depth);
  // The margin absorbs float rounding, so a cut meant to equal the stock does not warn: 12.5
  // passes on 12.4999 but is noted on 12.4.
  if (depth > thickness + 0.0001f) {
    deep.names.push_back(toolpath.name);
    deep.deepest = std::max(deep.deepest, depth);
  }
}

// Expects names and deepest as note_deep_cut filled them. The deepest value is printed for a
// single toolpath; with several, the names are listed against the stock thickness instead.
std::optional<std::string> deep_cuts_warning(const DeepCuts& deep, std::string_view unit_text, int decimals,
                                             float thickness) {
  if (deep.names.empty()) return std::nullopt;
  const std::string stock = fixed(thickness, decimals) + " " + std::string(unit_text);
  const std::string lead = "The tool will break through the bottom of the material: ";
  if (deep.names.size() == 1) {
    return lead + deep.names.front() + " cuts to " + fixed(deep.deepest, decimals) + " " + std::string(unit_text) +
           ", stock is " + stock + ".";
  }
  std::string joined;
  for (const std::string& name : deep.names) joined += (joined.empty() ? "" : ", ") + name;
  return lead + joined + " cut deeper than the " + stock + " stock.";
}

}  // namespace

Nouns nouns_for(bool laser) {
  return laser ? Nouns{"laser operation", "laser operations"} : Nouns{"toolpath", "toolpaths"};
}

std::string default_gcode_program_name_for_export(const std::optional<std::filesystem::path>& project_path) {
  if (project_path) {
    const std::string stem = project_path->stem().string();
    // The stem drops the extension, so "Sign.quarn-cnc" gives "Sign". A stem that is not valid
    // UTF-8 falls back to the default name.
    if (!stem.empty() && valid_utf8(stem)) return stem;
  }
  return "Untitled";
}

PlannedDepthLookup vcarve_planned_depth_lookup(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                               core_types::units::Unit unit) {
  return vcarve_planned_depth_lookup(memory, drawing, unit,
                                     toolpath_panel::DepthPlanner(&core::gcode::vcarve::planned_max_depth));
}

PlannedDepthLookup vcarve_planned_depth_lookup(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                               core_types::units::Unit unit, toolpath_panel::DepthPlanner planner) {
  // The planner is moved into the closure and lives as long as the lookup, unlike memory and
  // drawing, which must outlive it.
  return [&memory, &drawing, unit, planner = std::move(planner)](const Toolpath& toolpath) -> std::optional<float> {
    // Repeats the condition cut_depth tests, because the lookup can also be called directly.
    if (!toolpath.is_vcarve() || toolpath.restrict_depth_enabled) return std::nullopt;
    return toolpath_panel::vcarve_planned_depth_memo(memory, drawing, unit, toolpath.shape_indices,
                                                     toolpath_panel::cone_of(toolpath.tool), toolpath.tool.diameter,
                                                     planner);
  };
}

std::optional<std::string> material_breakthrough_warning_with(std::span<const Toolpath> toolpaths,
                                                              std::string_view unit_text, int decimals,
                                                              const PlannedDepthLookup& planned_depth,
                                                              float thickness) {
  // Written as a negated comparison so that a NaN thickness also returns here, before any depth is
  // planned.
  if (!(thickness > 0.0f)) return std::nullopt;
  DeepCuts deep;
  for (const Toolpath& toolpath : toolpaths) note_deep_cut(deep, toolpath, planned_depth, thickness);
  return deep_cuts_warning(deep, unit_text, decimals, thickness);
}

std::optional<std::string> material_breakthrough_warning_with(const toolpath_model::ToolpathMap& store,
                                                              std::string_view unit_text, int decimals,
                                                              const PlannedDepthLookup& planned_depth,
                                                              float thickness) {
  if (!(thickness > 0.0f)) return std::nullopt;
  DeepCuts deep;
  for (const auto& entry : store) note_deep_cut(deep, entry.second, planned_depth, thickness);
  return deep_cuts_warning(deep, unit_text, decimals, thickness);
}

std::string depth_chip_text(const Toolpath& toolpath, std::string_view unit_text,
                            const PlannedDepthLookup& planned_depth) {
  float finish = toolpath.finish_depth;
  if (toolpath.is_vcarve() && !toolpath.restrict_depth_enabled) {
    const float reached = cut_depth(toolpath, planned_depth);
    // The reached depth is a magnitude, so its sign is taken from the stored finish, unless the
    // start is positive. With start -1, finish -5 and plan 5.227 the reached depth is 6.227, shown
    // as -6.2.
    finish = toolpath.finish_depth < 0.0f && !(toolpath.start_depth > 0.0f) ? -reached : reached;
  }
  return fixed(toolpath.start_depth, 1) + " → " + fixed(finish, 1) + " " + std::string(unit_text);
}

FooterSummary this_sheet_footer(const Nouns& nouns, std::size_t selected, std::size_t listed, bool combine) {
  FooterSummary footer;
  // The listed count affects the button and not the text: with nothing listed, saving stays off
  // even if names are still selected.
  footer.save_enabled = selected > 0 && listed > 0;
  if (selected == 0) {
    footer.text = "Select at least one " + nouns.one;
  } else if (selected == 1) {
    // Tested before combine, since one toolpath makes one file in either mode.
    footer.text = "1 " + nouns.one + " → 1 file";
  } else if (combine) {
    footer.text = std::to_string(selected) + " " + nouns.many + " → 1 file";
  } else {
    footer.text = std::to_string(selected) + " " + nouns.many + " → " + std::to_string(selected) + " files";
  }
  return footer;
}

FooterSummary all_sheets_footer(const Nouns& nouns, std::span<const std::pair<std::string, std::size_t>> counts) {
  std::size_t total = 0;
  std::size_t sheets = 0;
  for (const auto& [name, count] : counts) {
    total += count;
    // Each sheet with a selection yields one file, so empty sheets must not count: 2, 1 and 2
    // toolpaths make 5 on 3 sheets, while 3 and 0 make a single file.
    if (count > 0) ++sheets;
  }
  FooterSummary footer;
  footer.save_enabled = total > 0;
  if (total == 0) {
    footer.text = "No sheet has a selected " + nouns.one;
  } else if (total == 1) {
    footer.text = "1 " + nouns.one + " → 1 file";
  } else if (sheets == 1) {
    footer.text = std::to_string(total) + " " + nouns.many + " → 1 file";
  } else {
    footer.text = std::to_string(total) + " " + nouns.many + " on " + std::to_string(sheets) + " sheets → " +
                  std::to_string(sheets) + " files";
  }
  return footer;
}

std::string sheet_count_text(const Nouns& nouns, std::size_t count) {
  if (count == 0) return "nothing to save";
  if (count == 1) return "1 " + nouns.one;
  return std::to_string(count) + " " + nouns.many;
}

std::string inlay_note(bool one_file) {
  if (one_file) {
    return "Inlay: the pocket and the plug save to one file, cut from one board where the plug is drawn beside the "
           "pocket. Trim the plug to its boundary before gluing.";
  }
  return "Inlay: each toolpath saves to its own file, so the pocket and the plug can be cut from separate boards. "
         "Trim the plug to its boundary before gluing.";
}

}  // namespace app::save_toolpaths
