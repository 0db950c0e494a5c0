#pragma once
// The toolbar's services as the program runs them: the quick joins go to the
// join operations of the drawing; nesting and the artwork import keep their
// plain behaviour until those parts take them over.

#include "app/model/toolbar/left_toolbar_rules.hpp"

namespace app::toolbar {

class ProgramToolbarServices final : public ToolbarServices {
 public:
  // Joins the targets on the active sheet; `changed` when the drawing did.
  QuickJoinOutcome apply_quick_join(FrameState& frame, const IndexList& targets, JoinMode mode,
                                    float tolerance) override;
};

}  // namespace app::toolbar
