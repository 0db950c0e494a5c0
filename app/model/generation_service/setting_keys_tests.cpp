#include "app/model/generation_service/generation_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "app/model/generation_service/generation_service.hpp"
#include "core/shapes/testing/shape_makers.hpp"

#include "app/model/toolpath_model/testing/setting_rows.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "core/document/project/project.hpp"

// Every row of the setting tables changes the generation keys it feeds and
// leaves alone those that leave it out; a key that leaves a row out makes
// the same body whatever the row holds.

namespace setting_keys_tests {

using namespace app::toolpath_model;
namespace ps = core::project_store;
using app::toolpath_model::testing::change;
using app::toolpath_model::testing::inlay_vcarve;
using app::toolpath_model::testing::of_kind;
using app::toolpath_model::testing::router_kinds;

namespace gs = app::generation_service;

// The three keys made of the key fields, by the part each is.
struct Keys {
  std::uint64_t body, before_tabs, preview;
  static Keys of(const Toolpath& t, const ps::Project& p) {
    return {gs::raw_generation_key(t, p), gs::hash_toolpath_before_cnc_tabs_key(t, p),
            gs::hash_toolpath_gfx_preview_key(t, p)};
  }
};

// Every setting feeds some key: one without would leave a stale body or
// picture in use. The body and preview keys also hold the clearance part.
TEST(SettingRows, EachRowChangesTheGenerationKeysItFeeds) {
  const ps::Project project;
  for (const SettingRow& row : setting_table()) {
    const bool clearance = row.clearance_key != ClearanceKey::none;
    EXPECT_TRUE(row.key_field.number != 0 || clearance) << row.key << " feeds no key";
    // A field of its own, or the clearance part; not both.
    EXPECT_FALSE(row.key_field.number != 0 && clearance) << row.key;
    const Toolpath before = of_kind(row);
    Toolpath after = before;
    change(row, after);
    const Keys was = Keys::of(before, project);
    const Keys is = Keys::of(after, project);
    EXPECT_EQ(is.body != was.body, row.key_field.feeds(kBodyKey) || clearance) << row.key;
    EXPECT_EQ(is.before_tabs != was.before_tabs, row.key_field.feeds(kBeforeTabsKey)) << row.key;
    EXPECT_EQ(is.preview != was.preview, row.key_field.feeds(kPreviewKey) || clearance) << row.key;
    if (row.clearance_key != ClearanceKey::none) {
      app::generation_service::KeyHasher a;
      app::generation_service::KeyHasher b;
      app::generation_service::hash_vcarve_clearance(before, a, false);
      app::generation_service::hash_vcarve_clearance(after, b, false);
      EXPECT_NE(a.finish(), b.finish()) << row.key << " is not in the clearance part";
    }
    EXPECT_EQ(setting_of_key_field(row.key_field.number), row.key_field.number != 0 ? &row : nullptr) << row.key;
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
    EXPECT_EQ(row.key_field.number == 0, outside) << row.key;
    EXPECT_EQ(tool_rows_of_key_field(row.key_field.number) >> static_cast<int>(row.setting) & 1u, row.key_field.number != 0 ? 1u : 0u)
        << row.key;
    for (const Toolpath& before : router_kinds()) {
      Toolpath after = before;
      change(row, after.tool);
      const Keys was = Keys::of(before, project);
      const Keys is = Keys::of(after, project);
      EXPECT_EQ(is.body != was.body, row.key_field.feeds(kBodyKey)) << row.key << " of " << before.name;
      EXPECT_EQ(is.before_tabs != was.before_tabs, row.key_field.feeds(kBeforeTabsKey))
          << row.key << " of " << before.name;
      EXPECT_EQ(is.preview != was.preview, row.key_field.feeds(kPreviewKey)) << row.key << " of " << before.name;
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

// An outside profile of a square, cut in three passes with holding tabs:
// the body before tabs is made with its step-downs, and the tabs are put in
// after.
struct TabbedProfile {
  ps::Project project;
  Toolpath profile = Toolpath::new_for_unit("Profile 1", core_types::units::Unit::Millimeter);
  TabbedProfile() {
    project.drawing().add_shape(core::drawing::testing::square(20.0f, 20.0f, 30.0f), project.undo_manager());
    profile.shape_indices = {0};
    profile.finish_depth = 6.0f;
    profile.tool.step_down = 2.0f;
    profile.cnc_tabs_enabled = true;
    profile.cnc_tab_thickness = 2.0f;
  }
  // Made afresh: a kept body under an unchanged key would prove nothing.
  std::string before_tabs(const Toolpath& t) const {
    gs::clear_caches();
    const gs::Body body = gs::generate_toolpath_raw_before_cnc_tabs_cached(t, project);
    return body ? *body : std::string();
  }
};

// A setting the key of the body before tabs leaves out must not change that
// body, or a kept body would stand for another.
TEST(SettingRows, WhatTheKeyBeforeTabsLeavesOutLeavesThatBodyAsItIs) {
  const TabbedProfile f;
  const std::string body = f.before_tabs(f.profile);
  ASSERT_FALSE(body.empty());
  const auto check = [&](const std::string& name, const std::function<void(Toolpath&)>& nudge) {
    Toolpath t = f.profile;
    nudge(t);
    EXPECT_EQ(f.before_tabs(t), body) << name << " is left out of the key, but changes the body";
  };
  int left_out = 0;
  for (const SettingRow& row : setting_table()) {
    if (row.key_field.number == 0 || row.key_field.feeds(kBeforeTabsKey)) continue;
    ++left_out;
    check(std::string(row.key), [&](Toolpath& t) { change(row, t); });
  }
  for (const ToolSettingRow& row : tool_setting_table()) {
    if (row.key_field.number == 0 || row.key_field.feeds(kBeforeTabsKey)) continue;
    ++left_out;
    check(std::string(row.key), [&](Toolpath& t) { change(row, t.tool); });
  }
  EXPECT_GT(left_out, 0);
  // The fixture does see a change the key holds.
  Toolpath deeper = f.profile;
  deeper.finish_depth = 7.0f;
  EXPECT_NE(f.before_tabs(deeper), body);
}

}  // namespace setting_keys_tests
