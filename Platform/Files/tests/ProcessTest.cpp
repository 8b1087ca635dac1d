/*
 * Covers splitting a Windows parameter string into arguments and starting programs with the
 * result. A small helper program writes its working folder and arguments to echo.out in that
 * folder, and ReadEcho turns the file back into a list. The same case table feeds the splitter
 * alone and a real child process, so both must agree. SpawnProgram leaves a child that the test
 * reaps with Wait; after StartProgram and ShellExecute the tests poll with WaitUntil instead.
 */
#include "Platform/Files/Process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Platform/Files/LastError.h"
#include "Platform/Files/Paths.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

struct SplitCase {
  const char* line;
  Arguments arguments;
};

// Backslashes count as escapes only in front of a quote: each pair gives one backslash, and an odd
// one left over makes the quote literal. Three and a quote give one backslash and a quote
// character; four and a quote give two backslashes and open quoting. Shell characters such as $, ;
// and | must come through as plain text.
const SplitCase kSplitCases[] = {
    {"", {}},
    {"   \t ", {}},
    {"-i \"C:\\img\\photo.bmp\" -o \"C:\\img\\photo.jp2\" -rate 1.000000,0.166667 Clayers=6",
     {"-i", "C:\\img\\photo.bmp", "-o", "C:\\img\\photo.jp2", "-rate", "1.000000,0.166667", "Clayers=6"}},
    {"C:\\frames\\Temp_3.JP2", {"C:\\frames\\Temp_3.JP2"}},  // backslashes without a quote stay
    {"\"abc\" d e", {"abc", "d", "e"}},
    {"a\\\\b d\"e f\"g h", {"a\\\\b", "de fg", "h"}},
    {"a\\\\\\\"b c d", {"a\\\"b", "c", "d"}},
    {"a\\\\\\\\\"b c\" d e", {"a\\\\b c", "d", "e"}},
    {"\"C:\\dir\\\" next", {"C:\\dir\" next"}},  // \" inside quotes is a literal quote
    {"\"C:\\dir\\\\\" next", {"C:\\dir\\", "next"}},
    {"a \"\" b", {"a", "", "b"}},
    {"a\"b\"\" c d", {"ab\"", "c", "d"}},  // "" inside quotes: a quote, and quoting ends
    {"\"a b\"c  \t d", {"a bc", "d"}},
    {"$HOME 'x y' ;rm -rf `z` |", {"$HOME", "'x", "y'", ";rm", "-rf", "`z`", "|"}},
    {"trailing\\", {"trailing\\"}},
};

TEST(Process, SplitsParameterStringsByTheWindowsRules) {
  for (const auto& c : kSplitCases) EXPECT_EQ(ztc::files::SplitCommandLine(c.line), c.arguments) << c.line;
}

// Each part ends with a null byte, so empty arguments survive: the text /dir, null, a, null, null
// gives "/dir", "a" and "". Text after the last null is dropped, and a file that cannot be opened
// gives an empty list.
Arguments ReadEcho(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Arguments parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  return parts;
}

// Reaps the child and returns its exit code. Exit codes run from 0 to 255, so -1 can stand for a
// failed wait or a child ended by a signal.
int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tests the condition before each sleep, so one that already holds costs no delay. 2000 rounds of
// 10 ms give up after about 20 seconds.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Process, ProgramReceivesEachArgumentUnchangedInItsFolder) {
  const fs::path folder = ztc::testing::SystemRoot() / "C/Program Files/Tools";
  fs::create_directories(folder);
  // "X.exe" that does not exist falls back to "X".
  const std::string program = (ztc::testing::BinaryDir() / "ztc_files_test_echo").string() + ".exe";
  for (const auto& c : kSplitCases) {
    // Without this, a child that wrote nothing would pass on the file of the previous case.
    fs::remove(folder / "echo.out");
    pid_t pid = -1;
    ASSERT_EQ(ztc::files::SpawnProgram(program, c.line, "C:\\Program Files\\Tools", &pid), 0u);
    // Waiting for the exit comes before reading, so that echo.out is complete.
    ASSERT_EQ(Wait(pid), 0);
    Arguments echoed = ReadEcho(folder / "echo.out");
    ASSERT_FALSE(echoed.empty());
    // The first part is the folder the child ran in, expected with links resolved. It is then
    // removed so that the rest lines up with the case's arguments.
    EXPECT_EQ(fs::path(echoed.front()), fs::canonical(folder));
    echoed.erase(echoed.begin());
    EXPECT_EQ(echoed, c.arguments) << c.line;
  }
}

TEST(Process, ProgramsAreFoundOnThePathAndStartedWithoutWaiting) {
  const std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (ztc::testing::BinaryDir().string() + ":" + savedPath).c_str(), 1);
  EXPECT_EQ(ztc::files::FindProgram(".\\ztc_files_test_echo.exe"),
            (ztc::testing::BinaryDir() / "ztc_files_test_echo").string());

  pid_t pid = -1;
  ASSERT_EQ(ztc::files::StartProgram("ztc_files_test_echo.exe", "\"one two\" $x", "", &pid), 0u);
  setenv("PATH", savedPath.c_str(), 1);
  ASSERT_TRUE(WaitUntil([] { return fs::exists("echo.out"); }));
  Arguments echoed = ReadEcho("echo.out");
  EXPECT_EQ(Arguments(echoed.begin() + 1, echoed.end()), (Arguments{"one two", "$x"}));
  // Nobody here waits for the child, yet it leaves no zombie behind.
  const fs::path proc = "/proc/" + std::to_string(pid);
  // An exited child keeps its /proc entry until it is reaped, so the entry's disappearance shows
  // both the exit and the reaping.
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(proc); }));
}

// A relative program path names the program in the folder it starts in, wherever the caller stands.
TEST(Process, RelativeProgramPathIsFoundInTheFolderItStartsIn) {
  const fs::path folder = ztc::testing::SystemRoot() / "C/Program Files/Tools";
  fs::create_directories(folder);
  fs::copy_file(ztc::testing::BinaryDir() / "ztc_files_test_echo", folder / "tool");
  // If both folders were the same, finding the tool would not show which of them was searched.
  ASSERT_NE(fs::current_path(), fs::canonical(folder));
  HINSTANCE result = ShellExecute(nullptr, "open", ".\\tool.exe", "-x", "C:\\Program Files\\Tools", SW_HIDE);
  // ShellExecute signals success by a value above 32; smaller values are error codes.
  EXPECT_GT(reinterpret_cast<LONG_PTR>(result), 32);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder / "echo.out"); }));
  EXPECT_EQ(ReadEcho(folder / "echo.out").back(), "-x");
  EXPECT_FALSE(fs::exists("echo.out"));
}

TEST(Process, MissingProgramOrFolderIsReported) {
  EXPECT_EQ(ztc::files::StartProgram(".\\no_such_tool.exe", "-x", ""),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  const std::string program = (ztc::testing::BinaryDir() / "ztc_files_test_echo").string();
  // The program exists here, so the error must come from the missing start folder.
  EXPECT_EQ(ztc::files::StartProgram(program, "", "C:\\No Folder"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  HINSTANCE result = ShellExecute(nullptr, "open", ".\\no_such_tool.exe", "", nullptr, SW_HIDE);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(result), SE_ERR_FNF);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  result = ShellExecute(nullptr, "open", program.c_str(), "a", nullptr, SW_SHOWNORMAL);
  EXPECT_GT(reinterpret_cast<LONG_PTR>(result), 32);
  // With a null folder the child starts in the caller's current folder, which is where its output
  // appears.
  EXPECT_TRUE(WaitUntil([] { return fs::exists("echo.out"); }));
}

}  // namespace
