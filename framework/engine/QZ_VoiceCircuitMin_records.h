// The voice circuit's parameter tables and value names: the full section (29 rows), the
// default section (36 rows, the first 15 also serving the reduced and minimal sections), the
// six arpeggiator step templates and the alternate records. Constant data; the records are
// built from the rows when a voice circuit is constructed.
#pragma once

#include "QZ_Types.h"

namespace QZ_VoiceCircuitRecords
{
constexpr int kFullRows = 29;
constexpr int kDefaultRows = 36;
constexpr int kStepTemplates = 6;
constexpr int kSteps = 16;
constexpr int kDefaultSection = kDefaultRows + kSteps * kStepTemplates; // 132
constexpr int kReducedSection = 15;

void buildFull(QZ_ParameterInfo (&out)[kFullRows]);
void buildDefault(QZ_ParameterInfo (&out)[kDefaultRows]);
// Step s (1..16) of template k: short name and name followed by the step number.
void buildStep(int k, int step, QZ_ParameterInfo& out);
const QZ_ParameterInfo& alternateVoices();
const QZ_ParameterInfo& alternateMode();
const QZ_ParameterInfo& alternateContinuousEnv();

using ValueName = char[32];
struct ValueNames
{
    const ValueName* names;
    int count;
};
ValueNames voiceCounts();         // "few", "medium", "many"
ValueNames explicitVoiceCounts(); // "2" .. "16"
ValueNames modesDefault();        // "poly", "retrigger", "legato", "arpeggiator", "duo"
ValueNames modesFull();           // "poly", "mono", "legato", "duo"
ValueNames modesMinimal();        // "poly", "mono", "legato"
ValueNames glideModes();
ValueNames priorities();
ValueNames arpSync();
ValueNames arpOrder();
ValueNames arpLoop();
ValueNames arpTranspose(); // "-12" .. "12"
ValueNames arpStepControl();
// Scheduler voices per "Voices" value with explicit counts.
inline constexpr int kExplicitVoiceCounts[8] = {2, 3, 4, 5, 6, 8, 12, 16};
} // namespace QZ_VoiceCircuitRecords
