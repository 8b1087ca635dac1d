#pragma once
// The graph helpers this program compiles in: board device categories, registration of a graph in the
// Running Object Table, pins by direction and position, stop and rewind.

#include "Platform/Com/Guid.h"
#include "Platform/DirectShow/DirectShow.h"

inline constexpr GUID kCategoryCapture = {
    0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID kCategoryRender = {
    0x65E8773E, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID kCategoryEncoder = {
    0x19689BF6, 0xC384, 0x48FD, {0xAD, 0x51, 0x90, 0xE5, 0x8C, 0x79, 0xF7, 0x0B}};

// The board control interface that tells a board filter of the category from any other; null for others.
const IID* BoardInterfaceOfCategory(REFGUID category);

HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie);
void RevokeGraphFromRot(DWORD cookie);
// The index-th pin of the direction; one reference for the caller.
bool FindPin(IBaseFilter* filter, IPin** pin, PIN_DIRECTION direction, int index);
// Stops the graph and rewinds it to the start; VFW_E_WRONG_STATE without media control.
HRESULT StopAndRewind(IMediaControl* control, IUnknown* graph);
