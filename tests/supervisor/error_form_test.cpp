// The debug forms of the supervisor's errors, as the exit reports show them.

#include <gtest/gtest.h>

#include "platform/io_error.hpp"
#include "supervisor/main_body.hpp"

namespace vessamar {
namespace {

// One error value and the debug text it must format to.
struct Case {
  MainError error;
  const char* text;
};

TEST(DebugForm, ExitReportValues) {
  // An error made with a message prints as Error { kind, message }.
  const IoError eof = IoError::with_message(ErrorKind::UnexpectedEof, "early eof");
  // Each variant prints as Name(inner) and a variant without fields as its bare name; join ids
  // print as Id(n), an absent fault message as "..", and quotes inside strings are escaped.
  const Case cases[] = {
      {MainError(MainError::VessamarRunner{RunnerError(RunnerError::FramewrightNotFound{})}),
       "VessamarRunner(FramewrightNotFound)"},
      {MainError(MainError::VessamarRunner{RunnerError(RunnerError::FramewrightProcess{})}),
       "VessamarRunner(FramewrightProcess)"},
      {MainError(MainError::VessamarRunner{
           RunnerError(RunnerError::Join{JoinError(JoinError::Cancelled{7})})}),
       "VessamarRunner(Join(Cancelled(Id(7))))"},
      {MainError(MainError::VessamarRunner{
           RunnerError(RunnerError::Join{JoinError(JoinError::Fault{3, "a \"b\""})})}),
       "VessamarRunner(Join(Fault(Id(3), \"a \\\"b\\\"\")))"},
      {MainError(MainError::VessamarRunner{
           RunnerError(RunnerError::Join{JoinError(JoinError::Fault{4, std::nullopt})})}),
       "VessamarRunner(Join(Fault(Id(4), ..)))"},
      {MainError(MainError::VessamarRunner{RunnerError(RunnerError::IO{eof})}),
       "VessamarRunner(IO(Error { kind: UnexpectedEof, message: \"early eof\" }))"},
      {MainError(MainError::CreateListener{
           ListenerError(ListenerError::IO{IoError::from_kind(ErrorKind::Other)})}),
       "CreateListener(IO(Kind(Other)))"},
      {MainError(MainError::CreateListener{
           ListenerError(ListenerError::Pipe{PipeError(PipeError::IOError{IoError::custom(
               ErrorKind::InvalidInput, "invalid nul value found at position 3")})})}),
       "CreateListener(Pipe(IOError(Custom { kind: InvalidInput, error: \"invalid nul value "
       "found at position 3\" })))"},
  };
  // Formatting with "{}" gives the debug form.
  for (const auto& c : cases) EXPECT_EQ(fmt::format("{}", c.error), c.text);
}

TEST(DebugForm, OsErrorNamesCodeKindAndSystemText) {
  // OS code 2 must map to the kind NotFound.
  const IoError e = IoError::os(2);
  const std::string text = fmt::format("{}", e);
  // The system's text for the code varies by platform, so the expected string takes it from
  // os_error_message; the doubled braces are literal.
  EXPECT_EQ(text, fmt::format("Os {{ code: 2, kind: NotFound, message: \"{}\" }}",
                              platform::os_error_message(2)));
}

}  // namespace
}  // namespace vessamar
