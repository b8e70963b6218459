// The core module's static parameter records and value names. The records are built at
// library load through the record builder; the XY-slot and matrix records are templates that
// the parameter manager copies and names per slot.
#pragma once

#include "QZ_Types.h"

// Fixed index of each of the core module's 43 fixed records.
enum QZ_CoreParam
{
    kCore_SBase,
    kCore_Swing,
    kCore_SLite,
    kCore_STrig,
    kCore_SelMod,
    kCore_PForm,
    kCore_PComp,
    kCore_PName,
    kCore_PSong,
    kCore_PFold,
    kCore_PFile,
    kCore_GFile,
    kCore_GScale,
    kCore_MetaA,
    kCore_MetaD,
    kCore_MetaH,
    kCore_ChLay,
    kCore_SurrO,
    kCore_Levels,
    kCore_MidiLed,
    kCore_ChanMet,
    kCore_Rev,
    kCore_LED,
    kCore_PAGE,
    kCore_MidiL,
    kCore_MidiT,
    kCore_MidiC,
    kCore_PagesOn,
    kCore_CoreN,
    kCore_Slice,
    kCore_UI_op,
    kCore_inVU,
    kCore_inPeak,
    kCore_outVU,
    kCore_outPeak,
    kCore_MidiA,
    kCore_MidiP,
    kCore_updCplx,
    kCore_CPU,
    kCore_MetaCat,
    kCore_MetaF,
    kCore_MetaCha,
    kCore_0Instnc,
    kCore_NumFixed
};

namespace QZ_CoreRecords
{
inline constexpr int kRevision = 4598;
inline constexpr int kMaxAxes = 8;

const QZ_ParameterInfo& axis(int a);
// 0 target, 1 right/up range, 2 left/down range
const QZ_ParameterInfo& xySlotTemplate(int kind);
// 0 "MMT", 1 "MMS", 2 "MMD", 3 "MMVS", 4 "MMVD"
const QZ_ParameterInfo& matrixTemplate(int kind);
const QZ_ParameterInfo& modUsage(int word);
const QZ_ParameterInfo& fixed(int f);
} // namespace QZ_CoreRecords

inline constexpr char kSwingBaseNames[24][32] = {
    "1/64",      "1/32",     "1/16",     "1/8",      "1/4",      "1/2",       "1/1",      "1/32 dot",
    "1/16 dot",  "1/8 dot",  "1/4 dot",  "1/2 dot",  "1/16 trip", "1/8 trip", "1/4 trip", "1/2 trip",
    "1/1 trip",  "2/1",      "3/1",      "4/1",      "5/1",       "6/1",      "7/1",      "8/1",
};
inline constexpr char kPatchFormatNames[3][32] = {"native", "zqp", "zqp extended"};
inline constexpr char kPatchCompressionNames[2][32] = {"all modules", "active only"};
inline constexpr char kChannelLayoutNames[8][32] = {
    "auto/surround", "multichannel", "stereo 1+2", "stereo 3+4", "stereo 5+6", "stereo 7+8", "mono", "stereo-surround",
};
inline constexpr char kSurroundOptionNames[3][32] = {"all channels", "no lfe", "dry c + lfe"};
