// The record tables of the further module kinds, as data.
#include "QZ_ModuleKindRecords.h"

#include "QZ_ParamRow.h"

namespace
{
// Turns compile-time row tables, one for each module kind, into parameter records at load and
// serves them by kind number. The constructor of a static object passes each table's rows through
// buildRecords into a fixed two-dimensional array; records() then returns a pointer into that
// array and takes the count from the row table. Calling records() from another file's static
// constructor may come before the tables are built.
constexpr QZ_ParamRow kModulationSlot[] = {
    {"Active", "Active", 0, 0, 1, 1, 0},
    {"Source", "Source", 0, 0, 0, 0, 0x14},
    {"Via", "Via Source", 0, 0, 0, 0, 0x14},
    {"ViaDpt", "Via Depth", 1, 0, 100, 100, 0x7},
    {"Dest1", "Dest1", 5, -1, 0, -1, 0x10080},
    {"Depth1", "Depth1", 1, -100, 100, 0, 0x7},
    {"Dest2", "Dest2", 5, -1, 0, -1, 0x10080},
    {"Depth2", "Depth2", 1, -100, 100, 0, 0x7},
};

constexpr QZ_ParamRow kStepModulator[] = {
    {"Mode", "Mode", 0, 0, 3, 3, 0},
    {"MSrc", "MSrc", 0, 0, 0, 0, 0x10},
    {"Stps", "Steps", 0x104, 0, 512, 1, 0x80},
    {"Run", "Running", 3, 0, 127, 0, 0},
    {"Num", "Number", 0, 0, 17, 17, 0x80},
};

constexpr QZ_ParamRow kPanMix[] = {
    {"Pan", "Pan", 1, -100, 100, 0, 0xf},
    {"Mix", "Mix", 1, 0, 100, 50, 0xf},
    {"PnMd", "Pan Mode", 0, 0, 4, 0, 0x4},
    {"PnMD", "PanMod Depth", 1, -100, 100, 0, 0xf},
    {"PnMS", "PanMod Source", 0, 0, 0, 0, 0x14},
};

constexpr QZ_ParamRow kPanVolume[] = {
    {"Pan", "Pan", 1, -100, 100, 0, 0xf},
    {"Vol", "Volume", 1, 0, 100, 100, 0xf},
    {"Gate", "Gate", 0, 0, 0, 0, 0x10110},
    {"VCA", "VCA", 0, 0, 0, 0, 0x500014},
    {"ModSrc", "Modulation", 0, 0, 0, 0, 0x14},
    {"ModDpt", "Mod Depth", 1, -100, 100, 0, 0xf},
};

constexpr QZ_ParamRow kOutputLimiter[] = {
    {"Limit", "Limit", 1, 1, 100, 100, 0x100},
    {"Clip", "Clip", 3, 0, 100, 0, 0},
};

constexpr QZ_ParamRow kAnalysis[] = {
    {"Mode", "Mode", 0, 0, 1, 0, 0x20},
    {"frq", "Frequency", 1, -8, 8, -5, 0x1},
    {"scl", "Scale", 1, -5, 5, 1, 0x1},
    {"upd", "Update", 3, 0, 1, 0, 0},
    {"Plot", "Mag-Phase Plot", 0x104, 0, 1536, 1, 0x400},
    {"Inp", "Input", 0, 0, 3, 0, 0x20},
    {"cs1", "Crossing1", 1, -100, 100, 0, 0x1},
    {"cs2", "Crossing2", 1, -100, 100, 0, 0x1},
    {"pc", "PitchCrossings", 0, 0, 15, 0, 0},
    {"Mod", "ModSource", 0, 0, 0, 0, 0x10},
};

constexpr QZ_ParamRow kGrid[] = {
    {"Grid", "Grid Structure", 0x504, 0, 780, 1, 0x80000c0},
    {"GByp", "Bypass", 0, 0, 1, 0, 0x8000},
};

constexpr QZ_ParamRow kTwoStepGate[] = {
    {"GT01", "Gate 01", 0, 0, 2, 1, 0x4},
    {"GT02", "Gate 02", 0, 0, 2, 1, 0x4},
};

constexpr QZ_ParamRow kHoldSwitch[] = {
    {"Hold", "Hold", 0, 0, 1, 0, 0x4},
};

// The row arrays differ in length and so in type; a pointer with a count lets them share one
// array.
struct Table
{
    const QZ_ParamRow* rows;
    int count;
};

// Deduces the length from the array itself, so adding or removing a row needs no count changed by
// hand.
template <std::size_t N>
constexpr Table table(const QZ_ParamRow (&rows)[N])
{
    return {rows, static_cast<int>(N)};
}

// Indexed by Kind, so the order here must follow the enum: kPanMix is 2 and takes the third entry.
// An entry left out would still compile, leaving null rows and count 0 at the end.
constexpr Table kTables[QZ_ModuleKindRecords::kNumKinds] = {
    table(kModulationSlot), table(kStepModulator), table(kPanMix), table(kPanVolume), table(kOutputLimiter),
    table(kAnalysis),       table(kGrid),          table(kTwoStepGate), table(kHoldSwitch),
};

// Length of the longest table, kAnalysis with its 10 rows. A longer table needs this raised, or
// its records would run past their row of built.
constexpr int kMaxRows = 10;

// Built once, at library load.
struct Records
{
    Records()
    {
        for (int k = 0; k < QZ_ModuleKindRecords::kNumKinds; ++k)
            buildRecords(kTables[k].rows, static_cast<std::size_t>(kTables[k].count), built[k]);
    }
    QZ_ParameterInfo built[QZ_ModuleKindRecords::kNumKinds][kMaxRows] = {};
};

const Records gRecords;
} // namespace

// Keeps this object, and with it the tables built at load, in every binary that links the
// engine: no module of the product refers to them, and a static library would drop them.
extern "C" void zq_engine_moduleKindRecordsAnchor() {}

// The pointer stays valid for the life of the library, since it points into the static records;
// kTwoStepGate gives 2 records, for example.
const QZ_ParameterInfo* QZ_ModuleKindRecords::records(int kind, int* count)
{
    if (kind < 0 || kind >= kNumKinds)
    {
        if (count)
            *count = 0;
        return nullptr;
    }
    if (count)
        *count = kTables[kind].count;
    return gRecords.built[kind];
}
