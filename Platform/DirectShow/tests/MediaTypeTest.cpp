/*
 * Checks the media type class and the C functions beside it: ownership of the format block,
 * comparison by content, matching against partial types, and the memory layout of two platform
 * records. The first two tests start from a complete YUY2 type and vary one thing at a time.
 */
#include <gtest/gtest.h>

#include "Platform/DirectShow/CMediaType.h"
#include "Platform/DirectShow/DirectShow.h"

namespace {

CMediaType VideoInfo2Type(LONG width, LONG height) {
  CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&MEDIASUBTYPE_YUY2);
  type.SetFormatType(&FORMAT_VideoInfo2);
  auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  return type;
}

TEST(MediaType, CopiesOwnTheirFormatBlockAndCompareByContent) {
  CMediaType a = VideoInfo2Type(720, 480);
  CMediaType b = a;
  ASSERT_NE(a.Format(), b.Format());
  EXPECT_TRUE(a == b);
  // Changes the copy alone. With a shared block both types would change and still compare equal.
  reinterpret_cast<VIDEOINFOHEADER2*>(b.Format())->bmiHeader.biHeight = 576;
  EXPECT_FALSE(a == b);

  AM_MEDIA_TYPE* created = CreateMediaType(&a);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->cbFormat, sizeof(VIDEOINFOHEADER2));
  EXPECT_TRUE(CMediaType(*created) == a);
  DeleteMediaType(created);

  a = a;  // self-assignment keeps the block
  EXPECT_EQ(a.FormatLength(), sizeof(VIDEOINFOHEADER2));
}

TEST(MediaType, PartialTypesMatchOnWhatTheySpecify) {
  CMediaType full = VideoInfo2Type(720, 480);
  struct Case {
    const GUID* major;
    const GUID* sub;
    bool matches;
  } cases[] = {
      {&GUID_NULL, &GUID_NULL, true},
      {&MEDIATYPE_Video, &GUID_NULL, true},
      {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2, true},
      {&MEDIATYPE_Video, &MEDIASUBTYPE_IYUV, false},
      {&MEDIATYPE_Audio, &GUID_NULL, false},
  };
  for (const auto& c : cases) {
    CMediaType partial;
    partial.SetType(c.major);
    partial.SetSubtype(c.sub);
    // The format type is left unset in all five cases, so even the one with major type and subtype
    // given counts as partial.
    EXPECT_TRUE(partial.IsPartiallySpecified());
    // A null GUID matches anything, while a GUID that is given must agree: YUY2 passes and IYUV
    // does not, although both are video.
    EXPECT_EQ(bool(full.MatchesPartial(&partial)), c.matches);
  }
  EXPECT_FALSE(full.IsPartiallySpecified());
}

TEST(MediaType, SampleRecordsKeepTheirWindowsFieldOrder) {
  // The leading fields that filters copy between samples stay where the platform has them.
  static_assert(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags) == 8);
  // Four fields of 4 bytes come before tStart. The two 8-byte times then put the stream id at 16 +
  // 16 = 32.
  static_assert(offsetof(AM_SAMPLE2_PROPERTIES, tStart) == 16);
  static_assert(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId) == 32);
  // Four LONGs of 4 bytes. This would fail if LONG were the 8-byte long of 64-bit Linux.
  EXPECT_EQ(sizeof(ALLOCATOR_PROPERTIES), 16u);
}

}  // namespace
