#pragma once
// A folder of the running test's own for the files it writes. CTest runs
// every test, each parameterised instance too, as a process of its own
// beside others, and another build tree may be running the same tests at
// the same time: a fixed file name in the temporary folder is shared by
// all of them. The folder's name starts with the test's full name, so that
// one left behind says whose it was, and mkdtemp makes it unique. It goes,
// with all it holds, when the test is done with it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace mcs51test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string name = "test";
    if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info()) {
      name = std::string(test->test_suite_name()) + "." + test->name();
    }
    // Instances are named "Suite/Test/param": no slashes in a file name.
    for (char& c : name) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == '-';
      if (!plain) c = '_';
    }
    std::string pattern = (std::filesystem::path(testing::TempDir()) / (name + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("mkdtemp", pattern, std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file named `name` in the folder.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace mcs51test
