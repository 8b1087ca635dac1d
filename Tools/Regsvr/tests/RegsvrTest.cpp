/*
 * Runs ztc_regsvr as a child process, checks its exit codes, and asks COM in the test process
 * whether the class can be created. What the child registers must outlast it, so the order
 * matters: register, create, release, unregister, then fail to create.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Platform/Com/tests/TestCounter.h"
#include "Platform/Testing/TestEnvironment.h"

extern char** environ;

namespace {

// Gives the child's exit code, or -1 when it cannot be started or does not exit normally. The argv
// pointers refer into the strings of arguments, so that vector must not change once they are
// taken.
int RunRegsvr(std::vector<std::string> arguments) {
  const std::string program = (ztc::testing::BinaryDir() / "ztc_regsvr").string();
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Regsvr, RegistersAndUnregistersAPluginAsItsOwnProcess) {
  const std::string plugin = (ztc::testing::BinaryDir() / "libztc_com_test_plugin.so").string();
  CComPtr<ICounter> counter;
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), REGDB_E_CLASSNOTREG);

  ASSERT_EQ(RunRegsvr({"/s", plugin}), 0);
  ASSERT_EQ(counter.CoCreateInstance(CLSID_TestCounter), S_OK);
  counter.Release();

  ASSERT_EQ(RunRegsvr({"/u", "/s", plugin}), 0);
  EXPECT_EQ(counter.CoCreateInstance(CLSID_TestCounter), REGDB_E_CLASSNOTREG);

  EXPECT_EQ(RunRegsvr({"/s", "/nonexistent/plugin.so"}), 3);
  // This library loads but lacks DllRegisterServer, hence 4 and not 3.
  EXPECT_EQ(RunRegsvr({"/s", (ztc::testing::BinaryDir() / "libztc_registry.so").string()}), 4);
  EXPECT_EQ(RunRegsvr({}), 2);
}

}  // namespace
