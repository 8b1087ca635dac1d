/*
 * Gives dialogs, controls and commands the numbers by which the player's code refers to them. An
 * id ties together the places that use it: a control is created under its IDC_ number and later
 * looked up by it, and a menu command reaches the main window as its ID_ number.
 */
#pragma once
// Resource and control ids of the player.

#include "Platform/Base/WinTypes.h"

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDS_ABOUTBOX = 101;
inline constexpr UINT IDD_PLAYER_DIALOG = 102;
inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT IDR_MENU = 129;
inline constexpr UINT IDR_TOOLBAR = 130;
inline constexpr UINT IDD_URL_ENTRY = 132;
inline constexpr UINT IDR_ACCELERATORS = 134;
inline constexpr UINT IDD_OPTIONS = 135;

// Controls of one dialog need distinct ids, also distinct from the standard IDOK (1) and IDCANCEL
// (2).
inline constexpr int IDC_URL = 1003;
inline constexpr int IDC_STATUS = 1005;
inline constexpr int IDC_RATE_MBPS = 1006;
inline constexpr int IDC_NTSC = 1007;
inline constexpr int IDC_PAL = 1008;
inline constexpr int IDC_DEINTERLACE = 1009;
inline constexpr int IDC_VCLOCK_POSITIVE = 1010;
inline constexpr int IDC_INPUT = 1029;
inline constexpr int IDC_OUTPUT = 1030;
inline constexpr int IDC_VIDEO_WINDOW = 4097;

inline constexpr int ID_OPTIONS = 32771;
inline constexpr int ID_EXIT = 32774;
inline constexpr int ID_PLAY = 32776;
inline constexpr int ID_PAUSE = 32777;
inline constexpr int ID_STOP = 32779;
inline constexpr int ID_LIVE_CAPTURE = 32782;
inline constexpr int ID_FULL_SCREEN = 32791;
inline constexpr int ID_FIT_WINDOW = 32792;
inline constexpr int ID_PLAY_TO_SCREEN = 32793;
inline constexpr int ID_PLAY_TO_BOARD = 32794;
inline constexpr int ID_PREFER_SOFTWARE_DECODER = 32795;
inline constexpr int ID_PLAY_TO_FILE = 32796;
inline constexpr int ID_RATE_TEXT = 32797;
inline constexpr int ID_RATE_SLIDER = 32798;
inline constexpr int ID_OPEN_IP = 32799;
// This is the value MFC reserves for its standard File Open command.
inline constexpr int ID_FILE_OPEN = 57601;
