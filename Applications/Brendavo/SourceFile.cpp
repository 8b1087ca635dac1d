/*
 * Keeps one C file handle whose null value means closed; creating again or destroying the object
 * first closes what is open.
 */
#include "Applications/Brendavo/SourceFile.h"

#include "Platform/Files/Paths.h"

namespace brendavo {

SourceFile::~SourceFile() {
  Close();
}

bool SourceFile::Create(const std::string& path) {
  Close();
  file_ = ztc::files::OpenFile(path, "wb");
  return file_ != nullptr;
}

bool SourceFile::Write(std::span<const BYTE> bytes) {
  if (file_ == nullptr) return false;
  // An empty span counts as success, since zero bytes written equals zero asked.
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

void SourceFile::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace brendavo
