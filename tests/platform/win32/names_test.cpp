// Endpoint names, error kinds and texts, and the login name.
#include <winsock2.h>
#include <windows.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/endpoint_name.hpp"
#include "platform/io_error.hpp"
#include "platform/login_name.hpp"
#include "platform/win32/worker_pipe_name.hpp"

namespace vessamar::platform {
namespace {

// The debug form wraps the full pipe path, with its trailing nul, in Name(NamedPipe("...")),
// escaping backslashes, quotes and the nul, while bytes beyond ASCII appear unchanged.
TEST(EndpointName, DebugFormEscapesThePathAndShowsItsNul) {
  struct Case {
    std::string_view name;
    std::string_view shown;
  };
  const Case cases[] = {
      {"vessamar_bob.sock", R"(Name(NamedPipe("\\\\.\\pipe\\vessamar_bob.sock\0")))"},
      {"vessamar_Bob.sock", R"(Name(NamedPipe("\\\\.\\pipe\\vessamar_Bob.sock\0")))"},
      {"vessamar_O'Neil.sock", R"(Name(NamedPipe("\\\\.\\pipe\\vessamar_O\'Neil.sock\0")))"},
      {"vessamar_Zo\xc3\xab.sock",
       "Name(NamedPipe(\"\\\\\\\\.\\\\pipe\\\\vessamar_Zo\xc3\xab.sock\\0\"))"},
  };
  for (const auto& c : cases) {
    const auto name = EndpointName::make(c.name);
    ASSERT_TRUE(name.ok()) << c.name;
    EXPECT_EQ(fmt::format("{}", name.value()), c.shown);
    // endpoint_name gives back the name exactly as given, without the pipe prefix or the nul.
    EXPECT_EQ(name->endpoint_name(), c.name);
  }
}

TEST(EndpointName, InteriorNulIsReportedAtItsUtf16Position) {
  struct Case {
    std::string_view name;
    std::size_t position;  // prefix `\\.\pipe\` is 9 units
  };
  const Case cases[] = {
      {std::string_view("\0", 1), 9},
      {std::string_view("vessamar_\0bob", 13), 18},
      // U+1F600 is 4 bytes of UTF-8 but 2 units of UTF-16.
      {std::string_view("\xf0\x9f\x98\x80\0", 5), 11},
  };
  // Worked case: in "vessamar_\0bob" the nul is 9 units into the name, and the 9-unit prefix puts
  // it at 18.
  for (const auto& c : cases) {
    const auto name = EndpointName::make(c.name);
    ASSERT_FALSE(name.ok());
    EXPECT_EQ(name.error().kind(), ErrorKind::InvalidInput);
    // The whole message text is fixed, so only the position may vary between cases.
    EXPECT_EQ(
        name.error().message(),
        fmt::format("invalid named pipe path: invalid nul value found at position {}", c.position));
  }
}

// WSAECONNRESET is a Winsock code, so kind_of_os_error must map socket errors as well;
// ERROR_BAD_EXE_FORMAT stands for a code with no kind of its own.
TEST(OsError, KindsOfSystemCodes) {
  struct Case {
    DWORD code;
    ErrorKind kind;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, ErrorKind::NotFound},
      {ERROR_PATH_NOT_FOUND, ErrorKind::NotFound},
      {ERROR_ACCESS_DENIED, ErrorKind::PermissionDenied},
      {ERROR_BROKEN_PIPE, ErrorKind::BrokenPipe},
      {ERROR_NO_DATA, ErrorKind::BrokenPipe},
      {ERROR_PIPE_BUSY, ErrorKind::ResourceBusy},
      {ERROR_ALREADY_EXISTS, ErrorKind::AlreadyExists},
      {ERROR_FILE_EXISTS, ErrorKind::AlreadyExists},
      {ERROR_INVALID_PARAMETER, ErrorKind::InvalidInput},
      {WSAECONNRESET, ErrorKind::ConnectionReset},
      {ERROR_BAD_EXE_FORMAT, ErrorKind::Uncategorized},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kind_of_os_error(static_cast<int>(c.code)), c.kind) << c.code;
  }
}

// Looks the code up in the system message table in the default language; the result is empty if
// FormatMessageW writes nothing, which the caller asserts against.
std::wstring system_text(DWORD code) {
  wchar_t buffer[1024];
  const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, buffer, 1024, nullptr);
  return std::wstring(buffer, units);
}

// System texts end with a line break, and os_error_message must return them with every trailing \r
// and \n removed.
TEST(OsError, MessageIsTheSystemTextWithoutLineEnd) {
  for (const DWORD code : {ERROR_ACCESS_DENIED, ERROR_PIPE_BUSY, ERROR_FILE_NOT_FOUND}) {
    std::wstring expected = system_text(code);
    ASSERT_FALSE(expected.empty());
    while (expected.back() == L'\n' || expected.back() == L'\r') expected.pop_back();
    // The texts checked here are ASCII on Windows and under Wine.
    const std::string message = os_error_message(static_cast<int>(code));
    // Widening each byte to wchar_t matches only for ASCII text, as the comment above notes.
    EXPECT_EQ(std::wstring(message.begin(), message.end()), expected);
  }
}

TEST(OsError, UnknownCodeStillGivesAText) {
  // For a code with no system text, the message must still contain the code's decimal digits.
  const std::string message = os_error_message(0x2000abcd);
  EXPECT_NE(message.find(std::to_string(0x2000abcd)), std::string::npos) << message;
}

TEST(OsError, LastErrorAndDebugForm) {
  SetLastError(ERROR_ACCESS_DENIED);
  const IoError e = IoError::last_os_error();
  // os_code keeps the raw DWORD, 5 for ERROR_ACCESS_DENIED.
  EXPECT_EQ(e.os_code(), 5);
  EXPECT_EQ(e.kind(), ErrorKind::PermissionDenied);
  // The doubled braces are fmt escapes for literal { and }.
  EXPECT_EQ(fmt::format("{}", e),
            fmt::format("Os {{ code: 5, kind: PermissionDenied, message: \"{}\" }}",
                        os_error_message(5)));
}

TEST(LoginName, IsReadFromTheSystem) {
  const auto name = login_name();
  // The login name must be present, non-empty and free of nul.
  ASSERT_TRUE(name.has_value());
  EXPECT_FALSE(name->empty());
  EXPECT_EQ(name->find('\0'), std::string::npos);
}

// Nobody can take a worker pipe's name before the supervisor does: each
// name is new and holds 128 random bits.
TEST(WorkerPipeName, IsFreshAndRandomEachTime) {
  // Matches the full pipe path: 32 lowercase hex digits, which is 128 bits, then -in or -out.
  const std::wregex shape(LR"(\\\\\.\\pipe\\vessamar-worker-[0-9a-f]{32}-(in|out))");
  std::set<std::wstring> seen;
  // Each direction is asked for twice, so even the same direction must produce a new name; a
  // repeat would make insert's second value false.
  for (const wchar_t* direction : {L"in", L"out", L"in", L"out"}) {
    const auto name = win32::worker_pipe_name(direction);
    ASSERT_TRUE(name.ok()) << fmt::format("{}", name.error());
    const std::wstring& text = name.value();
    EXPECT_TRUE(std::regex_match(text, shape)) << std::string(text.begin(), text.end());
    EXPECT_TRUE(text.ends_with(std::wstring(L"-") + direction));
    EXPECT_TRUE(seen.insert(text).second);
  }
}

}  // namespace
}  // namespace vessamar::platform
