/*
 * Ids under which the dialog creates its controls and later finds them again to set text, exchange
 * data and attach click handlers, so no two controls may share a value.
 */
#pragma once
// Dialog and control ids of the source creator.

inline constexpr unsigned IDD_RAVOSOURCEENCODER_DIALOG = 102;
inline constexpr int IDC_DESTINATION = 1001;
inline constexpr int IDC_PACKING = 1003;
inline constexpr int IDC_BROWSE_DESTINATION = 1004;
inline constexpr int IDC_DEPTH = 1005;
inline constexpr int IDC_ENCODE_SOURCE = 1007;
inline constexpr int IDC_PROGRESS = 1008;
inline constexpr int IDC_SOURCES = 1009;
inline constexpr int IDC_ADD_SOURCES = 1002;
inline constexpr int IDC_FRAMES = 1010;
inline constexpr int IDC_ENCODER_PARAMETERS = 1011;
inline constexpr int IDC_HD = 1012;
inline constexpr int IDC_CHROMA_PARAMETERS = 1013;
