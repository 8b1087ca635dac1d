// Reads arbitrary bytes as a stream file: the file source's layout rules, then every record to the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Filters/Common/StreamFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const BYTE> file(data, size);
  const auto layout = ReadStreamFileLayout(file);
  const std::size_t start = layout ? layout->firstRecordOffset : (size < 8 ? size : 8);
  for (bool raw : {false, true}) {
    StreamRecordReader reader(file.subspan(start), raw);
    tStreamRecord record;
    std::uint64_t checksum = 0;
    while (reader.Next(record) == eRecordStatus::Record) {
      if (record.data.size() != record.length) std::abort();
      if (record.data.data() + record.data.size() > data + size) std::abort();
      for (BYTE b : record.data) checksum += b;
    }
    volatile std::uint64_t sink = checksum;
    (void)sink;
  }
  return 0;
}
