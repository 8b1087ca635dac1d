#pragma once
// Monikers, their enumeration, the system device enumerator and the Running Object Table.

#include "Platform/Com/Unknown.h"

struct IBindCtx;  // bind contexts are never used: callers pass null

// {0000000F-0000-0000-C000-000000000046}
inline constexpr IID IID_IMoniker = {
    0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
struct IMoniker : IUnknown {
  virtual HRESULT BindToObject(IBindCtx* context, IMoniker* left, REFIID iid, void** object) = 0;
  virtual HRESULT BindToStorage(IBindCtx* context, IMoniker* left, REFIID iid, void** object) = 0;
  virtual HRESULT IsEqual(IMoniker* other) = 0;                                           // S_OK or S_FALSE
  virtual HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR* name) = 0;  // task memory
};

// {00000102-0000-0000-C000-000000000046}
inline constexpr IID IID_IEnumMoniker = {
    0x00000102, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
struct IEnumMoniker : IUnknown {
  virtual HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumMoniker** copy) = 0;
};

// {29840822-5B84-11D0-BD3B-00A0C911CE86}
inline constexpr IID IID_ICreateDevEnum = {
    0x29840822, 0x5B84, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
struct ICreateDevEnum : IUnknown {
  // S_FALSE and no enumerator for an empty category.
  virtual HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** monikers, DWORD flags) = 0;
};

// {00000010-0000-0000-C000-000000000046}
inline constexpr IID IID_IRunningObjectTable = {
    0x00000010, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
struct IRunningObjectTable : IUnknown {
  virtual HRESULT Register(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) = 0;
  virtual HRESULT Revoke(DWORD cookie) = 0;
  virtual HRESULT IsRunning(IMoniker* name) = 0;  // S_OK or S_FALSE
  virtual HRESULT GetObject(IMoniker* name, IUnknown** object) = 0;
  virtual HRESULT EnumRunning(IEnumMoniker** monikers) = 0;
};

// With this flag the table holds a reference on the object until the entry is revoked.
inline constexpr DWORD ROTFLAGS_REGISTRATIONKEEPSALIVE = 0x1;
inline constexpr HRESULT MK_S_MONIKERALREADYREGISTERED = 0x000401E7;
inline constexpr HRESULT MK_E_UNAVAILABLE = static_cast<HRESULT>(0x800401E3);
inline constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4);

// The process's one table (the reserved argument must be 0). One reference for the caller. Entries live in
// this process only. Graphs are registered under item names "FilterGraph %08x pid %08x"; on this 64-bit
// build the address does not fit eight digits, and the name shows its low 32 bits (the value passed to %08x
// as a 32-bit unsigned), which keeps the name's fixed width.
HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable** table);

// An item moniker; its display name is the delimiter followed by the item name.
HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, IMoniker** moniker);
