/*
 * Checks how Windows path strings turn into native paths below the system root, and how the
 * Windows-style file calls report paths they refuse or cannot find. The expected values start from
 * the test environment's root; NativePath is tried first on the written forms, then on dot-dot
 * parts, then against real files whose names differ in case. The tests share process-wide state:
 * the ZTC_SYSTEM_ROOT variable, the current folder that relative names resolve against, and the
 * last error, which has to be read right after the call it belongs to.
 */
#include "Platform/Files/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/Files/FileApi.h"
#include "Platform/Files/LastError.h"
#include "Platform/Files/SystemRoot.h"
#include "Platform/Testing/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

TEST(Paths, SystemRootFollowsTheEnvironmentOnEveryCall) {
  EXPECT_EQ(ztc::SystemRoot(), ztc::testing::SystemRoot());
  // Kept as a string of its own before the variable changes, so that the last line can put the
  // same root back for tests that run later in this process.
  const std::string saved = ztc::testing::SystemRoot().string();
  setenv("ZTC_SYSTEM_ROOT", "/tmp/other-root", 1);
  EXPECT_EQ(ztc::SystemRoot(), fs::path("/tmp/other-root"));
  EXPECT_EQ(ztc::files::NativePath("C:\\x"), fs::path("/tmp/other-root/C/x"));
  unsetenv("ZTC_SYSTEM_ROOT");
  EXPECT_EQ(ztc::SystemRoot().filename(), "ztc740");
  setenv("ZTC_SYSTEM_ROOT", saved.c_str(), 1);
}

TEST(Paths, WindowsFormsMapUnderTheSystemRoot) {
  const fs::path root = ztc::testing::SystemRoot();
  struct Case {
    const char* windows;
    fs::path native;
  };
  // Only the Windows folder of drive C sits directly below the root; the rest of a drive goes into
  // a folder named by its upper-case letter, so d:/media/clip.bin becomes D/media/clip.bin. The
  // match is on a whole part, which keeps C:\Windowsx under C. A single leading backslash means
  // drive C, while a leading slash marks a native path whose backslashes are ordinary characters.
  const Case cases[] = {
      {"C:\\Windows\\system32\\NRW\\Virelda\\ESW\\encType2.kel",
       root / "Windows/system32/NRW/Virelda/ESW/encType2.kel"},
      {"\\SystemRoot\\system32\\nrw\\Virelda\\ESW\\decType2.kel",
       root / "Windows/system32/nrw/Virelda/ESW/decType2.kel"},
      {"\\??\\C:\\Windows\\x.sys", root / "Windows/x.sys"},
      {"c:\\windows", root / "Windows"},
      {"C:\\img\\photo.bmp", root / "C/img/photo.bmp"},
      {"d:/media/clip.bin", root / "D/media/clip.bin"},
      {"E:clip.bin", root / "E/clip.bin"},
      {"C:\\Windowsx\\a", root / "C/Windowsx/a"},
      {"\\dir\\\\file.txt", root / "C/dir/file.txt"},
      {".\\kdu_compress.exe", "./kdu_compress.exe"},
      {"..\\up\\file", "../up/file"},
      {"sub\\file.bin", "sub/file.bin"},
      {"/tmp/native\\name", "/tmp/native\\name"},
      {"\\\\.\\plx1000", "\\\\.\\plx1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(ztc::files::NativePath(c.windows), c.native) << c.windows;
}

TEST(Paths, DotDotIsResolvedInsideTheRootAndRefusedAboveADrive) {
  const fs::path root = ztc::testing::SystemRoot();
  struct Case {
    const char* windows;
    fs::path native;  // empty: refused
  };
  // Dot-dot is applied to the Windows path before the Windows folder gets its special place:
  // C:\Windows\..\x.bin becomes C/x.bin, not x.bin beside Windows. \SystemRoot stands one level
  // below the drive, so one dot-dot there is still allowed and two are refused.
  const Case cases[] = {
      {"C:\\dir\\..\\file.bin", root / "C/file.bin"},
      {"C:\\Windows\\..\\x.bin", root / "C/x.bin"},
      {"\\SystemRoot\\system32\\..\\x.sys", root / "Windows/x.sys"},
      {"D:\\a\\.\\b\\..\\c", root / "D/a/c"},
      {"\\\\server\\share\\..\\x", root / "UNC/server/x"},
      {"C:\\..\\..\\escaped.bin", {}},
      {"C:\\..\\x", {}},
      {"C:\\Windows\\..\\..\\x", {}},
      {"\\SystemRoot\\..\\..\\x", {}},
      {"\\..\\x", {}},
      {"E:..\\x", {}},
      {"\\\\server\\..\\..\\x", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ztc::files::NativePath(c.windows), c.native) << c.windows;

  // Nothing is made outside the root, whichever call is given such a path.
  const fs::path outside = root.parent_path() / "escaped.bin";
  // Joined naively, C/../../escaped.bin would land here, beside the root. Any leftover is removed
  // first so that the closing check speaks only for the calls below.
  fs::remove(outside);
  EXPECT_EQ(CreateFile("C:\\..\\..\\escaped.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ztc::files::OpenFile("C:\\..\\..\\escaped.bin", "wb"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(CreateDirectory("C:\\..\\..\\escaped.bin", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetFileAttributes("C:\\..\\.."), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(fs::exists(outside));
}

TEST(Paths, NamesOnDiskAreFoundInAnyCase) {
  const fs::path root = ztc::testing::SystemRoot();
  fs::create_directories(root / "Windows/system32/NRW/Virelda/ESW");
  std::ofstream(root / "Windows/system32/NRW/Virelda/ESW/encType2.KEL") << "x";
  fs::create_directories("Frames");
  std::ofstream("Frames/Temp_3.JP2") << "x";

  // The result takes the spelling found on disk for each existing part, not the caller's, both
  // below the root and in relative paths.
  EXPECT_EQ(ztc::files::NativePath("\\SystemRoot\\system32\\nrw\\virelda\\esw\\ENCTYPE2.kel"),
            root / "Windows/system32/NRW/Virelda/ESW/encType2.KEL");
  EXPECT_EQ(ztc::files::NativePath(".\\frames\\temp_3.jp2"), fs::path("./Frames/Temp_3.JP2"));
  // Parts that do not exist keep the case given, below the part that does.
  EXPECT_EQ(ztc::files::NativePath("C:\\WINDOWS\\SYSTEM32\\New\\File.Txt"),
            root / "Windows/system32/New/File.Txt");

  char buffer[MAX_PATH];
  // C:\Windows has 10 characters. Success returns the length without the terminating null, while a
  // buffer that is too small returns the size including it, hence 11 below.
  EXPECT_EQ(GetWindowsDirectory(buffer, MAX_PATH), 10u);
  EXPECT_STREQ(buffer, "C:\\Windows");
  EXPECT_EQ(GetWindowsDirectory(buffer, 5), 11u);  // the size needed
  EXPECT_EQ(GetFileAttributes(".\\FRAMES"), FILE_ATTRIBUTE_DIRECTORY);
  // A failed call would return a value with all bits set, directory bit included, so this also
  // proves that the file was found.
  EXPECT_NE(GetFileAttributes("frames\\TEMP_3.jp2") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes("frames\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The error tells which part is missing: above, the folder exists and only the file is absent;
  // here the folder itself is absent.
  EXPECT_EQ(GetFileAttributes("nofolder\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
