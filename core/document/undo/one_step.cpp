/*
 * Lets an edit record freely with the history limit lifted, then takes the new steps off the stack
 * and hands them to add_batch_action as one list.
 */
#include "core/document/undo/one_step.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

namespace core::undo_manager {

void record_as_one_step(UndoManager& history, const std::function<void()>& edit) {
  const std::size_t kept_steps = history.undo_stack.size();
  const std::size_t limit = std::exchange(history.max_history, std::numeric_limits<std::size_t>::max());
  struct RestoreLimit {
    UndoManager& history;
    std::size_t limit;
    ~RestoreLimit() { history.max_history = limit; }
  } restore{history, limit};
  edit();
  std::vector<UndoAction>& stack = history.undo_stack;
  // The min keeps the iterator in range if `edit` left fewer steps than it found.
  const auto first_new = stack.begin() + static_cast<std::ptrdiff_t>(std::min(kept_steps, stack.size()));
  std::vector<UndoAction> steps;
  for (auto it = first_new; it != stack.end(); ++it) {
    if (auto* batch = std::get_if<Batch>(&it->kind)) {
      for (UndoAction& member : batch->actions) steps.push_back(std::move(member));
    } else {
      steps.push_back(std::move(*it));
    }
  }
  stack.erase(first_new, stack.end());
  // Restored before folding, because add_batch_action trims by it; the destructor covers an `edit`
  // that throws.
  history.max_history = limit;
  history.add_batch_action(std::move(steps));
}

}  // namespace core::undo_manager
