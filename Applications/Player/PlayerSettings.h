#pragma once
// The player's options and where they live: the connectors, the rate and the video format in the board
// driver's service key (shared with the driver), the packet size and the device name in the player's own
// Settings key. Missing or unusable values come back as their defaults, which are then stored.

#include <QString>

#include "Platform/Base/WinTypes.h"

struct tPlayerOptions {
  int inputConnector = 0;
  int outputConnector = 0;
  ULONG rateControlSize = 0x8000;
  BYTE videoFormat = 0;
  int packetSize = 16334;
  QString plDeviceName = "\\\\.\\plx1000";
};

// Reads "VideoInMode", "VideoOutMode", "RateControlSize" and "VideoFormat" from the driver key.
void LoadOptions(tPlayerOptions& options);
// Reads "Packet Size" and "PL Device Name" from the Settings key.
void LoadSettings(tPlayerOptions& options);
// Writes all six values.
void SaveSettings(const tPlayerOptions& options);

// The application's registry key below HKEY_CURRENT_USER, "Software\Norwend\Orvane".
inline constexpr const char* kPlayerKeyPath = "Software\\Norwend\\Orvane";
