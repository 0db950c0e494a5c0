#pragma once
// Dialogs that block until the user answers: messages, questions and file
// choosers. The system's dialogs come from zenity; where zenity is missing
// or cannot show a window, the program's own in-window dialogs stand in.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/command_runner.hpp"
#include "core_types/machine.hpp"

namespace app::native_dialogs {

enum class Level { info, warning, error };
enum class Answer { yes, no, cancel };

// One line of a file chooser's type list: "Quarn CNC Project" with
// {"quarn-cnc"} offers the files ending in ".quarn-cnc".
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

class NativeDialogs {
 public:
  virtual ~NativeDialogs() = default;

  // A message with one OK button.
  virtual void message(Level level, std::string_view title, std::string_view text) = 0;
  // Yes or No; closing the dialog answers No.
  virtual bool ask_yes_no(std::string_view title, std::string_view text) = 0;
  // Yes, No or Cancel; closing the dialog answers Cancel.
  virtual Answer ask_yes_no_cancel(std::string_view title, std::string_view text) = 0;
  // The chosen existing file; none when cancelled.
  virtual std::optional<std::filesystem::path> open_file(std::string_view title,
                                                        const std::vector<FileFilter>& filters) = 0;
  // The path typed or chosen to save to, as given; none when cancelled.
  // Callers use `save_project_path`, which settles the extension and the
  // question about replacing a file.
  virtual std::optional<std::filesystem::path> choose_save_path(std::string_view title,
                                                               const std::vector<FileFilter>& filters,
                                                               std::string_view proposed_name) = 0;
  // The chosen existing folder; none when cancelled.
  virtual std::optional<std::filesystem::path> choose_folder(std::string_view title) = 0;
};

// The save dialog for a project file: the chosen path gets the extension of
// `machine` before anything else, and only then, when a file of that final
// name exists, the user is asked whether to replace it. Answering No offers
// the dialog again; cancelling the dialog gives none.
std::optional<std::filesystem::path> save_project_path(
    NativeDialogs& dialogs, std::string_view title, const std::vector<FileFilter>& filters,
    std::string_view proposed_name, core_types::machine::MachineType machine,
    const std::function<bool(const std::filesystem::path&)>& exists = {});

// zenity's dialogs. Every text goes in as one argument of its own with
// markup off. When zenity is not on PATH, or fails to show its window, the
// call goes to `fallback` instead.
class ZenityDialogs final : public NativeDialogs {
 public:
  ZenityDialogs(command_runner::CommandRunner& runner, NativeDialogs& fallback)
      : runner_(runner), fallback_(fallback) {}

  void message(Level level, std::string_view title, std::string_view text) override;
  bool ask_yes_no(std::string_view title, std::string_view text) override;
  Answer ask_yes_no_cancel(std::string_view title, std::string_view text) override;
  std::optional<std::filesystem::path> open_file(std::string_view title,
                                                const std::vector<FileFilter>& filters) override;
  std::optional<std::filesystem::path> choose_save_path(std::string_view title, const std::vector<FileFilter>& filters,
                                                       std::string_view proposed_name) override;
  std::optional<std::filesystem::path> choose_folder(std::string_view title) override;

 private:
  // The finished zenity run, or none when zenity is missing or failed to
  // show its dialog (the caller then asks the fallback).
  std::optional<command_runner::Finished> run_zenity(std::vector<std::string> arguments);

  command_runner::CommandRunner& runner_;
  NativeDialogs& fallback_;
};

// Stand-in for tests: answers from a script and records what was asked.
class ScriptedDialogs final : public NativeDialogs {
 public:
  struct Asked {
    std::string kind;  // "message", "yes_no", "yes_no_cancel", "open_file", "save_file", "folder"
    std::string title;
    std::string text;  // the message or question; the proposed name for "save_file"
    std::vector<FileFilter> filters = {};
  };

  std::vector<Asked> asked;
  std::vector<bool> yes_no_answers;                            // taken from the front
  std::vector<Answer> yes_no_cancel_answers;                   // taken from the front
  std::vector<std::optional<std::filesystem::path>> open_answers;  // taken from the front
  std::vector<std::optional<std::filesystem::path>> save_answers;  // taken from the front
  std::vector<std::optional<std::filesystem::path>> folder_answers;  // taken from the front

  // An empty script answers No, Cancel and none.
  void message(Level level, std::string_view title, std::string_view text) override;
  bool ask_yes_no(std::string_view title, std::string_view text) override;
  Answer ask_yes_no_cancel(std::string_view title, std::string_view text) override;
  std::optional<std::filesystem::path> open_file(std::string_view title,
                                                const std::vector<FileFilter>& filters) override;
  std::optional<std::filesystem::path> choose_save_path(std::string_view title, const std::vector<FileFilter>& filters,
                                                       std::string_view proposed_name) override;
  std::optional<std::filesystem::path> choose_folder(std::string_view title) override;
};

}  // namespace app::native_dialogs
