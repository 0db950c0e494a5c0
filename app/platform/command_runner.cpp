/*
 * Starts a program straight from an argument vector, collects its standard output and turns its
 * end into an exit status. The child gets its own argument and environment arrays; the parent then
 * reads the pipe to its end and only afterwards waits for the child. Both blocking calls return
 * early when a signal handler interrupts them, which is when the stop callback is asked again. A
 * program that cannot be started gives a failed result, not an exit status.
 */
#include "app/platform/command_runner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace app::command_runner {
namespace {

// Closes a descriptor once, when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The process environment with `changes` applied, as "NAME=value" texts.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    // Inherited variables that `changes` also names are left out here and added below, so the new
    // value has no older rival. Comparing the whole name keeps PATH and PATHEXT apart.
    if (!changes.contains(std::string(name))) out.emplace_back(text);
  }
  for (const auto& [name, value] : changes) out.push_back(name + "=" + value);
  return out;
}

// The pointers lead into the strings of `texts`, which must therefore outlive the result and stay
// unchanged. The closing null marks the end of the array for posix_spawnp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

bool SystemRunner::is_available(std::string_view program) {
  if (program.empty() || program.find('/') != std::string_view::npos) return false;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    // With no colon left, npos takes the whole rest. "/a::/b" gives "/a", an empty entry that is
    // skipped, and "/b".
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty()) {
      const std::string candidate = std::string(dir) + "/" + std::string(program);
      std::error_code error;
      // Directories can pass the X_OK check too, so the file type is tested first.
      if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return true;
    }
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

core_types::Result<Finished> SystemRunner::run(const Command& command) {
  if (command.argv.empty() || command.argv.front().empty()) {
    return core_types::Result<Finished>::fail("No program was named to run.");
  }
  const std::string& program = command.argv.front();

  int pipe_fds[2];
  // O_CLOEXEC closes both pipe ends in the child; the copy that dup2 makes as its standard output
  // does not carry the flag and stays open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return core_types::Result<Finished>::fail("Could not start " + program + ": " + std::strerror(errno) + ".");
  }
  Fd read_end(pipe_fds[0]);
  Fd write_end(pipe_fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);

  std::vector<std::string> argv = command.argv;
  std::vector<char*> argv_pointers = pointers(argv);
  std::vector<std::string> environment = merged_environment(command.environment);
  std::vector<char*> environment_pointers = pointers(environment);

  pid_t pid = 0;
  const int spawn_error = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv_pointers.data(),
                                         environment_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // As long as the parent holds a write end, the read loop below would never see the end of the
  // output.
  write_end.reset();
  if (spawn_error != 0) {
    return core_types::Result<Finished>::fail("Could not start " + program + ": " + std::strerror(spawn_error) +
                                              ".");
  }

  // A signal interrupts the waits below; when it asked us to stop, the
  // program is ended too and the waits go on until it is gone.
  bool stopped = false;
  // `stopped` keeps SIGTERM from being sent twice, and an empty callback means no stop is asked
  // for.
  const auto stop_if_asked = [&] {
    if (!stopped && stop_requested_ && stop_requested_()) {
      stopped = true;
      ::kill(pid, SIGTERM);
    }
  };

  stop_if_asked();  // a stop asked for while it was starting
  Finished finished;
  char buffer[4096];
  while (true) {
    // Reading comes before waitpid because a program that fills the pipe blocks until someone
    // reads.
    const ssize_t count = ::read(read_end.get(), buffer, sizeof buffer);
    if (count > 0) {
      finished.output.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    } else {
      stop_if_asked();
    }
  }
  read_end.reset();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return core_types::Result<Finished>::fail("Lost track of " + program + ": " + std::strerror(errno) + ".");
    }
    stop_if_asked();
  }
  if (stopped) return core_types::Result<Finished>::fail(program + " was ended because the program is stopping.");
  // A program ended by SIGKILL (9) reports 128 + 9 = 137.
  if (WIFEXITED(status)) finished.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) finished.exit_status = 128 + WTERMSIG(status);
  return finished;
}

}  // namespace app::command_runner
