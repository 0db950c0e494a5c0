/*
 * Builds the text shown after a project is opened from the counts, version and repairs in its load
 * report. newer_version_note words what was skipped or may not work because a later program wrote
 * the file. version_note then adds the list of repairs after it, and returns nothing when both
 * parts are absent.
 */
#include "core/document/settings/version_note.hpp"

#include <vector>

namespace core::settings {

namespace {

std::string count_phrase(std::uint64_t count, std::string_view noun) {
  std::string out = std::to_string(count) + " " + std::string(noun);
  if (count != 1) out += "s";
  return out;
}

std::optional<std::string> newer_version_note(const core::project_store::ProjectLoadReport& report,
                                              std::uint32_t program_major) {
  std::optional<std::uint32_t> reader;
  if (report.needs_newer_reader) reader = report.required_major;
  // A version is named only when it is above program_major: for program 1, a required 4 gives
  // "Quarn 4", while a required 1 keeps the general wording.
  const bool newer = reader && *reader > program_major;
  const std::string version = newer ? "Quarn " + std::to_string(*reader) : "a newer version of Quarn";

  std::vector<std::string> items;
  if (report.skipped_shapes > 0) items.push_back(count_phrase(report.skipped_shapes, "shape"));
  if (report.skipped_toolpaths > 0) items.push_back(count_phrase(report.skipped_toolpaths, "toolpath"));
  if (report.skipped_models > 0) items.push_back(count_phrase(report.skipped_models, "3D model"));

  if (!items.empty()) {
    std::string list = items.front();
    // The last item is joined by "and", earlier ones by commas: "1 shape, 1 toolpath and 1 3D
    // model".
    for (std::size_t k = 1; k < items.size(); ++k) list += (k + 1 == items.size() ? " and " : ", ") + items[k];
    return "This project was saved with " + version + ". " + list +
           " use features this version can't show, so they were left out.\n\nIf you save the project here, they "
           "will be removed from the file. Use Save As to keep the original, or open it in " +
           version + ".";
  }
  // Anything skipped has already returned, so here the file opened whole.
  if (newer) {
    std::string v = std::to_string(*reader);
    return "This project was saved with Quarn " + v + ". It opened, but some of its settings may only work in Quarn " +
           v + ".";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> version_note(const core::project_store::ProjectLoadReport& report,
                                        std::uint32_t program_major) {
  std::optional<std::string> note = newer_version_note(report, program_major);
  if (report.repairs.empty()) return note;
  std::string repaired = "Parts of this project were damaged; opening it put them right:";
  for (const std::string& repair : report.repairs) repaired += "\n" + repair;
  if (!note) return repaired;
  return *note + "\n\n" + repaired;
}

}  // namespace core::settings
