#pragma once
// Dialog template, icon and control ids of the checker.

inline constexpr unsigned IDD_LUMIVET_DIALOG = 102;
inline constexpr unsigned IDR_MAINFRAME = 128;

inline constexpr int IDC_DUMPFILE = 1000;        // read-only: file name of the chosen stream file
inline constexpr int IDC_BROWSE = 1001;          // "Browse" (stream file)
inline constexpr int IDC_NUMFRAMES = 1003;       // read-only: "Number of Frames"
inline constexpr int IDC_ANALYZE = 1004;         // "Analyze!"
inline constexpr int IDC_FORMAT = 1005;          // read-only: "Format" (video mode)
inline constexpr int IDC_LUMA = 1006;            // radio "Luma"
inline constexpr int IDC_CHROMA = 1007;          // radio "Chroma"
inline constexpr int IDC_VIEWFRAME = 1008;       // "View Frame" (default button)
inline constexpr int IDC_FRAMETOVIEW = 1009;     // digits only: "Frame To View"
inline constexpr int IDC_FRAMESLIDER = 1011;     // frame selection
inline constexpr int IDC_KDUPATH = 1012;         // read-only: viewer folder
inline constexpr int IDC_BROWSEKDU = 1013;       // "Browse" (viewer)
inline constexpr int IDC_LUMAFRAMENUM = 1014;    // read-only: luma segment's frame number
inline constexpr int IDC_CHROMAFRAMENUM = 1015;  // read-only: chroma segment's frame number
