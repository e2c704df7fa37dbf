#pragma once
// The I/O error of every failed system, pipe, process or stream operation:
// a kind with nothing, a fixed message, a wrapped text, or a system error code.
// Each platform translates its own codes into kinds at the boundary
// (platform/<os>/os_error.cpp).

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "text/debug_form.hpp"

namespace vessamar {

enum class ErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  HostUnreachable,
  NetworkUnreachable,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  NetworkDown,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  QuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  Other,
  Uncategorized,
};

std::string_view kind_name(ErrorKind kind);

class IoError {
 public:
  // Debug form `Kind(K)`.
  static IoError from_kind(ErrorKind kind);
  // Debug form `Error { kind: K, message: "m" }`; `message` must outlive the error.
  static IoError with_message(ErrorKind kind, const char* message);
  // Debug form `Custom { kind: K, error: "text" }`.
  static IoError custom(ErrorKind kind, std::string error);
  // Debug form `Os { code: N, kind: K, message: "system text" }`.
  static IoError os(int code);
  // The calling thread's last system error (errno, or GetLastError on Windows).
  static IoError last_os_error();
  // An Asio or standard error code; system codes become `os`.
  static IoError from_error_code(const std::error_code& ec);

  ErrorKind kind() const;
  // The system code of an `os` error, or -1.
  int os_code() const;
  // The fixed message or the wrapped text, empty for the other shapes.
  std::string_view message() const;

  text::WriteResult fmt_debug(text::DebugSink& sink) const;

 private:
  struct Simple {
    ErrorKind kind;
  };
  struct SimpleMessage {
    ErrorKind kind;
    const char* message;
  };
  struct Custom {
    ErrorKind kind;
    std::string error;
  };
  struct Os {
    int code;
  };
  using Repr = std::variant<Simple, SimpleMessage, Custom, Os>;
  explicit IoError(Repr r) : repr_(std::move(r)) {}
  Repr repr_;
};

// What each platform supplies (platform/<os>/os_error.cpp).
namespace platform {
ErrorKind kind_of_os_error(int code);
std::string os_error_message(int code);
int last_os_error_code();
}  // namespace platform

}  // namespace vessamar
