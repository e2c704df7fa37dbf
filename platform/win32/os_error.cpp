// Win32 and Winsock error codes to error kinds, and the system's text for a
// code.

#include <winsock2.h>
#include <windows.h>

#include <fmt/format.h>

#include "platform/io_error.hpp"
#include "platform/win32/wide.hpp"

namespace vessamar::platform {

namespace {
// Missing from MinGW's headers.
constexpr DWORD error_disk_quota_exceeded = 1295;
}  // namespace

// Maps a Win32 or Winsock code to an ErrorKind by exact match on its value; a code listed in no
// case falls through to Uncategorized.
ErrorKind kind_of_os_error(int code) {
  // The int is read back as a DWORD, which undoes the cast in last_os_error_code: a code above
  // INT_MAX arrives as a negative int and still matches its case here.
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ErrorKind::NotFound;
    case ERROR_ACCESS_DENIED: return ErrorKind::PermissionDenied;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return ErrorKind::AlreadyExists;
    // ERROR_NO_DATA: the other end of a pipe is being closed.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return ErrorKind::BrokenPipe;
    case ERROR_PIPE_BUSY:
    case ERROR_BUSY: return ErrorKind::ResourceBusy;
    case ERROR_PIPE_NOT_CONNECTED: return ErrorKind::NotConnected;
    case ERROR_INVALID_PARAMETER: return ErrorKind::InvalidInput;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return ErrorKind::InvalidFilename;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ErrorKind::OutOfMemory;
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
    case ERROR_TIMEOUT: return ErrorKind::TimedOut;
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_NOT_SUPPORTED: return ErrorKind::Unsupported;
    case ERROR_HOST_UNREACHABLE: return ErrorKind::HostUnreachable;
    case ERROR_NETWORK_UNREACHABLE: return ErrorKind::NetworkUnreachable;
    case ERROR_DIRECTORY: return ErrorKind::NotADirectory;
    case ERROR_DIR_NOT_EMPTY: return ErrorKind::DirectoryNotEmpty;
    case ERROR_WRITE_PROTECT: return ErrorKind::ReadOnlyFilesystem;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ErrorKind::StorageFull;
    case ERROR_SEEK_ON_DEVICE: return ErrorKind::NotSeekable;
    case error_disk_quota_exceeded: return ErrorKind::QuotaExceeded;
    case ERROR_FILE_TOO_LARGE: return ErrorKind::FileTooLarge;
    case ERROR_POSSIBLE_DEADLOCK: return ErrorKind::Deadlock;
    case ERROR_NOT_SAME_DEVICE: return ErrorKind::CrossesDevices;
    case ERROR_TOO_MANY_LINKS: return ErrorKind::TooManyLinks;
    case ERROR_HANDLE_EOF: return ErrorKind::UnexpectedEof;

    // The Winsock values share this switch with the Win32 values above. None of them can equal a
    // Win32 case, or the switch would not compile. WSAEACCES and ERROR_ACCESS_DENIED both end as
    // PermissionDenied.
    case WSAEACCES: return ErrorKind::PermissionDenied;
    case WSAEADDRINUSE: return ErrorKind::AddrInUse;
    case WSAEADDRNOTAVAIL: return ErrorKind::AddrNotAvailable;
    case WSAECONNABORTED: return ErrorKind::ConnectionAborted;
    case WSAECONNREFUSED: return ErrorKind::ConnectionRefused;
    case WSAECONNRESET: return ErrorKind::ConnectionReset;
    case WSAEINVAL: return ErrorKind::InvalidInput;
    case WSAENOTCONN: return ErrorKind::NotConnected;
    case WSAEWOULDBLOCK: return ErrorKind::WouldBlock;
    case WSAETIMEDOUT: return ErrorKind::TimedOut;
    case WSAEHOSTUNREACH: return ErrorKind::HostUnreachable;
    case WSAENETDOWN: return ErrorKind::NetworkDown;
    case WSAENETUNREACH: return ErrorKind::NetworkUnreachable;
    case WSAEDQUOT: return ErrorKind::QuotaExceeded;
    case WSAEINTR: return ErrorKind::Interrupted;

    // Among the rest, ERROR_BAD_EXE_FORMAT: no kind says more than the
    // system's own text for it.
    default: return ErrorKind::Uncategorized;
  }
}

// Gets the system's text for `code` in the default language, with inserts left unexpanded. If the
// lookup fails or the text cannot be converted, the result is a fallback that still names the
// code.
std::string os_error_message(int code) {
  wchar_t buffer[2048];
  // Gives the number of UTF-16 units stored, without the terminating NUL, or 0 on failure.
  const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, static_cast<DWORD>(code), 0, buffer,
                                     static_cast<DWORD>(std::size(buffer)), nullptr);
  // GetLastError is read here, before any other call, so it still holds FormatMessageW's own
  // failure code.
  if (units == 0) {
    return fmt::format("OS Error {} (FormatMessageW() returned error {})", code, GetLastError());
  }
  // Only `units` are viewed. The loop below then drops every trailing CR and LF, so "x.\r\n"
  // becomes "x." and the text fits inside a longer line.
  std::wstring_view text(buffer, units);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.remove_suffix(1);
  // from_wide gives no value for text it cannot convert; the code is then reported without its
  // message.
  if (auto utf8 = win32::from_wide(text)) return *std::move(utf8);
  return fmt::format("OS Error {} (its message is not valid UTF-16)", code);
}

// Must be called before any other system call on the same thread, since such a call may replace
// the last error.
int last_os_error_code() { return static_cast<int>(GetLastError()); }

}  // namespace vessamar::platform
