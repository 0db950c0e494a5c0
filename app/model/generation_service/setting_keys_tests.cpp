#include "app/model/generation_service/generation_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/model/toolpath_model/testing/setting_rows.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "core/document/project/project.hpp"

// Every row of the setting tables that feeds a generation key changes it,
// and the rows outside the key leave it alone.

namespace setting_keys_tests {

using namespace app::toolpath_model;
namespace ps = core::project_store;
using app::toolpath_model::testing::change;
using app::toolpath_model::testing::inlay_vcarve;
using app::toolpath_model::testing::of_kind;
using app::toolpath_model::testing::router_kinds;

// Settings that never change a generated body, so feed no generation key
// field and no part of it. Any other setting without one would leave a
// stale body in use. An image's tones but its adjustment feed none: a
// laser's raw body is the text the toolpath holds.
constexpr std::array kOutsideTheKey{Setting::laser_image_gamma, Setting::laser_image_invert,
                                    Setting::laser_image_dither, Setting::laser_image_white_threshold};

TEST(SettingRows, EachRowChangesTheGenerationKeyWhereItFeedsOne) {
  const ps::Project project;
  for (const SettingRow& row : setting_table()) {
    const bool outside = std::find(kOutsideTheKey.begin(), kOutsideTheKey.end(), row.setting) != kOutsideTheKey.end();
    const bool in_key = row.key_field != 0 || row.clearance_key != ClearanceKey::none;
    EXPECT_EQ(in_key, !outside) << row.key;
    // A field of its own, or the clearance part; not both.
    EXPECT_FALSE(row.key_field != 0 && row.clearance_key != ClearanceKey::none) << row.key;
    const Toolpath before = of_kind(row);
    Toolpath after = before;
    change(row, after);
    const bool key_changed = app::generation_service::raw_generation_key(before, project) !=
                             app::generation_service::raw_generation_key(after, project);
    EXPECT_EQ(key_changed, in_key) << row.key;
    if (row.clearance_key != ClearanceKey::none) {
      app::generation_service::KeyHasher a;
      app::generation_service::KeyHasher b;
      app::generation_service::hash_vcarve_clearance(before, a, false);
      app::generation_service::hash_vcarve_clearance(after, b, false);
      EXPECT_NE(a.finish(), b.finish()) << row.key << " is not in the clearance part";
    }
    EXPECT_EQ(setting_of_key_field(row.key_field), row.key_field != 0 ? &row : nullptr) << row.key;
  }
}

// Values that never change a generated body: the display copies and the
// unit flag only show the tool, the maker, number and group flag name it
// (the tool number is written around the bodies, with the tool change).
constexpr std::array kToolOutsideTheKey{
    ToolSetting::is_imperial,         ToolSetting::display_diameter,    ToolSetting::display_feed_rate,
    ToolSetting::display_step_over,   ToolSetting::display_clearance_step_over,
    ToolSetting::display_step_down,   ToolSetting::display_plunge_rate, ToolSetting::display_tip_diameter,
    ToolSetting::display_is_imperial, ToolSetting::manufacturer,        ToolSetting::tool_number,
    ToolSetting::is_group};

// The record's tool feeds the key fields its rows name; a clearance tool
// feeds a V-carve's clearance part with the values its rows give it, the
// step-down only where that part counts it.
TEST(ToolRows, EachRowChangesTheGenerationKeyWhereItFeedsOne) {
  const ps::Project project;
  const auto clearance_part = [](const Toolpath& t, bool with_step_down) {
    app::generation_service::KeyHasher h;
    app::generation_service::hash_vcarve_clearance(t, h, with_step_down);
    return h.finish();
  };
  for (const ToolSettingRow& row : tool_setting_table()) {
    const bool outside =
        std::find(kToolOutsideTheKey.begin(), kToolOutsideTheKey.end(), row.setting) != kToolOutsideTheKey.end();
    EXPECT_EQ(row.key_field == 0, outside) << row.key;
    EXPECT_EQ(tool_rows_of_key_field(row.key_field) >> static_cast<int>(row.setting) & 1u, row.key_field != 0 ? 1u : 0u)
        << row.key;
    for (const Toolpath& before : router_kinds()) {
      Toolpath after = before;
      change(row, after.tool);
      EXPECT_EQ(app::generation_service::raw_generation_key(before, project) !=
                    app::generation_service::raw_generation_key(after, project),
                row.key_field != 0)
          << row.key << " of " << before.name;
      if (!before.is_vcarve()) continue;
      for (ToolInfo* clearance : {&after.clearance_tool, &after.clearance_prior_tools.front()}) {
        after = before;
        change(row, *clearance);
        EXPECT_EQ(clearance_part(before, true) != clearance_part(after, true),
                  row.clearance_key != ClearanceKey::none)
            << row.key;
        EXPECT_EQ(clearance_part(before, false) != clearance_part(after, false),
                  row.clearance_key == ClearanceKey::always)
            << row.key;
      }
    }
  }
}

TEST(InlayRows, EachRowChangesTheGenerationKey) {
  const ps::Project project;
  const Toolpath before = inlay_vcarve();
  for (const InlaySettingRow& row : inlay_setting_table()) {
    Toolpath after = before;
    after.inlay->settings.*row.field += 0.75f;
    EXPECT_NE(app::generation_service::raw_generation_key(before, project),
              app::generation_service::raw_generation_key(after, project))
        << row.key;
  }
}

}  // namespace setting_keys_tests
