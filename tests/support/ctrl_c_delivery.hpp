#pragma once
// A Ctrl-C delivered the way the system delivers it (SIGINT; on Windows the
// console handler called on a thread of its own). One source file per
// platform, chosen by the build.

namespace vessamar::test {

// Delivers one Ctrl-C; gives whether the process took it. A Ctrl-C that
// nobody took would end the process, so it is not sent then.
bool deliver_ctrl_c();

}  // namespace vessamar::test
