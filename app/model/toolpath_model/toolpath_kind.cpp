/*
 * Keeps one constant row of facts per toolpath kind and the lookups around it. Text from the panel
 * or a record's fields is first reduced to a `ToolpathKind`, and that kind then indexes the table
 * to reach its row. The index is the enum value itself, so the rows must stand in enum order,
 * which is checked at compile time. The table is never written and lives as long as the program,
 * so the references and spans handed out stay valid.
 */
#include "app/model/toolpath_model/toolpath_kind.hpp"

#include <array>
#include <type_traits>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"

namespace app::toolpath_model {
namespace {

// `KindTraits` declares `stored_settings` as a plain 32-bit integer, so a wider `SettingKinds`
// would not fit the field; this stops the build if the two types part.
static_assert(std::is_same_v<SettingKinds, std::uint32_t>, "the kind table keeps SettingKinds bits");

using K = ToolpathKind;
using M = Machining;
using I = KindIcon;

// What the file keeps for every router kind, and for the mills and lasers
// on top: the tab sizes, the holding tabs and the clearing.
constexpr SettingKinds kRouterStored = kTabSizeKind;
// Shared by the profile, pocket and end mill inlay rows, so a bit added here is kept for all
// three.
constexpr SettingKinds kMillStored = kRouterStored | kProfileKind | kPocketKind | kFillTuneKind | kPocketRoleKind;
constexpr SettingKinds kVCarveStored = kRouterStored | kVCarveKind;
// Built without `kRouterStored`, so a bit added there does not reach the laser rows.
constexpr SettingKinds kLaserStored =
    kProfileKind | kLaserKind | kLaserLineKind | kFillTuneKind | kLaserImageKind | kLaserOperationKind;

// clang-format off
constexpr std::array<KindTraits, static_cast<std::size_t>(K::count_)> kKinds{{
  // kind              machining    panel mode       menu row                    menu icon       group
  //   toolbar control and tip
  //   name word         title word        laser     list icon       list word  closed inlay  start  tabs   stored
  {K::profile,         M::mill,     std::nullopt,    "Profile\u2026",        I::profile,        0,
     "profile",        "New Profile Toolpath",
     "Profile",        "Profile",        "",       I::profile,     "Profile", false, false, true , true , kMillStored},
  {K::pocket,          M::mill,     "Pocket",        "Pocket\u2026",         I::pocket,         0,
     "pocket",         "New Pocket/Area Clearance Toolpath",
     "Pocket",         "Pocket",         "",       I::pocket,      "Pocket",  false, false, false, false, kMillStored},
  {K::drill,           M::drill,    "Drill",         "Drill\u2026",          I::drill,          0,
     "drill",          "New Drill Toolpath (hole at each shape center)",
     "Drill",          "Drill",          "",       I::drill,       "Drill",   false, false, false, false, kRouterStored},
  {K::fluting,         M::fluting,  "Fluting",       "Fluting\u2026",        I::fluting,        0,
     "fluting",        "New Fluting Toolpath (ramped cut along each vector)",
     "Fluting",        "Fluting",        "",       I::fluting,     "Fluting", false, false, false, false, kRouterStored},
  {K::vcarve,          M::vcarve,   "VCarve",        "V-carve\u2026",        I::vcarve,         1,
     "vcarve",         "New V-Carve Toolpath",
     "V-carve",        "V-Carve",        "",       I::vcarve,      "V-Carve", true,  false, false, false, kVCarveStored},
  {K::vbit_inlay,      M::vcarve,   "Inlay",         "V-bit inlay\u2026",    I::vbit_inlay,     1,
     "inlay",          "New V-Bit Inlay Toolpath",
     "Inlay",          "V-Bit Inlay",    "",       I::vcarve,      "V-Carve", true,  true,  false, false, kVCarveStored},
  {K::end_mill_inlay,  M::mill,     "EndMillInlay",  "End mill inlay\u2026", I::end_mill_inlay, 1,
     "end_mill_inlay", "New End Mill Inlay Toolpath",
     "End mill inlay", "End Mill Inlay", "",       I::pocket,      "Pocket",  true,  true,  false, false, kMillStored},
  {K::laser_line,      M::laser,    "LaserOutline",  "Line\u2026",           I::laser_line,     0,
     "line",           "Line",
     "Line",           "Line",           "Line",   I::laser_line,  "Line",    false, false, true , false, kLaserStored},
  {K::laser_fill,      M::laser,    "LaserFill",     "Fill\u2026",           I::laser_fill,     0,
     "fill",           "Fill",
     "Fill",           "Fill",           "Fill",   I::laser_line,  "Line",    false, false, false, false, kLaserStored},
  {K::laser_image,     M::laser,    "LaserImage",    "",                      I::laser_image,    0,
     "",               "",
     "Image",          "Image",          "Image",  I::laser_image, "Image",   false, false, false, false, kLaserStored},
}};
// clang-format on

constexpr bool table_in_kind_order() {
  // The array's size comes from `count_`, so a forgotten last row is still there but zero-filled,
  // with kind `profile` (0). Without the `laser_image` row, index 9 would hold kind 0 and the
  // check would fail.
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(table_in_kind_order(), "one row per kind, in the order of ToolpathKind");

}  // namespace

std::span<const KindTraits> kind_table() { return kKinds; }

const KindTraits& traits(ToolpathKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  // A value past the last row, `count_` included, gets the profile row instead of reading outside
  // the array.
  return kKinds[i < kKinds.size() ? i : 0];
}

ToolpathKind kind_from_mode(std::string_view mode) {
  for (const KindTraits& row : kKinds) {
    // An empty optional equals no text, not even an empty one, so the profile row never matches
    // here and is reached by the fallback below.
    if (row.panel_mode == mode) return row.kind;
  }
  // "LaserFill" has already matched its row; "Laser" alone ends as a line, while "laser" or ""
  // ends as a profile.
  return mode.starts_with("Laser") ? K::laser_line : K::profile;
}

// The labels are spelled out here, apart from the table's `laser_label`; one renamed only in the
// table would come back as a line.
ToolpathKind laser_kind_from_label(std::string_view label) {
  if (label == "Fill" || label == "Raster Engrave") return K::laser_fill;
  if (label == "Image" || label == "Bitmap" || label == "Raster Image") return K::laser_image;
  return K::laser_line;
}

ToolpathKind kind_of(const Toolpath& t) {
  // Machining decides first, so a drill, fluting or laser record ignores its inlay field. Only a
  // mill needs the tests after the switch.
  switch (t.machining) {
    case M::laser: return laser_kind_from_label(t.laser_ui_operation);
    case M::vcarve: return t.inlay ? K::vbit_inlay : K::vcarve;
    case M::drill: return K::drill;
    case M::fluting: return K::fluting;
    case M::mill: break;
  }
  // Tested before the cut side: an inlay whose `profile_type` is `Pocket` is an end mill inlay,
  // not a pocket.
  if (t.inlay) return K::end_mill_inlay;
  return t.profile_type == ProfileType::Pocket ? K::pocket : K::profile;
}

// Asks the row rather than the machining, since kinds sharing one differ: a laser line takes a
// start point, a laser fill does not.
bool takes_start_point(const Toolpath& toolpath) { return traits(kind_of(toolpath)).start_point; }

}  // namespace app::toolpath_model
