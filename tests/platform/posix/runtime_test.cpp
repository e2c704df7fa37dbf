// Building the run time: standard descriptors filled, too few descriptors.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Outcome {
  int status;
  std::string output;
};

// Runs the probe through bash with `setup` first; its standard output and
// error together. Standard input is made explicit and descriptors above 2
// that the test runner may have leaked are closed, so the probe starts with
// exactly 0-2 whatever ran the test.
Outcome run_probe(const std::string& setup) {
  const std::string command =
      "bash -c 'exec </dev/null 2>&1; "
      "for fd in /proc/$$/fd/*; do fd=${fd##*/}; if [ $fd -gt 2 ]; then exec {fd}>&-; fi; done; " +
      setup + " exec " RUNTIME_PROBE "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(BuildRuntime, FailsWithTooFewDescriptors) {
  const Outcome o = run_probe("ulimit -n 4;");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.output.find("Os { code: 24, kind: Uncategorized, message: \"Too many open files\" }"),
            std::string::npos)
      << o.output;
}

TEST(BuildRuntime, FillsClosedStandardDescriptorsCloseOnExec) {
  const struct {
    const char* setup;
    const char* expected;
  } cases[] = {
      {"", "0:open 1:open 2:open\nprobe stderr\n"},
      {"exec 2>&-;", "0:open 1:open 2:cloexec\n"},
      {"exec 0<&- 2>&-;", "0:cloexec 1:open 2:cloexec\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = run_probe(c.setup);
    EXPECT_EQ(o.status, 0) << c.setup;
    EXPECT_EQ(o.output, c.expected) << c.setup;
  }
}

}  // namespace
