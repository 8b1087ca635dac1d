/*
 * Numbers that tie the comparison program's code to its dialog template; both sides must use the
 * same value for a control, so changing one here means changing the template too.
 */
#pragma once
// Dialog template and control ids of the comparison program.

inline constexpr int IDD_STILLCOMPARE_DIALOG = 102;
// Control ids must differ within the dialog. They run upwards from here with 1011, 1014 and 1021
// unassigned.
inline constexpr int IDC_COMPRESS = 1000;
inline constexpr int IDC_STATUS = 1001;
inline constexpr int IDC_PROGRESS = 1002;
inline constexpr int IDC_SOURCEFILE = 1003;
inline constexpr int IDC_BROWSE = 1004;
inline constexpr int IDC_WIDTH = 1005;
inline constexpr int IDC_HEIGHT = 1006;
inline constexpr int IDC_BPP = 1007;
inline constexpr int IDC_BASESIZE = 1008;
inline constexpr int IDC_JPEGSIZE = 1009;
inline constexpr int IDC_DESIREDSIZE = 1010;
inline constexpr int IDC_JPEGRATIO = 1012;
inline constexpr int IDC_JP2RATIO = 1013;
inline constexpr int IDC_SOURCECODESTREAM = 1015;
inline constexpr int IDC_RESOLUTION = 1016;
inline constexpr int IDC_LAYERS = 1017;
inline constexpr int IDC_RESOLUTIONVALUE = 1018;
inline constexpr int IDC_LAYERSVALUE = 1019;
inline constexpr int IDC_JP2SIZE = 1020;
inline constexpr int IDC_VSCROLL = 1022;
inline constexpr int IDC_JP2PANE = 1023;
inline constexpr int IDC_JPEGPANE = 1024;
inline constexpr int IDC_HSCROLL = 1025;
inline constexpr int IDC_ZOOM = 1026;
inline constexpr int IDC_ZOOMVALUE = 1027;
inline constexpr int IDC_ZOOMGROUP = 1028;
// The highest id in this list, so a new control can take the number after it.
inline constexpr int IDC_NEWFILESIZE = 1029;
