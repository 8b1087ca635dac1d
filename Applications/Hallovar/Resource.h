#pragma once
// Dialog template, icon and control ids of the demonstration.

inline constexpr unsigned IDD_DEMO_DIALOG = 102;
inline constexpr unsigned IDR_MAINFRAME = 128;

inline constexpr int IDC_SOCA_GROUP = 1000;             // frame "SOC A (Chroma)"
inline constexpr int IDC_SOCA_ENCPARMS = 1001;          // "Encoder Parameters" of chip A
inline constexpr int IDC_SOCA_REGISTERS = 1002;         // "Registers / Memory" of chip A
inline constexpr int IDC_SOCB_GROUP = 1003;             // frame "SOC B (Luma)"
inline constexpr int IDC_SOCB_ENCPARMS = 1004;          // "Encoder Parameters" of chip B
inline constexpr int IDC_SOCB_REGISTERS = 1005;         // "Registers / Memory" of chip B
inline constexpr int IDC_FORMAT = 1006;                 // drop-down format list
inline constexpr int IDC_SOCB_DECODE_GROUP = 1007;      // frame "SOC B (Luma) Decode"
inline constexpr int IDC_ENCODE = 1008;                 // radio "Encode"
inline constexpr int IDC_DECODE = 1009;                 // radio "Decode"
inline constexpr int IDC_FILE_GROUP = 1010;             // frame "Input File" / "Output File"
inline constexpr int IDC_BROWSE = 1011;                 // "Browse"
inline constexpr int IDC_FILENAME = 1012;               // read-only file name box
inline constexpr int IDC_THROUGHPUT = 1013;             // read-only "%.1f Mb/s"
inline constexpr int IDC_COMPRESSION = 1014;            // read-only "%.1f"
inline constexpr int IDC_STARTSTOP = 1015;              // "Start" / "Stop"
inline constexpr int IDC_SOCA_DECODE_GROUP = 1016;      // frame "SOC A (Chroma) Decode"
inline constexpr int IDC_RUNTIME = 1018;                // read-only "%d s"
inline constexpr int IDC_FPS = 1019;                    // read-only "%d"
inline constexpr int IDC_PASSTHROUGH = 1020;            // radio "HD Pass Through"
inline constexpr int IDC_REVERSE = 1021;                // check box "Reverse Capture/Render boards"
inline constexpr int IDC_SET_BITRATE = 1022;            // "Set Target Bit Rate"
inline constexpr int IDC_FIRMWARE = 1023;               // "Firmware..."
inline constexpr int IDC_DECODE_TO_FILE = 1024;         // radio, hidden, no function
inline constexpr int IDC_SOCA_DECODE_REGISTERS = 1025;  // "Registers / Memory" of the render board's chip A
inline constexpr int IDC_SOCB_DECODE_REGISTERS = 1026;  // "Registers / Memory" of the render board's chip B
inline constexpr int IDC_BROWSE2 = 1027;                // hidden "Browse", does nothing
inline constexpr int IDC_FILENAME2 = 1028;              // hidden edit
inline constexpr int IDC_DECODE_TO_MONITOR = 1029;      // radio, hidden, no function
inline constexpr int IDC_ENCODE_TO_NET = 1030;          // radio "Encode To Net"
inline constexpr int IDC_HDMI_DIAG = 1031;              // "HDMI Diag"

inline constexpr unsigned RATE_TIMER_ID = 1;
inline constexpr unsigned RATE_TIMER_MS = 1000;
