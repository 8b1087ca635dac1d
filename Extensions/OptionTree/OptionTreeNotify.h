#pragma once
// Style bits of an option tree, the notifications it sends to its owner and the window message that carries
// them. A notify window is a QWidget that also implements WindowMessageTarget; the tree "sends" WM_NOTIFY by
// calling its WindowProc.

#include <cstdint>

#include "Platform/Base/WinTypes.h"

class OptionItem;

using LRESULT = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

inline constexpr UINT WM_NOTIFY = 0x004E;

// Style bits of OptionTree::options.
inline constexpr DWORD OTS_INFOPANE = 0x01;
inline constexpr DWORD OTS_NOTIFY = 0x02;
inline constexpr DWORD OTS_INFOHINT = 0x04;
inline constexpr DWORD OTS_SHADEDCOLUMN = 0x08;
inline constexpr DWORD OTS_SHADEDCATEGORIES = 0x10;

// Notification codes.
inline constexpr int OTN_ITEMINSERTED = -1101;
inline constexpr int OTN_ITEMDELETED = -1102;
inline constexpr int OTN_ITEMCHANGED = -1105;
inline constexpr int OTN_SELCHANGED = -1107;
inline constexpr int OTN_ITEMEXPANDING = -1108;
inline constexpr int OTN_SPLITTERDRAG = -1109;
inline constexpr int OTN_BEGINEDIT = -1110;

// The window system's notification header.
struct NMHDR {
  void* hwndFrom;  // the sending window (the OptionTree)
  ULONG_PTR idFrom;
  UINT code;
};

// What WM_NOTIFY's lParam points to.
struct NMOPTIONTREE {
  NMHDR hdr;
  OptionItem* item;
};

// A window that takes messages sent to it.
class WindowMessageTarget {
 public:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~WindowMessageTarget() = default;
};
