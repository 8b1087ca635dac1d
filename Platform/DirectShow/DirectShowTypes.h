/*
 * Defines the shared vocabulary of the graph layer: the records that pins, filters, allocators and
 * samples exchange, the flag words that qualify them, and the result and event codes. There is no
 * behaviour here, only values and layouts that both sides of an interface call must agree on.
 * Flags often decide whether a field in a record may be read at all, as with the times of a
 * sample. The numeric values are part of the binary contract, so changing one breaks components
 * built with the old value.
 */
#pragma once
// Plain records, enumerations and result codes of the media graph layer.

#include "Platform/Com/Unknown.h"
#include "Platform/Formats/VideoFormats.h"

// Window handles are opaque here: the user-interface layer hands out its own windows under this type.
struct HWND__;
using HWND = HWND__*;
using OAHWND = LONG_PTR;
using OAFilterState = LONG;
using OAEVENT = LONG_PTR;
using OABOOL = LONG;
using REFTIME = double;  // seconds
using LCID = DWORD;

// True has all bits set, so a test such as value == 1 fails for it. Compare with OAFALSE instead.
inline constexpr OABOOL OATRUE = -1;
inline constexpr OABOOL OAFALSE = 0;

// The values also travel as OAFilterState, a plain LONG, so they must keep these numbers.
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Counted in characters with the terminating null, which leaves 127 for the name itself.
inline constexpr int MAX_PIN_NAME = 128;
inline constexpr int MAX_FILTER_NAME = 128;

// Forward declarations are enough, as the records below hold only pointers to these interfaces.
struct IBaseFilter;
struct IFilterGraph;

// A caller that wants only the direction or the name still receives the filter reference and has
// to release it.
struct PIN_INFO {
  IBaseFilter* pFilter;  // one reference for the caller
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
};

struct FILTER_INFO {
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  // one reference for the caller, or null
};

// The prefix lies in front of the buffer and is not part of cbBuffer: 1000 bytes with a prefix of
// 24 need at least 1024 before any rounding for alignment.
struct ALLOCATOR_PROPERTIES {
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
};

struct AM_MEDIA_TYPE;

// Everything a sample carries, in one record (IMediaSample2). 48 bytes on the 32-bit platform; sized with
// sizeof here, since it holds pointers.
struct AM_SAMPLE2_PROPERTIES {
  // Size of the record in bytes, by which both sides know how much of it is present. With 8-byte
  // pointers and 8-byte alignment the whole record is 64 bytes, not 48, so the number must not be
  // written out by hand.
  DWORD cbData;
  DWORD dwTypeSpecificFlags;
  DWORD dwSampleFlags;
  // Bytes of valid data, which may be fewer than the capacity in cbBuffer.
  LONG lActual;
  // Meaningful only when dwSampleFlags has AM_SAMPLE_TIMEVALID; tStop needs AM_SAMPLE_STOPVALID as
  // well. Without these bits a zero is no time stamp.
  REFERENCE_TIME tStart;
  REFERENCE_TIME tStop;
  DWORD dwStreamId;
  // Goes with AM_SAMPLE_TYPECHANGED: null means that the format is the same as for the sample
  // before.
  AM_MEDIA_TYPE* pMediaType;
  BYTE* pbBuffer;
  LONG cbBuffer;
};

// dwSampleFlags.
inline constexpr DWORD AM_SAMPLE_SPLICEPOINT = 0x01;
// The sample must be decoded, because later ones may depend on it, but it is not to be shown.
inline constexpr DWORD AM_SAMPLE_PREROLL = 0x02;
inline constexpr DWORD AM_SAMPLE_DATADISCONTINUITY = 0x04;
inline constexpr DWORD AM_SAMPLE_TYPECHANGED = 0x08;
inline constexpr DWORD AM_SAMPLE_TIMEVALID = 0x10;
inline constexpr DWORD AM_SAMPLE_TIMEDISCONTINUITY = 0x40;
// Does not include the start bit: a sample with both times carries 0x10 | 0x100 = 0x110.
inline constexpr DWORD AM_SAMPLE_STOPVALID = 0x100;
// A value for dwStreamId and not a flag, so it cannot be tested with a bitwise and.
inline constexpr DWORD AM_STREAM_MEDIA = 0;

// GetBuffer flags.
inline constexpr DWORD AM_GBF_PREVFRAMESKIPPED = 1;
inline constexpr DWORD AM_GBF_NOTASYNCPOINT = 2;
// Without this bit GetBuffer may block until a buffer comes free, which can stall a thread that
// has other work.
inline constexpr DWORD AM_GBF_NOWAIT = 4;

// Seeking.
enum AM_SEEKING_SEEKING_FLAGS : DWORD {
  // The low two bits are one mode number and not two flags. Incremental (3) equals absolute |
  // relative, so mask first and then compare: 0x9 & 0x3 = 1 is absolute positioning, with
  // AM_SEEKING_ReturnTime as the remaining bit.
  AM_SEEKING_NoPositioning = 0x0,
  AM_SEEKING_AbsolutePositioning = 0x1,
  AM_SEEKING_RelativePositioning = 0x2,
  AM_SEEKING_IncrementalPositioning = 0x3,
  AM_SEEKING_PositioningBitsMask = 0x3,
  AM_SEEKING_SeekToKeyFrame = 0x4,
  AM_SEEKING_ReturnTime = 0x8,
  AM_SEEKING_Segment = 0x10,
  AM_SEEKING_NoFlush = 0x20,
};
// Unlike the positioning modes these are independent bits: 0x7 means absolute, forward and
// backward seeking together.
enum AM_SEEKING_SEEKING_CAPABILITIES : DWORD {
  AM_SEEKING_CanSeekAbsolute = 0x1,
  AM_SEEKING_CanSeekForwards = 0x2,
  AM_SEEKING_CanSeekBackwards = 0x4,
  AM_SEEKING_CanGetCurrentPos = 0x8,
  AM_SEEKING_CanGetStopPos = 0x10,
  AM_SEEKING_CanGetDuration = 0x20,
};

// Filter merits.
inline constexpr DWORD MERIT_PREFERRED = 0x800000;
// Higher merit is tried earlier when the graph picks filters itself. The gaps leave room for fine
// ordering, such as MERIT_NORMAL + 1.
inline constexpr DWORD MERIT_NORMAL = 0x600000;
inline constexpr DWORD MERIT_UNLIKELY = 0x400000;
// Automatic connection passes over filters at or below this value. Both compressor merits lie
// under it, so compressors join a graph only when added explicitly.
inline constexpr DWORD MERIT_DO_NOT_USE = 0x200000;
inline constexpr DWORD MERIT_SW_COMPRESSOR = 0x100000;
inline constexpr DWORD MERIT_HW_COMPRESSOR = 0x100050;

// Window styles that the video window takes.
inline constexpr LONG WS_CHILD = 0x40000000;
inline constexpr LONG WS_CLIPSIBLINGS = 0x04000000;
inline constexpr LONG WS_CLIPCHILDREN = 0x02000000;
// A combination of several style bits, so a test for it must compare the masked value with the
// whole constant.
inline constexpr LONG WS_OVERLAPPEDWINDOW = 0x00CF0000;

// Result codes of the media graph layer.
inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
// The VFW_S_ codes are successes and pass SUCCEEDED. A caller that cares about a partial or
// unfinished result must compare with the exact code.
inline constexpr HRESULT VFW_S_DUPLICATE_NAME = 0x0004022D;
inline constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
inline constexpr HRESULT VFW_S_PARTIAL_RENDER = 0x00040242;
inline constexpr HRESULT VFW_S_CANT_CUE = 0x00040268;
inline constexpr HRESULT VFW_S_NO_STOP_TIME = 0x00040270;
// The cast is needed because 0x80040200 does not fit a signed 32-bit value as written; the result
// is negative, which is what FAILED tests.
inline constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT VFW_E_NEED_OWNER = static_cast<HRESULT>(0x80040202);
inline constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = static_cast<HRESULT>(0x80040203);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204);
inline constexpr HRESULT VFW_E_FILTER_ACTIVE = static_cast<HRESULT>(0x80040205);
inline constexpr HRESULT VFW_E_NO_TYPES = static_cast<HRESULT>(0x80040206);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207);
inline constexpr HRESULT VFW_E_INVALID_DIRECTION = static_cast<HRESULT>(0x80040208);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209);
inline constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020A);
inline constexpr HRESULT VFW_E_RUNTIME_ERROR = static_cast<HRESULT>(0x8004020B);
inline constexpr HRESULT VFW_E_BUFFER_NOTSET = static_cast<HRESULT>(0x8004020C);
inline constexpr HRESULT VFW_E_BUFFER_OVERFLOW = static_cast<HRESULT>(0x8004020D);
inline constexpr HRESULT VFW_E_BADALIGN = static_cast<HRESULT>(0x8004020E);
inline constexpr HRESULT VFW_E_ALREADY_COMMITTED = static_cast<HRESULT>(0x8004020F);
inline constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = static_cast<HRESULT>(0x80040210);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = static_cast<HRESULT>(0x80040211);
inline constexpr HRESULT VFW_E_SIZENOTSET = static_cast<HRESULT>(0x80040212);
inline constexpr HRESULT VFW_E_NO_CLOCK = static_cast<HRESULT>(0x80040213);
inline constexpr HRESULT VFW_E_NO_SINK = static_cast<HRESULT>(0x80040214);
inline constexpr HRESULT VFW_E_NO_INTERFACE = static_cast<HRESULT>(0x80040215);
inline constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217);
inline constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218);
inline constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224);
inline constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227);
inline constexpr HRESULT VFW_E_START_TIME_AFTER_END = static_cast<HRESULT>(0x80040228);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022A);
inline constexpr HRESULT VFW_E_SAMPLE_REJECTED = static_cast<HRESULT>(0x8004022B);
inline constexpr HRESULT VFW_E_TIMEOUT = static_cast<HRESULT>(0x8004022E);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249);
inline constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = static_cast<HRESULT>(0x80040251);
inline constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025F);
inline constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = static_cast<HRESULT>(0x80040241);

// Event codes (IMediaEvent).
inline constexpr LONG EC_COMPLETE = 0x01;
inline constexpr LONG EC_USERABORT = 0x02;
inline constexpr LONG EC_ERRORABORT = 0x03;
inline constexpr LONG EC_TIME = 0x04;
inline constexpr LONG EC_REPAINT = 0x05;
// The stream error codes tell whether the stream stopped or plays on, so a handler can choose
// between ending playback and just reporting.
inline constexpr LONG EC_STREAM_ERROR_STOPPED = 0x06;
inline constexpr LONG EC_STREAM_ERROR_STILLPLAYING = 0x07;
inline constexpr LONG EC_ERROR_STILLPLAYING = 0x08;
inline constexpr LONG EC_VIDEO_SIZE_CHANGED = 0x0A;
inline constexpr LONG EC_QUALITY_CHANGE = 0x0B;
inline constexpr LONG EC_SHUTTING_DOWN = 0x0C;
inline constexpr LONG EC_CLOCK_CHANGED = 0x0D;
inline constexpr LONG EC_PAUSED = 0x0E;
inline constexpr LONG EC_FULLSCREEN_LOST = 0x12;
inline constexpr LONG EC_WINDOW_DESTROYED = 0x15;
// Codes from here up are left to applications and filters for their own events.
inline constexpr LONG EC_USER = 0x8000;
