#pragma once
// The network source's message box texts and caption.

inline constexpr char16_t kOstrelleErrorCaption[] = u"Ostrelle filter error";
inline constexpr char16_t kFailedToCreateSocket[] = u"Failed to create Socket";
inline constexpr char kConnectFailedFormat[] = "Connect Failed: %d";
