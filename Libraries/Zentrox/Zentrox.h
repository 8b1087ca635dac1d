#pragma once
// The exports of the shared dialog library: the dialog entry points, the error log, the hexadecimal reader
// and the registry settings functions. Strings are the platform's string class (QString).

#include <QString>

#include "Include/EncoderParms.h"
#include "Platform/Base/WinTypes.h"
#include "Platform/Com/ComPtr.h"
#include "Platform/DirectShow/FilterInterfaces.h"
#include "Platform/Registry/RegKey.h"

// Which board filter a diagnostics dialog talks to.
enum eFilterType : int {
  FILTERTYPE_CAPTURE = 0,  // ICaptureBoardSettings
  FILTERTYPE_CODEC = 1,    // ICodecBoardSettings
  FILTERTYPE_RENDER = 2,   // IRenderBoardSettings
};

// Dialog entry points: each shows one modal dialog and returns when it closes.
// The record is edited on a copy and copied back only on OK.
void GetEncoderParameters(tZtcKelEncoderType2Parms* parms);
// The edited value on OK, the argument otherwise.
DWORD EditItem(DWORD value);
// Bit rate (Mbit/s) and luma:chroma ratio; written back and true on OK.
bool GetRate(double* bitRate, DWORD* ratio);
void FirmwareChange();
// Register and memory explorer of one chip (0 or 1) of a board filter.
void DoMem(eFilterType type, CComPtr<IBaseFilter> filter, int chip);
// I2C terminal on a board filter (capture or render).
void DoI2C(eFilterType type, CComPtr<IBaseFilter> filter);

// Appends one line to "VR_Error_Log.txt" in the current folder:
// "[mm-dd-yyyy hh:mm][ERROR][source: CODE] text" (or [NOTE]), ending in CR LF.
void LogMessage(QString source, QString text, bool note, DWORD code);
void LogMessage(const char* source, const char* text, bool note, DWORD code);

// Reads the first 8 characters as hexadecimal digits (any other character, and a missing one, counts 0).
DWORD ConvertToHex(QString text);

// Settings in a key the caller opened with read and write access. A value that is missing or unusable
// yields the default, which is then stored; failed writes are ignored.
// maxChars: characters including the terminating zero.
void GetSettingStr(CRegKey& key, LPCSTR name, QString& out, LPCSTR defaultValue, DWORD maxChars);
int GetSettingInt(CRegKey& key, LPCSTR name, int defaultValue);
void GetSettingBin(CRegKey& key, LPCSTR name, void* buffer, DWORD size, const void* defaultValue,
                   DWORD defaultSize);
void SetSettingStr(CRegKey& key, LPCSTR name, LPCSTR value);
void SetSettingInt(CRegKey& key, LPCSTR name, int value);
void SetSettingBin(CRegKey& key, LPCSTR name, const void* data, int size);
