/*
 * Checks the label mapping in both directions and the round trip between them. Reading a label
 * must match it exactly, writing one merges several kinds, and the last test shows that passing
 * the stored operation makes up for that merging.
 */
#include "core/gcode/laser/operation_ui.hpp"

#include <gtest/gtest.h>

namespace operation_ui_tests {

using namespace core::laser::operation_ui;
namespace machine = core_types::machine;

TEST(LaserOperationLabels, RasterLabelsReadAsRasterEngraveAndWriteFill) {
  for (const char* label : {"Fill", "Image", "Bitmap", "Raster Image", "Raster Engrave"}) {
    SCOPED_TRACE(label);
    const LaserOperation op = laser_operation_from_ui(label, 0.1f, 45.0f);
    // Spacing and angle have different values, so swapping them would fail the comparison.
    EXPECT_EQ(op, LaserOperation(machine::RasterEngrave{0.1f, 45.0f}));
    EXPECT_EQ(laser_operation_to_ui_label(op), "Fill");
  }
}

TEST(LaserOperationLabels, OtherLabelsReadAsCutThrough) {
  // Near misses of "Fill" in case or spacing must not count as raster. "Score" names a real kind
  // but is not a label that is read back as one.
  for (const char* label : {"Line", "fill", " Fill", "Fill ", "FILL", "", "Score"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(laser_operation_from_ui(label, 0.1f, 45.0f), LaserOperation(machine::CutThrough{}));
  }
}

TEST(LaserOperationLabels, VectorKindsAreLabelledLine) {
  for (const LaserOperation& op : {LaserOperation(machine::CutThrough{}), LaserOperation(machine::Score{}),
                                   LaserOperation(machine::VectorEngrave{})}) {
    EXPECT_EQ(laser_operation_to_ui_label(op), "Line");
  }
}

// Keeping needs both the exact label "Line" and a stored Score or VectorEngrave. "line" in lower
// case loses the Score, and "Fill" replaces it with a new RasterEngrave built from the passed
// spacing and angle, 0.1 and 30.
TEST(LaserOperationLabels, StoredVectorKindSurvivesAWriteBack) {
  const std::optional<LaserOperation> none;
  struct Case {
    std::optional<LaserOperation> stored;
    const char* label;
    LaserOperation expected;
  } cases[] = {
      {machine::Score{}, "Line", machine::Score{}},
      {machine::VectorEngrave{}, "Line", machine::VectorEngrave{}},
      {machine::CutThrough{}, "Line", machine::CutThrough{}},
      {none, "Line", machine::CutThrough{}},
      {machine::RasterEngrave{0.2f, 0.0f}, "Line", machine::CutThrough{}},
      {machine::Score{}, "Fill", machine::RasterEngrave{0.1f, 30.0f}},
      {machine::Score{}, "line", machine::CutThrough{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(laser_operation_from_ui_keeping(c.label, 0.1f, 30.0f, c.stored), c.expected);
  }
  // Written back to a label and read again, a stored Score stays Score.
  const LaserOperation stored = machine::Score{};
  const std::string label = laser_operation_to_ui_label(stored);
  EXPECT_EQ(laser_operation_from_ui_keeping(label, 0.0f, 0.0f, stored), stored);
}

}  // namespace operation_ui_tests
