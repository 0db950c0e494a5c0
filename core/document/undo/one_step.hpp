#pragma once
// One user action, one undo step: an action made of several edits, each of
// which records its own step (or batch), is folded into one step.

#include <functional>

#include "core/document/undo/undo_manager.hpp"

namespace core::undo_manager {

// Runs `edit`, which may record any number of steps on `history` (batches
// among them), and folds what it recorded into one step as
// `UndoManager::add_batch_action` does, batches opened into their members.
// No step is dropped for the history's limit while `edit` runs; the limit
// applies again to the folded step.
void record_as_one_step(UndoManager& history, const std::function<void()>& edit);

}  // namespace core::undo_manager
