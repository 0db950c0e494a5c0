#pragma once
// Running other programs: always as an argument vector handed to the
// program itself, never through a shell, so no text we pass can turn into
// another command, a redirection or a second argument.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "core_types/result.hpp"

namespace app::command_runner {

struct Command {
  // argv[0] is the program, looked up on PATH when it holds no "/".
  std::vector<std::string> argv;
  // Added to (or replacing in) the program's environment.
  std::map<std::string, std::string> environment;
};

struct Finished {
  // The exit status, or 128 plus the signal number when a signal ended it.
  int exit_status = 0;
  // What the program wrote to its standard output.
  std::string output;
};

// Runs commands and waits for them. Tests use a scripted runner.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;

  // Whether `program` (a bare name) is an executable file on PATH.
  virtual bool is_available(std::string_view program) = 0;

  // Starts the command with standard input closed and standard error
  // inherited, reads its standard output to the end and waits for it. Fails
  // only when the program cannot be started.
  virtual core_types::Result<Finished> run(const Command& command) = 0;
};

// The runner that starts real processes.
class SystemRunner final : public CommandRunner {
 public:
  SystemRunner() = default;
  // `stop_requested` is asked whenever a signal interrupts the wait for a
  // program; when it says yes, the program is ended (SIGTERM) and the run
  // fails, so that a stop asked for during a dialog is not held up by it.
  explicit SystemRunner(std::function<bool()> stop_requested) : stop_requested_(std::move(stop_requested)) {}

  bool is_available(std::string_view program) override;
  core_types::Result<Finished> run(const Command& command) override;

 private:
  std::function<bool()> stop_requested_;
};

// Stand-in for tests: records every command and answers from a script.
class ScriptedRunner final : public CommandRunner {
 public:
  std::vector<std::string> missing_programs;  // is_available says no to these
  std::vector<Command> commands;              // every command run, in order
  // Answers taken from the front; an empty script answers exit status 0
  // with no output.
  std::vector<core_types::Result<Finished>> answers;

  bool is_available(std::string_view program) override {
    for (const std::string& missing : missing_programs) {
      if (missing == program) return false;
    }
    return true;
  }
  core_types::Result<Finished> run(const Command& command) override {
    commands.push_back(command);
    if (answers.empty()) return Finished{};
    core_types::Result<Finished> answer = std::move(answers.front());
    answers.erase(answers.begin());
    return answer;
  }
};

}  // namespace app::command_runner
