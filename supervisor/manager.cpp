#include "supervisor/manager.hpp"

#include <array>
#include <system_error>

#include "common/overloaded.hpp"
#include "runtime/console.hpp"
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
  text::WriteResult fmt_debug(text::DebugSink& sink) const {
    return text::write_quoted(sink, path_text(path));
  }
};

}  // namespace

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

namespace {

// What a handled event leaves the loop to do: nothing (go on), or end with
// this result.
using Step = std::optional<Result<void, RunnerError>>;

asio::awaitable<Step> go_on_after(asio::awaitable<void> handling) {
  co_await std::move(handling);
  co_return std::nullopt;
}

asio::awaitable<Step> end_after(asio::awaitable<void> handling) {
  co_await std::move(handling);
  co_return Result<void, RunnerError>();
}

asio::awaitable<Step> go_on() { co_return std::nullopt; }

// A worker without its pipes ends the loop, with success.
asio::awaitable<Step> after_worker(asio::awaitable<Result<void, RunnerError>> handling) {
  auto handled = co_await std::move(handling);
  if (handled) co_return std::nullopt;
  print_line("Error running framewright. Err={}\n", handled.error());
  co_return Result<void, RunnerError>();
}

}  // namespace

asio::awaitable<Result<void, RunnerError>> VessamarRunner::event_loop() {
  namespace ev = runner_event;
  using H = VessamarHandler;
  for (;;) {
    auto next = co_await tasks.join_next();
    if (!next) co_return Result<void, RunnerError>();
    if (!next->ok()) co_return err(RunnerError(RunnerError::Join{std::move(*next).error()}));
    RunnerEvent event = std::move(*next).value();
    const H::Ref ref = handler;
    // Every kind of event has its case here, or this does not compile.
    Step step = co_await std::visit(
        Overloaded{
            [&](ev::NewConnection& e) {
              return go_on_after(H::handle_new_connection(ref, *this, std::move(e.connection)));
            },
            [&](ev::ForwardRequest&) { return go_on_after(H::handle_request(ref, *this)); },
            // Nothing handles it; the payload goes with the event.
            [&](ev::Unhandled&) { return go_on(); },
            [&](ev::FramewrightStarted& e) {
              return after_worker(H::handle_framewright_started(ref, *this, std::move(e.process)));
            },
            [&](ev::ConnectionFailed&) {
              return go_on_after(H::handle_connection_failed(ref, *this));
            },
            [&](ev::Terminate&) { return end_after(H::handle_terminate(ref)); },
            [&](ev::TerminateNotice&) { return go_on_after(H::handle_terminate_notice(ref)); },
        },
        event);
    if (step) co_return std::move(*step);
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
