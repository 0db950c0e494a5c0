/*
 * Ties a project path's extension to the machine kind. One function repairs a path and the other
 * judges it, both by the same test: the extension must exist, be valid UTF-8 and match without
 * regard to ASCII case. So a path that passes validation is one the repair leaves unchanged.
 */
#include "core_types/project_file.hpp"

#include <optional>
#include <string>

#include "core_types/ascii_case.hpp"
#include "core_types/json/value.hpp"

namespace core_types::project_file {

namespace {

bool valid_utf8(std::string_view s) {
  // Reuse the JSON reader's check: a quoted string parses only when valid.
  return json::parse(json::quote(s)).ok();
}

// The extension without its dot, or none when the path has none.
std::optional<std::string> extension_of(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (ext.empty()) return std::nullopt;
  // A name ending in a bare dot gives an empty string here, not none.
  return ext.substr(1);
}

}  // namespace

std::string_view expected_extension(machine::MachineType machine) {
  return machine == machine::MachineType::CNCRouter ? "quarn-cnc" : "quarn-laser";
}

std::filesystem::path ensure_extension(std::filesystem::path path, machine::MachineType machine) {
  auto ext = extension_of(path);
  std::string_view want = expected_extension(machine);
  if (ext && valid_utf8(*ext) && ascii_case::equal(*ext, want)) return path;
  // The wanted name has no dot; replace_extension adds it. Only the last extension goes: a.b.svg
  // becomes a.b.quarn-cnc.
  path.replace_extension(want);
  return path;
}

Status validate_extension(const std::filesystem::path& path, machine::MachineType machine) {
  std::string_view want = expected_extension(machine);
  auto ext = extension_of(path);
  if (!ext || !valid_utf8(*ext)) return Status::fail("Expected a ." + std::string(want) + " project file.");
  if (ascii_case::equal(*ext, want)) return Status::success();
  return Status::fail("Expected a ." + std::string(want) + " project file, not ." + *ext + ".");
}

}  // namespace core_types::project_file
