/*
 * Turns stored toolpaths into G-code programs through a chosen post-processor, asks the user where
 * they go and writes them. run_save_action builds one SaveSettings that every later step reads,
 * then makes core toolpaths, has keep-out crossings confirmed, formats the programs, asks for a
 * path or folder, writes and reports. Formatting is finished before the first path or folder
 * chooser opens, so a formatting problem stops a save before any file exists. Failures and
 * refusals travel back as error texts, and report_save_result picks its dialog from their exact
 * wording. The deferred entry points at the end queue this work so that it runs later, when the
 * dialogs are available.
 */
#include "app/model/save_toolpaths/export_actions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/save_toolpaths/save_dialog_state.hpp"
#include "app/model/slots/save_toolpaths_slots.hpp"
#include "app/model/tool_library/library_file.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/document/project/project_file.hpp"
#include "core/gcode/passes/keep_out.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/text/generation_fault.hpp"
#include "core_types/units.hpp"

namespace app::save_toolpaths {

namespace ps = core::project_store;
namespace fmt_save = core::gcode::format_toolpaths_for_saving;
using native_dialogs::FileFilter;
using native_dialogs::Level;
using native_dialogs::NativeDialogs;

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// "{letter}{value:.6}", the 32-bit value rounded from its shortest decimal
// form, so that 2 × 25.4 reads 50.800000 and not 50.799999.
std::string scaled_word(char letter, float value) {
  char shortest[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same float, here
  // "50.8". Widening the float straight to double would carry its binary error into the sixth
  // decimal.
  const auto [short_end, short_ec] = std::to_chars(shortest, shortest + sizeof shortest, value);
  // The plain widened value is the fallback should the shortest form not be produced.
  double decimal = value;
  if (short_ec == std::errc()) std::from_chars(shortest, short_end, decimal);
  // Fixed notation of the largest finite float needs 39 digits before the point, so sign, point
  // and six decimals fit with ample room.
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, decimal, std::chars_format::fixed, 6);
  std::string out(1, letter);
  if (ec == std::errc()) out.append(buffer, end);
  return out;
}

std::string scaled_body(std::string_view body, float factor) {
  std::string out;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = body.size();
    // A body that ends in a newline has nothing after it, so no extra blank line is added. An
    // empty body stays empty, and a last line without a newline gains one.
    if (last && start == body.size()) break;
    const std::string_view line = body.substr(start, end - start);
    std::string rebuilt;
    std::size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
      if (at >= line.size()) break;
      std::size_t word_end = at;
      while (word_end < line.size() && !std::isspace(static_cast<unsigned char>(line[word_end]))) ++word_end;
      const std::string_view word = line.substr(at, word_end - at);
      at = word_end;
      std::string written(word);
      const char letter = word.front();
      if (word.size() > 1 && std::string_view("XYIJFxyijf").find(letter) != std::string_view::npos) {
        float value = 0.0f;
        const char* first = word.data() + 1;
        const char* past = word.data() + word.size();
        // from_chars does not accept a leading plus sign, so "X+2" is read from the 2 onwards.
        if (*first == '+') ++first;
        const auto [stop, ec] = std::from_chars(first, past, value);
        // The number must fill the rest of the word and its product must be finite; otherwise the
        // word is kept as written, as with "X2abc".
        if (ec == std::errc() && stop == past && std::isfinite(value * factor)) {
          written = scaled_word(letter, value * factor);
        }
      }
      if (!rebuilt.empty()) rebuilt += ' ';
      rebuilt += written;
    }
    // A line of nothing but blanks still gives an empty line, so the line count of the body is
    // kept.
    out += rebuilt;
    out += '\n';
    if (last) break;
    start = end + 1;
  }
  return out;
}

// Writes beside the target and renames, so a failed write leaves any earlier
// file whole.
core_types::Status write_program(const std::filesystem::path& path, std::string_view text,
                                 const SaveSettings& settings) {
  return core::project_store::write_file_atomically(path, text, settings.file_steps);
}

// The job stores the addresses of the drawing and of settings.post, so both must outlive it. The
// callers here hand it straight to a formatting call while they still hold both.
fmt_save::ExportJob export_job(const core::drawing::Drawing& drawing, const SaveSettings& settings,
                               const std::string& program_name) {
  fmt_save::ExportJob job;
  job.shapes = drawing.shapes();
  job.drawing = &drawing;
  job.unit = settings.output_unit;
  // save_settings_for fills in a plunge height only for projects that are not for a laser cutter,
  // and this flag goes with it.
  job.use_plunge_height = settings.cnc_project;
  job.post = &settings.post;
  job.job_name = program_name;
  job.home_x = settings.home_x;
  job.home_y = settings.home_y;
  job.home_z = settings.home_z;
  job.safe_z = settings.safe_z;
  job.plunge_height = settings.plunge_height;
  return job;
}

// The dialog filter wants the extension without its dot: ".nc" gives "nc". An empty extension or a
// lone dot falls back to "gcode".
std::vector<FileFilter> gcode_filter(const SaveSettings& settings) {
  return {FileFilter{"G-code files", {settings.extension.size() > 1 ? settings.extension.substr(1) : "gcode"}}};
}

// Replaces tool numbers with those listed under the same tool name. A name that is not listed, or
// is listed with 0, leaves the number the toolpath already had.
void number_tools(ps::Toolpath& toolpath, const ToolNumbers& numbers) {
  const auto renumber = [&](ps::ToolInfo& tool) {
    const auto found = numbers.find(tool.name);
    if (found != numbers.end() && found->second != 0) tool.tool_number = found->second;
  };
  // The parameter type decides which tools exist: laser parameters are left alone, a V-carve may
  // carry a second, clearance tool, and the others have the one tool. A new parameter type without
  // a tool member would fail to compile here until it gets its own branch.
  std::visit(
      [&](auto& params) {
        using P = std::decay_t<decltype(params)>;
        if constexpr (std::is_same_v<P, ps::LaserParams>) {
          return;
        } else {
          renumber(params.tool);
          if constexpr (std::is_same_v<P, ps::VCarveParams>) {
            if (params.clearance_tool) renumber(*params.clearance_tool);
          }
        }
      },
      static_cast<ps::ToolpathParams::variant&>(toolpath.params));
}

}  // namespace

// The source of milling bodies wherever a caller supplies no generator of its own.
GenerateBody cached_generation() {
  return [](const toolpath_model::Toolpath& toolpath, const ps::Project& project) {
    return generation_service::generate_toolpath_raw_cached(toolpath, project);
  };
}

// Only the first listed extension counts, and it is expected without a dot: {"nc", "tap"} gives
// ".nc".
std::string file_extension_for(const std::vector<std::string>& extensions) {
  if (extensions.empty() || extensions.front().empty()) return ".gcode";
  return "." + extensions.front();
}

// Gathers what the later steps need, so that they do not have to look at the project again for
// units and home position. Without a project the post-processor, extension, name and generator are
// set and the remaining fields keep their defaults.
SaveSettings save_settings_for(const ps::Project* project, PostProcessor post,
                               const std::vector<std::string>& extensions, std::string program_name,
                               std::optional<Unit> output_unit) {
  SaveSettings settings;
  settings.post = std::move(post);
  settings.extension = file_extension_for(extensions);
  settings.program_name = std::move(program_name);
  settings.generate = cached_generation();
  if (project == nullptr) return settings;
  settings.project_unit = project->unit;
  settings.output_unit = output_unit.value_or(project->unit);
  // The factor takes a length from the project's unit to the output unit: for an inch project
  // written in millimetres it is 25.4, so a home X of 2 becomes 50.8.
  if (settings.output_unit != settings.project_unit) {
    settings.factor = settings.project_unit == Unit::Inch ? core_types::units::kMillimetresPerInch<float>
                                                          : core_types::units::kInchesPerMillimetre<float>;
  }
  settings.home_x = project->home_x * settings.factor;
  settings.home_y = project->home_y * settings.factor;
  settings.home_z = project->home_z * settings.factor;
  settings.safe_z = project->safe_z * settings.factor;
  // Any machine type other than the laser cutter counts as CNC.
  settings.cnc_project = project->machine_type != MachineType::LaserCutter;
  if (settings.cnc_project) {
    settings.plunge_height =
        project->plunge_height.value_or(project->unit == Unit::Inch ? 0.07874016f : 2.0f);
  }
  return settings;
}

// Scales everything in a laser toolpath that is a length or a length per time, and does nothing to
// other toolpaths. Parameters, body and raster bounds must change together, or they would describe
// different sizes. Calling it twice scales twice; confirm_keep_out_crossings uses that with the
// inverse factor to get back to the project's unit.
void convert_laser_toolpath_units_in_place(ps::Toolpath& toolpath, float factor) {
  auto* laser = std::get_if<ps::LaserParams>(&static_cast<ps::ToolpathParams::variant&>(toolpath.params));
  if (laser == nullptr) return;
  laser->cut_speed *= factor;
  laser->travel_speed *= factor;
  laser->kerf_compensation *= factor;
  if (auto* raster = std::get_if<core_types::machine::RasterEngrave>(&laser->operation)) raster->line_spacing *= factor;
  // At a factor of 1 the body is left untouched, because scaled_body would still rewrite its
  // spacing and number format.
  if (std::abs(static_cast<double>(factor) - 1.0) >= 1e-9) {
    toolpath.gcode = scaled_body(toolpath.gcode.view(), factor);
  }
  if (toolpath.laser_raster_world_bounds) {
    for (float& value : *toolpath.laser_raster_world_bounds) value *= factor;
  }
}

// Makes the core toolpath that the formatter takes. Laser toolpaths, and any toolpath without a
// project, keep the body they were stored with; milling bodies are fetched from the generator. A
// failure raised inside the lambda comes back as an error that names the toolpath instead of
// ending the save.
core_types::Result<ps::Toolpath> catch_toolpath_generation(const toolpath_model::Toolpath& toolpath,
                                                           const ps::Project* project, const SaveSettings& settings) {
  auto made = core::gcode::generation_fault::catch_generation_panic([&]() {
    ps::Toolpath converted = toolpath_model::core_toolpath_from_sidebar_with_gcode(toolpath, toolpath.gcode);
    if (!toolpath.is_laser() && project != nullptr) {
      // The conditional yields a temporary, and binding it to a const reference keeps it alive to
      // the end of this block.
      const GenerateBody& generate = settings.generate ? settings.generate : cached_generation();
      const std::shared_ptr<const std::string> body = generate(toolpath, *project);
      // A generator that returns a null pointer gives an empty body, not the stored one.
      converted.gcode = body ? *body : std::string();
    }
    // Only laser bodies are scaled. The generator's milling text passes through as it came.
    if (settings.output_unit != settings.project_unit && toolpath.is_laser()) {
      convert_laser_toolpath_units_in_place(converted, settings.factor);
    }
    number_tools(converted, settings.tool_numbers);
    return converted;
  });
  if (!made) {
    const std::string names[] = {toolpath.name};
    return core_types::Error(core::gcode::generation_fault::toolpaths_generation_failed_message(names));
  }
  return std::move(made).value();
}

// Finds the cutters a save would write, from toolpaths prepared in the same way as for the save
// itself.
std::vector<fmt_save::WrittenToolpath> written_cutters_of_save(
    std::span<const toolpath_model::Toolpath> toolpaths, const ps::Project& project, const SaveSettings& settings) {
  std::vector<ps::Toolpath> made;
  made.reserve(toolpaths.size());
  for (const toolpath_model::Toolpath& toolpath : toolpaths) {
    auto generated = catch_toolpath_generation(toolpath, &project, settings);
    if (generated) {
      made.push_back(std::move(generated).value());
    } else {
      // A toolpath that fails to generate stays in the list with its stored body, so the result
      // still has every toolpath in its place. The real save stops at such a failure instead.
      made.push_back(toolpath_model::core_toolpath_from_sidebar_with_gcode(toolpath, toolpath.gcode));
      number_tools(made.back(), settings.tool_numbers);
    }
  }
  return fmt_save::written_cutters(made, export_job(project.drawing(), settings, settings.program_name));
}

// Works from the stored toolpaths and fetches a body only where the answer depends on it, which
// spares most toolpaths a generation.
bool save_uses_multiple_tools(std::span<const toolpath_model::Toolpath> toolpaths, const ps::Project* project,
                              const GenerateBody& generate) {
  std::vector<ps::Toolpath> converted;
  converted.reserve(toolpaths.size());
  for (const toolpath_model::Toolpath& toolpath : toolpaths) {
    ps::Toolpath made = toolpath_model::core_toolpath_from_sidebar_with_gcode(toolpath, toolpath.gcode);
    // Only a V-carve with two cutters needs its body to tell whether both cut.
    if (project != nullptr && fmt_save::spindle_cutters(made).size() > 1) {
      const GenerateBody& fetch = generate ? generate : cached_generation();
      auto body = core::gcode::generation_fault::catch_generation_panic([&] { return fetch(toolpath, *project); });
      // The first test is for a failure caught during generation, the second for a null body. In
      // either case the stored body decides.
      if (body && *body) made.gcode = core_types::SharedText(std::move(*body));
    }
    converted.push_back(std::move(made));
  }
  return fmt_save::uses_multiple_tools(converted);
}

// Returns true when the save may go on: no project, no active zone, no crossing, or a yes from the
// user. Crossings of all toolpaths are gathered first, so the user is asked once.
bool confirm_keep_out_crossings(NativeDialogs& dialogs, const ps::Project* project,
                                std::span<const ps::Toolpath> toolpaths, bool output_unit_differs, float factor) {
  if (project == nullptr || !project->keep_out_active()) return true;
  std::vector<std::string> lines;
  for (const ps::Toolpath& original : toolpaths) {
    ps::Toolpath copy = original;
    // The check compares against the project, whose unit may differ from the output's, so a laser
    // copy is scaled back first: with a factor of 25.4, X50.8 returns to X2. Working on a copy
    // leaves the caller's toolpaths in the output unit, and the zero test guards the division.
    if (output_unit_differs && factor != 0.0f) convert_laser_toolpath_units_in_place(copy, 1.0f / factor);
    const auto crossings = core::keep_out::check_toolpath(*project, copy, copy.gcode.view());
    if (!crossings.empty()) lines.push_back(core::keep_out::describe(*project, copy.name, crossings));
  }
  if (lines.empty()) return true;
  const std::string text = joined(lines, "\n") +
                           "\n\nThe cutter could hit what the zone marks, such as a clamp. Move the zone or the "
                           "parts, or set the zones' clearance height under Layers if the tool can pass over "
                           "them.\n\nSave anyway?";
  return dialogs.ask_yes_no("Toolpath passes through a keep-out zone", text);
}

// Formats the toolpaths into one program and returns its text with the warnings. Issues block the
// save, while warnings are only passed on.
core_types::Result<std::pair<std::string, std::vector<std::string>>> combined_gcode(
    std::span<const ps::Toolpath> toolpaths, const core::drawing::Drawing& drawing, const SaveSettings& settings,
    const std::string& program_name) {
  const fmt_save::GcodeExportResult result = fmt_save::format_multiple_toolpaths_with_post_processor_export(
      toolpaths, export_job(drawing, settings, program_name));
  // sheet_failure strips exactly this opening and report_save_result tests for its first words, so
  // the three must change together.
  if (!result.issues.empty()) return core_types::Error("Cannot save.\n\n" + joined(result.issues, "\n"));
  return std::pair{result.gcode, result.warnings};
}

// Writes one file for each toolpath, with a chooser for each. Every program is formatted in the
// first loop, so an issue in the last toolpath still stops the save before the first file is
// written.
SaveResult save_individual_toolpaths_with_post_processor(NativeDialogs& dialogs,
                                                         std::span<const ps::Toolpath> toolpaths,
                                                         const core::drawing::Drawing& drawing,
                                                         const SaveSettings& settings) {
  std::vector<std::string> programs;
  // The set drops warnings that several programs share and leaves them in sorted order.
  std::set<std::string> warnings;
  for (const ps::Toolpath& toolpath : toolpaths) {
    const fmt_save::GcodeExportResult result = fmt_save::format_single_toolpath_with_post_processor_export(
        toolpath, export_job(drawing, settings, settings.program_name));
    if (!result.issues.empty()) {
      return core_types::Error("Cannot save \"" + toolpath.name + "\".\n\n" + joined(result.issues, "\n"));
    }
    programs.push_back(result.gcode);
    warnings.insert(result.warnings.begin(), result.warnings.end());
  }
  std::size_t written = 0;
  for (std::size_t i = 0; i < toolpaths.size(); ++i) {
    const auto path =
        dialogs.choose_save_path("Save G-code", gcode_filter(settings), toolpaths[i].name + settings.extension);
    // Cancelling one chooser skips that toolpath alone. Only when no file at all was written does
    // the save count as cancelled.
    if (!path) continue;
    // A failed write ends the save, and files written in earlier rounds stay on disk.
    if (auto status = write_program(*path, programs[i], settings); !status) {
      return core_types::Error("Failed to write file: " + status.message());
    }
    ++written;
  }
  if (written == 0) return core_types::Error(std::string(kCancelledByUser));
  return SavedFiles{written, std::vector<std::string>(warnings.begin(), warnings.end())};
}

// Writes all toolpaths as one program into one file. The formatting comes before the chooser, so
// the user is not asked for a path that cannot be used.
SaveResult save_combined_toolpaths_with_post_processor(NativeDialogs& dialogs, std::span<const ps::Toolpath> toolpaths,
                                                       const core::drawing::Drawing& drawing,
                                                       const SaveSettings& settings,
                                                       const std::string& combined_file_name) {
  auto program = combined_gcode(toolpaths, drawing, settings, settings.program_name);
  if (!program) return program.error();
  const auto path =
      dialogs.choose_save_path("Save G-code", gcode_filter(settings), combined_file_name + settings.extension);
  if (!path) return core_types::Error(std::string(kCancelledByUser));
  if (auto status = write_program(*path, program->first, settings); !status) {
    return core_types::Error("Failed to write file: " + status.message());
  }
  return SavedFiles{1, program->second};
}

// Shows the outcome and returns true only for a completed save, which defer_save_action takes as
// the sign to close the save dialog.
bool report_save_result(NativeDialogs& dialogs, const SaveResult& result, const std::string& post_name) {
  if (!result) {
    const std::string& text = result.message();
    // The user has just answered the keep-out question with no, so another message would tell them
    // nothing new.
    if (text == kKeepOutCancelled) return false;
    // The prefix has no full stop, so it matches both "Cannot save." and the form that goes on
    // with a quoted name.
    const bool cannot = text.starts_with("Cannot save");
    dialogs.message(Level::info, cannot ? "Cannot save" : "Error", text);
    return false;
  }
  std::string text = "Successfully saved " + std::to_string(result->files) + " file(s) using " + post_name;
  if (result->warnings.empty()) {
    dialogs.message(Level::info, "Success", text);
  } else {
    text += "\n\nWarnings:\n";
    for (const std::string& warning : result->warnings) text += warning + "\n";
    dialogs.message(Level::info, "Saved with warnings", text);
  }
  return true;
}

// --- all sheets ----------------------------------------------------------------

namespace {

// The user's selection is made among the names in the store, so it can only exclude those. With A
// and B in the store and only A selected, another sheet's A and C are saved and its B is not. A
// toolpath without shapes is left out even when selected.
bool saved_on_sheet(const toolpath_model::Toolpath& toolpath, const std::set<std::string>& current_names,
                    const std::set<std::string>& selection) {
  if (toolpath.shape_indices.empty()) return false;
  return selection.contains(toolpath.name) || current_names.empty() || !current_names.contains(toolpath.name);
}

std::set<std::string> names_of(const toolpath_model::ToolpathMap& store) {
  std::set<std::string> names;
  for (const auto& [name, toolpath] : store) names.insert(name);
  return names;
}

// The sheet's toolpaths in the interface's form: the store for the active
// sheet, the stored ones for the others.
std::vector<toolpath_model::Toolpath> sheet_toolpaths(const ps::Project& project, std::size_t index,
                                                      const ps::Project& sheet,
                                                      const toolpath_model::ToolpathMap& store) {
  std::vector<toolpath_model::Toolpath> toolpaths;
  if (index == project.active_index()) {
    for (const auto& [name, toolpath] : store) toolpaths.push_back(toolpath);
  } else {
    for (const auto& [name, stored] : sheet.toolpaths()) {
      toolpaths.push_back(toolpath_model::sidebar_toolpath_from_project(name, stored, sheet));
    }
  }
  return toolpaths;
}

// These are the characters Windows forbids in file names, together with DEL and the control ranges
// below 32 and from 128 to 159.
bool is_name_breaker(char32_t c) {
  return c == U'"' || c == U'*' || c == U'/' || c == U':' || c == U'<' || c == U'>' || c == U'?' || c == U'\\' ||
         c == U'|' || c <= 31 || (c >= 127 && c <= 159);
}

// Decodes one UTF-8 sequence at `at`; an invalid byte reads as itself.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  // The high bits of the lead byte give the length: 110 means two bytes, 1110 three and 11110
  // four. Anything else, a stray continuation byte included, counts as one.
  std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text is read as a single byte, which keeps the loop below
  // inside the text.
  if (at + length > text.size()) length = 1;
  char32_t c = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
  // Each following byte adds its low six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  at += length;
  return c;
}

// The code points that Unicode classes as white space, so that names are also trimmed of no-break
// and ideographic spaces.
bool is_white(char32_t c) {
  return c == U' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Makes a text usable as part of a file name: " a/b: " becomes "a-b-". Replacement comes before
// trimming, so a tab at the end turns into a dash and stays. The result can be empty, which
// sheet_file_name allows for.
std::string cleaned_name(std::string_view text) {
  // Each code point keeps its original bytes, so the output is copied and never has to be encoded
  // again.
  std::vector<std::pair<char32_t, std::string>> points;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t from = at;
    const char32_t c = next_code_point(text, at);
    if (is_name_breaker(c)) {
      points.emplace_back(U'-', "-");
    } else {
      points.emplace_back(c, std::string(text.substr(from, at - from)));
    }
  }
  std::size_t first = 0;
  std::size_t last = points.size();
  while (first < last && is_white(points[first].first)) ++first;
  while (last > first && is_white(points[last - 1].first)) --last;
  std::string out;
  for (std::size_t i = first; i < last; ++i) out += points[i].second;
  return out;
}

// "name.nc", then "name (2).nc", "name (3).nc", ... until it is not taken.
std::string unique_file_name(const std::string& wanted, std::string_view suffix, std::set<std::string>& taken) {
  if (taken.insert(wanted).second) return wanted;
  // The wanted name must end in the suffix, since that many characters are cut off its end.
  // save_all_sheets passes the same extension to both calls.
  const std::string stem = wanted.substr(0, wanted.size() - suffix.size());
  for (std::size_t n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + std::string(suffix);
    if (taken.insert(candidate).second) return candidate;
  }
}

std::string sheet_failure(const std::string& sheet_name, const std::string& text) {
  // The keep-out text must pass through unchanged, because report_save_result recognises it by
  // comparing the whole text.
  if (text == kKeepOutCancelled) return text;
  std::string rest = text;
  // Removes the general heading so that the one naming the sheet does not stand above a second
  // one.
  if (rest.starts_with("Cannot save.\n\n")) rest = rest.substr(std::string_view("Cannot save.\n\n").size());
  return "Cannot save \"" + sheet_name + "\".\n\n" + rest;
}

}  // namespace

// Collects, for each sheet with something to save, its own project and the toolpaths that pass
// saved_on_sheet. Sheets left with none are dropped, so positions in the result need not match
// sheet numbers.
std::vector<SheetSave> sheets_to_save(const ps::Project& project, const toolpath_model::ToolpathMap& store,
                                      const std::set<std::string>& selection) {
  const std::set<std::string> current = names_of(store);
  std::vector<SheetSave> saves;
  for (std::size_t index = 0; index < project.sheet_count(); ++index) {
    std::optional<ps::Project> sheet = project.sheet_as_project(index);
    if (!sheet) continue;
    std::vector<toolpath_model::Toolpath> kept;
    for (toolpath_model::Toolpath& toolpath : sheet_toolpaths(project, index, *sheet, store)) {
      if (saved_on_sheet(toolpath, current, selection)) kept.push_back(std::move(toolpath));
    }
    if (kept.empty()) continue;
    // The sheet's project is moved out only here, after sheet_toolpaths has finished reading it.
    saves.push_back(SheetSave{project.sheet_name(index).value_or(""), std::move(*sheet), std::move(kept)});
  }
  return saves;
}

// Uses the same filter as sheets_to_save, so the counts agree with what a save would take. Every
// sheet gets an entry, even with a count of 0, which keeps positions equal to sheet numbers.
std::vector<std::pair<std::string, std::size_t>> sheet_toolpath_counts(const ps::Project& project,
                                                                       const toolpath_model::ToolpathMap& store,
                                                                       const std::set<std::string>& selection) {
  const std::set<std::string> current = names_of(store);
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (std::size_t index = 0; index < project.sheet_count(); ++index) {
    std::size_t count = 0;
    if (std::optional<ps::Project> sheet = project.sheet_as_project(index)) {
      for (const toolpath_model::Toolpath& toolpath : sheet_toolpaths(project, index, *sheet, store)) {
        if (saved_on_sheet(toolpath, current, selection)) ++count;
      }
    }
    counts.emplace_back(project.sheet_name(index).value_or(""), count);
  }
  return counts;
}

// Base "Part", sheet "Top/1" and suffix ".nc" give "Part - Top-1.nc". If one of the names is empty
// after cleaning, the other stands alone without the dash. The suffix is added as given.
std::string sheet_file_name(std::string_view base, std::string_view sheet_name, std::string_view suffix) {
  const std::string clean_base = cleaned_name(base);
  const std::string clean_sheet = cleaned_name(sheet_name);
  if (clean_base.empty()) return clean_sheet + std::string(suffix);
  if (!clean_sheet.empty()) return clean_base + " - " + clean_sheet + std::string(suffix);
  return clean_base + std::string(suffix);
}

// Works in two stages: first every sheet is generated, checked and formatted in memory, then the
// folder is chosen and the files are written. A failure or a refused keep-out question on any
// sheet therefore leaves the disk unchanged.
SaveResult save_all_sheets(NativeDialogs& dialogs, const std::vector<SheetSave>& sheets, const SaveSettings& settings) {
  if (sheets.empty()) return core_types::Error("Cannot save.\n\nNo sheet has a selected toolpath that cuts anything.");
  struct Written {
    std::string file_name;
    std::string program;
    std::vector<std::string> warnings;
  };
  std::vector<Written> written;
  // Different sheet names can become equal once cleaned, such as "A/B" and "A:B". Remembering the
  // names used in this save stops the second program from replacing the first.
  std::set<std::string> taken;
  for (const SheetSave& sheet : sheets) {
    std::vector<ps::Toolpath> generated;
    for (const toolpath_model::Toolpath& toolpath : sheet.toolpaths) {
      auto made = catch_toolpath_generation(toolpath, &sheet.project, settings);
      if (!made) return core_types::Error(sheet_failure(sheet.sheet_name, made.message()));
      generated.push_back(std::move(made).value());
    }
    if (!confirm_keep_out_crossings(dialogs, &sheet.project, generated,
                                    settings.output_unit != settings.project_unit, settings.factor)) {
      return core_types::Error(std::string(kKeepOutCancelled));
    }
    // The empty suffix gives the program the same name as its file, without the extension or any
    // number added to keep files apart.
    auto program = combined_gcode(generated, sheet.project.drawing(), settings,
                                  sheet_file_name(settings.program_name, sheet.sheet_name, ""));
    if (!program) return core_types::Error(sheet_failure(sheet.sheet_name, program.message()));
    Written entry;
    entry.program = std::move(program->first);
    for (const std::string& warning : program->second) entry.warnings.push_back(sheet.sheet_name + ": " + warning);
    entry.file_name =
        unique_file_name(sheet_file_name(settings.program_name, sheet.sheet_name, settings.extension),
                         settings.extension, taken);
    written.push_back(std::move(entry));
  }

  const auto folder = dialogs.choose_folder("Choose a folder for the sheet files");
  if (!folder) return core_types::Error(std::string(kCancelledByUser));

  std::vector<std::string> existing;
  for (const Written& entry : written) {
    // With an error code, exists reports a failed lookup as false instead of throwing, so such a
    // file is not listed in the question.
    std::error_code ec;
    if (std::filesystem::exists(*folder / entry.file_name, ec)) existing.push_back(entry.file_name);
  }
  if (!existing.empty()) {
    const std::string text = "These files are already in the folder:\n\n" + joined(existing, "\n") + "\n\nReplace them?";
    // One answer covers all the listed files, and a no cancels the whole save, new files included.
    if (!dialogs.ask_yes_no("Replace files?", text)) return core_types::Error(std::string(kCancelledByUser));
  }

  SavedFiles saved;
  for (const Written& entry : written) {
    if (auto status = write_program(*folder / entry.file_name, entry.program, settings); !status) {
      return core_types::Error("Failed to write \"" + entry.file_name + "\": " + status.message());
    }
    ++saved.files;
    for (const std::string& warning : entry.warnings) {
      // Only a repeat directly after the same warning is dropped. Equal warnings of differently
      // named sheets differ through their prefix and are kept.
      if (saved.warnings.empty() || saved.warnings.back() != warning) saved.warnings.push_back(warning);
    }
  }
  return saved;
}

// --- the Save button -------------------------------------------------------------

void run_post_processor_import_request(NativeDialogs& dialogs, PostProcessorManager& registry,
                                       PostProcessorSelectorState& selector) {
  // Cleared before the chooser opens, so a cancelled or failed import does not leave the request
  // pending.
  selector.import_requested = false;
  const auto file = dialogs.open_file("Import Post-Processor", {FileFilter{"Post-Processor", {"toml"}}});
  if (!file) return;
  const core_types::Result<std::string> imported = import_post_processor(registry, *file);
  if (imported) {
    // The selection moves to the new post-processor only after a successful import; otherwise the
    // earlier choice stands.
    selector.selected_name = *imported;
    dialogs.message(Level::info, "Success", "Imported post-processor: " + *imported);
  } else {
    dialogs.message(Level::info, "Error", imported.message());
  }
}

// Carries out one press of Save and returns true only when files were written and reported. A
// missing store, or a save of all sheets without a project, returns false without a message.
bool run_save_action(NativeDialogs& dialogs, PostProcessorManager& registry, const SaveRequest& request) {
  if (request.store == nullptr) return false;
  PostProcessor post = get_selected_post_processor(registry, request.selector);
  const std::vector<std::string> extensions = get_selected_file_extensions(registry, request.selector);
  // The name is copied now because the post-processor is moved into the settings below, while the
  // report still needs it.
  const std::string post_name = post.meta.name;
  // Programs are written in the project's unit: the milling bodies come in
  // that unit, and the export writes them unconverted.
  SaveSettings settings = save_settings_for(request.project, std::move(post), extensions, request.program_name);
  settings.tool_numbers = tool_library::library_tool_numbers_by_name(request.tool_library);
  // A generator in the request takes the place of the cached one that save_settings_for put in.
  if (request.generate) settings.generate = request.generate;
  settings.file_steps = request.file_steps;

  if (request.all_sheets) {
    if (request.project == nullptr) return false;
    const SaveResult result =
        save_all_sheets(dialogs, sheets_to_save(*request.project, *request.store, request.selected), settings);
    return report_save_result(dialogs, result, post_name);
  }

  std::vector<ps::Toolpath> generated;
  SaveResult result = SavedFiles{};
  bool failed = false;
  // Goes through the store and not the selection, so the store's order sets the order in a
  // combined program, and selected names that are not in the store are passed over.
  for (const auto& [name, toolpath] : *request.store) {
    if (!request.selected.contains(name)) continue;
    auto made = catch_toolpath_generation(toolpath, request.project, settings);
    if (!made) {
      // The opening words make report_save_result use the "Cannot save" title.
      result = core_types::Error("Cannot save.\n\n" + made.message());
      failed = true;
      break;
    }
    generated.push_back(std::move(made).value());
  }
  if (!failed) {
    // Stands in when there is no project. It is static because the export job keeps the drawing's
    // address.
    static const core::drawing::Drawing no_drawing;
    const core::drawing::Drawing& drawing = request.project != nullptr ? request.project->drawing() : no_drawing;
    if (!confirm_keep_out_crossings(dialogs, request.project, generated,
                                    settings.output_unit != settings.project_unit, settings.factor)) {
      result = core_types::Error(std::string(kKeepOutCancelled));
    } else if (request.combine && request.selected.size() > 1) {
      // A single selected toolpath takes the other branch even when combining is on, so its file
      // is offered under its own name and not the combined one.
      result = save_combined_toolpaths_with_post_processor(dialogs, generated, drawing, settings,
                                                           request.combined_file_name);
    } else {
      result = save_individual_toolpaths_with_post_processor(dialogs, generated, drawing, settings);
    }
  }
  return report_save_result(dialogs, result, post_name);
}

// The registry and the request are moved into the closure because it runs after this call has
// returned. The closure is mutable since run_save_action takes the registry by non-const
// reference.
void defer_save_action(ui_memory::UiMemory& memory, PostProcessorManager registry, SaveRequest request) {
  deferred_dialogs::defer(memory, [registry = std::move(registry), request = std::move(request)](
                                      NativeDialogs& dialogs, ui_memory::UiMemory& later) mutable {
    // The save dialog closes only after a successful save; after a failure or a cancel it stays
    // open for another try.
    if (run_save_action(dialogs, registry, request)) set_save_dialog_open(later, false);
  });
}

void defer_post_processor_import(ui_memory::UiMemory& memory) {
  deferred_dialogs::defer(memory, [](NativeDialogs& dialogs, ui_memory::UiMemory& later) {
    // Works on a copy of the selector state, which reaches the interface only when it is stored
    // back at the end.
    PostProcessorSelectorState selector = later.get_or(slots::post_processor_selector_state, PostProcessorSelectorState{});
    {
      // The import must reach the shared registry; it stays locked while
      // the chooser is open.
      auto registry = core::gcode::post_processor::manager::POST_PROCESSOR_MANAGER().lock();
      run_post_processor_import_request(dialogs, *registry, selector);
    }
    // Stored whatever the outcome, since the cleared import request must be kept even when the
    // user cancels. The registry lock has been released by then.
    later.set(slots::post_processor_selector_state, selector);
  });
}

}  // namespace app::save_toolpaths
