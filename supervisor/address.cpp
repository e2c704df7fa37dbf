/*
 * Runs one request and reply exchange with the worker. The request is encoded into a fresh vector,
 * written as one packet to the worker's standard input, and one packet is read back from its
 * standard output and decoded as a ResponseEnvelope. Write, read and decode failures all become
 * RunnerError IO values; a failed encode is a fault.
 */
#include "supervisor/address.hpp"

#include <vector>

#include "runtime/fault.hpp"
#include "protocol/pipes/packet.hpp"
#include "supervisor/uuid.hpp"

namespace vessamar {

namespace {

// An undecodable reply as an I/O error whose text names the failure,
// outermost field first: "...: ResponseEnvelope.result: Response.snapshot:
// buffer underflow".
IoError decode_error(const protocol::DecodeFailure& failure) {
  fmt::memory_buffer text;
  auto out = fmt::format_to(fmt::appender(text), "failed to decode Protocol Buffers message: ");
  // The stack is innermost first, so it is walked backwards:
  // [("Response","snapshot"),("ResponseEnvelope","result")] gives "ResponseEnvelope.result:
  // Response.snapshot: " before the description.
  for (auto it = failure.stack.rbegin(); it != failure.stack.rend(); ++it) {
    out = fmt::format_to(out, "{}.{}: ", it->first, it->second);
  }
  fmt::format_to(out, "{}", failure.description);
  return IoError::custom(ErrorKind::InvalidData, fmt::to_string(text));
}

RunnerError io(IoError error) { return RunnerError(RunnerError::IO{std::move(error)}); }

}  // namespace

protocol::Request new_request() {
  // Each call draws a new UUID; options are present but all default.
  return protocol::Request{new_uuid_v4(), protocol::RequestOptions{}};
}

asio::awaitable<Result<protocol::ResponseEnvelope, RunnerError>> send_request(
    Transport& transport, protocol::Request request) {
  std::vector<std::byte> encoded;
  // A growable buffer always has room, so this cannot fail.
  if (auto r = protocol::Request::encode(request, encoded); !r) {
    fault(fmt::format("request of {} bytes does not fit the buffer", r.error().required));
  }
  if (auto w = co_await protocol::write_packet(transport.worker_stdin, encoded); !w) {
    co_return err(io(std::move(w).error()));
  }
  auto payload = co_await protocol::read_packet(transport.worker_stdout);
  if (!payload) co_return err(io(std::move(payload).error()));
  auto envelope = protocol::ResponseEnvelope::decode(payload.value());
  if (!envelope) co_return err(io(decode_error(envelope.error())));
  co_return std::move(envelope).value();
}

}  // namespace vessamar
