/*
 * Turns a caught exception into fault report text. The message comes from std::exception::what(),
 * or is marked as having no text; a Fault also supplies its source location. Each report goes out
 * through a single print_line.
 */
#include "runtime/fault.hpp"

#include <fmt/format.h>

#include "runtime/console.hpp"

namespace vessamar {

std::string fault_message(const std::exception_ptr& e, bool* has_text) {
  if (has_text) *has_text = true;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    // Anything not derived from std::exception carries no readable text.
    if (has_text) *has_text = false;
    return {};
  }
}

void write_fault_report(const std::exception_ptr& e) {
  bool has_text = false;
  std::string message = fault_message(e, &has_text);
  if (!has_text) message = "(a fault without a text message)";
  try {
    std::rethrow_exception(e);
  } catch (const Fault& f) {
    print_line("thread 'main' faulted at {}:{}:{}:\n{}\n", f.where().file_name(), f.where().line(),
               f.where().column(), message);
  } catch (...) {
    print_line("thread 'main' faulted at <unknown location>:\n{}\n", message);
  }
}

}  // namespace vessamar
