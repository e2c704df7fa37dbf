#pragma once
// A runner as the program builds it: its run time, a listener on an endpoint
// name of its own (test cases run in parallel) and the worker path it starts.
// Tests drive it through the runner seam.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/runtime.hpp"
#include "runner_seam.hpp"
#include "supervisor/endpoint.hpp"
#include "supervisor/manager.hpp"
#include "unique_name.hpp"

namespace vessamar::test {

class RunnerFixture : public ::testing::Test {
 protected:
  explicit RunnerFixture(std::filesystem::path worker) : worker_(std::move(worker)) {}

  void SetUp() override {
    runtime_ = std::move(platform::build_runtime().value());
    const std::string base = unique_name("vessamar-test");
    auto listener = create_listener(runtime_->context(), base);
    ASSERT_TRUE(listener.ok());
    runner_.emplace(
        std::move(VessamarRunner::create(runtime_->context(),
                                         PipeServer{std::move(listener).value(), base}, worker_)
                      .value()));
  }
  // The run time goes only with the fixture object, so that a derived
  // fixture can release what it registered with it after this TearDown.
  void TearDown() override {
    runtime_->stop_tasks();
    runner_.reset();
  }

  Result<void, RunnerError> run_loop() {
    return runtime_->block_on(RunnerSeam::event_loop(*runner_));
  }

  std::unique_ptr<platform::Runtime> runtime_;
  std::optional<VessamarRunner> runner_;

 private:
  std::filesystem::path worker_;
};

}  // namespace vessamar::test
