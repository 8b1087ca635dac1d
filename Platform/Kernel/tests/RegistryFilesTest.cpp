/*
 * Checks the kernel-style registry and file calls against real stored data. The registry tests
 * write values through the Win32 calls and read them through the kernel class or the Zw calls, and
 * once the other way round, so both sides must see one store. The file tests put a small file
 * under the Windows folder and open it by its \SystemRoot name, checking whole reads, end of file
 * and the status for each kind of bad name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/Files/SystemRoot.h"
#include "Platform/Kernel/Kernel.h"

namespace {

const char16_t kServicePath[] = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\TRESSIL";

// Stores one value of the type the readers accept and one they must refuse. Each registry test
// calls it first, so neither depends on the other having run.
void StoreParameters() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\TRESSIL\\Parameters", 0,
                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD pll = 0x00080084;
  RegSetValueEx(key, "PLL_HD", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pll), sizeof(pll));
  // The size of 2 counts the digit and its terminating zero.
  RegSetValueEx(key, "PLL_SD", 0, REG_SZ, reinterpret_cast<const BYTE*>("7"), 2);
  RegCloseKey(key);
}

TEST(KernelRegistry, ClassLibraryKeyReadsDwordsRefusesOtherTypesAndWrites) {
  StoreParameters();
  UNICODE_STRING path;
  RtlInitUnicodeString(&path, kServicePath);
  {
    KRegistryKey key(&path, u"parameters", KEY_READ | KEY_WRITE);  // names compare case-insensitively
    ASSERT_EQ(key.LastError(), STATUS_SUCCESS);
    ULONG value = 1;
    EXPECT_EQ(key.QueryValue(u"PLL_HD", value), STATUS_SUCCESS);
    EXPECT_EQ(value, 0x00080084u);
    // A value that no stored entry holds, so the check below shows that a refused query leaves the
    // output alone.
    value = 3;
    EXPECT_EQ(key.QueryValue(u"PLL_SD", value), STATUS_OBJECT_TYPE_MISMATCH);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(key.QueryValue(u"Missing", value), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(key.WriteValue(u"VideoInMode", 2), STATUS_SUCCESS);
  }
  // The kernel class wrote this value; reading it through Win32 proves that the write reached the
  // shared store with type REG_DWORD.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\TRESSIL\\Parameters", 0,
                         KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0, data = 0, size = sizeof(data);
  EXPECT_EQ(RegQueryValueEx(key, "VideoInMode", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, 2u);
  RegCloseKey(key);

  // A constructor can't return a status, so a failed open has to be read from LastError.
  KRegistryKey missing(&path, u"NoSuchKey");
  EXPECT_EQ(missing.LastError(), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST(KernelRegistry, PartialInformationReportsTheSizeItNeeds) {
  StoreParameters();
  UNICODE_STRING name;
  RtlInitUnicodeString(&name,
                       u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TRESSIL\\Parameters");
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  HANDLE key = nullptr;
  ASSERT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_SUCCESS);
  UNICODE_STRING value;
  RtlInitUnicodeString(&value, u"PLL_HD");
  ULONG needed = 0;
  // Aligned because the bytes are later read as a KEY_VALUE_PARTIAL_INFORMATION.
  alignas(8) UCHAR buffer[32];
  // Three ULONGs come before the data, so a DWORD value needs 12 + 4 = 16 bytes. Four bytes can't
  // hold even that header, which gives STATUS_BUFFER_TOO_SMALL, yet the needed size is still
  // reported.
  EXPECT_EQ(ZwQueryValueKey(key, &value, KeyValuePartialInformation, buffer, 4, &needed),
            STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, 16u);
  // Twelve bytes hold the header but none of the data, which is a different status:
  // STATUS_BUFFER_OVERFLOW.
  EXPECT_EQ(ZwQueryValueKey(key, &value, KeyValuePartialInformation, buffer, 12, &needed),
            STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(ZwQueryValueKey(key, &value, KeyValuePartialInformation, buffer, sizeof(buffer), &needed),
            STATUS_SUCCESS);
  const auto* partial = reinterpret_cast<const KEY_VALUE_PARTIAL_INFORMATION*>(buffer);
  EXPECT_EQ(partial->Type, REG_DWORD);
  EXPECT_EQ(partial->DataLength, 4u);
  EXPECT_EQ(ZwClose(key), STATUS_SUCCESS);
}

class KernelFiles : public ::testing::Test {
 protected:
  // Writes the file afresh before each test. The stream is a temporary that closes at the end of
  // its statement, so all ten bytes are on disk before a test opens the file.
  void SetUp() override {
    const auto folder = ztc::WindowsFolder() / "system32" / "nrw" / "Virelda" / "ESW";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "encType2.kel", std::ios::binary) << "0123456789";
  }
  // FILE_OPEN opens only what exists and never creates. The default option refuses directories,
  // and synchronous I/O lets the tests check a read's result as soon as the call returns.
  NTSTATUS Open(const char16_t* path, HANDLE& handle, ULONG options = FILE_NON_DIRECTORY_FILE) {
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, path);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr,
                               nullptr);
    IO_STATUS_BLOCK status{};
    return ZwCreateFile(&handle, GENERIC_READ, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
                        FILE_SHARE_READ, FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT | options, nullptr, 0);
  }
};

TEST_F(KernelFiles, FirmwarePathOpensCaseInsensitivelyAndReadsWhole) {
  HANDLE file = nullptr;
  // The case differs from the names made in SetUp in both a folder and the file, so a plain lookup
  // on a case-sensitive file system would miss it.
  ASSERT_EQ(Open(u"\\SystemRoot\\system32\\NRW\\Virelda\\ESW\\ENCTYPE2.KEL", file), STATUS_SUCCESS);
  FILE_STANDARD_INFORMATION information{};
  IO_STATUS_BLOCK status{};
  ASSERT_EQ(ZwQueryInformationFile(file, &status, &information, sizeof(information), FileStandardInformation),
            STATUS_SUCCESS);
  EXPECT_EQ(information.EndOfFile.QuadPart, 10);
  char buffer[16] = {};
  LARGE_INTEGER offset{};
  ASSERT_EQ(ZwReadFile(file, nullptr, nullptr, nullptr, &status, buffer, sizeof(buffer), &offset, nullptr),
            STATUS_SUCCESS);
  // A read that asks for 16 bytes of a 10-byte file succeeds and reports 10.
  EXPECT_EQ(status.Information, 10u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  // Starting exactly at the end is an error status, not a successful read of zero bytes.
  offset.QuadPart = 10;
  EXPECT_EQ(ZwReadFile(file, nullptr, nullptr, nullptr, &status, buffer, sizeof(buffer), &offset, nullptr),
            STATUS_END_OF_FILE);
  EXPECT_EQ(ZwClose(file), STATUS_SUCCESS);
}

TEST_F(KernelFiles, MissingDirectoryAndEscapingNamesAreRefused) {
  HANDLE file = nullptr;
  // A missing last name and a missing folder on the way to it give different statuses, so a caller
  // can tell them apart.
  EXPECT_EQ(Open(u"\\SystemRoot\\system32\\nrw\\Virelda\\ESW\\decType2.kel", file),
            STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(Open(u"\\SystemRoot\\system32\\nothere\\decType2.kel", file), STATUS_OBJECT_PATH_NOT_FOUND);
  EXPECT_EQ(Open(u"\\SystemRoot\\system32\\nrw", file), STATUS_FILE_IS_A_DIRECTORY);
  // Names that climb out with .. and plain host paths are rejected as invalid names rather than
  // looked up.
  EXPECT_EQ(Open(u"\\SystemRoot\\..\\Registry\\x", file), STATUS_OBJECT_NAME_INVALID);
  EXPECT_EQ(Open(u"/etc/passwd", file), STATUS_OBJECT_NAME_INVALID);
}

}  // namespace
