#pragma once
// The project file's extension follows the machine kind.

#include <filesystem>
#include <string_view>

#include "core_types/machine.hpp"
#include "core_types/result.hpp"

namespace core_types::project_file {

// "quarn-cnc" for CNC routers, "quarn-laser" for laser cutters.
std::string_view expected_extension(machine::MachineType machine);

// The path with the expected extension: unchanged when it already has it
// (ASCII letter case ignored), else with its extension replaced or added.
std::filesystem::path ensure_extension(std::filesystem::path path, machine::MachineType machine);

// Succeeds when the path has the expected extension (ASCII case ignored).
Status validate_extension(const std::filesystem::path& path, machine::MachineType machine);

}  // namespace core_types::project_file
