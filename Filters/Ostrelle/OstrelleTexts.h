#pragma once
// The network source's message box texts and caption.

inline constexpr char16_t kOstrelleErrorCaption[] = u"Ostrelle filter error";
inline constexpr char16_t kFailedToCreateSocket[] = u"Failed to create Socket";
inline constexpr char kConnectFailedFormat[] = "Connect Failed: %d";
// A sender that accepts the connection but does not send the whole stream format announcement.
inline constexpr char kAnnouncementTimedOutFormat[] =
    "Connect Failed: the sender sent %d of the %d bytes of the stream format within %d seconds";
inline constexpr char kAnnouncementCutFormat[] =
    "Connect Failed: the sender closed the connection after %d of the %d bytes of the stream format";
inline constexpr char kAnnouncementErrorFormat[] =
    "Connect Failed: %d while reading the stream format from the sender";
// The datagram port cannot be opened: no frame could ever arrive.
inline constexpr char kDataPortInUseFormat[] = "Failed to open UDP port %d: another program is using it";
inline constexpr char kDataPortFailedFormat[] = "Failed to open UDP port %d: %d";
