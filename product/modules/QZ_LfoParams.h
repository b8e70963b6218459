// Parameter tables, rate table and value names of the LFO: one table per shape (global or
// per voice, one or three outputs).
#pragma once

#include "QZ_ParamRow.h"

namespace QZ_LfoParams
{
// Each enumerator is the row index of its parameter in the tables below, so an insertion or a swap
// here has to be made in all four tables as well. The global shapes use only the leading ports,
// Sync to Polar, which is why the per-voice ports come last.
enum Port
{
    // QZ_Lfo::Trig has a kSync too, and inside that class's members the unqualified name finds
    // that one; both are 0.
    kSync,
    kTrig,
    kWave, // Sym in the three-output shapes
    kPhse,
    kVMet,
    kPolar,
    kDly,
    kDMS1,
    kDMD1,
    kRate,
    kFMS1,
    kFMD1,
    // Comes to 12, the length of QZ_Lfo::records; a new port needs that array enlarged too.
    kNumVoicePorts
};
// Equals kDly, the first port that only the per-voice tables have.
inline constexpr int kNumGlobalPorts = 6;
// Rows that leave this column out get QZ_ParamRow's default of 0.
inline constexpr int kPublishOrder = 3500;

// Trig counts bars here, with 0 for no restart, so its range must stay in step with the 33 entries
// of kGlobalTrigNames.
inline constexpr QZ_ParamRow kGlobalOneOutput[kNumGlobalPorts] = {
    {"Sync", "Sync", k_integer, -3, 23, 2, 0x4},
    {"Trig", "Restart", k_integer, 0, 32, 0, 0},
    {"Wave", "Waveform", k_integer, 0, 7, 1, 0x24, kPublishOrder},
    {"Phse", "Phase", k_float, 0, 100, 0, 0xF},
    {"VMet", "ValueMeter", k_meter, -1, 1, 0, 0},
    {"Polar", "Polarity", k_integer, 0, 1, 0, 0x4, kPublishOrder},
};

// Rate and FMD1 share the range -5 to 5 because they add up in one exponent, FMD1 x m(FMS1) +
// Rate.
inline constexpr QZ_ParamRow kVoiceOneOutput[kNumVoicePorts] = {
    {"Sync", "Sync", k_integer, -3, 23, 2, 0x4},
    {"Trig", "Restart", k_integer, 0, 3, 1, 0x4, kPublishOrder},
    {"Wave", "Waveform", k_integer, 0, 7, 1, 0x24, kPublishOrder},
    {"Phse", "Phase", k_float, 0, 100, 0, 0xF, kPublishOrder},
    {"VMet", "ValueMeter", k_meter, -1, 1, 0, 0},
    {"Polar", "Polarity", k_integer, 0, 1, 0, 0x4, kPublishOrder},
    {"Dly", "Delay", k_float, 0, 100, 0, 0xF},
    {"DMS1", "DepthMod Src1", k_integer, 0, 0, 0, 0x60010},
    {"DMD1", "DepthMod Dpt1", k_float, 0, 100, 0, 0xF, kPublishOrder},
    {"Rate", "Rate", k_float, -5, 5, 0, 0xF, kPublishOrder},
    {"FMS1", "FreqMod Src1", k_integer, 0, 0, 0, 0x10},
    {"FMD1", "FreqMod Dpt", k_float, -5, 5, 0, 0xF, kPublishOrder},
};

// Sym takes the port that holds Wave in the one-output tables, so port 2 is a float here and an
// integer there. Trig spans 0 to 3, not a count of bars.
inline constexpr QZ_ParamRow kGlobalThreeOutputs[kNumGlobalPorts] = {
    {"Sync", "Sync", k_integer, -3, 23, 2, 0x4},
    {"Trig", "Restart", k_integer, 0, 3, 1, 0x4},
    {"Sym", "Symmetry", k_float, 0, 100, 50, 0xF},
    {"Phse", "Phase", k_float, 0, 100, 0, 0xF},
    {"VMet", "ValueMeter", k_meter, -1, 1, 0, 0},
    {"Polar", "Polarity", k_integer, 0, 1, 0, 0},
};

// The first six rows repeat the ports of kGlobalThreeOutputs, so a port number means the same in
// both.
inline constexpr QZ_ParamRow kVoiceThreeOutputs[kNumVoicePorts] = {
    {"Sync", "Sync", k_integer, -3, 23, 2, 0x4},
    {"Trig", "Restart", k_integer, 0, 3, 1, 0x4},
    {"Sym", "Symmetry", k_float, 0, 100, 50, 0xF},
    {"Phse", "Phase", k_float, 0, 100, 0, 0xF},
    {"VMet", "ValueMeter", k_meter, -1, 1, 0, 0},
    {"Polar", "Polarity", k_integer, 0, 1, 0, 0},
    {"Dly", "Delay", k_float, 0, 100, 0, 0xF},
    {"DMS1", "DepthMod Src1", k_integer, 0, 0, 0, 0x60014},
    {"DMD1", "DepthMod Dpt1", k_float, 0, 100, 0, 0xF},
    {"Rate", "Rate", k_float, -5, 5, 0, 0xF},
    {"FMS1", "FreqMod Src1", k_integer, 0, 0, 0, 0x14},
    {"FMD1", "FreqMod Dpt", k_float, -5, 5, 0, 0xF},
};

// Sync starts at -3, so a value's name is at index Sync + 3: the default 2 gives index 5, "1/16",
// which matches the 4 cycles per quarter at kCyclesPerQuarter[2]. The first three names are
// periods, the reciprocals of kCyclesPerSecond.
inline constexpr QZ_ValueName kSyncNames[27] = {
    "0.1s",     "1s",        "10s",      "1/64",     "1/32",     "1/16",      "1/8",
    "1/4",      "1/2",       "1/1",      "1/32 dot", "1/16 dot", "1/8 dot",   "1/4 dot",
    "1/2 dot",  "1/16 trip", "1/8 trip", "1/4 trip", "1/2 trip", "1/1 trip",  "2/1",
    "3/1",      "4/1",       "5/1",      "6/1",      "7/1",      "8/1",
};

// In the order of QZ_Lfo::Trig, whose values index it.
inline constexpr QZ_ValueName kVoiceTrigNames[4] = {"sync", "gate", "single", "random"};

// The index is the number of bars, 0 being off.
inline constexpr QZ_ValueName kGlobalTrigNames[33] = {
    "off",     "each bar", "2 bars",  "3 bars",  "4 bars",  "5 bars",  "6 bars",  "7 bars",  "8 bars",
    "9 bars",  "10 bars",  "11 bars", "12 bars", "13 bars", "14 bars", "15 bars", "16 bars", "17 bars",
    "18 bars", "19 bars",  "20 bars", "21 bars", "22 bars", "23 bars", "24 bars", "25 bars", "26 bars",
    "27 bars", "28 bars",  "29 bars", "30 bars", "31 bars", "32 bars",
};

inline constexpr QZ_ValueName kWaveNames[8] = {"sine",      "triangle",  "saw up",    "saw down",
                                               "sqr hi-lo", "sqr lo-hi", "rand hold", "rand glide"};

inline constexpr QZ_ValueName kPolarNames[2] = {"bipolar", "positive"};

// Sync -3, -2, -1: cycles per second.
inline constexpr double kCyclesPerSecond[3] = {10.0, 1.0, 0.1};

// Sync 0 .. 23: cycles per quarter note.
inline constexpr double kCyclesPerQuarter[24] = {
    16, 8, 4, 2, 1, 0.5, 0.25,                                   // 1/64 .. 1/1
    16.0 / 3, 8.0 / 3, 4.0 / 3, 2.0 / 3, 1.0 / 3,                // dotted 1/32 .. 1/2
    6, 3, 1.5, 0.75, 0.375,                                      // triplets 1/16 .. 1/1
    0.125, 1.0 / 12, 0.0625, 0.05, 1.0 / 24, 1.0 / 28, 0.03125, // 2/1 .. 8/1
};
} // namespace QZ_LfoParams
