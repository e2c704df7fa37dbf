#pragma once
// The request exchange with the worker: one request packet out on its
// standard input, one reply packet back from its standard output.

#include <asio/awaitable.hpp>

#include "common/result.hpp"
#include "protocol/request.hpp"
#include "protocol/response.hpp"
#include "supervisor/manager.hpp"
#include "supervisor/runner_error.hpp"

namespace vessamar {

// A request with a new version-4 UUID and default options.
protocol::Request new_request();

// Sends `request` and reads one reply. Any failure, an undecodable reply
// included, is an IO error; the transport is left as it is.
asio::awaitable<Result<protocol::ResponseEnvelope, RunnerError>> send_request(
    Transport& transport, protocol::Request request);

}  // namespace vessamar
