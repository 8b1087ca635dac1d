#pragma once
// Interim: the stream filters' shared class ids, interfaces, registration data and message boxes that the
// network and conversion filters use, until the shared filter definitions are in Filters/Common. Names and
// values are those of the shared definitions, so that switching is a change of includes.

#include <string_view>

#include "Include/BoardRecords.h"
#include "Platform/Com/Guid.h"
#include "Platform/Com/Unknown.h"
#include "Platform/DirectShow/ClassFactoryTemplates.h"
#include "Platform/Formats/FormatGuids.h"
#include "Platform/Ui/WinUser.h"

// {D561EF72-9015-4AA7-8203-EFAE4E578D94}
inline constexpr CLSID CLSID_FormatConversionFilter = {
    0xD561EF72, 0x9015, 0x4AA7, {0x82, 0x03, 0xEF, 0xAE, 0x4E, 0x57, 0x8D, 0x94}};
// {853F6F2A-1C7A-4DE3-8AAF-530FB7094C9B}
inline constexpr CLSID CLSID_NetStreamSender = {
    0x853F6F2A, 0x1C7A, 0x4DE3, {0x8A, 0xAF, 0x53, 0x0F, 0xB7, 0x09, 0x4C, 0x9B}};
// {9222EA9A-9A1B-4157-8E9A-120CDAB8FCCE}
inline constexpr CLSID CLSID_NetStreamSource = {
    0x9222EA9A, 0x9A1B, 0x4157, {0x8E, 0x9A, 0x12, 0x0C, 0xDA, 0xB8, 0xFC, 0xCE}};
// {F3BDBC73-7E3D-47D0-AEF0-ECD82FA66B0B}: "NetProp", the sender's settings page.
inline constexpr CLSID CLSID_NetSettingsPage = {
    0xF3BDBC73, 0x7E3D, 0x47D0, {0xAE, 0xF0, 0xEC, 0xD8, 0x2F, 0xA6, 0x6B, 0x0B}};

inline constexpr DWORD kFormatConversionMerit = 0x600000;
inline constexpr DWORD kNetStreamSenderMerit = 0x200000;
inline constexpr DWORD kNetStreamSourceMerit = 0x200000;

// FourCC subtype of the JPEG2000 stream coming out of the ASF reader.
inline constexpr GUID MEDIASUBTYPE_ZT2J = FourCCSubtype(MAKEFOURCC('Z', 'T', '2', 'J'));

// {B5ADA9EC-BE16-400B-93CD-6E0DAB0257FD}
inline constexpr IID IID_IStreamStatistics = {
    0xB5ADA9EC, 0xBE16, 0x400B, {0x93, 0xCD, 0x6E, 0x0D, 0xAB, 0x02, 0x57, 0xFD}};
struct IStreamStatistics : IUnknown {
  virtual HRESULT GetFrameCount(DWORD* count) = 0;
  virtual HRESULT GetByteCount(DWORD* count) = 0;
};

// {88E3B191-0134-47F8-8EBD-E55DA86BDF1F}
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

// {83E1B5CB-05DE-401C-9A82-CB03D6F70E69}
inline constexpr IID IID_INetReceiveSettings = {
    0x83E1B5CB, 0x05DE, 0x401C, {0x9A, 0x82, 0xCB, 0x03, 0xD6, 0xF7, 0x0E, 0x69}};
struct INetReceiveSettings : IUnknown {
  virtual HRESULT GetPacketSize(int* size) = 0;
  virtual HRESULT SetPacketSize(int size) = 0;
};

// {F6738BE5-98EA-4976-A157-664899FBBAE8}
inline constexpr IID IID_IStreamSourceControl = {
    0xF6738BE5, 0x98EA, 0x4976, {0xA1, 0x57, 0x66, 0x48, 0x99, 0xFB, 0xBA, 0xE8}};
struct IStreamSourceControl : IUnknown {
  virtual HRESULT GetTimeScale(int* scale) = 0;
  virtual HRESULT SetTimeScale(int scale) = 0;
  virtual HRESULT GetVideoMode(int* mode) = 0;
  virtual HRESULT GetFileKind(int* kind) = 0;
};

enum eStreamFileKind : int {
  kFileKindStream = 0,
  kFileKindMxf = 1,
  kFileKindOther = 2,
};

extern const AMOVIESETUP_FILTER sudFormatConversion;
extern const AMOVIESETUP_FILTER sudNetStreamSender;
extern const AMOVIESETUP_FILTER sudNetStreamSource;

// DllRegisterServer over the plug-in's registration: what was written is removed again on a failure.
HRESULT RegisterStreamFilterServer(HRESULT (*registerServer)(BOOL registering));

// A message box without owner, through the process's "ZtcFilterMessageBoxW" entry point when it has one,
// else the text on standard error and the box's default answer.
int FilterMessageBox(std::u16string_view text, std::u16string_view caption, UINT type);
void OutputDebugText(std::u16string_view text);
