/*
 * Gives the stream filters the fixed identities that COM and DirectShow know them by, along with
 * the captions for their message boxes. All values are inline constants, so every source file that
 * includes them shares one object, and a registration table can hold pointers to the identifiers
 * and names. In each identifier the last two groups of the text form become eight bytes in written
 * order: 909A-1243ABB0FE65 starts 0x90, 0x9A, 0x12.
 */
#pragma once
// Class identifiers, names and merits of the five stream filters and their two settings pages.

#include "Platform/Base/WinTypes.h"
#include "Platform/Com/Guid.h"

// {2F6B44CA-5AA5-4A4C-909A-1243ABB0FE65}
inline constexpr CLSID CLSID_StreamFileWriter = {
    0x2F6B44CA, 0x5AA5, 0x4A4C, {0x90, 0x9A, 0x12, 0x43, 0xAB, 0xB0, 0xFE, 0x65}};
// {D561EF72-9015-4AA7-8203-EFAE4E578D94}
inline constexpr CLSID CLSID_FormatConversionFilter = {
    0xD561EF72, 0x9015, 0x4AA7, {0x82, 0x03, 0xEF, 0xAE, 0x4E, 0x57, 0x8D, 0x94}};
// {853F6F2A-1C7A-4DE3-8AAF-530FB7094C9B}
inline constexpr CLSID CLSID_NetStreamSender = {
    0x853F6F2A, 0x1C7A, 0x4DE3, {0x8A, 0xAF, 0x53, 0x0F, 0xB7, 0x09, 0x4C, 0x9B}};
// {9222EA9A-9A1B-4157-8E9A-120CDAB8FCCE}
inline constexpr CLSID CLSID_NetStreamSource = {
    0x9222EA9A, 0x9A1B, 0x4157, {0x8E, 0x9A, 0x12, 0x0C, 0xDA, 0xB8, 0xFC, 0xCE}};
// {D84CEA4B-00BD-4E54-ACC0-C735ED17A97C}
inline constexpr CLSID CLSID_StreamFileSource = {
    0xD84CEA4B, 0x00BD, 0x4E54, {0xAC, 0xC0, 0xC7, 0x35, 0xED, 0x17, 0xA9, 0x7C}};

// Settings pages: "BinProp" of the writer, "NetProp" of the sender.
// {E31D5A3A-25DE-4281-A9D1-A1473844AE2B}
inline constexpr CLSID CLSID_StreamFileSettingsPage = {
    0xE31D5A3A, 0x25DE, 0x4281, {0xA9, 0xD1, 0xA1, 0x47, 0x38, 0x44, 0xAE, 0x2B}};
// {F3BDBC73-7E3D-47D0-AEF0-ECD82FA66B0B}
inline constexpr CLSID CLSID_NetSettingsPage = {
    0xF3BDBC73, 0x7E3D, 0x47D0, {0xAE, 0xF0, 0xEC, 0xD8, 0x2F, 0xA6, 0x6B, 0x0B}};

// Names are 8-bit strings, the form tStreamFilterSetup::name points to, while the captions are
// UTF-16, as ZtcFilterMessageBoxW takes them.
inline constexpr char kStreamFileWriterName[] = "NRW Compressed Stream Render";
inline constexpr char kFormatConversionName[] = "ASF JPEG2000 Handler";
inline constexpr char kNetStreamSenderName[] = "NRW Net Stream Render";
inline constexpr char kNetStreamSourceName[] = "NRW Net Stream Source";
inline constexpr char kStreamFileSourceName[] = "NRW Compressed Stream Source";
inline constexpr char kStreamFileSettingsPageName[] = "BinProp";
inline constexpr char kNetSettingsPageName[] = "NetProp";

// DirectShow's automatic graph building tries only filters whose merit is above 0x200000, so a
// filter with exactly this value has to be added by the application.
inline constexpr DWORD kStreamFileWriterMerit = 0x200000;
// Being above 0x200000, this merit lets the graph pick the filter by itself when its registered
// types match.
inline constexpr DWORD kFormatConversionMerit = 0x600000;
inline constexpr DWORD kNetStreamSenderMerit = 0x200000;
inline constexpr DWORD kNetStreamSourceMerit = 0x200000;
inline constexpr DWORD kStreamFileSourceMerit = 0x200000;

// Message box captions of the filters.
inline constexpr char16_t kCorrasinErrorCaption[] = u"Corrasin filter error";
inline constexpr char16_t kWriterFailureCaption[] = u"Dorvik Filter failure";
