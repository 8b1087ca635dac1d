#pragma once
// An uncompressed source file being written: created anew (others may read), written in whole records,
// closed once. A file that could not be created, or that was closed, takes no more writes.

#include <cstdio>
#include <span>
#include <string>

#include "Platform/Base/WinTypes.h"

namespace brendavo {

class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Creates (or empties) the file at a Windows or native path; false when it cannot be created.
  bool Create(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // Writes the bytes; the result is not examined by the runs.
  bool Write(std::span<const BYTE> bytes);
  // Closes the file; a second call does nothing.
  void Close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace brendavo
