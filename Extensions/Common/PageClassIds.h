/*
 * Holds constants only; being inline, each is a single object shared by all sources that include
 * the header, so no separate definition is needed.
 */
#pragma once
// Class identifiers and names of the three board settings pages.

#include "Platform/Com/Guid.h"

// {B4583B7B-58BE-42C7-83F1-76C34082B748}
inline constexpr CLSID CLSID_CodecBoardSettingsPage = {
    0xB4583B7B, 0x58BE, 0x42C7, {0x83, 0xF1, 0x76, 0xC3, 0x40, 0x82, 0xB7, 0x48}};
// {362522C8-98B5-42CB-93DC-C46B636459D8}
inline constexpr CLSID CLSID_RenderBoardSettingsPage = {
    0x362522C8, 0x98B5, 0x42CB, {0x93, 0xDC, 0xC4, 0x6B, 0x63, 0x64, 0x59, 0xD8}};
// {900C2204-7716-49C4-BE4F-419B5B034F54}
inline constexpr CLSID CLSID_CaptureBoardSettingsPage = {
    0x900C2204, 0x7716, 0x49C4, {0xBE, 0x4F, 0x41, 0x9B, 0x5B, 0x03, 0x4F, 0x54}};

// The names follow the order of the class ids above: codec, render, capture.
inline constexpr const char* kCodecPageName = "TRESSIL KSProxy Extension Codec Property Page";
inline constexpr const char* kRenderPageName = "TRESSIL KSProxy Extension Render Property Page";
inline constexpr const char* kCapturePageName = "TRESSIL KSProxy Extension Capture Property Page";
