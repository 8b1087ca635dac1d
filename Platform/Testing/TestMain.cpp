// Gives every test case its own temporary system root and working folder, removed afterwards
// (kept when ZTC_KEEP_TEST_ROOT is set, for a look after a failure).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Testing/TestEnvironment.h"

namespace {

class FreshSystemRoot : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ztc-root-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    std::filesystem::create_directories(root_ / "work");
    setenv("ZTC_SYSTEM_ROOT", root_.c_str(), 1);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ / "work");
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    if (!std::getenv("ZTC_KEEP_TEST_ROOT")) std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path previous_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSystemRoot);
  return RUN_ALL_TESTS();
}
