#include "core/gcode/saving/format_toolpaths_for_saving.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/saving/generate_gcode_header_footer.hpp"
#include "core/gcode/text/generation_fault.hpp"
#include "core/gcode/text/indexed_workers.hpp"
#include "core/gcode/laser/image_engrave.hpp"
#include "core/gcode/laser/qr_fill.hpp"
#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/text/modal_feed.hpp"
#include "core/gcode/post_processor/motion_transform.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/text/program_reader_scan.hpp"
#include "core/gcode/saving/export_bodies.hpp"
#include "core/gcode/saving/export_issues.hpp"
#include "core/gcode/saving/export_posting.hpp"
#include "core/gcode/saving/laser_program.hpp"
#include "core/gcode/saving/posted_bodies.hpp"
#include "core/gcode/saving/program_assembly.hpp"
#include "core/gcode/saving/program_text.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core_types/shared_text.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace {

namespace header_footer = generate_gcode_header_footer;
namespace white_space = post_processor::white_space;
using project_store::LaserParams;

bool is_laser(const project_store::Toolpath& toolpath) {
  return std::holds_alternative<LaserParams>(toolpath.params);
}

GcodeExportResult no_program(ExportProblems problems) {
  return {std::string(), std::move(problems.issues), std::move(problems.warnings)};
}

// No program, for the header or footer the post-processor could not write.
GcodeExportResult refused_block(const core_types::Status& written, ExportProblems problems) {
  problems.issues.push_back(written.message());
  return no_program(std::move(problems));
}

// The laser program of the toolpaths, each placed as its image lies in the
// drawing now, with an issue for every toolpath without anything to engrave.
GcodeExportResult laser_job(std::span<const project_store::Toolpath> toolpaths, const ExportJob& job,
                            ExportProblems problems) {
  std::vector<project_store::Toolpath> placed(toolpaths.begin(), toolpaths.end());
  for (project_store::Toolpath& toolpath : placed) sync_toolpath_laser_raster_bounds_from_drawing(toolpath, job.shapes);
  LaserProgramJob laser;
  laser.drawing = job.drawing;
  laser.post = job.post;
  laser.inch = job.inch();
  laser.job_name = job.job_name;
  laser.home_x = job.home_x;
  laser.home_y = job.home_y;
  laser.home_z = job.home_z;
  laser.safe_z = job.safe_z;
  core_types::Result<LaserProgram> made = format_laser_program(placed, laser);
  if (!made) {
    problems.issues.push_back(made.message());
    return no_program(std::move(problems));
  }
  LaserProgram& program = *made;
  for (std::size_t index : program.nothing_to_engrave) {
    problems.issues.push_back(nothing_to_engrave_message(placed[index].name));
  }
  for (const auto& [index, reason] : program.refused) {
    problems.issues.push_back(refused_work_message(placed[index].name, reason));
  }
  return {std::move(program.text), std::move(problems.issues), std::move(problems.warnings)};
}

// Whether a lone laser toolpath has no body from any source and no shape to
// make one from.
bool laser_toolpath_is_empty(const project_store::Toolpath& toolpath, const ExportJob& job) {
  if (!white_space::is_blank(toolpath.gcode.view())) return false;
  if (core::laser::image_engrave::try_generate_laser_bitmap_toolpath_gcode_in(toolpath, Unit::Millimeter)) return false;
  static const drawing::Drawing kNoDrawing;
  if (core::laser::qr_fill::try_generate_qr_fill_toolpath_gcode(toolpath, job.drawing ? *job.drawing : kNoDrawing,
                                                          job.unit)) {
    return false;
  }
  return std::none_of(toolpath.shape_indices.begin(), toolpath.shape_indices.end(),
                      [&](std::uint64_t index) { return index < job.shapes.size(); });
}

// The body without its warning lines: the body itself when it has none (most
// have none), otherwise the copy made in `buffer`.
std::string_view without_warnings(std::string_view body, std::string& buffer) {
  if (body.find(body_warnings::kWarningPrefix) == std::string_view::npos) return body;
  buffer = body_warnings::without_warning_lines(body);
  return buffer;
}

// The heights a spindle program travels at, as a hand-edited project file
// may hold them: rapid moves between cuts run at Safe Z, so at or below the
// material's top (Z 0) they would drag the tool sideways through the stock;
// the program ends with a rapid drop to Home Z, which below the top plunges
// the tool into the stock.
std::vector<std::string> travel_height_issues(const ExportJob& job) {
  std::vector<std::string> issues;
  if (!(job.safe_z > 0.0f)) {
    issues.emplace_back(
        "Safe Z must be above the material (more than 0): below it the rapid moves between cuts would drag the tool "
        "through the stock. Set it in Edit Home Position.");
  }
  if (!(job.home_z >= 0.0f)) {
    issues.emplace_back(
        "Home Z must not be below the material (0 or more): the program ends with a rapid move down to it. Set it "
        "in Edit Home Position.");
  }
  // The fields take any number, but no machine travels 100 m: the program
  // would rapid out of reach between cuts or at its end.
  const std::pair<float, std::string_view> positions[] = {
      {job.safe_z, "Safe Z"}, {job.home_x, "Home X"}, {job.home_y, "Home Y"}, {job.home_z, "Home Z"}};
  for (const auto& [value, name] : positions) {
    if (std::isfinite(value) && work_limits::is_beyond_machine_reach(value, job.inch())) {
      issues.push_back(std::string(name) +
                       " is more than 100 m from the origin, out of every machine's travel, and the program moves "
                       "there at rapid speed. Set it in Edit Home Position.");
    }
  }
  return issues;
}

// The body checks of one toolpath, appended to the job's problems.
void check_body(const project_store::Toolpath& toolpath, std::string_view body, const ExportJob& job,
                ExportProblems& problems) {
  // Work refused as too large says why; the other checks would only add
  // that the body cuts nothing.
  if (auto issue = refused_work_issue(toolpath.name, body)) {
    problems.issues.push_back(std::move(*issue));
    return;
  }
  if (auto issue = vcarve_nothing_to_cut(toolpath, body)) problems.issues.push_back(std::move(*issue));
  if (auto issue = zero_finish_depth_issue(toolpath)) problems.issues.push_back(std::move(*issue));
  if (auto issue = no_tool_issue(toolpath)) problems.issues.push_back(std::move(*issue));
  std::string buffer;
  if (auto issue = empty_body_issue(toolpath, without_warnings(body, buffer))) {
    problems.issues.push_back(std::move(*issue));
  }
  if (auto warning = vcarve_long_vbit_only_job(toolpath, body, job.shapes, job.unit)) {
    problems.warnings.push_back(std::move(*warning));
  }
  if (auto warning = vcarve_deeper_than_vbit(toolpath, body, job.unit)) problems.warnings.push_back(std::move(*warning));
  for (std::string& warning : body_warning_messages(toolpath.name, body)) problems.warnings.push_back(std::move(warning));
}

// Lead notes a body made on a worker of the pool records stay with that
// worker's thread, which outlives the export; nobody reads them there, so
// they are dropped when the body's job ends, however it ends. On the
// calling thread they stay, as they always have.
class WorkerLeadNotes {
 public:
  explicit WorkerLeadNotes(std::thread::id caller) : on_worker_(std::this_thread::get_id() != caller) {}
  ~WorkerLeadNotes() {
    if (on_worker_) ramp::clear_lead_adjustments();
  }
  WorkerLeadNotes(const WorkerLeadNotes&) = delete;
  WorkerLeadNotes& operator=(const WorkerLeadNotes&) = delete;

 private:
  bool on_worker_;
};

GcodeExportResult guarded(std::span<const project_store::Toolpath> toolpaths,
                          core_types::Result<GcodeExportResult> result) {
  if (result) return std::move(*result);
  std::vector<std::string> names;
  for (const auto& t : toolpaths) names.push_back(t.name);
  return {std::string(), {generation_fault::toolpaths_generation_failed_message(names)}, {}};
}

}  // namespace

namespace {

// The operator's message of a V-bit change on a definition without a tool
// change command; none where there is nothing to put in.
std::optional<ChangeMessage> change_message(const post_processor::types::PostProcessor& post,
                                            const std::optional<VbitChange>& vbit_change) {
  if (!vbit_change || post.commands.tool_change) return std::nullopt;
  auto message = manual_tool_change_message(post.format.comment_style, vbit_change->tool_number, vbit_change->name);
  if (!message) return std::nullopt;
  char digits[16];
  std::string t_word =
      "T" + std::string(digits, std::to_chars(digits, digits + sizeof digits, vbit_change->tool_number).ptr);
  return ChangeMessage{std::move(*message), post.commands.program_stop.value_or("M0"), std::move(t_word)};
}

}  // namespace

std::vector<WrittenToolpath> written_cutters(std::span<const project_store::Toolpath> toolpaths,
                                             const ExportJob& job) {
  const CutterPlan plan = planned_spindle_cutters(toolpaths);
  std::vector<WrittenToolpath> out;
  out.reserve(toolpaths.size());
  std::optional<PlannedCutter> loaded;
  std::uint32_t spindle_speed = 0;
  for (std::size_t k = 0; k < toolpaths.size(); ++k) {
    WrittenToolpath written;
    if (const ToolInfo* idle = idle_clearance_tool(toolpaths[k])) written.left_out = idle->name;
    const auto* vcarve = std::get_if<project_store::VCarveParams>(&toolpaths[k].params);
    std::vector<WrittenCutter>& cutters = written.cutters;
    for (const PlannedCutter& planned : plan[k]) {
      if (!loaded || !same_loaded_cutter(*loaded, planned)) {
        spindle_speed = whole_spindle_speed(planned.tool->spindle_speed);
      }
      loaded = planned;
      const bool clears = vcarve && vcarve->clearance_tool && planned.tool == &*vcarve->clearance_tool;
      cutters.push_back(
          {planned.tool->name, planned.tool->diameter, planned.tool_number, clears, spindle_speed, {}, {}, {}});
    }
    if (cutters.empty()) {
      out.push_back(std::move(written));
      continue;
    }
    const auto body = generation_fault::catch_generation_panic(
        [&] { return export_toolpath_body_for_save(toolpaths[k], job, vbit_change_for_cutters(plan[k])); });
    if (!body) {
      out.push_back(std::move(written));
      continue;
    }
    std::size_t at = 0;
    int motion = 0;  // G0, G1, G2 or G3 in force
    std::optional<float> feed_in_force;
    // The feed of each cutter's first move with X or Y and Z.
    std::vector<std::optional<float>> ramp(cutters.size());
    for (const program_reader::Block& block : program_reader::read_program(*body)) {
      // The V-bit begins with the change that loads it.
      const program_reader::Word* t = block.find('T');
      if (t && at + 1 < cutters.size() && t->value == static_cast<double>(cutters[at + 1].tool_number)) ++at;
      for (const program_reader::Word& word : block.words) {
        if (word.letter == 'G' && word.value >= 0.0 && word.value <= 3.0 && word.value == std::floor(word.value)) {
          motion = static_cast<int>(word.value);
        }
        if (word.letter == 'F') feed_in_force = static_cast<float>(word.value);
      }
      if (motion == 0) continue;
      const program_reader::Word* z = block.find('Z');
      const bool sideways = block.find('X') || block.find('Y');
      WrittenCutter& cutter = cutters[at];
      if (z) {
        const auto value = static_cast<float>(z->value);
        cutter.lowest_z = cutter.lowest_z ? std::min(*cutter.lowest_z, value) : value;
      }
      if (sideways && !z && !cutter.feed) cutter.feed = feed_in_force;
      if (sideways && z && !ramp[at]) ramp[at] = feed_in_force;
      if (z && !sideways && !cutter.plunge) cutter.plunge = feed_in_force;
    }
    for (std::size_t c = 0; c < cutters.size(); ++c) {
      if (!cutters[c].feed) cutters[c].feed = ramp[c] ? ramp[c] : cutters[c].plunge;
    }
    out.push_back(std::move(written));
  }
  return out;
}

std::string post_body(std::string_view body, const post_processor::types::PostProcessor& post, Unit unit,
                      const std::optional<VbitChange>& vbit_change) {
  std::string posted =
      post_processor::motion_transform::transform_toolpath_body_for_post_processor(body, post, unit == Unit::Inch);
  const std::optional<ChangeMessage> change = change_message(post, vbit_change);
  return change ? with_change_message(posted, *change) : posted;
}

GcodeExportResult export_single_toolpath(const project_store::Toolpath& toolpath, const ExportJob& job) {
  const post_processor::types::PostProcessor& post = *job.post;
  ExportProblems problems = gather_export_issues(post, std::span(&toolpath, 1), job.shapes, job.unit);
  if (has_invalid_settings(std::span(&toolpath, 1))) return no_program(std::move(problems));
  if (is_laser(toolpath)) {
    if (!laser_toolpath_is_empty(toolpath, job)) return laser_job(std::span(&toolpath, 1), job, std::move(problems));
    problems.issues.push_back(nothing_to_engrave_message(toolpath.name));
    return no_program(std::move(problems));
  }
  const bool has_shape = std::any_of(toolpath.shape_indices.begin(), toolpath.shape_indices.end(),
                                     [&](std::uint64_t index) { return index < job.shapes.size(); });
  if (!has_shape) return no_program(std::move(problems));
  if (std::vector<std::string> heights = travel_height_issues(job); !heights.empty()) {
    problems.issues.insert(problems.issues.end(), heights.begin(), heights.end());
    return no_program(std::move(problems));
  }

  const CutterPlan plan = planned_spindle_cutters(std::span(&toolpath, 1));
  const std::vector<PlannedCutter>& cutters = plan.front();
  const std::uint32_t first_tool = cutters.empty() ? 1 : cutters.front().tool_number;
  gcode::GCodeConfig header_config = create_gcode_config_from_project(toolpath, job);
  if (!cutters.empty()) header_config.spindle_speed = whole_spindle_speed(cutters.front().tool->spindle_speed);

  const std::optional<VbitChange> vbit_change = vbit_change_for_cutters(cutters);
  const std::string body = export_toolpath_body_for_save(toolpath, job, vbit_change);
  check_body(toolpath, body, job, problems);
  const std::string posted = post_body(body_warnings::without_warning_lines(body), post, job.unit, vbit_change);

  post_processor::formatter::GCodeFormatter formatter(post);
  std::string program;
  core_types::Status written = header_footer::generate_gcode_header_with_formatter_and_tool(
      program, header_config, job.inch(), formatter, first_tool, first_cut_xy(posted), job.job_name);
  if (written) {
    header_footer::append_toolpath_lines_with_formatter(program, posted, formatter);
    written =
        header_footer::generate_gcode_footer_with_formatter(program, header_config, job.inch(), formatter, job.job_name);
  }
  if (!written) return refused_block(written, std::move(problems));
  return {modal_feed::compact_posted_motion(program), std::move(problems.issues), std::move(problems.warnings)};
}

GcodeExportResult export_multiple_toolpaths(std::span<const project_store::Toolpath> toolpaths,
                                            const ExportJob& job) {
  const post_processor::types::PostProcessor& post = *job.post;
  ExportProblems problems = gather_export_issues(post, toolpaths, job.shapes, job.unit);
  if (toolpaths.empty() || has_invalid_settings(toolpaths)) return no_program(std::move(problems));
  if (std::all_of(toolpaths.begin(), toolpaths.end(), is_laser)) return laser_job(toolpaths, job, std::move(problems));
  // The milling road has no laser in it, nor the laser road a spindle.
  if (auto issue = laser_among_cnc_issue(toolpaths)) {
    problems.issues.push_back(std::move(*issue));
    return no_program(std::move(problems));
  }
  if (std::vector<std::string> heights = travel_height_issues(job); !heights.empty()) {
    problems.issues.insert(problems.issues.end(), heights.begin(), heights.end());
    return no_program(std::move(problems));
  }

  const CutterPlan plan = planned_spindle_cutters(toolpaths);
  const auto first_cnc = std::find_if_not(toolpaths.begin(), toolpaths.end(), is_laser);
  gcode::GCodeConfig header_config = create_gcode_config_from_project(*first_cnc, job);
  const PlannedCutter* first_cutter = nullptr;
  for (const auto& list : plan) {
    if (!list.empty()) {
      first_cutter = &list.front();
      break;
    }
  }
  const std::uint32_t first_tool = first_cutter ? first_cutter->tool_number : 1;
  if (first_cutter) header_config.spindle_speed = whole_spindle_speed(first_cutter->tool->spindle_speed);

  // Each body is made, checked and put in the controller's words on its
  // own; the problems are gathered in toolpath order afterwards.
  // Each is also compacted as far as it can be without what comes before it.
  // A body saved before with the same settings is posted as it was then.
  std::vector<std::shared_ptr<const PlungedAndPosted>> posted(toolpaths.size());
  std::vector<ExportProblems> found(toolpaths.size());
  std::vector<std::optional<std::string>> bodies(toolpaths.size());
  // The store's hash of a body made on the calling thread, read once.
  std::vector<std::optional<std::uint64_t>> hashes(toolpaths.size());
  // The toolpath whose body a toolpath takes: its own, or that of an
  // earlier one of this save made from the very same stored text.
  std::vector<std::size_t> body_of(toolpaths.size());
  for (std::size_t k = 0; k < toolpaths.size(); ++k) body_of[k] = k;
  // Stored texts whose body this save has made, by their buffer.
  std::unordered_map<const char*, std::size_t> made_from;
  std::vector<std::exception_ptr> faults(toolpaths.size());
  const std::uint64_t decimals = job.decimals();
  const std::thread::id caller = std::this_thread::get_id();
  const auto take = [&](std::size_t k, std::shared_ptr<const PlungedAndPosted> read, std::string_view body) {
    check_body(toolpaths[k], read->plunged ? std::string_view(*read->plunged) : body, job, found[k]);
    posted[k] = std::move(read);
  };
  // The stored text a body is its comment-free copy of, for the store to
  // know it by next time.
  const auto stored_of = [&](std::size_t k, const std::optional<VbitChange>& vbit_change) {
    return exported_as_stored(toolpaths[k], vbit_change) ? &toolpaths[k].gcode : nullptr;
  };
  const auto prepare = [&](std::size_t k) {
    const WorkerLeadNotes notes(caller);
    const std::optional<VbitChange> vbit_change = vbit_change_for_cutters(plan[k]);
    const std::size_t source = body_of[k];
    if (source == k && !bodies[k]) bodies[k] = export_toolpath_body_before_plunge(toolpaths[k], job, vbit_change);
    const std::string& body = *bodies[source];
    const std::optional<ChangeMessage> change = change_message(post, vbit_change);
    take(k,
         posted_body_cache().posted(body, job.use_plunge_height, decimals, job.plunge_height, post, job.inch(),
                                    post.format.line_numbers, change ? &*change : nullptr, stored_of(k, vbit_change),
                                    hashes[source]),
         body);
  };
  // Stored bodies without a change of cutter are only copied without their
  // comments; those posted before are taken here, so that a save repeated
  // as it was wakes no worker. One whose stored text is the very text
  // posted before is not even copied. What is left is posted on the workers.
  std::vector<std::size_t> left;
  for (std::size_t k = 0; k < toolpaths.size(); ++k) {
    const project_store::Toolpath& toolpath = toolpaths[k];
    if (is_laser(toolpath) || white_space::is_blank(toolpath.gcode.view())) {
      left.push_back(k);
      continue;
    }
    try {
      const std::optional<VbitChange> vbit_change = vbit_change_for_cutters(plan[k]);
      if (!vbit_change) {
        const core_types::SharedText* stored = stored_of(k, vbit_change);
        if (stored) {
          PostedBodyCache::StoredFound kept = posted_body_cache().find_stored(
              *stored, job.use_plunge_height, decimals, job.plunge_height, post, job.inch(), post.format.line_numbers,
              nullptr);
          if (kept.result) {
            take(k, std::move(kept.result), *kept.body);
            continue;
          }
          // Not found by its buffer, so neither was the earlier toolpath
          // made from the same text: the body is that one's, still to post.
          const auto earlier = made_from.find(stored->data());
          if (earlier != made_from.end() && toolpaths[earlier->second].gcode.shares_buffer_with(*stored)) {
            body_of[k] = earlier->second;
            left.push_back(k);
            continue;
          }
        }
        bodies[k] = export_toolpath_body_before_plunge(toolpath, job, vbit_change);
        if (stored) made_from.emplace(stored->data(), k);
        hashes[k] = posted_body_cache().hash_of(*bodies[k]);
        if (auto read = posted_body_cache().find(*bodies[k], job.use_plunge_height, decimals, job.plunge_height, post,
                                                 job.inch(), post.format.line_numbers, nullptr, stored, hashes[k])) {
          take(k, std::move(read), *bodies[k]);
          continue;
        }
      }
    } catch (...) {
      faults[k] = std::current_exception();
      continue;
    }
    left.push_back(k);
  }
  if (left.size() == 1) {
    try {
      prepare(left.front());
    } catch (...) {
      faults[left.front()] = std::current_exception();
    }
  } else if (!left.empty()) {
    // The longest jobs first, so that none is left running alone at the
    // end: bodies made now, then stored ones from the longest. A toolpath
    // that takes the body of an earlier one has nothing of its own to do
    // and goes after all the others: that body is most likely posted by
    // then, where side by side it would wait for the same posting.
    const auto stored_size = [&](std::size_t k) {
      const std::string_view stored = toolpaths[k].gcode.view();
      return white_space::is_blank(stored) ? std::numeric_limits<std::size_t>::max() : stored.size();
    };
    std::stable_sort(left.begin(), left.end(), [&](std::size_t a, std::size_t b) {
      const bool a_shares = body_of[a] != a;
      const bool b_shares = body_of[b] != b;
      if (a_shares != b_shares) return b_shares;
      return stored_size(a) > stored_size(b);
    });
    const IndexedRun run = run_indexed_on_workers(left.size(), [&](std::size_t i) { prepare(left[i]); }, true);
    for (std::size_t i = 0; i < left.size(); ++i) {
      if (run.faults[i]) faults[left[i]] = run.faults[i];
    }
  }
  // The fault of the first toolpath that failed, as if they ran in order.
  for (const std::exception_ptr& fault : faults) {
    if (fault) std::rethrow_exception(fault);
  }
  for (ExportProblems& one : found) {
    std::move(one.issues.begin(), one.issues.end(), std::back_inserter(problems.issues));
    std::move(one.warnings.begin(), one.warnings.end(), std::back_inserter(problems.warnings));
  }
  std::optional<std::pair<float, float>> start;
  for (const auto& body : posted) {
    if ((start = first_cut_xy(body->posted))) break;
  }

  post_processor::formatter::GCodeFormatter formatter(post);
  std::string program;
  std::size_t posted_size = 0;
  for (const auto& body : posted) posted_size += body->compacted->tail.size() + body->compacted->head_size;
  program.reserve(posted_size + posted_size / 4 + 4096);
  CompactingProgram compacting(program, formatter);
  std::string text;
  if (core_types::Status written = header_footer::generate_gcode_header_with_formatter_and_tool(
          text, header_config, job.inch(), formatter, first_tool, start, job.job_name);
      !written) {
    return refused_block(written, std::move(problems));
  }
  compacting.add_formatted(text);
  std::optional<PlannedCutter> current;
  if (first_cutter) current = *first_cutter;
  std::string retract = post.commands.rapid + " Z";
  gcode::append_length(retract, job.safe_z, decimals);
  for (std::size_t k = 0; k < posted.size(); ++k) {
    if (k > 0) compacting.add_line(retract);
    const std::vector<PlannedCutter>& cutters = plan[k];
    if (!cutters.empty()) {
      const PlannedCutter& next = cutters.front();
      const bool same = current && same_loaded_cutter(*current, next);
      if (!same) {
        // The lines that change to the toolpath's first cutter; they depend
        // on nothing before the body.
        const ToolChange change{next.tool->name, next.tool_number, whole_spindle_speed(next.tool->spindle_speed),
                                first_cut_xy(posted[k]->posted)};
        for (const std::string& line : tool_change_lines(post, decimals, change, job.safe_z)) {
          compacting.add_line(line);
        }
      }
      current = cutters.back();
    }
    compacting.add_body(posted[k]->posted, *posted[k]->compacted);
  }
  text.clear();
  if (core_types::Status written =
          header_footer::generate_gcode_footer_with_formatter(text, header_config, job.inch(), formatter, job.job_name);
      !written) {
    return refused_block(written, std::move(problems));
  }
  compacting.add_formatted(text);
  return {std::move(program), std::move(problems.issues), std::move(problems.warnings)};
}

GcodeExportResult format_single_toolpath_with_post_processor_export(const project_store::Toolpath& toolpath,
                                                                    const ExportJob& job) {
  return guarded(std::span(&toolpath, 1),
                 generation_fault::catch_generation_panic([&] { return export_single_toolpath(toolpath, job); }));
}

GcodeExportResult format_multiple_toolpaths_with_post_processor_export(
    std::span<const project_store::Toolpath> toolpaths, const ExportJob& job) {
  return guarded(toolpaths,
                 generation_fault::catch_generation_panic([&] { return export_multiple_toolpaths(toolpaths, job); }));
}

void sync_toolpath_laser_raster_bounds_from_drawing(project_store::Toolpath& toolpath,
                                                    std::span<const drawing::Shape> shapes) {
  if (!std::holds_alternative<project_store::LaserParams>(toolpath.params)) return;
  if (!toolpath.laser_raster_image) return;
  for (std::uint64_t index : toolpath.shape_indices) {
    if (index >= shapes.size()) continue;
    const auto* image = std::get_if<drawing::RasterImage>(&shapes[static_cast<std::size_t>(index)].geometry);
    if (!image) continue;
    toolpath.laser_raster_world_bounds =
        std::array<float, 4>{image->min_x, image->min_y, image->min_x + image->width, image->min_y + image->height};
    toolpath.laser_raster_rotation = image->rotation;
    toolpath.laser_raster_quarter_turns = image->quarter_turns;
    toolpath.laser_raster_mirrored = image->mirrored;
    return;
  }
}

}  // namespace core::gcode::format_toolpaths_for_saving
