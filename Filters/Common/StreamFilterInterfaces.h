#pragma once
// The custom interfaces of the stream filters. Every method returns S_OK and does not check its argument;
// a getter writes one value through its pointer, a setter stores its value as it comes.

#include "Include/BoardRecords.h"
#include "Platform/Com/Unknown.h"

// {B5ADA9EC-BE16-400B-93CD-6E0DAB0257FD}: counts since the filter was made, never reset.
inline constexpr IID IID_IStreamStatistics = {
    0xB5ADA9EC, 0xBE16, 0x400B, {0x93, 0xCD, 0x6E, 0x0D, 0xAB, 0x02, 0x57, 0xFD}};
struct IStreamStatistics : IUnknown {
  virtual HRESULT GetFrameCount(DWORD* count) = 0;
  virtual HRESULT GetByteCount(DWORD* count) = 0;
};

// {067A1E4E-EFB7-4157-85FA-CF478DB12CE8}: the stream file writer's options.
inline constexpr IID IID_IStreamFileSettings = {
    0x067A1E4E, 0xEFB7, 0x4157, {0x85, 0xFA, 0xCF, 0x47, 0x8D, 0xB1, 0x2C, 0xE8}};
struct IStreamFileSettings : IUnknown {
  virtual HRESULT GetStripHeader(BYTE* strip) = 0;
  virtual HRESULT SetStripHeader(BYTE strip) = 0;
  virtual HRESULT GetAddSampleHeader(BYTE* add) = 0;
  virtual HRESULT SetAddSampleHeader(BYTE add) = 0;
  virtual HRESULT GetStripLocked(BYTE* locked) = 0;
  virtual HRESULT GetRunning(BYTE* running) = 0;
};

// {88E3B191-0134-47F8-8EBD-E55DA86BDF1F}: the network sender's options; slots 3-8 as IStreamFileSettings.
inline constexpr IID IID_INetStreamSettings = {
    0x88E3B191, 0x0134, 0x47F8, {0x8E, 0xBD, 0xE5, 0x5D, 0xA8, 0x6B, 0xDF, 0x1F}};
struct INetStreamSettings : IUnknown {
  virtual HRESULT GetStripHeader(BYTE* strip) = 0;
  virtual HRESULT SetStripHeader(BYTE strip) = 0;
  virtual HRESULT GetAddSampleHeader(BYTE* add) = 0;
  virtual HRESULT SetAddSampleHeader(BYTE add) = 0;
  virtual HRESULT GetStripLocked(BYTE* locked) = 0;
  virtual HRESULT GetRunning(BYTE* running) = 0;
  virtual HRESULT GetPacketSize(int* size) = 0;
  virtual HRESULT SetPacketSize(int size) = 0;
};

// {83E1B5CB-05DE-401C-9A82-CB03D6F70E69}: the network source's datagram size.
inline constexpr IID IID_INetReceiveSettings = {
    0x83E1B5CB, 0x05DE, 0x401C, {0x9A, 0x82, 0xCB, 0x03, 0xD6, 0xF7, 0x0E, 0x69}};
struct INetReceiveSettings : IUnknown {
  virtual HRESULT GetPacketSize(int* size) = 0;
  virtual HRESULT SetPacketSize(int size) = 0;
};

// {F6738BE5-98EA-4976-A157-664899FBBAE8}: served by both sources.
inline constexpr IID IID_IStreamSourceControl = {
    0xF6738BE5, 0x98EA, 0x4976, {0xA1, 0x57, 0x66, 0x48, 0x99, 0xFB, 0xBA, 0xE8}};
struct IStreamSourceControl : IUnknown {
  virtual HRESULT GetTimeScale(int* scale) = 0;
  virtual HRESULT SetTimeScale(int scale) = 0;
  virtual HRESULT GetVideoMode(int* mode) = 0;
  virtual HRESULT GetFileKind(int* kind) = 0;
};

// {E85A9471-3B2A-41AB-914F-2668BD86381F}: served by the stream file source's output pin.
inline constexpr IID IID_IRawFrameInfo = {
    0xE85A9471, 0x3B2A, 0x41AB, {0x91, 0x4F, 0x26, 0x68, 0xBD, 0x86, 0x38, 0x1F}};
struct IRawFrameInfo : IUnknown {
  virtual HRESULT GetFrameFormat(tRawFrameFormat* format) = 0;
};

// Values of IStreamSourceControl::GetFileKind.
enum eStreamFileKind : int {
  kFileKindStream = 0,
  kFileKindMxf = 1,
  kFileKindOther = 2,
};
