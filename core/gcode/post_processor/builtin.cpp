/*
 * Pairs the names of the built-in post-processors with the text of their embedded definition
 * files. The constant table is the single source: the full list is joined from it once, by file
 * name, while the name check reads the table directly and needs no file text.
 */
#include "core/gcode/post_processor/builtin.hpp"

#include <array>

#include "core/gcode/post_processor/embedded_files.hpp"

namespace core::gcode::post_processor::builtin {

namespace {

struct TableEntry {
  std::string_view name;
  std::string_view file_name;
};

// The order here is the order callers get. Keep the array size equal to the number of rows: too
// many rows fail to compile, too few leave blank entries at the end.
constexpr std::array<TableEntry, 30> kTable{{
    {"GRBL 1.1", "grbl_1_1.toml"},
    {"LinuxCNC", "linuxcnc.toml"},
    {"Marlin CNC", "marlin_cnc.toml"},
    {"Marlin CNC (keep work zero)", "marlin_cnc_keep_work_zero.toml"},
    {"grblHAL", "grblhal.toml"},
    {"FluidNC", "fluidnc.toml"},
    {"Carbide Motion", "carbide_motion.toml"},
    {"Smoothieware", "smoothieware.toml"},
    {"TinyG", "tinyg.toml"},
    {"Buildbotics", "buildbotics.toml"},
    {"OpenBuilds BlackBox", "openbuilds_blackbox.toml"},
    {"Shopbot", "shopbot.toml"},
    {"DDCSV", "ddcsv.toml"},
    {"PlanetCNC TNG", "planetcnc_tng.toml"},
    {"Mach3", "mach3.toml"},
    {"Mach4", "mach4.toml"},
    {"UCCNC", "uccnc.toml"},
    {"PathPilot", "pathpilot.toml"},
    {"EdingCNC", "edingcnc.toml"},
    {"WinCNC", "wincnc.toml"},
    {"Centroid Acorn", "centroid_acorn.toml"},
    {"Fanuc", "fanuc.toml"},
    {"Haas", "haas.toml"},
    {"Siemens Sinumerik", "siemens_sinumerik.toml"},
    {"GRBL 1.1 Laser", "grbl_1_1_laser.toml"},
    {"Marlin Laser", "marlin_laser.toml"},
    {"LinuxCNC Laser", "linuxcnc_laser.toml"},
    {"Smoothieware Laser", "smoothieware_laser.toml"},
    {"FluidNC Laser", "fluidnc_laser.toml"},
    {"grblHAL Laser", "grblhal_laser.toml"},
}};

// The match is exact, and an empty view means that no embedded file has this name.
std::string_view embedded_text(std::string_view file_name) {
  for (const auto& file : embedded::definition_files()) {
    if (file.file_name == file_name) return file.contents;
  }
  return {};
}

std::array<BuiltinDefinition, kTable.size()> build_definitions() {
  std::array<BuiltinDefinition, kTable.size()> result{};
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    result[i] = BuiltinDefinition{kTable[i].name, embedded_text(kTable[i].file_name)};
  }
  return result;
}

}  // namespace

std::span<const BuiltinDefinition> definitions() {
  // Built on the first call and kept until the program ends, so the returned span stays valid. C++
  // makes this initialisation happen once even with several threads.
  static const auto table = build_definitions();
  return table;
}

// Compares exactly, including case and spaces, so "grbl 1.1" does not match "GRBL 1.1".
bool is_builtin_name(std::string_view name) {
  for (const auto& entry : kTable) {
    if (entry.name == name) return true;
  }
  return false;
}

}  // namespace core::gcode::post_processor::builtin
