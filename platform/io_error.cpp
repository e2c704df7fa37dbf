/*
 * Builds and describes I/O errors held as a variant of four shapes: a bare kind, a kind with a
 * fixed C string, a kind with owned text, or a raw system code. Only the first three store their
 * kind. An Os error keeps just its code and asks the platform for its kind and message each time
 * they are needed. from_error_code sorts incoming error codes into these shapes, and fmt_debug
 * renders each shape under its own debug name using kind_name.
 */
#include "platform/io_error.hpp"

#include <asio/error.hpp>

namespace vessamar {

std::string_view kind_name(ErrorKind kind) {
  // Listed in the enum's declaration order, since a kind's numeric value indexes this table. The
  // static_assert below checks only the count, so reordering either list would mislabel kinds
  // without any error.
  static constexpr std::string_view names[] = {
      "NotFound",
      "PermissionDenied",
      "ConnectionRefused",
      "ConnectionReset",
      "HostUnreachable",
      "NetworkUnreachable",
      "ConnectionAborted",
      "NotConnected",
      "AddrInUse",
      "AddrNotAvailable",
      "NetworkDown",
      "BrokenPipe",
      "AlreadyExists",
      "WouldBlock",
      "NotADirectory",
      "IsADirectory",
      "DirectoryNotEmpty",
      "ReadOnlyFilesystem",
      "StaleNetworkFileHandle",
      "InvalidInput",
      "InvalidData",
      "TimedOut",
      "WriteZero",
      "StorageFull",
      "NotSeekable",
      "QuotaExceeded",
      "FileTooLarge",
      "ResourceBusy",
      "ExecutableFileBusy",
      "Deadlock",
      "CrossesDevices",
      "TooManyLinks",
      "InvalidFilename",
      "ArgumentListTooLong",
      "Interrupted",
      "Unsupported",
      "UnexpectedEof",
      "OutOfMemory",
      "Other",
      "Uncategorized",
  };
  static_assert(std::size(names) == static_cast<std::size_t>(ErrorKind::Uncategorized) + 1);
  return names[static_cast<std::size_t>(kind)];
}

IoError IoError::from_kind(ErrorKind kind) { return IoError(Simple{kind}); }

IoError IoError::with_message(ErrorKind kind, const char* message) {
  return IoError(SimpleMessage{kind, message});
}

IoError IoError::custom(ErrorKind kind, std::string error) {
  return IoError(Custom{kind, std::move(error)});
}

IoError IoError::os(int code) { return IoError(Os{code}); }

IoError IoError::last_os_error() { return os(platform::last_os_error_code()); }

// Codes of any other category, such as Asio's own, become Custom with kind Other and the
// category's message text, so their os_code() is -1.
IoError IoError::from_error_code(const std::error_code& ec) {
  // Asio reports system codes in a category of its own.
  if (ec.category() == std::system_category() || ec.category() == std::generic_category() ||
      ec.category() == asio::error::get_system_category()) {
    return os(ec.value());
  }
  return custom(ErrorKind::Other, ec.message());
}

ErrorKind IoError::kind() const {
  struct Visitor {
    ErrorKind operator()(const Simple& s) const { return s.kind; }
    ErrorKind operator()(const SimpleMessage& s) const { return s.kind; }
    ErrorKind operator()(const Custom& c) const { return c.kind; }
    ErrorKind operator()(const Os& o) const { return platform::kind_of_os_error(o.code); }
  };
  return std::visit(Visitor{}, repr_);
}

int IoError::os_code() const {
  const auto* o = std::get_if<Os>(&repr_);
  return o ? o->code : -1;
}

std::string_view IoError::message() const {
  if (const auto* s = std::get_if<SimpleMessage>(&repr_)) return s->message;
  if (const auto* c = std::get_if<Custom>(&repr_)) return c->error;
  // Simple and Os give an empty view; an Os error's system text appears only in its debug form.
  return {};
}

text::WriteResult IoError::fmt_debug(text::DebugSink& sink) const {
  struct Visitor {
    text::DebugSink& sink;
    text::WriteResult operator()(const Simple& s) const {
      return text::debug_tuple(sink, "Kind").field(text::Verbatim{kind_name(s.kind)}).finish();
    }
    text::WriteResult operator()(const SimpleMessage& s) const {
      return text::debug_struct(sink, "Error")
          .field("kind", text::Verbatim{kind_name(s.kind)})
          .field("message", s.message)
          .finish();
    }
    text::WriteResult operator()(const Custom& c) const {
      return text::debug_struct(sink, "Custom")
          .field("kind", text::Verbatim{kind_name(c.kind)})
          .field("error", c.error)
          .finish();
    }
    // Kind and message are looked up from the code at formatting time, so they follow the
    // platform's translation of the code rather than anything stored at creation.
    text::WriteResult operator()(const Os& e) const {
      return text::debug_struct(sink, "Os")
          .field("code", e.code)
          .field("kind", text::Verbatim{kind_name(platform::kind_of_os_error(e.code))})
          .field("message", platform::os_error_message(e.code))
          .finish();
    }
  };
  return std::visit(Visitor{sink}, repr_);
}

}  // namespace vessamar
