// Reads the memory counters of another process (GetProcessMemoryInfo): for
// each process of the given image name, or the given process id, or this
// process itself ("self", to compare with), one line
//   <pid> <private bytes> <pagefile bytes> <working set bytes> <peak working set bytes>
// Windows counts private and pagefile bytes alike; Wine 8 fills only the
// pagefile bytes (from the Linux RssAnon) and leaves the private bytes 0.
// Exit 3 when no such process runs, 1 when its counters cannot be read.
//   working_set <image name, e.g. vessamar.exe | process id | self>

#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Ids of the running processes whose image is `name` (case folded).
std::vector<DWORD> processes_named(const wchar_t* name) {
  std::vector<DWORD> found;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (CompareStringOrdinal(entry.szExeFile, -1, name, -1, TRUE) == CSTR_EQUAL) {
      found.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return found;
}

bool report(DWORD pid) {
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (process == nullptr) {
    std::fprintf(stderr, "OpenProcess %lu: error %lu\n", pid, GetLastError());
    return false;
  }
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  const BOOL read = GetProcessMemoryInfo(
      process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  const DWORD error = GetLastError();
  CloseHandle(process);
  if (!read) {
    std::fprintf(stderr, "GetProcessMemoryInfo %lu: error %lu\n", pid, error);
    return false;
  }
  std::printf("%lu %llu %llu %llu %llu\n", pid,
              static_cast<unsigned long long>(counters.PrivateUsage),
              static_cast<unsigned long long>(counters.PagefileUsage),
              static_cast<unsigned long long>(counters.WorkingSetSize),
              static_cast<unsigned long long>(counters.PeakWorkingSetSize));
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: working_set <image name | process id | self>\n");
    return 2;
  }
  const std::wstring which = argv[1];
  if (which == L"self") return report(GetCurrentProcessId()) ? 0 : 1;
  wchar_t* end = nullptr;
  const unsigned long pid = std::wcstoul(argv[1], &end, 10);
  const bool numeric = *argv[1] != L'\0' && *end == L'\0';
  const std::vector<DWORD> pids =
      numeric ? std::vector<DWORD>{static_cast<DWORD>(pid)} : processes_named(argv[1]);
  if (pids.empty()) {
    std::fprintf(stderr, "no process %ls\n", argv[1]);
    return 3;
  }
  bool all = true;
  for (const DWORD each : pids) all = report(each) && all;
  return all ? 0 : 1;
}
