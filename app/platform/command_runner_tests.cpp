#include "app/platform/command_runner.hpp"

#include <gtest/gtest.h>
#include <signal.h>

namespace app::command_runner {
namespace command_runner_tests {

TEST(SystemRunner, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  SystemRunner runner;
  // Each text would do something else if a shell saw it.
  const std::string tricky = "a b; echo injected $(id) `id` > /dev/null | cat \"q\" 'q' *";
  auto finished = runner.run({{"printf", "%s|%s", tricky, "--help"}, {}});
  ASSERT_TRUE(finished) << finished.message();
  EXPECT_EQ(finished->exit_status, 0);
  EXPECT_EQ(finished->output, tricky + "|--help");
}

TEST(SystemRunner, ReportsTheExitStatusAndTheEnvironmentItWasGiven) {
  SystemRunner runner;
  auto failed = runner.run({{"false"}, {}});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->exit_status, 1);

  auto environment = runner.run({{"printenv", "QUARN_RUNNER_TEST"}, {{"QUARN_RUNNER_TEST", "x=1 y"}}});
  ASSERT_TRUE(environment);
  EXPECT_EQ(environment->output, "x=1 y\n");
}

TEST(SystemRunner, AProgramThatIsNotThereFailsWithASentence) {
  SystemRunner runner;
  EXPECT_FALSE(runner.is_available("quarn-no-such-program"));
  EXPECT_FALSE(runner.is_available("/bin/sh"));  // bare names only
  EXPECT_TRUE(runner.is_available("printf"));

  auto missing = runner.run({{"quarn-no-such-program"}, {}});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.message().find("quarn-no-such-program"), std::string::npos);
  EXPECT_EQ(missing.message().back(), '.');

  EXPECT_FALSE(runner.run({{}, {}}));
}

volatile sig_atomic_t g_stop_signal = 0;
extern "C" void note_stop(int) { g_stop_signal = 1; }

TEST(SystemRunner, AStopSignalEndsTheProgramItWaitsFor) {
  // The program signals us until it is ended: only the stop check that a
  // signal triggers can end the wait.
  struct sigaction action {};
  action.sa_handler = note_stop;
  sigemptyset(&action.sa_mask);  // no SA_RESTART: the wait is interrupted
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  g_stop_signal = 0;

  SystemRunner runner([] { return g_stop_signal != 0; });
  auto finished = runner.run({{"sh", "-c", "while kill -USR1 $PPID; do :; done"}, {}});
  sigaction(SIGUSR1, &previous, nullptr);

  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.message(), "sh was ended because the program is stopping.");
}

}  // namespace command_runner_tests
}  // namespace app::command_runner
