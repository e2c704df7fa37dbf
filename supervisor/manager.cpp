#include "supervisor/manager.hpp"

#include <array>
#include <system_error>

#include "platform/console.hpp"
#include "platform/ctrl_c.hpp"
#include "platform/file_status.hpp"
#include "supervisor/path_text.hpp"
#include "supervisor/vessamar_handler.hpp"
#include "text/quoted.hpp"

namespace vessamar {

namespace {

// The worker's path in its quoted debug form.
struct QuotedPath {
  const std::filesystem::path& path;
};

}  // namespace
}  // namespace vessamar

template <>
struct fmt::formatter<vessamar::QuotedPath> : fmt::formatter<std::string_view> {
  auto format(const vessamar::QuotedPath& p, fmt::format_context& ctx) const {
    return vessamar::text::write_quoted(ctx.out(), vessamar::path_text(p.path));
  }
};

namespace vessamar {

std::optional<std::filesystem::path> find_framewright() {
  static constexpr std::array<const char*, 2> candidates = {
      "./target/debug/framewright",
      "./target/release/framewright",
  };
  for (const char* candidate : candidates) {
    if (platform::is_regular_file_followed(candidate)) return std::filesystem::path(candidate);
  }
  return std::nullopt;
}

Result<VessamarRunner, RunnerError> VessamarRunner::create(
    asio::io_context& context, PipeServer server,
    std::optional<std::filesystem::path> framewright_path) {
  if (!framewright_path) framewright_path = find_framewright();
  if (!framewright_path) {
    server.listener.reset();  // closes the endpoint before the error is reported
    return err(RunnerError(RunnerError::FramewrightNotFound{}));
  }
  return VessamarRunner(context, std::make_shared<PipeServer>(std::move(server)),
                        std::move(*framewright_path));
}

VessamarRunner::VessamarRunner(asio::io_context& ctx, std::shared_ptr<PipeServer> srv,
                               std::filesystem::path path)
    : context(ctx),
      server(std::move(srv)),
      tasks(ctx.get_executor()),
      framewright_path(std::move(path)),
      handler(std::make_shared<VessamarHandler>()) {}

VessamarRunner::~VessamarRunner() {
  // Released in the order of the fields: the endpoint, unclaimed events, then
  // the worker's pipes (input end first). The worker itself is left running.
  server.reset();
  tasks.clear_finished();
  transport.reset();
}

void VessamarRunner::spawn_start_task() { tasks.spawn(start_task(context, framewright_path)); }

void VessamarRunner::spawn_listener_task() { tasks.spawn(listener_task(server)); }

void VessamarRunner::spawn_ctrl_c_task() { tasks.spawn(ctrl_c_task(context)); }

asio::awaitable<Result<void, RunnerError>> VessamarRunner::run() {
  spawn_start_task();
  spawn_listener_task();
  spawn_ctrl_c_task();
  co_return co_await event_loop();
}

asio::awaitable<Result<void, RunnerError>> VessamarRunner::event_loop() {
  namespace ev = runner_event;
  for (;;) {
    auto next = co_await tasks.join_next();
    if (!next) co_return Result<void, RunnerError>();
    if (!next->ok()) co_return err(RunnerError(RunnerError::Join{std::move(*next).error()}));
    RunnerEvent event = std::move(*next).value();
    VessamarHandler::Ref ref = handler;

    if (auto* e = std::get_if<ev::NewConnection>(&event)) {
      co_await VessamarHandler::handle_new_connection(std::move(ref), *this,
                                                      std::move(e->connection));
    } else if (std::holds_alternative<ev::ForwardRequest>(event)) {
      co_await VessamarHandler::handle_request(std::move(ref), *this);
    } else if (std::holds_alternative<ev::Unhandled>(event)) {
      // Nothing handles it; the payload goes with the event.
    } else if (auto* s = std::get_if<ev::FramewrightStarted>(&event)) {
      auto handled = co_await VessamarHandler::handle_framewright_started(
          std::move(ref), *this, std::move(s->process));
      if (!handled) {
        print_line("Error running framewright. Err={}\n", handled.error());
        co_return Result<void, RunnerError>();
      }
    } else if (std::holds_alternative<ev::ConnectionFailed>(event)) {
      co_await VessamarHandler::handle_connection_failed(std::move(ref), *this);
    } else if (std::holds_alternative<ev::Terminate>(event)) {
      co_await VessamarHandler::handle_terminate(std::move(ref));
      co_return Result<void, RunnerError>();
    } else if (std::holds_alternative<ev::TerminateNotice>(event)) {
      co_await VessamarHandler::handle_terminate_notice(std::move(ref));
    }
  }
}

asio::awaitable<RunnerEvent> start_task(asio::io_context& context,
                                        std::filesystem::path framewright_path) {
  // The Ctrl-C task finished when the Ctrl-C arrived, even if it has not
  // resumed yet, so its Terminate is due before this task's event: a worker
  // started now would never get that Ctrl-C and would keep the loop waiting.
  if (platform::CtrlC::arrived()) co_return runner_event::Terminate{};
  auto child = platform::spawn_child(context, framewright_path);
  if (child) co_return runner_event::FramewrightStarted{std::move(child).value()};
  print_line("Unable to start framewright at {}. Err={}! Exiting...\n",
             QuotedPath{framewright_path}, child.error());
  co_return runner_event::Terminate{};
}

asio::awaitable<RunnerEvent> listener_task(std::shared_ptr<PipeServer> server) {
  auto accepted = co_await server->listener->accept();
  if (!accepted) print_line("Connection Failed. Err={}\n", accepted.error());
  server.reset();
  if (accepted) co_return runner_event::NewConnection{std::move(accepted).value()};
  co_return runner_event::ConnectionFailed{};
}

asio::awaitable<RunnerEvent> ctrl_c_task(asio::io_context& context) {
  auto registration = platform::CtrlC::listen(context);
  // A registration that fails leaves Ctrl-C to the system; the loop ends.
  if (registration) co_await registration->wait();
  co_return runner_event::Terminate{};
}

}  // namespace vessamar
