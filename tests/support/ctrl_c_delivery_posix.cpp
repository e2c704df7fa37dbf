#include "ctrl_c_delivery.hpp"

#include <signal.h>

namespace vessamar::test {

bool deliver_ctrl_c() {
  struct sigaction current {};
  ::sigaction(SIGINT, nullptr, &current);
  const bool caught = (current.sa_flags & SA_SIGINFO) ||
                      (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
  // Only a caught SIGINT is sent: the default would end the test program.
  return caught && ::raise(SIGINT) == 0;
}

}  // namespace vessamar::test
