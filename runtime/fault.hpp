#pragma once
// Internal faults: a broken invariant, never an expected failure. A fault
// inside a task becomes that task's join error; anywhere else on the main
// thread it ends the process with exit code 101 after the fault report.

#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>

namespace vessamar {

inline constexpr int fault_exit_code = 101;

class Fault : public std::runtime_error {
 public:
  Fault(const std::string& message, std::source_location where)
      : std::runtime_error(message), where_(where) {}
  const std::source_location& where() const { return where_; }

 private:
  std::source_location where_;
};

[[noreturn]] inline void fault(const std::string& message,
                               std::source_location where = std::source_location::current()) {
  throw Fault(message, where);
}

// Writes the fault report for `e` to standard error in one write:
//   thread 'main' faulted at <file>:<line>:<column>:
//   <message>
// A fault that is not a `Fault` has no known location and says so.
void write_fault_report(const std::exception_ptr& e);

// The fault's message when it has a text, else empty.
std::string fault_message(const std::exception_ptr& e, bool* has_text = nullptr);

}  // namespace vessamar
