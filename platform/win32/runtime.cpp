#include <asio/system_error.hpp>

#include "platform/runtime.hpp"

namespace vessamar::platform {

Result<std::unique_ptr<Runtime>, IoError> build_runtime() {
  // On Windows the io_context creates its completion port in its
  // constructor, so a run time that exists has its I/O driver.
  try {
    return std::make_unique<Runtime>();
  } catch (const asio::system_error& e) {
    return err(IoError::from_error_code(e.code()));
  }
}

}  // namespace vessamar::platform
