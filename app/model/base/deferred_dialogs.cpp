/*
 * Keeps the dialog work as a queue in one slot of the interface memory, filled by the frame and
 * emptied by the blocking step.
 */
#include "app/model/base/deferred_dialogs.hpp"

#include <utility>
#include <vector>

namespace app::deferred_dialogs {

void defer(ui_memory::UiMemory& memory, Work work) {
  // A slot with no queue yet counts as an empty one.
  std::vector<Work> queue = memory.take(slots::deferred_dialog_work).value_or(std::vector<Work>{});
  queue.push_back(std::move(work));
  memory.set(slots::deferred_dialog_work, std::move(queue));
}

void defer_message(ui_memory::UiMemory& memory, native_dialogs::Level level, std::string title, std::string text) {
  defer(memory, [level, title = std::move(title), text = std::move(text)](native_dialogs::NativeDialogs& dialogs,
                                                                          ui_memory::UiMemory&) {
    dialogs.message(level, title, text);
  });
}

void run_deferred(ui_memory::UiMemory& memory, native_dialogs::NativeDialogs& dialogs) {
  // Taking the queue out first means that work deferring more work starts a new queue instead of
  // growing the one being looped over.
  const std::optional<std::vector<Work>> queue = memory.take(slots::deferred_dialog_work);
  if (!queue) return;
  for (const Work& work : *queue) work(dialogs, memory);
}

void MessagesAfterFrame::message(native_dialogs::Level level, std::string_view title, std::string_view text) {
  // Copied, because the views may not outlive this call.
  defer_message(memory_, level, std::string(title), std::string(text));
}

}  // namespace app::deferred_dialogs
