/*
 * Table-driven checks of the number rewriting and of the fillet notice. Each notice case gets its
 * own memory, so a message stored by one row cannot satisfy or spoil the next.
 */
#include "app/model/screen_state/field_text.hpp"

#include "app/model/slots/drawing_ops_slots.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace app::project_screen {
namespace field_text_tests {

using core_types::units::Unit;
using ui_memory::Id;

TEST(FormatToNDecimals, RewritesNumbersAndLeavesOtherTextAlone) {
  struct Case {
    const char* text;
    std::size_t decimals;
    const char* expected;
  };
  // -2.5 and 0.125 are exact in binary, so they are true ties: they go to the even digit, "-2" and
  // "0.12", not away from zero. A leading space makes " 4" count as no number, while "12." is read
  // and becomes "12.0".
  const std::vector<Case> cases = {
      {"3.14159", 2, "3.14"}, {"7", 3, "7.000"},     {"-2.5", 0, "-2"},   {"0.125", 2, "0.12"},
      {"1e3", 1, "1000.0"},   {"abc", 2, "abc"},     {"", 3, ""},         {" 4", 2, " 4"},
      {"inf", 2, "inf"},      {"nan", 2, "nan"},     {"12.", 1, "12.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_to_n_decimals(c.text, c.decimals), c.expected) << '"' << c.text << "\" " << c.decimals;
  }
}

TEST(FilletClampNotice, StoredOnlyWhenTheRadiusFellShortByMoreThanAThousandth) {
  struct Case {
    Unit unit;
    float requested;
    float applied;
    std::optional<std::string> message;
  };
  // An applied radius above the requested one (3 against 5) gives a negative difference, so no
  // notice is stored.
  const std::vector<Case> cases = {
      {Unit::Millimeter, 5.0f, 4.9995f, std::nullopt},
      {Unit::Millimeter, 5.0f, 5.0f, std::nullopt},
      {Unit::Millimeter, 3.0f, 5.0f, std::nullopt},
      {Unit::Millimeter, 5.0f, 3.175f, "Requested 5.000 mm was limited to 3.175 mm for that corner."},
      {Unit::Inch, 0.25f, 0.125f, "Requested 0.2500 in was limited to 0.1250 in for that corner."},
  };
  for (const Case& c : cases) {
    ui_memory::UiMemory memory;
    notify_if_fillet_clamped(memory, c.unit, c.requested, c.applied);
    EXPECT_EQ(memory.get<std::string>(slots::fillet_error_message), c.message) << c.requested << " " << c.applied;
  }
}

}  // namespace field_text_tests
}  // namespace app::project_screen
