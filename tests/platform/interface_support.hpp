#pragma once
// The platform interface's tests run on both backends. This header holds the
// fixture they share and declares what each platform does its own way; one
// source file per platform (support_posix.cpp, support_win32.cpp), chosen by
// the build. The tests drive their operations with run_to_end.hpp.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include "ctrl_c_delivery.hpp"
#include "platform/runtime.hpp"
#include "run_to_end.hpp"

namespace vessamar::test {

// A run time for each test, built as the program builds it.
class InterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = platform::build_runtime();
    ASSERT_TRUE(built.ok());
    runtime_ = std::move(built).value();
  }
  asio::io_context& io() { return runtime_->context(); }

  std::unique_ptr<platform::Runtime> runtime_;
};

// A program to start and the environment it needs for the part it plays.
struct Program {
  std::filesystem::path path;
  std::vector<std::pair<std::string, std::string>> env;
};

// The test worker, ending at once with `code`.
Program exiting_worker(std::uint32_t code);
// Copies its standard input to its standard output until the input ends,
// then exits with 0.
Program echo_program();

// An end that only this platform has, and the exit code the wait gives.
struct ExitCase {
  std::string name;
  Program program;
  std::uint32_t code;
};
std::vector<ExitCase> platform_exit_cases();

// The system's code for a write to a pipe whose reader has exited.
int broken_pipe_os_code();

// A client of the endpoint `endpoint_name`, closed with the object.
class Client {
 public:
  explicit Client(const std::string& endpoint_name);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client();

  bool connected() const;
  // Why the connect failed: the system's code.
  int connect_error() const { return connect_error_; }
  bool send(std::string_view bytes);
  // Reads once: true when the server's end has gone (the end of the stream,
  // a reset or a broken pipe).
  bool sees_end();
  void close();

 private:
  std::intptr_t handle_;
  int connect_error_ = 0;
};

// The system's code for a connect to an endpoint that nobody holds.
int no_endpoint_os_code();

}  // namespace vessamar::test
