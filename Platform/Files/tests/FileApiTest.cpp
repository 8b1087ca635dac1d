/*
 * Exercises the Win32 file functions on real files: sharing between opens within and across
 * processes, a file's life from creation to reading back, and writes that run out of space. Bare
 * names land in the current folder and "C:" names under the system root, so both must be writable,
 * and "C:\Streams" must not exist before the lifecycle test. The last error is read straight after
 * the call under test, before another call can change it. The settings for free space and its
 * error stay in force until changed, so the tests that use them put them back.
 */
#include "Platform/Files/FileApi.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

HANDLE Open(const char* name, DWORD access, DWORD share, DWORD disposition) {
  return CreateFile(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(FileApi, ShareModesDecideASecondOpen) {
  std::ofstream("clip.bin") << "data";
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
  constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
  struct Case {
    // Both directions must agree: the first open's share has to cover the second's access, and the
    // second's share the first's access. In the row W/SR then R/SR the reading is shared, but the
    // second open does not share the writing already going on, so it fails.
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  };
  const Case cases[] = {
      {R, 0, R, SRW, false},   // not shared: nothing else opens
      {R, SR, R, SR, true},    // readers sharing reading
      {R, SR, W, SRW, false},  // a writer where only reading is shared
      {W, SR, R, SR, false},   // a reader must share the first one's writing
      {W, SR, R, SRW, true},  {RW, SRW, RW, SRW, true},
      {R, SRW, R, 0, false},  // an unshared open where another is open
      {R, SW, W, SR, true},
  };
  for (const auto& c : cases) {
    HANDLE first = Open("clip.bin", c.firstAccess, c.firstShare, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // Another spelling of the same file, which shows that sharing follows the file and not the
    // text of its name.
    HANDLE second = Open(".\\CLIP.BIN", c.secondAccess, c.secondShare, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
        << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
    if (second != INVALID_HANDLE_VALUE) {
      CloseHandle(second);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // Without this close, the first open of a later row would meet the old handle and could be
    // refused.
    CloseHandle(first);
  }
  // A refused CREATE_ALWAYS does not truncate the file held open.
  HANDLE held = Open("clip.bin", R, 0, OPEN_EXISTING);
  // The sharing check has to come before the truncation; the held handle still sees the 4 bytes of
  // "data".
  EXPECT_EQ(Open("clip.bin", W, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(held, nullptr), 4u);
  // Nor can it be deleted while held without FILE_SHARE_DELETE.
  EXPECT_FALSE(DeleteFile("clip.bin"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(held);
  EXPECT_TRUE(DeleteFile("clip.bin"));
}

TEST(FileApi, AnUnsharedOpenExcludesOtherProcesses) {
  HANDLE file = Open("locked.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const pid_t child = fork();
  if (child == 0) {
    HANDLE other = Open("locked.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    // The child answers through its exit status, where 0 means that the open wrongly succeeded;
    // the error code 32 fits in the 8 bits available. _exit keeps the child from running the exit
    // handlers and flushing the buffers copied from the parent.
    _exit(other == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), ERROR_SHARING_VIOLATION);
  CloseHandle(file);
}

TEST(FileApi, StreamFileLifecycleAndErrors) {
  // Create for writing with no sharing, reserve 75 MiB, back to 0, write, cut at the position.
  HANDLE file = CreateFile("C:\\Streams\\out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_WRITE_THROUGH | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // The folder is missing, not just the file, hence the path error checked next.
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(CreateDirectory("C:\\Streams", nullptr));
  // The other case resolves to the folder just made, so no second one appears beside it.
  EXPECT_FALSE(CreateDirectory("c:\\streams", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  file = CreateFile("C:\\Streams\\out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_FLAG_WRITE_THROUGH | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A newly created file leaves the last error at 0; the same disposition on an existing file
  // reports ERROR_ALREADY_EXISTS, as checked at the end of this test.
  EXPECT_EQ(GetLastError(), 0u);
  // 75 * 1024 * 1024 = 78643200. Moving the position does not change the size; SetEndOfFile then
  // extends the file to it.
  EXPECT_EQ(SetFilePointer(file, 78643200, nullptr, FILE_BEGIN), 78643200u);
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(GetFileSize(file, nullptr), 78643200u);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  DWORD written = 0;
  // Four letters, three zero bytes and the byte 3 make 8 bytes. They include zeros, so the length
  // is always given explicitly.
  EXPECT_TRUE(WriteFile(file, "DUMP\0\0\0\x03", 8, &written, nullptr));
  EXPECT_EQ(written, 8u);
  char buffer[16];
  // Preset to a value that cannot pass, so that the check below proves the failing read sets it to
  // 0.
  DWORD read = 99;
  EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));  // opened for writing only
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(read, 0u);
  // The position is 8 after the write, so -9 would lead to -1. The refused move must leave the
  // position at 8, because the next call cuts the file there and the size is checked after
  // reopening.
  EXPECT_EQ(SetFilePointer(file, -9, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Read it back; the end of the file reads as success with no bytes.
  file = Open("c:\\STREAMS\\OUT.BIN", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Preset to a nonzero value to show that the high half of the size is written.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 8u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), std::string("DUMP\0\0\0\x03", 8));
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);
  LONG distanceHigh = 0;
  EXPECT_EQ(SetFilePointer(file, -4, &distanceHigh, FILE_END), 4u);
  CloseHandle(file);

  struct Case {
    const char* name;
    DWORD disposition;
    DWORD error;  // last error after the call; the open succeeds when it is 0 or ERROR_ALREADY_EXISTS
  };
  // The rows share one folder and run in order. "out.bin" is left over from above, and
  // "missing.bin" stays missing because neither of its dispositions creates a file.
  const Case cases[] = {
      {"C:\\Streams\\out.bin", CREATE_NEW, ERROR_FILE_EXISTS},
      {"C:\\Streams\\out.bin", OPEN_ALWAYS, ERROR_ALREADY_EXISTS},
      {"C:\\Streams\\new.bin", OPEN_ALWAYS, 0},
      {"C:\\Streams\\missing.bin", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\Streams\\missing.bin", TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\Streams", OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    HANDLE opened = Open(c.name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(GetLastError(), c.error) << c.name << " " << c.disposition;
    // ERROR_ALREADY_EXISTS accompanies a successful OPEN_ALWAYS, so a nonzero last error alone
    // does not mean failure.
    EXPECT_EQ(opened != INVALID_HANDLE_VALUE, c.error == 0 || c.error == ERROR_ALREADY_EXISTS) << c.name;
    if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
  }
  // CREATE_ALWAYS on an existing file empties it and reports ERROR_ALREADY_EXISTS.
  file = Open("C:\\Streams\\out.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(GetFileSize(file, nullptr), 0u);
  CloseHandle(file);
}

TEST(FileApi, AFullDiskFailsTheWriteWithWhatFit) {
  HANDLE file = Open("full.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Of the 10 bytes the first write takes 6, so the second can store only 4 of its 6 and fails
  // with that count.
  ztc::files::SetFreeDiskSpaceForTesting(10);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "123456", 6, &written, nullptr));
  EXPECT_FALSE(WriteFile(file, "123456", 6, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(written, 4u);
  // Overwriting takes no space; growing by SetEndOfFile does.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_TRUE(WriteFile(file, "abcdef", 6, &written, nullptr));
  // The file is 10 bytes long and the position may pass its end freely; the extension to 100 is
  // what needs 90 bytes more.
  EXPECT_EQ(SetFilePointer(file, 100, nullptr, FILE_BEGIN), 100u);
  EXPECT_FALSE(SetEndOfFile(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // -1 lifts the limit. The position is still 100, so the same SetEndOfFile now succeeds.
  ztc::files::SetFreeDiskSpaceForTesting(-1);
  EXPECT_TRUE(SetEndOfFile(file));
  CloseHandle(file);
}

TEST(FileApi, AWritePastTheFreeSpaceFailsWithTheErrorTestsChoose) {
  for (const DWORD error : {static_cast<DWORD>(ERROR_ACCESS_DENIED), static_cast<DWORD>(0)}) {
    SCOPED_TRACE(error);
    HANDLE file = Open("faulty.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ztc::files::SetFreeDiskSpaceForTesting(4);
    ztc::files::SetDiskFullErrorForTesting(error);
    // In the second round the file already exists, so the open leaves ERROR_ALREADY_EXISTS behind;
    // without this reset the expected 0 could not be checked.
    SetLastError(0);
    DWORD written = 0;
    // 0: the write comes short and reports success with no error.
    EXPECT_EQ(WriteFile(file, "123456", 6, &written, nullptr), error == 0 ? TRUE : FALSE);
    EXPECT_EQ(GetLastError(), error);
    EXPECT_EQ(written, 4u);
    // Put back within the loop, so that the next round's open and the tests after this one start
    // with the usual error and no limit.
    ztc::files::SetDiskFullErrorForTesting(ERROR_DISK_FULL);
    ztc::files::SetFreeDiskSpaceForTesting(-1);
    CloseHandle(file);
  }
}

}  // namespace
