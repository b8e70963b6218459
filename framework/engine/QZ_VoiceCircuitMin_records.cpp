// The voice circuit's parameter records, as constant rows for each of its voice sections.
#include "QZ_VoiceCircuitMin_records.h"

#include "QZ_ParamRow.h"
#include "QZ_PlatformLasting.h"
#include "QZ_STD.h"

namespace QZ_VoiceCircuitRecords
{
namespace
{
using Row = QZ_ParamRow;

// A row's position is its index in the built section, and kDefaultDifferences refers to rows by
// that number (23 is "Prior"), so inserting or moving a row means renumbering there. Too few rows
// would still compile, leaving zeroed ones at the end.
constexpr Row kFull[kFullRows] = {
    {"Voices", "Voices", 0, 0, 2, 1, 0xa4},
    {"Voicing", "Voice Stack", 0, 1, 8, 1, 0xa4},
    {"Mode", "Mode", 0, 0, 3, 0, 0xa4},
    {"PortaM", "GlideMode", 0, 0, 1, 0, 0xa4},
    {"Porta", "Glide", 1, 0, 100, 0, 0xf},
    {"Porta2", "Glide2", 1, -100, 100, 0, 0xf},
    {"PRange", "PortaRange", 1, 0, 100, 100, 0xf},
    {"PB", "PitchBend Up", 0, 0, 24, 2, 0x4},
    {"PBD", "PitchBend Down", 0, 0, 24, 2, 0x4},
    {"Drft", "Drift", 0, 0, 1, 1, 0},
    {"MTunS", "TuningMode", 0, 0, 1, 0, 0},
    {"MTunN", "Tuning", 0x604, 0, 64, 0, 0x8000080},
    {"MTunT", "TuningTable", 0x104, 0, 512, 1, 0x80},
    {"Trsp", "Transpose", 0, -24, 24, -12, 0x4},
    {"FTun", "FineTuneCents", 1, -100, 100, 0, 0x4},
    {"Vc1", "Voice1", 1, -24, 24, 0, 0},
    {"Vc2", "Voice2", 1, -24, 24, 0, 0},
    {"Vc3", "Voice3", 1, -24, 24, 0, 0},
    {"Vc4", "Voice4", 1, -24, 24, 0, 0},
    {"Vc5", "Voice5", 1, -24, 24, 0, 0},
    {"Vc6", "Voice6", 1, -24, 24, 0, 0},
    {"Vc7", "Voice7", 1, -24, 24, 0, 0},
    {"Vc8", "Voice8", 1, -24, 24, 0, 0},
    {"Prior", "Note Priority", 0, 0, 2, 0, 0xa0},
    {"MuCore", "MultiCore", 0, 0, 1, 0, 0x8080},
    {"ContEn", "ContinuousEnv", 0, 0, 1, 0, 0x80},
    {"RNote", "RemoteNote", 0, 0, 127, 0, 0},
    {"RVel", "RemoteVel", 0, 0, 127, 0, 0x80},
    {"KeyP", "KeyPressed", 0x104, 0, 16, 1, 0x400},
};

// Rows 0..28 of the default section differ from the full ones only here.
struct Difference
{
    // Must stay below kFullRows: buildDefault fills the later rows from kArp after the differences
    // are applied, which would overwrite a change made there.
    int row;
    // Both this and the flags are always written, so an entry repeats whichever value stays the
    // same: {0, 2, 0x84} keeps the full row's maximum of 2 and changes its flags alone.
    float maxValue;
    int flags;
};
constexpr Difference kDefaultDifferences[] = {
    {0, 2, 0x84}, {1, 8, 0x84}, {2, 4, 0xa4}, {7, 24, 0}, {8, 24, 0}, {13, 24, 0}, {14, 100, 0}, {23, 2, 0},
};

constexpr Row kArp[kDefaultRows - kFullRows] = {
    {"ArSc", "Arp Sync", 0, 0, 16, 4, 0},
    {"ArOrd", "Arp Order", 0, 0, 1, 0, 0},
    {"ArLp", "Arp Loop", 0, 0, 3, 0, 0},
    {"ArOct", "Arp Octave", 0, 0, 2, 1, 0},
    {"ArLL", "Arp Loop Length", 0, 1, 16, 16, 0},
    {"ArTr", "Arp Glide", 0, 0, 1, 0, 0},
    {"ArRun", "Arp Running", 3, 0, 15, 0, 0},
};

// The names are stems; buildStep appends the step number to both.
constexpr Row kStep[kStepTemplates] = {
    {"Agte", "Arp Gate", 0, 0, 5, 2, 0},
    {"Atrp", "Arp Transpose", 0, -12, 12, 0, 0},
    {"Avoc", "Arp Voices", 0, 0, 6, 1, 0},
    {"Amul", "Arp Duration", 0, 1, 4, 1, 0},
    {"Amod", "Arp Step Control", 0, 0, 3, 0, 0},
    {"AMDpt", "Arp Step Mod", 1, -100, 100, 0, 0x7},
};

// The maximum of 7 matches the eight names in kExplicitCounts.
constexpr Row kAlternateVoices = {"Voices", "Voices", 0, 0, 7, 5, 0x84};
constexpr Row kAlternateMode = {"Mode", "Mode", 0, 0, 2, 0, 0xa4};
// Differs from the full "ContEn" row only in the 1 before the flags, which is 0 there.
constexpr Row kAlternateContinuousEnv = {"ContEn", "ContinuousEnv", 0, 0, 1, 1, 0x80};

QZ_ParameterInfo build(const Row& r)
{
    QZ_ParameterInfo info;
    buildRecord(r, info);
    return info;
}

constexpr ValueName kVoiceCounts[] = {"few", "medium", "many"};
// Keep in step with kExplicitVoiceCounts in the header: index 5 is "8" here and 8 there.
constexpr ValueName kExplicitCounts[] = {"2", "3", "4", "5", "6", "8", "12", "16"};
// A mode's number depends on the list in use: "duo" is 4 here but 3 in kModesFull.
constexpr ValueName kModesDefault[] = {"poly", "retrigger", "legato", "arpeggiator", "duo"};
constexpr ValueName kModesFull[] = {"poly", "mono", "legato", "duo"};
constexpr ValueName kModesMinimal[] = {"poly", "mono", "legato"};
constexpr ValueName kGlideModes[] = {"time", "rate"};
constexpr ValueName kPriorities[] = {"last", "lowest", "highest"};
// The order matches kArpStepsPerBeat in the render code: index 4, "1/4", gives 1 step per beat,
// and index 7, "1/32 dot", gives 16/3.
constexpr ValueName kArpSync[] = {"1/64",    "1/32",    "1/16",    "1/8",      "1/4",     "1/2",
                                  "1/1",     "1/32 dot", "1/16 dot", "1/8 dot", "1/4 dot", "1/2 dot",
                                  "1/16 trip", "1/8 trip", "1/4 trip", "1/2 trip", "1/1 trip"};
constexpr ValueName kArpOrder[] = {"by note", "as played"};
// The index selects the path in arpNoteIndex: with three held notes, 2 plays notes 0, 1, 2, 1 and
// 3 plays 2, 1, 0, 1.
constexpr ValueName kArpLoop[] = {"F -->", "B <--", "FB <->", "BF >-<"};
constexpr ValueName kArpStepControl[] = {"next", "same", "first", "last"};

struct TransposeNames
{
    TransposeNames()
    {
        // Index 0 becomes "-12", 12 becomes "0" and 24 becomes "12", so a name's index is its
        // transposition plus 12.
        for (int i = 0; i < 25; ++i)
            QZ_STD::snprintf(names[i], sizeof names[i], "%d", i - 12);
    }
    ValueName names[25];
};

// The count comes from the array's type, so it follows the list when names are added. The result
// points into the array, which must therefore outlive it.
template <int N>
ValueNames of(const ValueName (&names)[N])
{
    return {names, N};
}
} // namespace

void buildFull(QZ_ParameterInfo (&out)[kFullRows])
{
    for (int i = 0; i < kFullRows; ++i)
        out[i] = build(kFull[i]);
}

void buildDefault(QZ_ParameterInfo (&out)[kDefaultRows])
{
    for (int i = 0; i < kFullRows; ++i)
        out[i] = build(kFull[i]);
    for (const Difference& d : kDefaultDifferences)
    {
        out[d.row].maxValue = d.maxValue;
        out[d.row].flags = d.flags;
    }
    for (int i = kFullRows; i < kDefaultRows; ++i)
        out[i] = build(kArp[i - kFullRows]);
}

void buildStep(int k, int step, QZ_ParameterInfo& out)
{
    const Row& t = kStep[k];
    // Exactly enough for the longest case: "AMDpt16" takes seven characters and the terminator.
    char shortName[8];
    char name[60];
    QZ_STD::snprintf(shortName, sizeof shortName, "%s%d", t.shortName, step);
    QZ_STD::snprintf(name, sizeof name, "%s%d", t.name, step);
    // The whole record is assigned first, as doing so after setNames would put the unnumbered
    // names back.
    out = build(t);
    out.setNames(shortName, name);
}

const QZ_ParameterInfo& alternateVoices()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // between calls.
    static const QZ_ParameterInfo record = build(kAlternateVoices);
    return record;
}

const QZ_ParameterInfo& alternateMode()
{
    static const QZ_ParameterInfo record = build(kAlternateMode);
    return record;
}

const QZ_ParameterInfo& alternateContinuousEnv()
{
    static const QZ_ParameterInfo record = build(kAlternateContinuousEnv);
    return record;
}

ValueNames voiceCounts() { return of(kVoiceCounts); }
ValueNames explicitVoiceCounts() { return of(kExplicitCounts); }
ValueNames modesDefault() { return of(kModesDefault); }
ValueNames modesFull() { return of(kModesFull); }
ValueNames modesMinimal() { return of(kModesMinimal); }
ValueNames glideModes() { return of(kGlideModes); }
ValueNames priorities() { return of(kPriorities); }
ValueNames arpSync() { return of(kArpSync); }
ValueNames arpOrder() { return of(kArpOrder); }
ValueNames arpLoop() { return of(kArpLoop); }
ValueNames arpStepControl() { return of(kArpStepControl); }

ValueNames arpTranspose()
{
    static const QZ_Platform::Lasting<TransposeNames> names;
    return of(names->names);
}
} // namespace QZ_VoiceCircuitRecords
