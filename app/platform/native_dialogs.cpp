/*
 * Shows each dialog by running zenity as a child process and turns its exit status and output into
 * an answer. The ZenityDialogs methods build the arguments and pass them to run_zenity; an empty
 * result from it means that zenity gave no usable answer, which is kept apart from a user who
 * cancelled, and sends the same call to the fallback. save_project_path sits on top of any
 * NativeDialogs and repeats the save dialog until a path is free, confirmed or given up. The
 * scripted dialogs run nothing: they record each call and take the answers from vectors that the
 * caller fills beforehand.
 */
#include "app/platform/native_dialogs.hpp"

#include <system_error>
#include <utility>

#include "core_types/project_file.hpp"

namespace app::native_dialogs {
namespace {

using command_runner::Command;
using command_runner::Finished;

// zenity answers with its exit status: 0 for OK or Yes. Cancel, No and a
// closed window all give 1 by default; the environment variables below give
// the ones we tell apart statuses of their own, so that 1 is left to
// zenity's own start-up failures (such as a display it cannot open).
constexpr int kOk = 0;
// These two go to zenity as text in run_zenity and come back as exit statuses. They must differ
// from 0, from 1 and from each other: run_zenity treats 1 as a failure, so a Cancel that ended
// with 1 would put the fallback's dialog in front of a user who had already answered.
constexpr int kCancel = 3;
constexpr int kClosed = 4;

// One "--name=value" argument: a value that begins with "-" stays a value.
std::string option(std::string_view name, std::string_view value) {
  std::string out = "--";
  out += name;
  out += '=';
  out += value;
  return out;
}

// zenity's "Name | *.a *.b" filter text. A "|" in the name would split it,
// so it becomes "/".
std::string filter_argument(const FileFilter& filter) {
  // The name "A|B" with the extensions "x" and "y" gives "--file-filter=A/B | *.x *.y". Extensions
  // are written without their dot, which is added here.
  std::string text;
  for (char c : filter.name) text.push_back(c == '|' ? '/' : c);
  text += " |";
  for (const std::string& extension : filter.extensions) text += " *." + extension;
  return option("file-filter", text);
}

// The chosen path: the output without its one closing line feed.
std::optional<std::filesystem::path> chosen_path(const Finished& finished) {
  // Cancel (3) and a closed window (4) both end here. Callers have dealt with a failed zenity
  // before, so none from this function means that the user chose nothing.
  if (finished.exit_status != kOk) return std::nullopt;
  std::string text = finished.output;
  // Only one line feed is cut, because a file name may itself end in one: "a\n\n" gives the name
  // "a\n".
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty()) return std::nullopt;
  return std::filesystem::path(text);
}

// The info case leaves the switch instead of returning, so the last line also covers a value that
// matches no enumerator.
const char* level_option(Level level) {
  switch (level) {
    case Level::warning:
      return "--warning";
    case Level::error:
      return "--error";
    case Level::info:
      break;
  }
  return "--info";
}

}  // namespace

// ---------------------------------------------------------------------------
// The save dialog of project files

std::optional<std::filesystem::path> save_project_path(
    NativeDialogs& dialogs, std::string_view title, const std::vector<FileFilter>& filters,
    std::string_view proposed_name, core_types::machine::MachineType machine,
    const std::function<bool(const std::filesystem::path&)>& exists) {
  std::string proposed(proposed_name);
  // There is no limit on the passes: a pass either returns or ends with No, which sets the name
  // proposed by the next one.
  while (true) {
    std::optional<std::filesystem::path> chosen = dialogs.choose_save_path(title, filters, proposed);
    if (!chosen) return std::nullopt;
    std::filesystem::path path = core_types::project_file::ensure_extension(std::move(*chosen), machine);
    std::error_code error;
    // Without an `exists` function the file system is asked. The overload with an error code
    // returns false when the lookup fails, where the other one would throw.
    const bool taken = exists ? exists(path) : std::filesystem::exists(path, error);
    if (!taken) return path;
    const std::string question =
        "A file named \"" + path.filename().string() + "\" already exists. Do you want to replace it?";
    if (dialogs.ask_yes_no("Replace File", question)) return path;
    // Only the file name is carried over, with its extension settled: after No to
    // "/w/old.quarn-cnc" the dialog proposes "old.quarn-cnc".
    proposed = path.filename().string();
  }
}

// ---------------------------------------------------------------------------
// zenity

std::optional<Finished> ZenityDialogs::run_zenity(std::vector<std::string> arguments) {
  // Asked on each call and before anything is run, so a missing zenity leads to the fallback
  // without a failed start.
  if (!runner_.is_available("zenity")) return std::nullopt;
  Command command;
  command.argv.reserve(arguments.size() + 1);
  command.argv.push_back("zenity");
  for (std::string& argument : arguments) command.argv.push_back(std::move(argument));
  command.environment = {{"ZENITY_CANCEL", std::to_string(kCancel)}, {"ZENITY_ESC", std::to_string(kClosed)}};
  core_types::Result<Finished> finished = runner_.run(command);
  // A failed run and a status outside the three known ones both become none, so that callers need
  // a single test to choose the fallback.
  if (!finished) return std::nullopt;
  const int status = finished->exit_status;
  if (status != kOk && status != kCancel && status != kClosed) return std::nullopt;
  return std::move(finished).value();
}

void ZenityDialogs::message(Level level, std::string_view title, std::string_view text) {
  // Only whether the dialog was shown matters here. A message closed with status 4 still counts as
  // shown and does not appear a second time through the fallback.
  if (!run_zenity({level_option(level), "--no-markup", option("title", title), option("text", text)})) {
    fallback_.message(level, title, text);
  }
}

bool ZenityDialogs::ask_yes_no(std::string_view title, std::string_view text) {
  const std::optional<Finished> finished = run_zenity({"--question", "--no-markup", option("title", title),
                                                       option("text", text), "--ok-label=Yes", "--cancel-label=No"});
  if (!finished) return fallback_.ask_yes_no(title, text);
  // The No button is zenity's cancel button with another label, so it ends with kCancel. That and
  // kClosed both give false.
  return finished->exit_status == kOk;
}

Answer ZenityDialogs::ask_yes_no_cancel(std::string_view title, std::string_view text) {
  // The extra button writes its label and ends with a closed window's
  // status.
  const std::optional<Finished> finished =
      run_zenity({"--question", "--no-markup", option("title", title), option("text", text), "--ok-label=Yes",
                  "--cancel-label=Cancel", "--extra-button=No"});
  if (!finished) return fallback_.ask_yes_no_cancel(title, text);
  if (finished->exit_status == kOk) return Answer::yes;
  // The status cannot tell No from a closed window, since both end with 4; only the output can.
  // The text must stay equal to the "--extra-button" label plus a line feed, otherwise No would be
  // taken for Cancel.
  if (finished->output == "No\n") return Answer::no;
  return Answer::cancel;
}

std::optional<std::filesystem::path> ZenityDialogs::open_file(std::string_view title,
                                                             const std::vector<FileFilter>& filters) {
  std::vector<std::string> arguments = {"--file-selection", option("title", title)};
  for (const FileFilter& filter : filters) arguments.push_back(filter_argument(filter));
  const std::optional<Finished> finished = run_zenity(std::move(arguments));
  // The fallback gets the untouched `filters`, as `arguments` has been moved from by now.
  if (!finished) return fallback_.open_file(title, filters);
  return chosen_path(*finished);
}

std::optional<std::filesystem::path> ZenityDialogs::choose_save_path(std::string_view title,
                                                                    const std::vector<FileFilter>& filters,
                                                                    std::string_view proposed_name) {
  // No "--confirm-overwrite": the question comes after the extension is
  // settled (save_project_path).
  std::vector<std::string> arguments = {"--file-selection", "--save", option("title", title)};
  // With no name to propose the option is left out altogether, rather than passed with an empty
  // value.
  if (!proposed_name.empty()) arguments.push_back(option("filename", proposed_name));
  for (const FileFilter& filter : filters) arguments.push_back(filter_argument(filter));
  const std::optional<Finished> finished = run_zenity(std::move(arguments));
  if (!finished) return fallback_.choose_save_path(title, filters, proposed_name);
  return chosen_path(*finished);
}

std::optional<std::filesystem::path> ZenityDialogs::choose_folder(std::string_view title) {
  const std::optional<Finished> finished = run_zenity({"--file-selection", "--directory", option("title", title)});
  if (!finished) return fallback_.choose_folder(title);
  return chosen_path(*finished);
}

// ---------------------------------------------------------------------------
// The scripted stand-in

namespace {

// Uses up the script one answer per call: {no, yes} gives no, then yes, and from then on
// `otherwise`.
template <class T>
T take_front(std::vector<T>& script, T otherwise) {
  if (script.empty()) return otherwise;
  // The type is spelled T and not auto because front() of a std::vector<bool> returns a proxy into
  // the vector. T makes a real bool of it before erase shifts the elements.
  T value = std::move(script.front());
  script.erase(script.begin());
  return value;
}

}  // namespace

void ScriptedDialogs::message(Level, std::string_view title, std::string_view text) {
  // A message has no answer, so it is recorded without using up a script.
  asked.push_back({"message", std::string(title), std::string(text)});
}

bool ScriptedDialogs::ask_yes_no(std::string_view title, std::string_view text) {
  asked.push_back({"yes_no", std::string(title), std::string(text)});
  return take_front(yes_no_answers, false);
}

Answer ScriptedDialogs::ask_yes_no_cancel(std::string_view title, std::string_view text) {
  asked.push_back({"yes_no_cancel", std::string(title), std::string(text)});
  return take_front(yes_no_cancel_answers, Answer::cancel);
}

std::optional<std::filesystem::path> ScriptedDialogs::open_file(std::string_view title,
                                                               const std::vector<FileFilter>& filters) {
  asked.push_back({"open_file", std::string(title), "", filters});
  // T is named because std::nullopt alone would be deduced as std::nullopt_t, which conflicts with
  // the element type of the vector. A scripted std::nullopt plays a user who cancels.
  return take_front<std::optional<std::filesystem::path>>(open_answers, std::nullopt);
}

std::optional<std::filesystem::path> ScriptedDialogs::choose_save_path(std::string_view title,
                                                                      const std::vector<FileFilter>& filters,
                                                                      std::string_view proposed_name) {
  asked.push_back({"save_file", std::string(title), std::string(proposed_name), filters});
  return take_front<std::optional<std::filesystem::path>>(save_answers, std::nullopt);
}

std::optional<std::filesystem::path> ScriptedDialogs::choose_folder(std::string_view title) {
  asked.push_back({"folder", std::string(title), ""});
  return take_front<std::optional<std::filesystem::path>>(folder_answers, std::nullopt);
}

}  // namespace app::native_dialogs
