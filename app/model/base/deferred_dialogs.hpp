#pragma once
// Dialogs asked for while the interface frame is being built. No dialog
// may open there: zenity would hold the window in the middle of a frame,
// and the program's own dialogs draw frames of their own, which cannot
// start inside another. The frame leaves the work that asks here instead;
// the blocking step before the next interface frame carries it out, in the
// order it was left, and hands any answer back through the memory.

#include <functional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app::deferred_dialogs {

// Work that may ask the user; it writes what the frame needs to know into
// the memory it is given.
using Work = std::function<void(native_dialogs::NativeDialogs&, ui_memory::UiMemory&)>;

void defer(ui_memory::UiMemory& memory, Work work);

// A message with one OK button, shown by the next blocking step.
void defer_message(ui_memory::UiMemory& memory, native_dialogs::Level level, std::string title, std::string text);

// The blocking step: carries out the work left so far. Work left while it
// runs waits for the next step.
void run_deferred(ui_memory::UiMemory& memory, native_dialogs::NativeDialogs& dialogs);

// For code inside the frame that reports through dialogs: its messages wait
// for the blocking step. It cannot wait for an answer, so every question
// and chooser is answered as dismissed (No, Cancel, none); code that asks
// leaves its work with `defer` instead.
class MessagesAfterFrame final : public native_dialogs::NativeDialogs {
 public:
  explicit MessagesAfterFrame(ui_memory::UiMemory& memory) : memory_(memory) {}

  void message(native_dialogs::Level level, std::string_view title, std::string_view text) override;
  bool ask_yes_no(std::string_view, std::string_view) override { return false; }
  native_dialogs::Answer ask_yes_no_cancel(std::string_view, std::string_view) override {
    return native_dialogs::Answer::cancel;
  }
  std::optional<std::filesystem::path> open_file(std::string_view, const std::vector<native_dialogs::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> choose_save_path(std::string_view, const std::vector<native_dialogs::FileFilter>&,
                                                       std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> choose_folder(std::string_view) override { return std::nullopt; }

 private:
  ui_memory::UiMemory& memory_;
};

}  // namespace app::deferred_dialogs

namespace app::slots {

// The work left for the next blocking step, in the order it was left.
inline constexpr ui_memory::Slot<std::vector<deferred_dialogs::Work>> deferred_dialog_work{"deferred_dialog_work"};

}  // namespace app::slots
