/*
 * Exercises the registry functions against real hive files, from this process and from spawned
 * copies of a helper program. The helper writes or checks values under HKEY_CURRENT_USER and
 * reports through its exit code or its output, which shows what other processes see and what
 * survives a kill. Other tests pin down the result codes, sizes and types callers depend on, and
 * the access rights tied to a handle. The last ones go around the API, reading or planting the
 * hive file directly, to check its text and the handling of damaged content.
 */
#include "Platform/Registry/Registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Registry/HiveFile.h"
#include "Platform/Testing/TestEnvironment.h"

// The spawned programs are given this process's environment unchanged.
extern char** environ;

namespace {

const BYTE* Bytes(const void* data) {
  return static_cast<const BYTE*>(data);
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value; after a failure the
// test goes on with whatever key holds, null at the start. The caller closes the handle.
HKEY CreateKey(HKEY parent, const char* path, REGSAM sam = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, 0, sam, nullptr, &key, nullptr), ERROR_SUCCESS);
  return key;
}

// The added 1 stores the terminating zero that c_str() guarantees, so "3" becomes two bytes. A
// null name sets the default value. A failed ASSERT leaves this helper, not the calling test.
void SetString(HKEY key, const char* name, const std::string& text) {
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, Bytes(text.c_str()), static_cast<DWORD>(text.size() + 1)),
            ERROR_SUCCESS);
}

// Returns without waiting, so several writers can run at once; each pid has to go to WaitFor
// later. The argv pointers refer to strings owned by program and arguments, which outlive the
// spawn call.
pid_t StartWriter(const std::vector<std::string>& arguments) {
  const std::string program = (ztc::testing::BinaryDir() / "ztc_registry_test_writer").string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

// Blocks until the child ends. A child ended by a signal gives -1, so a crash is not mistaken for
// exit code 0.
int WaitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Registry, ValuesSurviveIntoAnotherProcessAndBack) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Norwend\\Orvane\\Settings");
  SetString(key, "PL Device Name", "\\\\.\\plx1000");
  EXPECT_EQ(WaitFor(StartWriter(
                {"check", "SOFTWARE\\norwend\\ORVANE\\settings", "pl device name", "\\\\.\\plx1000"})),
            0);
  // The expected exit code 5 tells a missing value apart from a match, which gives 0.
  EXPECT_EQ(WaitFor(StartWriter({"check", "Software\\Norwend\\Orvane\\Settings", "Missing", "x"})), 5);

  // A value another process writes is seen by this one at once.
  EXPECT_EQ(WaitFor(StartWriter({"write", "Software\\Norwend\\Orvane\\Settings", "Child", "1"})), 0);
  // Starting at 99 shows that the query really wrote the 0 expected below; a variable starting at
  // 0 would pass even if left untouched.
  DWORD type = 0, value = 99, size = sizeof value;
  EXPECT_EQ(RegQueryValueEx(key, "Child0", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 0u);
  RegCloseKey(key);
}

TEST(Registry, ProcessesWritingOneKeyAtOnceLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kValues = 40;
  std::vector<pid_t> writers;
  // Each writer has its own name prefix, W0_ to W3_, so no two write the same value and a missing
  // one can only mean a lost update.
  for (int i = 0; i < kWriters; ++i)
    writers.push_back(
        StartWriter({"write", "Software\\Shared", "W" + std::to_string(i) + "_", std::to_string(kValues)}));
  // This process writes into the same key meanwhile.
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Shared");
  for (int i = 0; i < kValues; ++i) SetString(key, ("Parent" + std::to_string(i)).c_str(), "p");
  // The count below is final only after every writer has exited.
  for (pid_t pid : writers) EXPECT_EQ(WaitFor(pid), 0);

  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                            nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Four writers and this process store 40 values each, so 5 * 40 = 200. A hive rewritten from a
  // stale read would drop some of them.
  EXPECT_EQ(values, static_cast<DWORD>((kWriters + 1) * kValues));
  for (int i = 0; i < kWriters; ++i) {
    for (int j = 0; j < kValues; ++j) {
      DWORD value = 0, size = sizeof value;
      const std::string name = "W" + std::to_string(i) + "_" + std::to_string(j);
      EXPECT_EQ(RegQueryValueEx(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS)
          << name;
      EXPECT_EQ(value, static_cast<DWORD>(j));
    }
  }
  RegCloseKey(key);
}

TEST(Registry, AWriterKilledMidWayLosesNothingItHadWritten) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, where it reports the index of
  // each value; the child has no use for the read end.
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  const std::string program = (ztc::testing::BinaryDir() / "ztc_registry_test_writer").string();
  const char* argv[] = {program.c_str(), "write", "Software\\Crash", "V", "2000", nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the pipe would never reach end of file and the
  // draining loop after the kill would hang.
  close(output[1]);
  // Let it finish some writes, then kill it wherever it is.
  FILE* progress = fdopen(output[0], "r");
  int last = -1;
  // Stops once index 25 or higher has been reported, or at end of output if the child ended early.
  // With 2000 values requested, the kill is meant to land among the remaining writes.
  while (last < 25 && std::fscanf(progress, "%d", &last) == 1) {
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Reports may still sit in the pipe after the child's death. Reading them moves last to the
  // highest index reported; if 26 to 40 were waiting, values up to V40 must exist.
  while (std::fscanf(progress, "%d", &last) == 1) {
  }
  std::fclose(progress);
  // Without this, a child that never reported anything would leave last at -1, and the loop below
  // would check nothing.
  ASSERT_GE(last, 25);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Crash", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  for (int i = 0; i <= last; ++i) {
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueEx(key, ("V" + std::to_string(i)).c_str(), nullptr, nullptr,
                              reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS)
        << i;
  }
  // And the hive still takes writes.
  SetString(key, "After", "x");
  RegCloseKey(key);
}

TEST(Registry, QueryReportsWhatWin32Reports) {
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\TRESSIL\\Parameters");
  SetString(key, "VideoInMode", "3");  // a string where a DWORD is expected

  DWORD type = 0, word = 0, size = sizeof word;
  // A value of another type: success, the stored type, the stored bytes.
  EXPECT_EQ(RegQueryValueEx(key, "videoinmode", nullptr, &type, reinterpret_cast<BYTE*>(&word), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // The character "3" and its terminating zero make two bytes, which fit the four-byte DWORD
  // buffer, so the type mismatch alone is no error.
  EXPECT_EQ(size, 2u);

  // A buffer too short: ERROR_MORE_DATA, the size needed and the type.
  SetString(key, "Long", std::string(300, 'a'));
  char buffer[260];
  size = sizeof buffer;
  type = 0;
  EXPECT_EQ(RegQueryValueEx(key, "Long", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_MORE_DATA);
  // 300 characters plus the terminating zero; the 260-byte buffer can't hold them.
  EXPECT_EQ(size, 301u);
  EXPECT_EQ(type, REG_SZ);
  // No buffer: the size only.
  size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "Long", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 301u);

  // Missing value, missing key.
  size = sizeof word;
  EXPECT_EQ(RegQueryValueEx(key, "PLL_HD", nullptr, &type, reinterpret_cast<BYTE*>(&word), &size),
            ERROR_FILE_NOT_FOUND);
  HKEY missing = nullptr;
  EXPECT_EQ(
      RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Other", 0, KEY_READ, &missing),
      ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);

  // Bytes come back as stored: a string written without its terminating zero stays without one; an empty
  // value has size 0.
  ASSERT_EQ(RegSetValueEx(key, "NoZero", 0, REG_SZ, Bytes("abc"), 3), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "Empty", 0, REG_SZ, Bytes(""), 0), ERROR_SUCCESS);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueEx(key, "NoZero", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueEx(key, "EMPTY", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);

  // Every type round-trips through the hive file with its bytes.
  const BYTE binary[] = {0, 1, 0xFF, '\n', '"', '\\'};
  ASSERT_EQ(RegSetValueEx(key, "Bin", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
  // The nine bytes are the eight characters of %PATH%\x and the terminating zero. The text must
  // come back with %PATH% unexpanded.
  ASSERT_EQ(RegSetValueEx(key, "Expand", 0, REG_EXPAND_SZ, Bytes("%PATH%\\x"), 9), ERROR_SUCCESS);
  // Two bytes under REG_DWORD don't fit the eight-digit dword form, yet both the type and the size
  // of 2 must survive the file.
  ASSERT_EQ(RegSetValueEx(key, "ShortWord", 0, REG_DWORD, binary, 2), ERROR_SUCCESS);
  RegCloseKey(key);
  // Opening by a lower-case path shows that key lookup ignores case at each level, and the reads
  // below go through a fresh handle.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "system\\currentcontrolset\\services\\tressil\\parameters", 0,
                         KEY_READ, &key),
            ERROR_SUCCESS);
  BYTE back[16];
  size = sizeof back;
  EXPECT_EQ(RegQueryValueEx(key, "Bin", nullptr, &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::vector<BYTE>(back, back + size), std::vector<BYTE>(binary, binary + sizeof binary));
  // size goes in as the room in the buffer and comes out as the value's size, so it is reset
  // before each query. Left at 6 from "Bin", it would make the nine bytes of "Expand" fail with
  // ERROR_MORE_DATA.
  size = sizeof back;
  EXPECT_EQ(RegQueryValueEx(key, "Expand", nullptr, &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size), std::string("%PATH%\\x", 9));
  size = sizeof back;
  EXPECT_EQ(RegQueryValueEx(key, "ShortWord", nullptr, &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 2u);
  RegCloseKey(key);
}

TEST(Registry, AccessRightsOfTheHandleAreKept) {
  // Rights belong to the handle, not the key: the same key is created here with full access, then
  // refuses writes through one handle and takes them through another.
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Norwend\\Zentrox\\Settings"));
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norwend\\Zentrox\\Settings", 0, KEY_READ, &readOnly),
            ERROR_SUCCESS);
  const DWORD value = 0xFFFF0400;
  EXPECT_EQ(RegSetValueEx(readOnly, "Base0", 0, REG_DWORD, Bytes(&value), sizeof value), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyEx(readOnly, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);
  // 0x2001F: read, set value, create subkey, as the player opens its keys.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norwend\\Zentrox\\Settings", 0,
                         KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, "Base0", 0, REG_DWORD, Bytes(&value), sizeof value), ERROR_SUCCESS);
  DWORD disposition = 0;
  EXPECT_EQ(RegCreateKeyEx(key, "ProfileMRU", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(child);
  // The same name in another case must open the key made just above instead of creating a second
  // one.
  EXPECT_EQ(RegCreateKeyEx(key, "PROFILEMRU", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(child);
  RegCloseKey(key);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST(Registry, DeletionAndEnumeration) {
  HKEY key = CreateKey(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32");
  SetString(key, nullptr, "/plugins/libA.so");
  SetString(key, "ThreadingModel", "Both");
  RegCloseKey(key);

  // HKEY_CLASSES_ROOT is the machine's SOFTWARE\Classes.
  key = nullptr;
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{11111111-2222-3333-4444-555555555555}", 0,
                   KEY_READ, &key),
      ERROR_SUCCESS);
  char name[64];
  DWORD cch = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "InprocServer32");
  // The count comes back without the terminating zero, though the room passed in includes it. Five
  // characters of room, tried next, can't hold these 14.
  EXPECT_EQ(cch, 14u);
  cch = 5;
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32",
                         0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    // cch is both the room and the resulting length, so it is set again on every pass; otherwise
    // the length of one name would limit the next.
    cch = sizeof name;
    DWORD type = 0;
    if (RegEnumValue(key, i, name, &cch, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) break;
    EXPECT_EQ(type, REG_SZ);
    names.emplace_back(name);
  }
  // Names come in order, and the empty name of the default value sorts before any other.
  EXPECT_EQ(names, (std::vector<std::string>{"", "ThreadingModel"}));
  EXPECT_EQ(RegDeleteValue(key, "threadingmodel"), ERROR_SUCCESS);
  // Deleting through the lower-case name removed this very value, so its original spelling no
  // longer finds anything.
  EXPECT_EQ(RegDeleteValue(key, "ThreadingModel"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // A key with subkeys is not deleted by RegDeleteKey; RegDeleteTree takes it all.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}"),
            ERROR_ACCESS_DENIED);
  // With its one subkey removed, the parent could be deleted by RegDeleteKey. The next line gives
  // it nested subkeys again, so that RegDeleteTree has more than one level to remove.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32"),
            ERROR_SUCCESS);
  RegCloseKey(CreateKey(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\A\\B"));
  EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "clsid\\{11111111-2222-3333-4444-555555555555}"), ERROR_SUCCESS);
  EXPECT_EQ(
      RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}", 0, KEY_READ, &key),
      ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}"),
            ERROR_FILE_NOT_FOUND);
}

TEST(Registry, HiveFileIsReadableTextAndACrashedWriteLeavesItIntact) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Norwend\\Lumivet\\Settings");
  SetString(key, "KduPath", "C:\\Program Files\\Viewer\\");
  RegCloseKey(key);
  const auto hive = ztc::testing::SystemRoot() / "Registry" / "HKEY_CURRENT_USER.reg";
  FILE* file = std::fopen(hive.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char text[4096] = {};
  // Reading one byte less than the zeroed array holds keeps the text terminated for strstr.
  std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  // In the file each backslash of the value is doubled and its terminating zero is written as \0;
  // the C++ literal doubles those backslashes once more. Matching both lines together also proves
  // that the value stands directly under its key.
  EXPECT_NE(std::strstr(text,
                        "[Software\\Norwend\\Lumivet\\Settings]\n"
                        "\"KduPath\"=sz:\"C:\\\\Program Files\\\\Viewer\\\\\\0\"\n"),
            nullptr)
      << text;

  // A writer that died after writing its temporary file but before the rename changes nothing.
  FILE* stray = std::fopen((hive.string() + ".tmp.99999.0").c_str(), "w");
  std::fputs("garbage", stray);
  std::fclose(stray);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norwend\\Lumivet\\Settings", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "KduPath", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // The path has 24 characters, and the stored terminating zero makes 25.
  EXPECT_EQ(size, 25u);
  RegCloseKey(key);
}

// Binary mode keeps the bytes exact for comparison with the planted text. A file that can't be
// opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Replaces the whole hive behind the API's back. The directory may not exist yet if nothing has
// been written, and the temporary stream closes at the end of its statement, so the file is
// complete on return.
std::filesystem::path WriteHive(const std::string& text) {
  const auto hive = ztc::testing::SystemRoot() / "Registry" / "HKEY_CURRENT_USER.reg";
  std::filesystem::create_directories(hive.parent_path());
  std::ofstream(hive, std::ios::binary) << text;
  return hive;
}

// Written by hand or damaged on disk: a key without its ']', a bad hex digit, binary garbage.
const std::string kDamagedHive =
    "; ztc740 registry hive HKEY_CURRENT_USER, write by hand\n"
    "\n"
    "[Software\\Damaged]\n"
    "\"Good\"=dword:00000007\n"
    "\"Broken\"=hex:0g\n"
    "\x01\x02\xff\xfe\n"
    "[Software\\Unclosed\n"
    "\"Lost\"=dword:00000001\n";

TEST(Registry, ADamagedHiveIsKeptAsideOnceBeforeItIsRewritten) {
  const auto hive = WriteHive(kDamagedHive);
  const std::filesystem::path stray = hive.string() + ".tmp.99999.0";  // of a writer killed mid-way
  std::ofstream(stray) << "garbage";

  ::testing::internal::CaptureStderr();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Damaged", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Two reads and then a write give the damage several chances to be reported; the exact log
  // comparison below allows for one message.
  for (int read = 0; read < 2; ++read) {
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueEx(key, "Good", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
  }
  SetString(key, "After", "x");
  RegCloseKey(key);
  const std::string log = ::testing::internal::GetCapturedStderr();

  // The path of the copy is computed from the hive's path and its damaged text, so the test can
  // name it without searching the directory.
  const auto copy = ztc::registry::HiveFile::DamagedCopyPath(hive, kDamagedHive);
  EXPECT_EQ(ReadAll(copy), kDamagedHive);
  // The four lines are the bad hex value, the binary bytes, the unclosed key and "Lost", which has
  // no valid key above it. The header and the blank line don't count.
  EXPECT_EQ(log,
            "registry: " + hive.string() +
                ": 4 damaged line(s) could not be read and are left out from now on; the hive as it was is "
                "kept in " +
                copy.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(stray));
  const std::string rewritten = ReadAll(hive);
  EXPECT_NE(rewritten.find("\"After\"=sz:"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("\"Good\"=dword:00000007"), std::string::npos) << rewritten;
}

TEST(Registry, ADamagedHiveThatCannotBeKeptAsideIsNotRewritten) {
  const auto hive = WriteHive(kDamagedHive);
  // Something that is not a file stands where the copy would go.
  std::filesystem::create_directories(ztc::registry::HiveFile::DamagedCopyPath(hive, kDamagedHive));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Damaged", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // A rewrite would drop the damaged lines for good, so with no copy possible the write has to
  // fail. Opening the key still works, because reading changes nothing on disk.
  EXPECT_EQ(RegSetValueEx(key, "After", 0, REG_SZ, Bytes("x"), 2), ERROR_CANTWRITE);
  RegCloseKey(key);
  EXPECT_EQ(ReadAll(hive), kDamagedHive);
  // Once the damaged hive is gone, writes go on.
  std::filesystem::remove(hive);
  // The directory blocking the copy is still there, but a missing hive has no damaged lines to
  // keep, so the write no longer depends on it.
  key = CreateKey(HKEY_CURRENT_USER, "Software\\Damaged");
  EXPECT_EQ(RegSetValueEx(key, "After", 0, REG_SZ, Bytes("x"), 2), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
