/*
 * Checks what an edit leaves behind: the length of the undo history, the redo step, the unsaved
 * mark and the simulator's slot. The tests share a fixture that starts with two undo steps and
 * both flags clear, so the expected numbers are counted from there. A table runs the kinds of
 * edit, and two further tests follow an undo and a merge.
 */
#include "app/model/screen_state/project_edit.hpp"

#include <gtest/gtest.h>

#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"

namespace app::project_screen {
namespace project_edit_tests {

using testing::Frame;
namespace undo = core::undo_manager;

// A drawing of two circles, saved, with one older step in the history and
// one waiting to be redone.
struct SavedDrawing : Frame {
  // Three adds and one undo leave A and B drawn, two undo steps and one step to redo. The mark and
  // the slot are cleared last, so a test sees only what its own edit raises.
  SavedDrawing() {
    project().drawing().add_shape(testing::circle("A", 0.0f), project().undo_manager());
    project().drawing().add_shape(testing::circle("B", 20.0f), project().undo_manager());
    project().drawing().add_shape(testing::circle("C", 40.0f), project().undo_manager());
    FrameState frame = state();
    undo_dispatch(frame);
    project().has_unsaved_changes = false;
    memory.remove(slots::toolpaths_updated);
  }
  // Moves the first `count` shapes 1 to the right, one recorded step each.
  void nudge(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      project().drawing().modify_shape(i, project().drawing().shapes()[i].offset(1.0f, 0.0f),
                                       project().undo_manager());
    }
  }
  bool updated() const { return memory.get_or(slots::toolpaths_updated, false); }
};

TEST(ProjectEdit, WhatAnEditRecordsIsOneStepAndItsChangeIsMarkedAndFollowed) {
  struct Case {
    const char* what;
    std::size_t steps;  // recorded by the edit
    bool changed;       // what the edit says
    Changed kind;
    // Two moves give 3 and not 4, because the edit's steps are folded into one; an edit that
    // records nothing stays at 2.
    std::size_t history;  // undo steps after, from 2
    // A newly recorded step discards what was waiting to be redone; a setting records none, so the
    // redo step survives.
    bool redo_kept;
    bool marked;
    bool updated;
  };
  const Case cases[] = {
      {"two moves", 2, true, Changed::toolpaths, 3, false, true, true},
      {"one move", 1, true, Changed::toolpaths, 3, false, true, true},
      {"a setting", 0, true, Changed::project, 2, true, true, false},
      {"a setting the toolpaths use", 0, true, Changed::toolpaths, 2, true, true, true},
      {"nothing", 0, false, Changed::toolpaths, 2, true, false, false},
  };
  for (const Case& c : cases) {
    SavedDrawing f;
    const bool made = edit_project(f.project(), f.memory, c.kind, [&] {
      f.nudge(c.steps);
      return c.changed;
    });
    EXPECT_EQ(made, c.changed) << c.what;
    const undo::UndoManager& history = f.project().undo_manager();
    EXPECT_EQ(history.undo_stack.size(), c.history) << c.what;
    EXPECT_EQ(history.can_redo(), c.redo_kept) << c.what;
    EXPECT_EQ(f.project().has_unsaved_changes, c.marked) << c.what;
    EXPECT_EQ(f.updated(), c.updated) << c.what;
  }
}

TEST(ProjectEdit, OneUndoTakesBackTheWholeEdit) {
  SavedDrawing f;
  const core::drawing::Drawing before = f.project().drawing();
  FrameState frame = f.state();
  edit_project(frame, Changed::toolpaths, [&] {
    f.nudge(2);
    return true;
  });
  undo_dispatch(frame);
  EXPECT_EQ(f.project().drawing().shapes(), before.shapes());
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), 2u);
}

TEST(ProjectEdit, AnEditFoldedIntoTheStepBeforeAddsNoStep) {
  SavedDrawing f;
  f.nudge(1);
  edit_project(f.project(), f.memory, Changed::toolpaths, [&] {
    f.nudge(1);
    // The fixture's two steps and the nudge above make 3. This edit's own nudge is merged into
    // that earlier one, so the count stays 3.
    return f.project().undo_manager().merge_last_shape_modifications(0);
  });
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), 3u);
  EXPECT_TRUE(f.updated());
}

}  // namespace project_edit_tests
}  // namespace app::project_screen
