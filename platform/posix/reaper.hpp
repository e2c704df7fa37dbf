#pragma once
// Children that no ChildProcess waits for any more are reaped when they end,
// so that none is left a zombie. As process 1 (the main process of a
// container) the supervisor also reaps every orphan that the kernel hands to
// it. A worker that a ChildProcess still waits for is never touched: its exit
// is that ChildProcess's to take.

#include <sys/types.h>

#include <asio/io_context.hpp>

namespace vessamar::platform::posix {

// The ChildProcess for `pid` takes its exit; the reaper leaves it alone.
void claim_child(pid_t pid);
// The ChildProcess reaped `pid`, or no longer waits for it.
void release_child(pid_t pid);
// Nobody waits for `pid` any more: reap it when it ends.
void adopt_child(asio::io_context& context, pid_t pid);
// Process 1 only: reap every child that nobody claims, from now on.
void reap_orphans(asio::io_context& context);

}  // namespace vessamar::platform::posix
