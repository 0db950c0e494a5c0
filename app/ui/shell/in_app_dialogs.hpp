#pragma once
// The program's own dialogs, drawn in its window, for when the system's
// dialog program cannot be used. Each call blocks like a system dialog:
// it draws frames of the window with the dialog in front until the user
// answers. File choosers are a path field. They open between frames only:
// asked for inside a frame, a dialog is not shown and answers as dismissed.

#include <functional>

#include "app/model/base/input_snapshot.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app::in_app_dialogs {

class InAppDialogs final : public native_dialogs::NativeDialogs {
 public:
  // Draws one frame of the window with `body` inside the interface frame,
  // handing it the frame's input; returns false when the window is closing,
  // which ends the dialog as if it were cancelled.
  using FrameBody = std::function<void(const input::InputSnapshot&)>;
  using FrameDriver = std::function<bool(const FrameBody& body)>;

  explicit InAppDialogs(FrameDriver driver) : driver_(std::move(driver)) {}

  void message(native_dialogs::Level level, std::string_view title, std::string_view text) override;
  bool ask_yes_no(std::string_view title, std::string_view text) override;
  native_dialogs::Answer ask_yes_no_cancel(std::string_view title, std::string_view text) override;
  std::optional<std::filesystem::path> open_file(std::string_view title,
                                                const std::vector<native_dialogs::FileFilter>& filters) override;
  std::optional<std::filesystem::path> choose_save_path(std::string_view title,
                                                       const std::vector<native_dialogs::FileFilter>& filters,
                                                       std::string_view proposed_name) override;
  std::optional<std::filesystem::path> choose_folder(std::string_view title) override;

 private:
  // Shows the dialog until a button is pressed and returns its index;
  // Escape or a closing window give `dismissed`. With `path` the dialog has
  // a path field holding it, and Enter presses the first button.
  int show(std::string_view title, std::string_view text, const std::vector<const char*>& buttons, int dismissed,
           std::string* path = nullptr);

  FrameDriver driver_;
};

}  // namespace app::in_app_dialogs
