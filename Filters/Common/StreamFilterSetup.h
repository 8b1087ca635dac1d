#pragma once
// Registration data of the five stream filters: name, class identifier, merit and registered pins, as the
// media graph's registration writes them (in-process server, threading model "Both", filter entry).

#include "Platform/DirectShow/ClassFactoryTemplates.h"
#include "Platform/Formats/FormatGuids.h"

// FourCC subtype of the JPEG2000 stream coming out of the ASF reader.
inline constexpr GUID MEDIASUBTYPE_ZT2J = FourCCSubtype(MAKEFOURCC('Z', 'T', '2', 'J'));
// The FourCC that outside tools write for JPEG2000 in ASF files; taken wherever ZT2J is.
inline constexpr GUID MEDIASUBTYPE_MJP2 = FourCCSubtype(MAKEFOURCC('m', 'j', 'p', '2'));

extern const AMOVIESETUP_FILTER sudStreamFileWriter;
extern const AMOVIESETUP_FILTER sudFormatConversion;
extern const AMOVIESETUP_FILTER sudNetStreamSender;
extern const AMOVIESETUP_FILTER sudNetStreamSource;
extern const AMOVIESETUP_FILTER sudStreamFileSource;

// DllRegisterServer of a stream filter plug-in over the plug-in's registration (AMovieDllRegisterServer2): a
// failure to write any key or value is returned, and what was written is removed again.
HRESULT RegisterStreamFilterServer(HRESULT (*registerServer)(BOOL registering));
