// The core module's static parameter records and value names.
#include "QZ_ParaMan_records.h"

#include "QZ_ParamRow.h"

namespace
{
using Row = QZ_ParamRow;

constexpr Row kAxisRows[8] = {
    {"X_1", "X1", k_meta, -100, 100, 0, 0x7}, {"Y_1", "Y1", k_meta, -100, 100, 0, 0x7},
    {"X_2", "X2", k_meta, -100, 100, 0, 0x7}, {"Y_2", "Y2", k_meta, -100, 100, 0, 0x7},
    {"X_3", "X3", k_meta, -100, 100, 0, 0x7}, {"Y_3", "Y3", k_meta, -100, 100, 0, 0x7},
    {"X_4", "X4", k_meta, -100, 100, 0, 0x7}, {"Y_4", "Y4", k_meta, -100, 100, 0, 0x7},
};

// The row order is fixed: the manager treats every third local index as the target and the two
// after it as ranges. The limits of the range rows are only starting values, since assignXY
// replaces them with the span of the chosen target.
constexpr Row kXYSlotRows[3] = {
    {"MT", "Target", k_reference, -1, 0, -1, 0x10080},
    {"ML", "Right", k_float, -100, 100, 50, 0x81},
    {"MR", "Left", k_float, -100, 100, -50, 0x81},
};

// Five rows make one matrix slot. The target must stay first, because the manager finds it by a
// remainder of zero when it divides the local index by five.
constexpr Row kMatrixRows[5] = {
    {"MMT", "Matrix Target", k_reference, -1, 0, -1, 0x10080},
    {"MMS", "Matrix Source", k_integer, 0, 0, 0, 0x14},
    {"MMD", "Matrix Depth", k_float, -100, 100, 0, 0x7},
    {"MMVS", "Matrix ViaSrc", k_integer, 0, 0, 0, 0x14},
    {"MMVD", "Matrix Via", k_float, -100, 100, 0, 0x7},
};

// These are meters, so the preset writer skips them and setParam refuses to set them.
constexpr Row kModUsageRows[2] = {
    {"ModU1", "Mod usage1", k_meter, 1, 2, 1, 0},
    {"ModU2", "Mod usage2", k_meter, 1, 2, 1, 0},
};

// The rows must stand in the order of QZ_CoreParam, because the enum value is the index:
// kCore_PFile is 10 and its row is the eleventh. A row added in one place needs its enum entry at
// the same position.
constexpr Row kFixedRows[kCore_NumFixed] = {
    {"SBase", "SwingBase", 0, 0, 23, 4, 0},
    {"Swing", "Swing", 1, 0, 100, 0, 0xB},
    {"SLite", "Swing Light", 3, 0, 1, 0, 0},
    {"STrig", "SwingTrigger", 0, 0, 1, 1, 0},
    {"SelMod", "SelectModule", 0, 0, 1000, 0, 0x100},
    {"PForm", "PatchFormat", 0, 0, 2, 1, 0x20000100},
    {"PComp", "PatchCompression", 0, 0, 1, 0, 0x20000100},
    {"PName", "PatchNamed", 0, 0, 1, 1, 0x100},
    {"PSong", "PatchSong", 0, 0, 1000, 0, 0},
    {"PFold", "PatchFolder", 0x604, 0, 256, 0, 0x8000000},
    {"PFile", "PatchFileName", 0x604, 0, 64, 0, 0x8000080},
    {"GFile", "GUI FileName", 0x604, 0, 64, 0, 0x28008000},
    {"GScale", "GUI Scale", 0, -3, 10, 0, 0x20008000},
    {"MetaA", "MetaA", 0x604, 0, 128, 0, 0x100},
    {"MetaD", "MetaD", 0x604, 0, 512, 0, 0x100},
    {"MetaH", "MetaH", 0x604, 0, 512, 0, 0x100},
    {"ChLay", "Channel Layout", 0, 0, 8, 0, 0x8000},
    {"SurrO", "Surround Options", 0, 0, 2, 1, 0x8000},
    {"Levels", "Levels", 0x104, 0, 16, 1, 0x400},
    {"MidiLed", "Midi Activity", 3, 0, 1, 0, 0},
    {"ChanMet", "ChanMet", 3, 0, 9, 0, 0},
    {"Rev", "Revision", 0, 4598, 4598, 4598, 0},
    {"LED", "LED Colour", 1, 0, 1, 0, 0x1},
    {"PAGE", "PAGE", 0, 0, 128, 0, 0x8080},
    {"MidiL", "MIDI Learn", 0, 0, 7, 1, 0x100},
    {"MidiT", "MIDI Type", 0, 0, 3, 2, 0x100},
    {"MidiC", "MIDI Learn Cmd", 4, 0, 8, 1, 0x1180},
    {"PagesOn", "Display PAGES", 0, 0, 1, 0, 0x8000},
    {"CoreN", "CoreN", 4, 0, 64, 0, 0x8008000},
    {"Slice", "Slice", 4, 0, 4, 0, 0x8008000},
    {"UI_op", "GUI opens", 0, 0, 100, 0, 0x9000},
    {"inVU", "input VU", 3, -100, 6, 0, 0},
    {"inPeak", "input Peak", 3, -100, 6, 0, 0},
    {"outVU", "output VU", 3, -100, 6, 0, 0},
    {"outPeak", "output Peak", 3, -100, 6, 0, 0},
    {"MidiA", "Midi A param", 0x604, 0, 256, 0, 0},
    {"MidiP", "Midi P param", 0x604, 0, 128, 0, 0},
    {"updCplx", "update complex", 4, 0, 4, 0, 0x100},
    {"CPU", "CPU Load", 3, 0, 100, 0, 0},
    {"MetaCat", "MetaCatebories", 0x604, 0, 128, 0, 0x100},
    {"MetaF", "MetaFeatures", 0x604, 0, 512, 0, 0x100},
    {"MetaCha", "MetaCharacter", 0x604, 0, 512, 0, 0x100},
    {"0Instnc", "Do Not Save Instance", 0, 0, 1, 0, 0x100},
};

// These arrays are filled while the library loads. Static initialisers in other source files may
// run earlier and must not read the records.
QZ_ParameterInfo gAxis[8];
QZ_ParameterInfo gXYSlot[3];
QZ_ParameterInfo gMatrix[5];
QZ_ParameterInfo gModUsage[2];
QZ_ParameterInfo gFixed[kCore_NumFixed];

// The constructor does the work when gBuilder is initialised. gBuilder has to stay below the
// arrays, so that their own initialisation comes before the records are written.
struct Builder
{
    Builder()
    {
        buildRecords(kAxisRows, gAxis);
        buildRecords(kXYSlotRows, gXYSlot);
        buildRecords(kMatrixRows, gMatrix);
        buildRecords(kModUsageRows, gModUsage);
        buildRecords(kFixedRows, gFixed);
    }
} const gBuilder;
} // namespace

namespace QZ_CoreRecords
{
// None of these accessors checks its index, so callers must keep to the array sizes: 8 axes, 3
// slot kinds, 5 matrix kinds and 2 usage words. The references stay valid as long as the library
// is loaded.
const QZ_ParameterInfo& axis(int a)
{
    return gAxis[a];
}
const QZ_ParameterInfo& xySlotTemplate(int kind)
{
    return gXYSlot[kind];
}
const QZ_ParameterInfo& matrixTemplate(int kind)
{
    return gMatrix[kind];
}
const QZ_ParameterInfo& modUsage(int word)
{
    return gModUsage[word];
}
// The argument is a QZ_CoreParam value below kCore_NumFixed.
const QZ_ParameterInfo& fixed(int f)
{
    return gFixed[f];
}
} // namespace QZ_CoreRecords
