/*
 * Works out which cutters a job loads, numbers them and writes the lines that swap one for the
 * next. A toolpath's settings give its cutters in cut order, and a scan of the body it carries can
 * then drop a V-carve's end mill that never feeds. Numbers are planned over the list before that
 * drop, so the plan pairs each remaining cutter with a number that does not depend on it. The
 * plan's entries feed the V-bit change, while the change lines are built from a separate record
 * that holds its own name. No state is kept between calls.
 */
#include "core/gcode/saving/tool_changes.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <set>

#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/text/tool_comments.hpp"
#include "core/gcode/post_processor/formatter.hpp"
#include "core/gcode/post_processor/white_space.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace types = post_processor::types;

namespace {

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again. `from` must not be empty: an empty pattern matches everywhere and the loop would
// not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string decimal(std::uint32_t value) {
  // The largest 32-bit value has ten digits, so the conversion cannot run out of room and its
  // error code needs no check.
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace

bool same_tool(const ToolInfo& a, const ToolInfo& b) {
  // Comparing bits keeps this a true equality even for not-a-number, which equals itself here; the
  // reuse of numbers in plan_tool_numbers relies on that.
  return a.name == b.name && std::bit_cast<std::uint32_t>(a.diameter) == std::bit_cast<std::uint32_t>(b.diameter);
}

bool same_loaded_cutter(const PlannedCutter& loaded, const PlannedCutter& next) {
  // Both `tool` pointers are followed, so a default-made PlannedCutter, whose pointer is null,
  // must not be passed.
  return loaded.tool_number == next.tool_number && same_tool(*loaded.tool, *next.tool);
}

std::uint32_t whole_spindle_speed(float speed) {
  // Written as a negation because every comparison with not-a-number is false; `speed <= 0` would
  // let it through to the cast.
  if (!(speed > 0.0f)) return 0;
  // The limit is 2^32, which a float holds exactly, unlike 4294967295. Casting a value at or above
  // it would be undefined.
  if (speed >= 4294967296.0f) return 4294967295u;
  return static_cast<std::uint32_t>(speed);
}

std::vector<const ToolInfo*> spindle_cutters(const Toolpath& toolpath) {
  std::vector<const ToolInfo*> cutters;
  if (const auto* v = std::get_if<project_store::VCarveParams>(&toolpath.params)) {
    if (v->emit_clearance && v->clearance_enabled && v->clearance_tool) {
      cutters.push_back(&*v->clearance_tool);
      if (v->emit_carve) cutters.push_back(&v->tool);
    } else {
      // With no clearance pass the V-bit is listed even when the carve is off, so a V-carve has at
      // least one cutter.
      cutters.push_back(&v->tool);
    }
    return cutters;
  }
  if (const ToolInfo* tool = project_store::tool_of(toolpath.params)) cutters.push_back(tool);
  return cutters;
}

bool clearance_pass_is_idle(std::string_view body) {
  bool idle = false;
  // The motion carries over from line to line: after "G1 F300" a bare "X2 Y2" is a feed move.
  // Starting at 0 makes axis words before any G word count as a rapid.
  int motion = 0;  // G0, G1, G2 or G3 in force
  program_reader::for_each_line_while(body, [&](std::string_view line) {
    // The marker is a comment in parentheses; most lines hold none.
    if (line.find('(') != std::string_view::npos) {
      const auto tool = tool_comments::read_tool_comment(line);
      if (tool && tool->kind == tool_comments::ToolComment::Kind::VbitChange) {
        idle = true;
        return false;
      }
    }
    bool moves = false;
    program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
      if (word.letter == 'G') {
        const std::optional<double> value = word.read();
        // Other G words leave the motion in force alone, and comparing the unrounded value keeps a
        // decimal code such as 2.1 from passing as 2.
        if (value && (*value == 0.0 || *value == 1.0 || *value == 2.0 || *value == 3.0)) {
          motion = static_cast<int>(*value);
        }
      } else if (word.letter == 'X' || word.letter == 'Y' || word.letter == 'Z') {
        moves = true;
      }
    });
    // Decided after the whole line is read, so the order of its words does not matter. Stopping
    // here leaves `idle` false; only the marker sets it.
    return !(moves && motion != 0);
  });
  return idle;
}

const ToolInfo* idle_clearance_tool(const Toolpath& toolpath) {
  const auto* v = std::get_if<project_store::VCarveParams>(&toolpath.params);
  // A V-carve that only clears keeps its end mill, since dropping it would leave the toolpath
  // without a cutter.
  if (!v || !v->emit_carve) return nullptr;
  const std::vector<const ToolInfo*> cutters = spindle_cutters(toolpath);
  if (cutters.size() < 2) return nullptr;
  return clearance_pass_is_idle(toolpath.gcode.view()) ? cutters.front() : nullptr;
}

std::vector<const ToolInfo*> used_spindle_cutters(const Toolpath& toolpath) {
  std::vector<const ToolInfo*> cutters = spindle_cutters(toolpath);
  // Erases by pointer, not with same_tool, so a V-bit with the same name and diameter would stay.
  if (const ToolInfo* idle = idle_clearance_tool(toolpath)) std::erase(cutters, idle);
  return cutters;
}

std::vector<std::uint32_t> plan_tool_numbers(std::span<const ToolInfo* const> cutters) {
  std::set<std::uint32_t> taken;
  for (const ToolInfo* c : cutters) {
    // Stored numbers are collected before any are handed out, so one stored late in the job is not
    // given to an earlier tool. For A, B stored as 2, A, C: A takes 1, B keeps 2, A reuses 1, and
    // C skips 2 and takes 3.
    if (c->tool_number != 0) taken.insert(c->tool_number);
  }
  std::vector<std::pair<const ToolInfo*, std::uint32_t>> assigned;
  std::vector<std::uint32_t> numbers;
  numbers.reserve(cutters.size());
  std::uint32_t counter = 1;
  for (const ToolInfo* c : cutters) {
    if (c->tool_number != 0) {
      numbers.push_back(c->tool_number);
      continue;
    }
    const auto earlier =
        std::find_if(assigned.begin(), assigned.end(), [&](const auto& a) { return same_tool(*a.first, *c); });
    if (earlier != assigned.end()) {
      numbers.push_back(earlier->second);
      continue;
    }
    while (taken.count(counter)) ++counter;
    // Everything below `counter` is taken by now, so it only has to move up to find the lowest
    // free number.
    taken.insert(counter);
    assigned.emplace_back(c, counter);
    numbers.push_back(counter);
    ++counter;
  }
  return numbers;
}

CutterPlan planned_spindle_cutters(std::span<const Toolpath> toolpaths) {
  std::vector<const ToolInfo*> all;
  std::vector<std::size_t> counts;
  std::vector<const ToolInfo*> idle;
  for (const Toolpath& t : toolpaths) {
    const auto cutters = spindle_cutters(t);
    counts.push_back(cutters.size());
    all.insert(all.end(), cutters.begin(), cutters.end());
    idle.push_back(idle_clearance_tool(t));
  }
  const auto numbers = plan_tool_numbers(all);
  CutterPlan plan;
  plan.reserve(toolpaths.size());
  std::size_t next = 0;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    std::vector<PlannedCutter> list;
    for (std::size_t c = 0; c < counts[k]; ++c, ++next) {
      // `next` advances for a skipped end mill too, which keeps tools and numbers aligned. A null
      // `idle` entry matches no cutter.
      if (all[next] != idle[k]) list.push_back({all[next], numbers[next]});
    }
    // A toolpath without cutters still gets an empty list, so plan indices match toolpath indices.
    plan.push_back(std::move(list));
  }
  return plan;
}

std::vector<std::uint32_t> assign_tool_numbers(std::span<const Toolpath> toolpaths) {
  std::vector<const ToolInfo*> present;
  for (const Toolpath& t : toolpaths) {
    if (const ToolInfo* tool = project_store::tool_of(t.params)) present.push_back(tool);
  }
  const auto numbers = plan_tool_numbers(present);
  std::vector<std::uint32_t> result;
  std::size_t next = 0;
  // Asks the same question as the loop above, so `next` moves only for toolpaths that put a tool
  // into `present`.
  for (const Toolpath& t : toolpaths) result.push_back(project_store::tool_of(t.params) ? numbers[next++] : 0);
  return result;
}

bool uses_multiple_tools(std::span<const Toolpath> toolpaths) {
  const ToolInfo* first = nullptr;
  for (const Toolpath& t : toolpaths) {
    for (const ToolInfo* c : used_spindle_cutters(t)) {
      if (!first) {
        first = c;
      } else if (!same_tool(*first, *c)) {
        return true;
      }
    }
  }
  return false;
}

std::optional<VbitChange> vbit_change_for_cutters(std::span<const PlannedCutter> cutters) {
  if (cutters.size() < 2) return std::nullopt;
  const PlannedCutter& first = cutters[0];
  const PlannedCutter& second = cutters[1];
  if (same_loaded_cutter(first, second)) return std::nullopt;
  return VbitChange{second.tool->name, second.tool_number, whole_spindle_speed(second.tool->spindle_speed)};
}

std::optional<std::string> manual_tool_change_message(types::CommentStyle style, std::uint32_t tool_number,
                                                      std::string_view tool_name) {
  if (style == types::CommentStyle::None) return std::nullopt;
  std::string kept;
  for (char ch : tool_name) {
    if (ch != '(' && ch != ')' && ch != ';') kept += ch;
  }
  const std::string cleaned = gcode::clean_comment_text(kept, style);
  // Trimmed after cleaning, because line breaks have become blanks by then; a name made only of
  // them ends up empty and reads "the tool".
  const std::string_view name = post_processor::white_space::trim(cleaned);
  std::string text = "Tool " + decimal(tool_number) + ": load ";
  text += name.empty() ? std::string_view("the tool") : name;
  text += ", set Z zero, then resume";
  if (style == types::CommentStyle::Parentheses) return "(" + text + ")";
  return "; " + text;
}

std::vector<std::string> tool_change_lines(const types::PostProcessor& post, std::uint64_t decimals,
                                           const ToolChange& change, float safe_z) {
  const types::CommandMap& commands = post.commands;
  const std::string number = decimal(change.tool_number);
  std::vector<std::string> lines;
  lines.push_back(commands.spindle_off);
  for (const std::string& line : commands.tool_change_retract) lines.push_back(line);
  if (commands.tool_change) {
    std::string command = *commands.tool_change;
    replace_all(command, "{tool_number}", number);
    lines.push_back(std::move(command));
  } else {
    if (auto message = manual_tool_change_message(post.format.comment_style, change.tool_number, change.name)) {
      lines.push_back(std::move(*message));
    }
    lines.push_back(commands.program_stop.value_or("M0"));
    lines.push_back("T" + number);
  }
  // The rapid across comes before the move to safe Z, so it runs at the height the retract lines
  // left. Without retract lines it is omitted even when the start is known.
  if (!commands.tool_change_retract.empty() && change.start_xy) {
    std::string rapid = commands.rapid + " X";
    gcode::append_length(rapid, change.start_xy->first, decimals);
    rapid += " Y";
    gcode::append_length(rapid, change.start_xy->second, decimals);
    lines.push_back(std::move(rapid));
  }
  // The offset precedes the Z rapid so that safe Z is reached with the new tool's length in force.
  if (auto offset = post_processor::formatter::tool_length_offset_command(post, change.tool_number)) {
    lines.push_back(std::move(*offset));
  }
  std::string up = commands.rapid + " Z";
  gcode::append_length(up, safe_z, decimals);
  lines.push_back(std::move(up));
  std::string spindle = commands.spindle_cw;
  replace_all(spindle, "{speed}", decimal(change.spindle_speed));
  lines.push_back(std::move(spindle));
  if (auto dwell = post_processor::formatter::spindle_dwell_command(post)) lines.push_back(std::move(*dwell));
  return lines;
}

}  // namespace core::gcode::format_toolpaths_for_saving
