/*
 * Builds one string table per extension by joining entries of its own with lists that several
 * extensions share. The tables reuse ids for different texts, so an id means something only
 * together with its table: 5 is the read failure for codec and capture but the connector label for
 * render. Each table is a function-local static, made on the first call and returned by reference
 * from then on. The shared lists are filled during static initialization, so the first call has to
 * come after that.
 */
#include "Extensions/Common/BoardStrings.h"

#include <vector>

namespace board_pages {
namespace {

using Entries = std::vector<std::pair<UINT, const char*>>;

// The left list is a copy that grows and is moved out, so a chain of + leaves the shared lists
// unchanged. Nothing is sorted or checked: an id present in two joined lists ends up in the result
// twice.
Entries operator+(Entries a, const Entries& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 21 and 22 double as the entry values that StreamFormatEntry returns and WriteStreamFormat
// expects.
const Entries kStreamFormat = {{14, "Media Stream Format"},
                               {15, "Video Interface"},
                               {20, "JPEG2000 Stream Format"},
                               {21, "J2C"},
                               {22, "JP2"}};

// 63 to 72 must keep the order of the register array in BuildChipRegisterGroup, which labels
// register i with string 63 + i: gpio, at i = 9, gets 72.
const Entries kChipRegisters = {
    {60, "SoC Explorer"},
    {61, "SoC Explorer (Chroma channel)"},
    {62, "SoC Explorer (Luma channel)"},
    {63, "Chip revision"},
    {64, "PLL high"},
    {65, "PLL low"},
    {66, "Boot mode"},
    {67, "Bus mode"},
    {68, "Miscellaneous mode"},
    {69, "Interrupt Enabled flags"},
    {70, "Interrupt flags"},
    {71, "Interrupt code"},
    {72, "GPIO"},
    {73, "Memory frame"},
};

// The runs 32 to 35, 37 to 39, 42 to 46 and 54 to 58 follow the field values, because EntryFor
// adds the value to the first id; 23 to 26 follow marker bits 4 to 7 in the same way. Entry 39
// comes from the codec and capture tables, which word it differently. Id 50 has no text here: the
// target item uses it and borrows label 47, 48 or 49.
const Entries kEncoderGroup = {
    {8, "Encoder parameters"},
    {9, "Encoder parameters (Luma channel)"},
    {10, "Encoder parameters (Chroma channel)"},
    {23, "EPH"},
    {24, "SOP"},
    {25, "PLT"},
    {26, "PPT"},
    {27, "On"},
    {28, "Off"},
    {29, "JPEG2000 Stream Markers"},
    {30, "Wavelet Transform Levels"},
    {31, "Codeblock Dimensions"},
    {32, "32 x 32"},
    {33, "64 x 32"},
    {34, "64 x 64"},
    {35, "128 x 32"},
    {36, "Wavelet Kernel"},
    {37, "9 x 7 irreversible"},
    {38, "5 x 3 reversible"},
    {40, "Rate Control"},
    {41, "Algorithm"},
    {42, "No Truncation"},
    {43, "Target Size"},
    {44, "Target Quality"},
    {45, "Multi LayerTarget Size"},
    {46, "Multi LayerTarget Quality"},
    {47, "Target field size (KBytes)"},
    {48, "Target field quality"},
    {49, "Number of layers"},
    {52, "Layer %d"},
    {53, "Progressive Style"},
    {54, "LRCP"},
    {55, "RLCP"},
    {56, "RPCL"},
    {57, "PCRL"},
    {58, "CPRL"},
    {59, "Quantization factors"},
    {2000, "Layers' Rate Control Values"},
};

}  // namespace

// Ids 4 and 5 must agree with kCodecMessages, which names 5 for a read failure and 4 for a write
// failure.
const StringTable& CodecStrings() {
  static const StringTable table(Entries{{1, "TRESSIL Codec Parameters"},
                                         {4, "Failed to set codec parameters. Error 0x"},
                                         {5, "Failed to get codec parameters. Error 0x%1!X!."},
                                         {39, "9 x 7 reversible"},
                                         {78, "RAVO Custom Specifc"},
                                         {79, "Precision"},
                                         {80, "8-bit"},
                                         {81, "10-bit"},
                                         {82, "12-bit"}} +
                                 kStreamFormat + kEncoderGroup + kChipRegisters);
  return table;
}

// Leaves out the encoder group. Its failure texts sit one id lower than in the other two tables,
// which is why kRenderMessages is {4, 3}.
const StringTable& RenderStrings() {
  static const StringTable table(Entries{{1, "TRESSIL Decoder Parameters"},
                                         {3, "Failed to set decoder parameters. Error 0x"},
                                         {4, "Failed to get decoder parameters. Error 0x%1!X!."},
                                         {5, "Physical Connector"},
                                         {16, "S-Video, NTSC 4:2:2"},
                                         {17, "S-Video, PAL 4:2:2"},
                                         {18, "SDI, 1080i"},
                                         {19, "SDI, 720p"},
                                         {74, "SVHS"},
                                         {75, "CVBS on DAC A"},
                                         {76, "CVBS on DAC D"}} +
                                 kStreamFormat + kChipRegisters);
  return table;
}

// Connector entries are the connector code plus 74, so codes 0 to 3 fill 74 to 77; 78 is already a
// video interface entry here.
const StringTable& CaptureStrings() {
  static const StringTable table(Entries{{1, "TRESSIL Encoder Parameters"},
                                         {2, "Physical Connector"},
                                         {4, "Failed to set encoder parameters. Error 0x"},
                                         {5, "Failed to get encoder parameters. Error 0x%1!X!."},
                                         {16, "S-Video, NTSC 4:2:2"},
                                         {17, "S-Video, PAL 4:2:2"},
                                         {18, "SDI, 1080i 59.94Hz"},
                                         {19, "SDI, 720p"},
                                         {39, "5 x 3 irreversible"},
                                         {51, "Deinterlaced NTSC"},
                                         {74, "SVHS"},
                                         {75, "CVBS on AIN1"},
                                         {76, "CVBS on AIN3"},
                                         {77, "CVBS on AIN6"},
                                         {78, "SDI, 1080i 50Hz"}} +
                                 kStreamFormat + kEncoderGroup + kChipRegisters);
  return table;
}

}  // namespace board_pages
