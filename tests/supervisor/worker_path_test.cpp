// Which candidate becomes the worker's path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "supervisor/manager.hpp"
#include "symlink.hpp"
#include "unique_name.hpp"

namespace vessamar {
namespace {

namespace fs = std::filesystem;

// Kinds of entry a case can place at a candidate path.
enum class Entry { file, directory, link_to_file, link_to_directory, dangling_link };

// `entries` are made in order; `chosen` is the exact expected path string, or nothing when no
// candidate qualifies.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, Entry>> entries;
  std::optional<std::string> chosen;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WorkerPath : public ::testing::TestWithParam<Case> {
 protected:
  // The candidates are relative paths, so each case runs with a fresh temporary directory, already
  // holding both target folders, as its working directory; the previous one is restored in
  // TearDown.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() / test::unique_name("vessamar-path");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "target" / "debug");
    fs::create_directories(dir_ / "target" / "release");
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  fs::path old_cwd_, dir_;
};

// Links use absolute targets inside `target`, so they resolve from any directory; the dangling
// link's target is never created.
void make(const std::string& path, Entry entry) {
  switch (entry) {
    case Entry::file: std::ofstream(path) << "x"; break;
    case Entry::directory: fs::create_directories(path); break;
    case Entry::link_to_file:
      std::ofstream("target/real") << "x";
      test::make_symlink(fs::absolute("target/real"), path);
      break;
    case Entry::link_to_directory:
      fs::create_directories("target/folder");
      test::make_symlink(fs::absolute("target/folder"), path);
      break;
    case Entry::dangling_link: test::make_symlink(fs::absolute("target/missing"), path); break;
  }
}

TEST_P(WorkerPath, Chooses) {
  for (const auto& [path, entry] : GetParam().entries) {
    try {
      make(path, entry);
    } catch (const fs::filesystem_error& e) {
      GTEST_SKIP() << "cannot make " << path << ": " << e.what();
    }
  }
  const auto chosen = find_framewright();
  if (GetParam().chosen) {
    ASSERT_TRUE(chosen.has_value());
    // Compared as strings, so the chosen path must keep the exact "./target/…" form.
    EXPECT_EQ(chosen->string(), *GetParam().chosen);
  } else {
    // The message is built only when the expectation fails, that is, only when `chosen` holds a
    // value.
    EXPECT_FALSE(chosen.has_value()) << chosen->string();
  }
}

const std::string debug = "./target/debug/framewright";
const std::string release = "./target/release/framewright";

// Debug wins over release; a directory, a dangling link, a link to a directory or a `.exe` name is
// never chosen, while a link to a file is chosen under the link's own path.
INSTANTIATE_TEST_SUITE_P(
    Candidates, WorkerPath,
    ::testing::Values(
        Case{"both", {{debug, Entry::file}, {release, Entry::file}}, debug},
        Case{"release_only", {{release, Entry::file}}, release},
        Case{"debug_is_directory", {{debug, Entry::directory}, {release, Entry::file}}, release},
        Case{"exe_names_only",
             {{debug + ".exe", Entry::file}, {release + ".exe", Entry::file}},
             std::nullopt},
        Case{"link_to_file", {{debug, Entry::link_to_file}}, debug},
        Case{"dangling_link", {{debug, Entry::dangling_link}}, std::nullopt},
        Case{"dangling_link_then_release",
             {{debug, Entry::dangling_link}, {release, Entry::file}},
             release},
        Case{"link_to_directory",
             {{debug, Entry::link_to_directory}, {release, Entry::file}},
             release},
        Case{"none", {}, std::nullopt}),
    test::CaseName{});

}  // namespace
}  // namespace vessamar
