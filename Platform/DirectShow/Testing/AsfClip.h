#pragma once
// ASF clips for the tests of the ASF reader and of the conversion filter: a video stream with FourCC ZT2J
// (or the one given) whose samples are the given compressed samples, 40 ms apart, and the stream attributes
// the reader takes the stream type, header and format from.

#include <string>
#include <vector>

#include "Platform/Base/WinTypes.h"
#include "Platform/Com/Guid.h"
#include "Platform/Formats/VideoFormats.h"

namespace dshow_testing {

void WriteZt2jAsf(const std::string& path, const std::vector<std::vector<BYTE>>& samples, int width,
                  int height, const GUID& streamType, DWORD fourCC = MAKEFOURCC('Z', 'T', '2', 'J'));

}  // namespace dshow_testing
