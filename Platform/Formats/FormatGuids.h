/*
 * Defines the GUID constants that name a media format by major type, subtype and format block.
 * Those based on a four-character code are built by FourCCSubtype, and the rest are spelled out.
 * The kernel-streaming names are copies of the same values, so code may compare a GUID with either
 * set and get the same answer.
 */
#pragma once
// The well-known major types, subtypes and format (specifier) GUIDs of media formats.

#include "Platform/Com/Guid.h"
#include "Platform/Formats/VideoFormats.h"

// FourCC subtypes are {XXXXXXXX-0000-0010-8000-00AA00389B71} with the FourCC as the first word.
constexpr GUID FourCCSubtype(DWORD fourCC) {
  // MAKEFOURCC packs the first character into the low byte, so the hex digits read backwards:
  // 'YUY2' is 0x32595559 and gives {32595559-0000-0010-8000-00AA00389B71}.
  return GUID{fourCC, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Major types.
inline constexpr GUID MEDIATYPE_NULL = GUID_NULL;
// The video and audio major types follow the FourCC pattern as well, with lower-case letters:
// 'vids' becomes 0x73646976.
inline constexpr GUID MEDIATYPE_Video = FourCCSubtype(MAKEFOURCC('v', 'i', 'd', 's'));
inline constexpr GUID MEDIATYPE_Audio = FourCCSubtype(MAKEFOURCC('a', 'u', 'd', 's'));
inline constexpr GUID MEDIATYPE_Stream = {
    0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Subtypes.
inline constexpr GUID MEDIASUBTYPE_NULL = GUID_NULL;
inline constexpr GUID MEDIASUBTYPE_YUY2 = FourCCSubtype(MAKEFOURCC('Y', 'U', 'Y', '2'));
inline constexpr GUID MEDIASUBTYPE_IYUV = FourCCSubtype(MAKEFOURCC('I', 'Y', 'U', 'V'));
// Differs from RGB32 and MEDIATYPE_Stream only in the first word, so a comparison must cover that
// word as well as the shared tail.
inline constexpr GUID MEDIASUBTYPE_RGB24 = {
    0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_RGB32 = {
    0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Format types.
inline constexpr GUID FORMAT_None = {
    0x0F6417D6, 0xC318, 0x11D0, {0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// Announces a VIDEOINFOHEADER as the format block; FORMAT_VideoInfo2 announces a VIDEOINFOHEADER2.
inline constexpr GUID FORMAT_VideoInfo = {
    0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID FORMAT_VideoInfo2 = {
    0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};

// Kernel-streaming names of the same identifiers, and the wildcards that match anything.
inline constexpr GUID KSDATAFORMAT_TYPE_VIDEO = MEDIATYPE_Video;
inline constexpr GUID KSDATAFORMAT_TYPE_STREAM = MEDIATYPE_Stream;
inline constexpr GUID KSDATAFORMAT_SUBTYPE_YUY2 = MEDIASUBTYPE_YUY2;
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IYUV = MEDIASUBTYPE_IYUV;
inline constexpr GUID KSDATAFORMAT_SPECIFIER_VIDEOINFO = FORMAT_VideoInfo;
inline constexpr GUID KSDATAFORMAT_SPECIFIER_VIDEOINFO2 = FORMAT_VideoInfo2;
inline constexpr GUID KSDATAFORMAT_SPECIFIER_NONE = FORMAT_None;
// The wildcards equal GUID_NULL, as do MEDIATYPE_NULL and MEDIASUBTYPE_NULL. Plain equality does
// not make them match other types, so matching code has to test for them explicitly.
inline constexpr GUID KSDATAFORMAT_TYPE_WILDCARD = GUID_NULL;
inline constexpr GUID KSDATAFORMAT_SUBTYPE_WILDCARD = GUID_NULL;
inline constexpr GUID KSDATAFORMAT_SPECIFIER_WILDCARD = GUID_NULL;
