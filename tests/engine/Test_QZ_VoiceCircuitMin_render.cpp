// Voice rendering: note timing within calls, stealing, stacks, glide, release and mono and legato play.
#include "EngineTestSupport.h"
#include "ThreadDisturbance.h"
#include "TraceCapture.h"
#include "QZ_VoiceWorkerPool.h"
#include "VoiceRenderRig.h"

#include "QZ_AudioMan.h"
#include "QZ_CircuitObject.h"
#include "QZ_ProcessState.h"
#include "QZ_VoiceCircuitMin.h"
#include "note_scheduler.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <dirent.h>
#include <functional>
#include <optional>
#include <ostream>
#include <sched.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

BOOST_AUTO_TEST_SUITE(voiceRendering)

using namespace VoiceRenderTest;

namespace
{
int threadCount()
{
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++n;
        closedir(dir);
    }
    return n;
}
} // namespace

BOOST_AUTO_TEST_CASE(pendingNoteOn_waitsForItsChunkAcrossCalls)
{
    RenderRig rig;
    // Key 60 is held, so the voice is no hanging note.
    rig.vcc->voiceBlock()->heldKeys[60] = 1;
    rig.vcc->getScheduler()->heldCount[60] = 1;
    QZ_VoiceRecord& v = rig.voices[0];
    v.nextKey = 60;
    v.nextVelocity = 100;
    v.chunksTillNextEvent = 10;
    rig.run();
    BOOST_TEST(v.chunksTillNextEvent == 6);
    BOOST_TEST(v.state == QZ_VoiceState::kFree);
    rig.run();
    rig.run();
    BOOST_TEST(v.state == QZ_VoiceState::kSounding);
    BOOST_TEST(v.chunksTillNextEvent == INT_MAX);
    // The note starts at chunk 2 of the third call: the first two chunks stay silent.
    rig.run();
    BOOST_TEST(v.gate == 1);
}

BOOST_AUTO_TEST_CASE(noteStartsAtItsChunkInsideTheCall)
{
    RenderRig rig;
    QZ_VoiceRecord& v = rig.voices[3];
    v.nextKey = 60;
    v.nextVelocity = 127;
    v.chunksTillNextEvent = 2;
    const std::vector<float> out = rig.run();
    for (int k = 0; k < 32; ++k)
        BOOST_TEST(out[static_cast<std::size_t>(k)] == 0.0f);
    float energy = 0.0f;
    for (int k = 32; k < 64; ++k)
        energy += std::fabs(out[static_cast<std::size_t>(k)]);
    BOOST_TEST(energy > 0.0f);
    BOOST_TEST(rig.state->currentVoice == 3);
    BOOST_TEST(rig.voices[3].pitch == 72.0f);
}

BOOST_AUTO_TEST_CASE(negativeEventCount_isReportedAndTakenAsNow)
{
    TraceCapture trace;
    RenderRig rig;
    QZ_VoiceRecord& v = rig.voices[1];
    v.nextKey = 60;
    v.nextVelocity = 90;
    v.chunksTillNextEvent = -3;
    rig.run();
    BOOST_TEST(trace.contains("chunksTillNextEvent < 0 - -3"));
    BOOST_TEST(v.state == QZ_VoiceState::kSounding);
}

BOOST_AUTO_TEST_CASE(allVoicesBusy_stolenVoiceFadesThenTheNewNoteStarts)
{
    TraceCapture trace;
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kPoly, 0, 1); // four scheduler voices
    for (int key : {60, 62, 64, 65})
        rig.note(key, 100);
    rig.run();
    BOOST_TEST(rig.sounding() == 4);
    rig.log->events.clear();
    rig.note(67, 100);
    rig.run(0, 1);
    // The oldest note's voice is stopped: event 2 with the new note's velocity and pitch.
    BOOST_REQUIRE(rig.log->events.size() == 1u);
    const int stolen = rig.log->events[0].voice;
    BOOST_TEST(rig.log->events[0].code == 2);
    BOOST_TEST(rig.log->events[0].pitch == 79.0f);
    QZ_VoiceRecord& v = rig.voices[stolen];
    BOOST_TEST(v.state == QZ_VoiceState::kStopping);
    BOOST_TEST(v.fadeCountdown == 31);
    BOOST_TEST(v.chunksTillNextEvent == 30);
    // The fade runs 1/127 per position.
    BOOST_TEST(v.modValues[rig.vcc->getFirstModBuffer()] == std::pow(1.0f - 3.0f / 127.0f, 2.0f),
               boost::test_tools::tolerance(1e-5f));
    for (int c = 0; c < 30; ++c)
        rig.run(0, 1);
    BOOST_TEST(v.state == QZ_VoiceState::kStopping);
    BOOST_TEST(!trace.contains("oopsidoopsie"));
    rig.run(0, 1);
    BOOST_TEST(v.state == QZ_VoiceState::kSounding);
    BOOST_TEST(v.key == 67);
    BOOST_TEST(trace.contains("oopsidoopsie - stealing a stolen note!"));
    BOOST_TEST(rig.log->events.back().code == 1);
}

BOOST_AUTO_TEST_CASE(voiceStack3_startsThreeSlotsWithOneAlternateValue)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kPoly, 2, 3);
    rig.g->voiceOffset[0] = 0.0f;
    rig.g->voiceOffset[1] = 7.0f;
    rig.g->voiceOffset[2] = -12.0f;
    rig.note(60, 100);
    rig.run();
    int started[3] = {-1, -1, -1};
    for (int v = 0; v < 16; ++v)
        if (rig.voices[v].state == QZ_VoiceState::kSounding)
            started[rig.voices[v].stackIndex] = v;
    BOOST_REQUIRE(rig.sounding() == 3);
    const float expectedStack[3] = {1.0f, 0.0f, -1.0f};
    const float alternate = rig.voices[started[0]].alternate;
    for (int i = 0; i < 3; ++i)
    {
        const QZ_VoiceRecord& v = rig.voices[started[i]];
        BOOST_TEST(v.stackVoice == expectedStack[i]);
        BOOST_TEST(v.alternate == alternate);
        // KeyFollow of each stack voice carries its offset.
        BOOST_TEST(v.modValues[rig.vcc->getFirstModBuffer() + 3] ==
                   (72.0f + rig.g->voiceOffset[i] - 64.0f) / 64.0f);
    }
    rig.note(64, 100);
    rig.run();
    for (int v = 0; v < 16; ++v)
        if (rig.voices[v].state == QZ_VoiceState::kSounding && rig.voices[v].key == 64)
            BOOST_TEST(rig.voices[v].alternate == -alternate);
}

struct GlideRow
{
    int glideMode;
    int fromKey;
    int toKey;
    float perCall; // glideProgress gained per 4-chunk call
};
std::ostream& operator<<(std::ostream& os, const GlideRow& r)
{
    return os << r.glideMode << " " << r.fromKey << "->" << r.toKey;
}
const GlideRow kGlides[] = {
    {0, 48, 60, 16.0f / 44100.0f},
    {0, 48, 72, 16.0f / 44100.0f},
    {1, 48, 60, 16.0f / 44100.0f},        // one octave: as fast as "time"
    {1, 48, 72, 16.0f / 44100.0f / 2.0f}, // two octaves take twice as long
};

BOOST_DATA_TEST_CASE(glide100_advancesBySampleTimeOverItsCube, boost::unit_test::data::make(kGlides), row)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kPoly, 0, 1);
    rig.g->glideMode = row.glideMode;
    rig.note(row.fromKey, 100);
    rig.run();
    rig.g->glide = 100.0f;
    rig.note(row.fromKey, 0);
    rig.note(row.toKey, 100);
    rig.run(0, 1);
    int v = 0;
    while (!(rig.voices[v].state == QZ_VoiceState::kSounding && rig.voices[v].key == row.toKey))
        ++v;
    QZ_VoiceRecord& voice = rig.voices[v];
    const float before = voice.glideProgress;
    BOOST_TEST(voice.glideStart == static_cast<float>(row.fromKey + 12));
    rig.run();
    BOOST_TEST(voice.glideProgress - before == row.perCall, boost::test_tools::tolerance(2e-3f));
}

BOOST_AUTO_TEST_CASE(portaRange50_startsTheGlideHalfway)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kPoly, 0, 1);
    rig.g->portaRange = 50.0f;
    rig.note(48, 100);
    rig.run();
    rig.g->glide = 10.0f;
    rig.note(60, 100);
    rig.run();
    for (int v = 0; v < 16; ++v)
        if (rig.voices[v].key == 60)
            BOOST_TEST(rig.voices[v].glideStart == 66.0f);
}

BOOST_AUTO_TEST_CASE(noteOff_gateFallsAsSquareAndTheVoiceFreesItself)
{
    RenderRig rig;
    rig.note(60, 100);
    rig.run();
    int v = 0;
    while (rig.voices[v].state != QZ_VoiceState::kSounding)
        ++v;
    rig.note(60, 0);
    rig.run(0, 1);
    BOOST_TEST(rig.voices[v].gate == 0);
    BOOST_TEST(rig.voices[v].fadeCountdown == 110);
    for (int p = 0; p < 4; ++p)
        BOOST_TEST(rig.buffer(0)[p] == std::pow(1.0f - static_cast<float>(p) / 448.0f, 2.0f),
                   boost::test_tools::tolerance(1e-5f));
    for (int c = 1; c < 111; ++c)
    {
        BOOST_TEST_REQUIRE(rig.voices[v].state == QZ_VoiceState::kSounding);
        rig.run(0, 1);
    }
    BOOST_TEST(rig.voices[v].gateLevel == 0.0f);
    BOOST_TEST(rig.state->modBufferTable[rig.vcc->getFirstModBuffer()] == 0);
    // Still sounding with its gate off until the mixer reports it silent.
    BOOST_TEST(rig.voices[v].state == QZ_VoiceState::kSounding);
    rig.run(0, 1);
    BOOST_TEST(rig.buffer(0)[3] == 0.0f);
    BOOST_TEST(rig.voices[v].state == QZ_VoiceState::kFree);
}

BOOST_AUTO_TEST_CASE(freedReferenceVoice_isPickedAgainByPriority)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kPoly, 0, 1);
    rig.mix->finishWhenSilent = false;
    rig.note(60, 100);
    rig.run();
    rig.note(55, 100);
    rig.run();
    const int newest = rig.state->currentVoice;
    BOOST_TEST(rig.voices[newest].key == 55);
    // Kill the reference voice: the other sounding voice takes over.
    rig.voices[newest].state = QZ_VoiceState::kStopping;
    rig.voices[newest].fadeCountdown = 1;
    rig.run();
    BOOST_TEST(rig.voices[newest].state == QZ_VoiceState::kFree);
    BOOST_TEST(rig.voices[rig.state->currentVoice].key == 60);
}

BOOST_AUTO_TEST_CASE(mono_lowestFollowsTheLowestHeldKeyAndRetriggers)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kMono, 2, 1, 1);
    BOOST_REQUIRE(!rig.isPoly());
    rig.note(60, 100);
    rig.note(67, 100);
    rig.run();
    BOOST_TEST(rig.voices[0].key == 60);
    BOOST_TEST(rig.voices[0].pitch == 72.0f);
    rig.log->events.clear();
    rig.note(60, 0);
    rig.run();
    BOOST_TEST(rig.voices[0].key == 67);
    BOOST_REQUIRE(rig.log->events.size() == 1u);
    BOOST_TEST(rig.log->events[0].code == 1);
    BOOST_TEST(rig.log->events[0].pitch == 79.0f);
}

BOOST_AUTO_TEST_CASE(legato_lowestGlidesWithoutNewStart)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kLegato, 2, 1, 1);
    rig.g->glide = 20.0f;
    rig.note(60, 100);
    rig.note(67, 100);
    rig.run();
    rig.log->events.clear();
    rig.note(60, 0);
    rig.run();
    BOOST_TEST(rig.voices[0].key == 67);
    BOOST_TEST(rig.log->events.empty());
    BOOST_TEST(rig.voices[0].glideStart == 72.0f);
    BOOST_TEST(rig.voices[0].glideProgress < 1.0f);
}

BOOST_AUTO_TEST_CASE(duo_pitchFollowsLowestAndPitch2Highest)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kDuo, 2, 2);
    rig.g->transpose = -12;
    rig.note(60, 100);
    rig.note(67, 100);
    rig.run();
    for (int j = 0; j < 2; ++j)
    {
        BOOST_TEST(rig.voices[j].pitch == 60.0f);
        BOOST_TEST(rig.voices[j].pitch2 == 67.0f);
    }
}

BOOST_AUTO_TEST_CASE(mono_releasingEveryKeyReleasesTheVoice)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kMono, 2, 1, 2);
    rig.note(60, 100);
    rig.run();
    rig.log->events.clear();
    rig.note(60, 0);
    rig.run();
    BOOST_REQUIRE(rig.log->events.size() == 1u);
    BOOST_TEST(rig.log->events[0].code == 0);
    BOOST_TEST(rig.voices[0].gate == 0);
    BOOST_TEST(rig.voices[0].fadeCountdown == 127 - 4);
}

// Keys transposed below 0 read the pressure of key 0, not the memory in front of the table.
BOOST_AUTO_TEST_CASE(lowKeysWithTranspose_readPressureOfTheLowestKey)
{
    RenderRig rig;
    rig.g->transpose = -12;
    QZ_VoiceCircuitVoiceBlock* block = rig.vcc->voiceBlock();
    for (float& p : block->keyPressure)
        p = 0.25f;
    // The arpeggiator state sits in front of the table: make it something no pressure could be.
    std::memset(&block->arp, 0xff, sizeof block->arp);
    rig.note(5, 100);
    rig.run();
    for (int v = 0; v < 16; ++v)
        if (rig.voices[v].state == QZ_VoiceState::kSounding)
        {
            BOOST_TEST(rig.voices[v].key == -7);
            BOOST_TEST(rig.voices[v].pressure == 0.25f);
            BOOST_TEST(std::isfinite(rig.buffer(2)[15]));
        }
}

BOOST_AUTO_TEST_CASE(monoRelease_withTransposedLowKey_readsPressureInRange)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kMono, 2, 1, 1);
    rig.g->transpose = -24;
    QZ_VoiceCircuitVoiceBlock* block = rig.vcc->voiceBlock();
    for (float& p : block->keyPressure)
        p = 0.5f;
    std::memset(&block->arp, 0xff, sizeof block->arp);
    rig.note(3, 100);
    rig.run();
    rig.note(3, 0);
    rig.run();
    BOOST_TEST(rig.voices[0].pressure == 0.5f, boost::test_tools::tolerance(1e-3f));
}

// With nothing held the mono path must not take the "no key" marker for a held key.
BOOST_AUTO_TEST_CASE(mono_nothingHeld_neverStartsAVoice)
{
    RenderRig rig;
    rig.setMode(QZ_VoiceCircuitMin::kMono, 2, 1, 1);
    note_scheduler* scheduler = rig.vcc->getScheduler();
    scheduler->lastTimeStamp = 0x01010101;
    rig.voices[0].nextVelocity = 100;
    rig.voices[0].chunksTillNextEvent = 0;
    rig.run();
    BOOST_TEST(rig.voices[0].state == QZ_VoiceState::kFree);
    BOOST_TEST(rig.voices[0].nextKey == 150);
}

// A child switched off fades out once, however many voices sound, and then stops running.
BOOST_DATA_TEST_CASE(switchedOffChild_fadesOnceAndStops, boost::unit_test::data::make({1, 3}), notes)
{
    RenderRig rig(kSwitchable);
    rig.mix->finishWhenSilent = false;
    for (int i = 0; i < notes; ++i)
        rig.note(60 + i, 100);
    rig.run();
    int port = rig.switchPort();
    *static_cast<std::int32_t*>(rig.vcc->getParameterValuePointer(port)) = 0;
    float off = 0.0f;
    rig.vcc->parameterChanged(&port, &off, nullptr);
    QZ_ProcessSlot& record = rig.vcc->globalHeader()->slots[1];
    BOOST_REQUIRE(record.object == rig.tone);
    BOOST_TEST(((record.flags >> 16) & 0xfff) == 511);
    rig.run();
    BOOST_TEST(((record.flags >> 16) & 0xfff) == 507);
    for (int c = 0; c < 127; ++c)
        rig.run();
    BOOST_TEST(((record.flags >> 16) & 0xfff) == 0);
    const int runsAfterFade = rig.tone->runs[0] + rig.tone->runs[1] + rig.tone->runs[2];
    const std::vector<float> out = rig.run();
    BOOST_TEST(rig.tone->runs[0] + rig.tone->runs[1] + rig.tone->runs[2] == runsAfterFade);
    for (float y : out)
        BOOST_TEST(y == 0.0f);
}

// With nothing sounding, the quiet call moves a switched child's crossfade as the full call does:
// switched after quiet calls that found no fade, turned back midway, and at rest once it ends.
struct QuietFadeRow
{
    int idleCalls; // quiet calls before the switch
    int count;     // chunks per call
    int turnAfter; // calls after which the switch goes back on; 0: never
};
std::ostream& operator<<(std::ostream& os, const QuietFadeRow& r)
{
    return os << r.idleCalls << " idle, " << r.count << " a call, back on after " << r.turnAfter;
}
const QuietFadeRow kQuietFades[] = {{0, 4, 0}, {3, 4, 0}, {3, 1, 0}, {2, 4, 40}, {5, 2, 100}};

BOOST_DATA_TEST_CASE(quietCalls_moveASwitchedChildsCrossfadeAsFullCallsDo, boost::unit_test::data::make(kQuietFades), r)
{
    RenderRig quiet(kSwitchable);
    RenderRig full(kSwitchable);
    auto flip = [](RenderRig& rig, int on) {
        int port = rig.switchPort();
        *static_cast<std::int32_t*>(rig.vcc->getParameterValuePointer(port)) = on;
        float value = static_cast<float>(on);
        rig.vcc->parameterChanged(&port, &value, nullptr);
    };
    auto fadeLeft = [](RenderRig& rig) { return (rig.vcc->globalHeader()->slots[1].flags >> 16) & 0xfff; };
    auto step = [&]() {
        BOOST_TEST(quiet.vcc->processQuietly(0, r.count, &quiet.slot, quiet.state));
        full.run(0, r.count);
    };
    for (int c = 0; c < r.idleCalls; ++c)
        step();
    flip(quiet, 0);
    flip(full, 0);
    BOOST_TEST(fadeLeft(quiet) == 511);
    for (int c = 1; c <= 2 * 512 / r.count + 4; ++c)
    {
        step();
        if (c == r.turnAfter)
        {
            flip(quiet, 1);
            flip(full, 1);
        }
        BOOST_TEST(fadeLeft(quiet) == fadeLeft(full), "call " << c);
    }
    BOOST_TEST(fadeLeft(quiet) == 0);
    // A fade over, the next switch still starts one.
    flip(quiet, r.turnAfter ? 0 : 1);
    step();
    BOOST_TEST(fadeLeft(quiet) == 511 - r.count);
}

// Calls through the quiet entry, as the audio manager makes them, play notes, their release
// and the silence after it as full calls do: after a call that left voices sounding the next
// goes the full way, and once they have ended, or a mode change between calls has stopped
// them, the quiet calls take over again.
struct QuietPlayRow
{
    int count;        // chunks per call
    int notes;        // started before the first call
    int releaseAt;    // the call before which they are released; 0: never
    int modeChangeAt; // the call before which a mode change stops them; 0: never
    int laterNoteAt;  // the call before which another note starts, released three calls on; 0: none
};
std::ostream& operator<<(std::ostream& os, const QuietPlayRow& r)
{
    return os << r.notes << " notes, " << r.count << " a call, released before " << r.releaseAt
              << ", mode change before " << r.modeChangeAt << ", later note before " << r.laterNoteAt;
}
const QuietPlayRow kQuietPlays[] = {
    {4, 1, 3, 0, 0}, {2, 3, 5, 0, 200}, {1, 2, 0, 8, 0}, {4, 16, 2, 0, 100}, {2, 0, 0, 0, 10}, {4, 2, 6, 7, 60},
};

BOOST_DATA_TEST_CASE(quietCalls_playNotesAndTheirEndAsFullCallsDo, boost::unit_test::data::make(kQuietPlays), r)
{
    RenderRig quiet;
    RenderRig full;
    auto both = [&](const std::function<void(RenderRig&)>& action) {
        action(quiet);
        action(full);
    };
    both([&](RenderRig& rig) {
        for (int i = 0; i < r.notes; ++i)
            rig.note(48 + 3 * i, 100);
    });
    int quietAfterSound = 0; // calls that found no voice after some had sounded
    bool sounded = false;
    for (int c = 1; c <= 640 / r.count; ++c)
    {
        if (c == r.releaseAt)
            both([&](RenderRig& rig) {
                for (int i = 0; i < r.notes; ++i)
                    rig.note(48 + 3 * i, 0);
            });
        if (c == r.modeChangeAt)
            both([](RenderRig& rig) { rig.setMode(QZ_VoiceCircuitMin::kPoly, 1, 1); });
        if (r.laterNoteAt > 0 && (c == r.laterNoteAt || c == r.laterNoteAt + 3))
            both([&](RenderRig& rig) { rig.note(79, c == r.laterNoteAt ? 90 : 0); });
        for (int ch = 0; ch < quiet.state->numInternalChannels; ++ch)
            std::fill_n(quiet.state->workArea + 64 * ch, 64, 0.0f);
        quiet.vcc->processQuietly(0, r.count, &quiet.slot, quiet.state);
        const std::vector<float> heard(quiet.state->workArea, quiet.state->workArea + 16 * r.count);
        const std::vector<float> expected = full.run(0, r.count);
        BOOST_TEST(heard == expected, boost::test_tools::per_element());
        for (int v = 0; v < 16; ++v)
        {
            const QZ_VoiceRecord& a = quiet.voices[v];
            const QZ_VoiceRecord& b = full.voices[v];
            BOOST_TEST((a.state == b.state && a.gate == b.gate && a.chunksSinceGateOff == b.chunksSinceGateOff &&
                        a.chunksTillNextEvent == b.chunksTillNextEvent),
                       "call " << c << " voice " << v);
        }
        sounded = sounded || quiet.sounding() > 0;
        if (sounded && quiet.sounding() == 0)
            ++quietAfterSound;
    }
    // Every row's notes end well before its last call.
    BOOST_TEST(sounded);
    BOOST_TEST(quietAfterSound > 0);
}

// A poly call clears its chunks of the work rows unless the block path has marked every row
// clear; rows outside the call's chunks stay as they are.
BOOST_DATA_TEST_CASE(polyCall_clearsItsRowsUnlessMarkedClear, boost::unit_test::data::make({0, 1}), markedClear)
{
    RenderRig rig;
    const int channels = rig.state->numInternalChannels;
    for (int c = 0; c < channels; ++c)
        std::fill_n(rig.state->workArea + 64 * c, 64, 0.25f);
    rig.state->workRowsZero = markedClear;
    int start = 1;
    int count = 2;
    rig.slot.process(&start, &count, &rig.slot, rig.state);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < 64; ++k)
        {
            const bool inCall = k >= 16 && k < 48;
            const float expected = inCall && !markedClear ? 0.0f : 0.25f;
            BOOST_TEST(rig.state->workArea[64 * c + k] == expected, "row " << c << " sample " << k);
        }
}

// Two neighbouring children of one routine whose object offers a pair routine run through it
// once per voice and call, sounding as the two in turn; while the second fades out, and once
// it is off, each runs on its own again.
BOOST_AUTO_TEST_CASE(neighboursOfOneRoutine_runAsAPairWhileBothRunStraight)
{
    RenderRig paired(0, true);
    RenderRig apart(0, true);
    paired.tone->offersPair = true;
    paired.tone2->offersPair = true;
    for (RenderRig* rig : {&paired, &apart})
    {
        rig->mix->finishWhenSilent = false;
        rig->note(60, 100);
        rig->note(67, 100);
    }
    const auto pairRuns = [&] { return paired.tone->pairRuns[0] + paired.tone->pairRuns[1]; };
    for (int call = 0; call < 3; ++call)
        BOOST_TEST(paired.run() == apart.run(), boost::test_tools::per_element());
    BOOST_TEST(pairRuns() == 6);
    BOOST_TEST(paired.tone2->runs[0] + paired.tone2->runs[1] == 6);

    for (RenderRig* rig : {&paired, &apart})
    {
        int port = rig->switchPort();
        *static_cast<std::int32_t*>(rig->vcc->getParameterValuePointer(port)) = 0;
        float off = 0.0f;
        rig->vcc->parameterChanged(&port, &off, nullptr);
    }
    for (int call = 0; call < 140; ++call)
        BOOST_TEST_REQUIRE(paired.run() == apart.run(), boost::test_tools::per_element());
    BOOST_TEST(pairRuns() == 6);
    BOOST_TEST(paired.tone->runs[0] + paired.tone->runs[1] == 2 * 143);
}

// Both neighbours swapped to another routine while a call goes on (a Wave change): the pair
// routine found for the old one no longer runs them; each runs its new routine on its own.
BOOST_AUTO_TEST_CASE(neighboursSwappedWithinACall_leaveTheirOldPairRoutine)
{
    RenderRig rig(0, true);
    rig.tone->offersPair = true;
    rig.tone2->offersPair = true;
    rig.mix->finishWhenSilent = false;
    rig.note(60, 100);
    rig.note(67, 100);
    rig.tone->swapInPair = [&] {
        rig.tone->swapInPair = nullptr;
        rig.tone->useOther = rig.tone2->useOther = true;
        rig.vcc->receiveMessage(nullptr, 11, 0, nullptr);
    };
    rig.run();
    const int pairs = rig.tone->pairRuns[0] + rig.tone->pairRuns[1];
    BOOST_TEST(pairs == 1);
    BOOST_TEST(rig.tone->otherRuns[0] + rig.tone->otherRuns[1] == 1);
    BOOST_TEST(rig.tone2->otherRuns[0] + rig.tone2->otherRuns[1] == 1);
}

BOOST_AUTO_TEST_CASE(crossfadeWithinACall_continuesAfterAnEventChunk)
{
    RenderRig rig(kSwitchable);
    rig.mix->finishWhenSilent = false;
    rig.note(60, 100);
    rig.run();
    int port = rig.switchPort();
    *static_cast<std::int32_t*>(rig.vcc->getParameterValuePointer(port)) = 0;
    float off = 0.0f;
    rig.vcc->parameterChanged(&port, &off, nullptr);
    // A second note two chunks into the call: both voices fade from the same point in time.
    QZ_VoiceRecord& second = rig.voices[5];
    second.nextKey = 70;
    second.nextVelocity = 100;
    second.chunksTillNextEvent = 2;
    second.stackIndex = 0;
    rig.run();
    BOOST_TEST(((rig.vcc->globalHeader()->slots[1].flags >> 16) & 0xfff) == 507);
}

namespace
{
// What the sixteen-voice phrase plays besides its notes: the second tone switched off, and
// events on the voices of the workers' shares between calls in which no voice has one.
enum SixteenPhrase
{
    kNotesOnly = 0,
    kSwitchOff = 1,
    kLaterEvents = 2,
    kReferenceRun = 4, // the tone runs for the reference voice first, then on the workers
    kShortCalls = 8,   // each call in two, a chunk and the three after it: rows begun or ended inside
};

const int kSixteenPhrases[] = {kNotesOnly, kSwitchOff, kLaterEvents, kSwitchOff | kLaterEvents, kShortCalls};

// The sixteen-voice phrase's events before its call `call`: the second tone switched off at
// call 3 (when asked), the lower eight notes released at call 20. With the later events: a
// seventeenth note steals a voice and the highest note ends at call 8, key 54 is left hanging
// (its voice's gate open, the key no longer held) at call 12, and a lower key sounds again at
// call 26 while its voice still fades.
void sixteenPhraseStep(RenderRig& rig, int call, int phrase)
{
    const bool switchOff = (phrase & kSwitchOff) != 0;
    rig.tone->referenceRun = (phrase & kReferenceRun) != 0;
    if (phrase & kLaterEvents)
    {
        if (call == 8)
        {
            rig.note(57, 100);
            rig.note(55, 0);
        }
        if (call == 12)
            rig.vcc->getScheduler()->heldCount[54] = 0;
        if (call == 26)
            rig.note(41, 90);
    }
    if (switchOff && call == 3)
    {
        // The second tone fades out over the first one's voice signal, on every worker at once.
        int port = rig.switchPort() + 1;
        *static_cast<std::int32_t*>(rig.vcc->getParameterValuePointer(port)) = 0;
        float off = 0.0f;
        rig.vcc->parameterChanged(&port, &off, nullptr);
    }
    if (call == 20)
        for (int key = 40; key < 48; ++key)
            rig.note(key, 0);
}

// The threads that rendered the sixteen voices, over all calls; with `untilWorker` more calls
// follow (at most 1000) until a voice has been rendered off the calling thread.
std::vector<float> playSixteen(bool multiCore, int phrase, std::vector<std::thread::id>* threads = nullptr,
                               bool untilWorker = false)
{
    RenderRig rig(kSwitchable, true);
    rig.g->multiCore = multiCore ? 1 : 0;
    rig.mix->finishWhenSilent = false;
    std::vector<float> all;
    for (int key = 40; key < 56; ++key)
        rig.note(key, 64 + key);
    for (int call = 0; call < 40; ++call)
    {
        if (call == 1)
            rig.man.onIdleTimer(); // the workers start once a call has found MultiCore on
        sixteenPhraseStep(rig, call, phrase);
        std::vector<float> out = rig.run(0, (phrase & kShortCalls) ? 1 : 4);
        if (phrase & kShortCalls)
        {
            const std::vector<float> rest = rig.run(1, 3);
            out.insert(out.end(), rest.begin(), rest.end());
        }
        all.insert(all.end(), out.begin(), out.end());
        if (threads)
            threads->insert(threads->end(), std::begin(rig.tone->renderedOn), std::end(rig.tone->renderedOn));
    }
    auto offThisThread = [&] {
        return std::any_of(threads->begin(), threads->end(), [](std::thread::id t) { return t != std::this_thread::get_id(); });
    };
    for (int call = 0; threads && untilWorker && call < 1000 && !offThisThread(); ++call)
    {
        rig.run();
        threads->insert(threads->end(), std::begin(rig.tone->renderedOn), std::end(rig.tone->renderedOn));
    }
    return all;
}
} // namespace

BOOST_DATA_TEST_CASE(multiCore_sharesTheVoicesBetweenWorkersAndAudioThreadWithTheSameOutput,
                     boost::unit_test::data::make(kSixteenPhrases), phrase)
{
    std::vector<std::thread::id> threads;
    const std::vector<float> single = playSixteen(false, phrase);
    const std::vector<float> multi = playSixteen(true, phrase, &threads, QZ_VoiceWorkerPool::usableCores() > 1);
    BOOST_REQUIRE(single.size() == multi.size());
    float peak = 0.0f;
    for (std::size_t k = 0; k < single.size(); ++k)
    {
        BOOST_TEST(std::fabs(multi[k] - single[k]) <= 1e-4f);
        peak = std::max(peak, std::fabs(single[k]));
    }
    BOOST_TEST(peak > 0.5f);
    // The executors: the audio thread and at most one worker per further core.
    std::vector<std::thread::id> distinct(threads);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const int cores = QZ_VoiceWorkerPool::usableCores();
    BOOST_TEST(static_cast<int>(distinct.size()) <= std::min(cores, 16));
    const bool onWorker = std::any_of(threads.begin(), threads.end(),
                                      [](std::thread::id t) { return t != std::this_thread::get_id(); });
    BOOST_TEST(onWorker == (cores > 1));
}

BOOST_AUTO_TEST_CASE(multiCore_switchedOnAndOffWhileVoicesSound_keepsTheSound_andRendersAlikeEachTime)
{
    // MultiCore on for a few calls, off for a few, while sixteen voices sound and notes end:
    // the workers start, go idle, sleep and take batches again.
    auto play = [](bool toggling) {
        RenderRig rig(kSwitchable, true);
        rig.mix->finishWhenSilent = false;
        std::vector<float> all;
        for (int key = 40; key < 56; ++key)
            rig.note(key, 64 + key);
        for (int call = 0; call < 80; ++call)
        {
            rig.g->multiCore = toggling && (call / 7) % 2 == 1 ? 1 : 0;
            rig.man.onIdleTimer();
            if (call == 30)
                for (int key = 40; key < 48; ++key)
                    rig.note(key, 0);
            if (call % 20 == 9)
                std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the workers fall asleep
            const std::vector<float> out = rig.run();
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    };
    const std::vector<float> single = play(false);
    const std::vector<float> first = play(true);
    const std::vector<float> second = play(true);
    BOOST_REQUIRE(single.size() == first.size());
    BOOST_TEST((first == second));
    for (std::size_t k = 0; k < single.size(); ++k)
        BOOST_TEST_REQUIRE(std::fabs(first[k] - single[k]) <= 1e-4f);
}

namespace
{
// Every thread of the process on the first core it may use, for its life: the workers' cores
// are then as busy as the audio thread's, and the caller runs the shares they have not begun.
class OneCore
{
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof all, &all);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all))
            {
                CPU_SET(cpu, &one);
                break;
            }
        pinAll(one);
    }
    ~OneCore() { pinAll(all); }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    static void pinAll(const cpu_set_t& set)
    {
        if (DIR* dir = opendir("/proc/self/task"))
        {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    sched_setaffinity(static_cast<pid_t>(std::stoi(entry->d_name)), sizeof set, &set);
            closedir(dir);
        }
    }
    cpu_set_t all;
};

// Who runs the workers' shares: the workers themselves as far as they can, the audio thread
// in their place while every thread shares one core, or the audio thread alone while the
// circuit sits out (the workers asleep between calls).
enum class ShareRunner
{
    kWorkers,
    kCallerOnBusyCores,
    kCallerSittingOut,
};
struct ShareRunnerRow
{
    ShareRunner runner;
    int phrase;
};
std::ostream& operator<<(std::ostream& os, const ShareRunnerRow& r)
{
    const char* names[] = {"workers", "caller on busy cores", "caller sitting out"};
    return os << names[static_cast<int>(r.runner)] << ((r.phrase & kSwitchOff) ? ", fading" : "")
              << ((r.phrase & kLaterEvents) ? ", later events" : "")
              << ((r.phrase & kReferenceRun) ? ", reference run first" : "");
}
const ShareRunnerRow kShareRunnerRows[] = {
    {ShareRunner::kWorkers, kNotesOnly},           {ShareRunner::kWorkers, kSwitchOff},
    {ShareRunner::kWorkers, kLaterEvents},         {ShareRunner::kCallerOnBusyCores, kNotesOnly},
    {ShareRunner::kCallerOnBusyCores, kSwitchOff}, {ShareRunner::kCallerOnBusyCores, kLaterEvents},
    {ShareRunner::kCallerSittingOut, kNotesOnly},  {ShareRunner::kCallerSittingOut, kSwitchOff},
    {ShareRunner::kCallerSittingOut, kLaterEvents},
    {ShareRunner::kWorkers, kLaterEvents | kReferenceRun},
    {ShareRunner::kCallerOnBusyCores, kLaterEvents | kReferenceRun},
    {ShareRunner::kCallerSittingOut, kLaterEvents | kReferenceRun},
};

struct SixteenRun
{
    std::vector<float> out;
    int workers = 0;
    int callsTakenOver = 0;   // calls with all worker shares in use, some run by the caller
    int copiesNotByWorkers = 0; // state copies beyond one per share a worker ran itself
    std::uint32_t wakesSittingOut = 0;
    int callsWithReferenceRun = 0; // calls in which a voice's tone ran twice
};

// Sixteen voices as playSixteen plays them, MultiCore on from the first call, with the shares
// run as `runner` has them.
SixteenRun playSixteenSharesBy(ShareRunner runner, int phrase)
{
    RenderRig rig(kSwitchable, true);
    rig.g->multiCore = 1;
    rig.mix->finishWhenSilent = false;
    SixteenRun result;
    for (int key = 40; key < 56; ++key)
        rig.note(key, 64 + key);
    std::optional<OneCore> oneCore;
    for (int call = 0; call < 40; ++call)
    {
        if (call == 1)
        {
            rig.man.onIdleTimer();
            result.workers = rig.vcc->getWorkerCount();
            if (runner == ShareRunner::kCallerOnBusyCores)
                oneCore.emplace();
            if (runner == ShareRunner::kCallerSittingOut)
                rig.vcc->sitOutWorkers(1000);
        }
        if (runner != ShareRunner::kWorkers && call >= 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the workers fall asleep
        sixteenPhraseStep(rig, call, phrase);
        int runsBefore[16];
        std::copy(std::begin(rig.tone->runs), std::end(rig.tone->runs), runsBefore);
        const std::uint32_t copiesBefore = rig.vcc->getWorkerStateCopies();
        const std::uint32_t wakesBefore = rig.vcc->getWorkerWakeCount();
        const std::vector<float> out = rig.run();
        result.out.insert(result.out.end(), out.begin(), out.end());
        // Each share a worker ran was readied on a copy of the call's state once; a share the
        // caller ran needs none.
        int jobs = 0;
        std::set<std::thread::id> workerThreads;
        bool twice = false;
        for (int v = 0; v < 16; ++v)
            if (rig.tone->runs[v] != runsBefore[v])
            {
                ++jobs;
                twice = twice || rig.tone->runs[v] - runsBefore[v] >= 2;
                if (rig.tone->renderedOn[v] != std::this_thread::get_id())
                    workerThreads.insert(rig.tone->renderedOn[v]);
            }
        const int copies = static_cast<int>(rig.vcc->getWorkerStateCopies() - copiesBefore);
        result.copiesNotByWorkers += std::abs(copies - static_cast<int>(workerThreads.size()));
        if (call >= 1 && jobs > result.workers && static_cast<int>(workerThreads.size()) < result.workers)
            ++result.callsTakenOver;
        if (runner == ShareRunner::kCallerSittingOut && call >= 1)
            result.wakesSittingOut += rig.vcc->getWorkerWakeCount() - wakesBefore;
        result.callsWithReferenceRun += twice ? 1 : 0;
    }
    return result;
}
} // namespace

BOOST_DATA_TEST_CASE(multiCore_sharesTheCallerRunsForTheWorkers_renderAsTheWorkersDo_onTheCallsOwnState,
                     boost::unit_test::data::make(kShareRunnerRows), row)
{
    const SixteenRun reference = playSixteenSharesBy(ShareRunner::kWorkers, row.phrase);
    const SixteenRun run = playSixteenSharesBy(row.runner, row.phrase);
    // Bit for bit: each share sums its voices in an area of its own, added in executor order,
    // whichever thread ran it.
    BOOST_REQUIRE(run.out.size() == reference.out.size());
    BOOST_TEST((run.out == reference.out));
    BOOST_TEST(run.copiesNotByWorkers == 0);
    if (run.workers == 0)
        return;
    // A child that runs for the reference voice first does so in every call the workers
    // could take, before they begin.
    BOOST_TEST(run.callsWithReferenceRun == ((row.phrase & kReferenceRun) ? 39 : 0));
    // Whether a woken worker gets the shared core before the caller takes its share is the
    // scheduler's choice; sitting out takes the same path every call.
    if (row.runner == ShareRunner::kCallerOnBusyCores)
        BOOST_WARN(run.callsTakenOver > 0);
    if (row.runner == ShareRunner::kCallerSittingOut)
    {
        BOOST_TEST(run.callsTakenOver == 39); // every call after the first, alone
        BOOST_TEST(run.wakesSittingOut == 0u);
    }
}

namespace
{
// Sixteen held notes with MultiCore on, a block rendered and the idle tick's workers started.
void holdSixteenWithWorkers(RenderRig& rig)
{
    rig.g->multiCore = 1;
    rig.mix->finishWhenSilent = false;
    for (int key = 40; key < 56; ++key)
        rig.note(key, 100);
    rig.run();
    rig.man.onIdleTimer();
}
} // namespace

BOOST_AUTO_TEST_CASE(multiCore_afterSittingOut_theNextBatchWakesTheWorkers)
{
    RenderRig rig;
    holdSixteenWithWorkers(rig);
    if (rig.vcc->getWorkerCount() == 0)
        return;
    rig.vcc->sitOutWorkers(5);
    const std::uint32_t wakesBefore = rig.vcc->getWorkerWakeCount();
    for (int call = 0; call < 5; ++call)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        rig.run();
        for (int v = 0; v < 16; ++v)
            BOOST_TEST_REQUIRE((rig.tone->renderedOn[v] == std::this_thread::get_id()));
    }
    BOOST_TEST(rig.vcc->getWorkerWakeCount() == wakesBefore);
    // The workers slept through the sit-out; the first call after it wakes them, and calls as
    // fast as a host that renders ahead of real time find them taking voices again.
    rig.run();
    BOOST_TEST(rig.vcc->getWorkerWakeCount() > wakesBefore);
    bool workerRan = false;
    for (int call = 0; call < 2000 && !workerRan; ++call)
    {
        rig.run();
        for (int v = 0; v < 16; ++v)
            workerRan = workerRan || rig.tone->renderedOn[v] != std::this_thread::get_id();
    }
    BOOST_TEST(workerRan);
}

namespace
{
// The calling thread on the first two cores it may use (the workers it starts inherit them),
// for the scope's life; false when it has fewer.
class TwoCores
{
public:
    TwoCores()
    {
        sched_getaffinity(0, sizeof all, &all);
        cpu_set_t two;
        CPU_ZERO(&two);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            if (CPU_ISSET(cpu, &all))
            {
                CPU_SET(cpu, &two);
                ++taken;
            }
        pinned = taken == 2 && sched_setaffinity(0, sizeof two, &two) == 0;
    }
    ~TwoCores() { sched_setaffinity(0, sizeof all, &all); }
    TwoCores(const TwoCores&) = delete;
    TwoCores& operator=(const TwoCores&) = delete;
    bool pinned = false;

private:
    cpu_set_t all;
};

// How the one worker's voices go: held up (its first voice of a call waits far longer than the
// audio thread's share takes, as when another program has its core), or slow (each of its
// eight voices takes 0.4 of the audio thread's whole share, so the audio thread waits on it
// for twice its share and more, as on voices new in its caches, but sees it finish voice after
// voice; a worker off its core for less than 0.6 of the share is still on time).
// Either way the audio thread's share lasts until the worker holds its own, so it cannot take it.
enum class WorkerPace
{
    kHeldUp,
    kSlow,
};
std::ostream& operator<<(std::ostream& os, WorkerPace p)
{
    return os << (p == WorkerPace::kHeldUp ? "held up" : "slow");
}

struct Pacer
{
    WorkerPace pace = WorkerPace::kSlow;
    std::atomic<bool> on{false};
    std::atomic<bool> workerBegan{false};
    // Whether the audio thread's first voice of the call has run: its share's length, whether
    // or not the worker began before it.
    bool callerBegan = false;
    std::thread::id audioThread = std::this_thread::get_id();
    static constexpr auto kCallerShare = std::chrono::milliseconds(100);

    void voice()
    {
        if (!on.load())
            return;
        using Clock = std::chrono::steady_clock;
        if (std::this_thread::get_id() == audioThread)
        {
            if (callerBegan)
                return;
            callerBegan = true;
            const auto limit = Clock::now() + std::chrono::seconds(10);
            while (!workerBegan.load() && Clock::now() < limit)
                std::this_thread::yield();
            spinFor(kCallerShare);
            return;
        }
        // Any other thread is the worker.
        const bool first = !workerBegan.exchange(true);
        if (pace == WorkerPace::kHeldUp && first)
            std::this_thread::sleep_for(5 * kCallerShare);
        if (pace == WorkerPace::kSlow)
            spinFor(2 * kCallerShare / 5);
    }
};

// Runs `body` on sixteen held voices with one worker, the process pinned to two cores (nothing
// where it cannot be); a try whose threads other programs kept waiting runs again on a new rig.
void onTwoCoresWithOneWorker(const std::function<void(RenderRig& rig, TimingRun& run)>& body)
{
    const TwoCores twoCores;
    if (!twoCores.pinned)
        return;
    for (int attempt = 1;; ++attempt)
    {
        RenderRig rig;
        holdSixteenWithWorkers(rig);
        BOOST_REQUIRE(rig.vcc->getWorkerCount() == 1);
        TimingRun run;
        body(rig, run);
        if (run.settled(attempt))
            return;
    }
}
} // namespace

// Through the circuit's calls with one worker on two cores: a worker held up in its share makes
// the call late, and the calls that follow run on the audio thread alone, 128 of them, then 256
// after the next late call; a worker that is only slow makes no call late, and nothing sits out.
// Another program taking a core really holds a worker up: a run in which threads waited for a
// core and the counts differ is tried again with a new rig.
BOOST_DATA_TEST_CASE(multiCore_aWorkerHeldUp_sitsTheNextCallsOut_aSlowWorkerDoesNot,
                     boost::unit_test::data::make({WorkerPace::kHeldUp, WorkerPace::kSlow}), pace)
{
    onTwoCoresWithOneWorker([pace](RenderRig& rig, TimingRun& run) {
        Pacer pacer;
        pacer.pace = pace;
        rig.tone->onRender = [&pacer](int) { pacer.voice(); };
        // A paced call: the worker holds its share before the audio thread's share ends.
        auto pacedCall = [&] {
            const std::uint32_t batches = rig.vcc->getWorkerBatches();
            pacer.workerBegan = false;
            pacer.callerBegan = false;
            pacer.on = true;
            rig.run();
            pacer.on = false;
            return run.expect(rig.vcc->getWorkerBatches() == batches + 1, "the paced call went to the worker") &&
                   run.expect(pacer.workerBegan.load(), "the worker began its share");
        };
        // `calls` calls, none of which goes to the worker.
        auto callsAlone = [&](int calls) {
            const std::uint32_t batches = rig.vcc->getWorkerBatches();
            for (int call = 0; call < calls; ++call)
                rig.run();
            run.expect(rig.vcc->getWorkerBatches() == batches, "the calls after a late one sat the worker out");
        };
        bool paced = true;
        if (pace == WorkerPace::kHeldUp)
        {
            paced = pacedCall();
            if (paced)
            {
                callsAlone(QZ_VoiceWorkerPool::kCallsAlone);
                run.expect(rig.vcc->getCallsSatOut() == std::uint32_t{QZ_VoiceWorkerPool::kCallsAlone},
                       "128 calls sat out");
                // The first batch after it is held up again: twice as long alone.
                paced = pacedCall();
                if (paced)
                {
                    callsAlone(2 * QZ_VoiceWorkerPool::kCallsAlone);
                    run.expect(rig.vcc->getCallsSatOut() == std::uint32_t{3 * QZ_VoiceWorkerPool::kCallsAlone},
                           "256 more calls sat out");
                }
            }
        }
        else
            for (int call = 0; call < 2 && paced; ++call)
                paced = pacedCall();
        if (paced)
        {
            // Then the calls go to the worker again.
            const std::uint32_t satOut = rig.vcc->getCallsSatOut();
            const std::uint32_t batches = rig.vcc->getWorkerBatches();
            rig.run();
            run.expect(rig.vcc->getWorkerBatches() == batches + 1, "the next call went to the worker");
            run.expect(rig.vcc->getCallsSatOut() == satOut, "the next call sat nothing out");
            if (pace == WorkerPace::kSlow)
                run.expect(satOut == 0u, "a slow worker made no call late");
        }
        rig.tone->onRender = nullptr;
    });
}

// How the voices of a cost case spin, and what the calls did: the sit-outs begun because the
// worker cost more, and those begun to measure the voices alone (a late batch, as a worker
// whose memory is new to a sanitizer may make, begins a sit-out of its own, which measures them
// too). On a loaded machine late batches and missed ones cut the windows short: the calls go on
// until the case's decision could be made, 300 calls past it. The voices render one by one, so
// the worker finishes a job at least every spin, and a sanitizer's slower rendering weighs
// little against the spins.
struct CostCase
{
    const char* name;
    float sampleRate; // a call is 64 samples: 8 ms at 8 kHz, 1.45 ms at 44.1 kHz
    // Each voice, in each call, on the audio thread and on the worker. The audio thread's own
    // share lasts long enough for the worker to wake and take its.
    int audioThreadSpin;
    int workerSpin;
    bool costsMore;     // a sit-out because the worker cost more
    bool measuresAlone; // at most one measure alone (none: never)
};
std::ostream& operator<<(std::ostream& os, const CostCase& c)
{
    return os << c.name;
}
const CostCase kCostCases[] = {
    // On time, yet the call (eight times 60 us) costs more than the voices alone (sixteen
    // times 10 us).
    {"the worker costs more", 8000.0f, 10, 60, true, true},
    // The worker saves: the voices stay with it, but for the one measure alone.
    {"the worker saves", 8000.0f, 20, 20, false, true},
    // The voices alone might not keep up with real time (twice 480 us is more than half the
    // call's period): not even that measure.
    {"alone might not keep up", 44100.0f, 60, 60, false, false},
};

// Through the circuit's calls with one worker on two cores.
BOOST_DATA_TEST_CASE(multiCore_workersThatCostMore_sitOut_workersThatSave_keepTheVoices,
                     boost::unit_test::data::make(kCostCases), c)
{
    // Voices one by one, and back as they were whatever the try ends with.
    struct LockstepOff
    {
        LockstepOff() { QZ_VoiceCircuitMin::useLockstep(false); }
        ~LockstepOff() { QZ_VoiceCircuitMin::useLockstep(before); }
        bool before = QZ_VoiceCircuitMin::lockstepInUse();
    } lockstepOff;
    onTwoCoresWithOneWorker([&c](RenderRig& rig, TimingRun& run) {
        rig.state->sampleRate = c.sampleRate;
        rig.state->sampleTime = 1.0f / c.sampleRate;
        rig.tone->onRender = [&c, audioThread = std::this_thread::get_id()](int) {
            const bool onWorker = std::this_thread::get_id() != audioThread;
            spinFor(std::chrono::microseconds(onWorker ? c.workerSpin : c.audioThreadSpin));
        };
        auto decided = [&] {
            if (c.costsMore)
                return rig.vcc->getSitOutsForCost() > 0;
            return !c.measuresAlone || rig.vcc->getAloneMeasures() > 0;
        };
        int calls = 0;
        for (int past = 0; calls < 5000 && past < 300; ++calls)
        {
            rig.run();
            if (past > 0 || decided())
                ++past;
        }
        // Late batches begin sit-outs of their own, which cut the windows short.
        if (rig.vcc->getLateBatches() > 0)
            run.heldUp();
        const std::uint32_t forCost = rig.vcc->getSitOutsForCost();
        const std::uint32_t measures = rig.vcc->getAloneMeasures();
        const std::string counts = std::string(c.name) + ": " + std::to_string(forCost) + " sit-outs for cost, " +
                                   std::to_string(measures) + " measures alone";
        run.expect((forCost > 0) == c.costsMore, counts);
        run.expect(c.measuresAlone ? measures <= 1 : measures == 0, counts);
        rig.tone->onRender = nullptr;
    });
}

struct MonoWorkerRow
{
    int mode;
    int stack;
};
std::ostream& operator<<(std::ostream& os, const MonoWorkerRow& r)
{
    return os << r.mode << "/" << r.stack;
}
const MonoWorkerRow kMonoWorkerRows[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};

BOOST_DATA_TEST_CASE(multiCore_monoWithSmallStack_staysOnTheAudioThread, boost::unit_test::data::make(kMonoWorkerRows),
                     row)
{
    RenderRig rig;
    rig.setMode(row.mode, 2, row.stack, 0);
    BOOST_REQUIRE(rig.isPoly());
    rig.g->multiCore = 1;
    rig.note(60, 100);
    rig.run();
    rig.note(62, 100);
    rig.run();
    int rendered = 0;
    for (int v = 0; v < 16; ++v)
        if (rig.tone->runs[v] > 0)
        {
            ++rendered;
            BOOST_TEST((rig.tone->renderedOn[v] == std::this_thread::get_id()));
        }
    BOOST_TEST(rendered >= row.stack);
}

BOOST_AUTO_TEST_CASE(workers_startOnTheIdleTickAfterMultiCoreIsWanted_andTheCircuitJoinsThem)
{
    const int before = threadCount();
    const int workers = std::min(QZ_VoiceWorkerPool::usableCores() - 1, 15);
    {
        RenderRig rig;
        rig.man.onIdleTimer();
        BOOST_TEST(threadCount() == before); // MultiCore off: no thread at all
        rig.g->multiCore = 1;
        rig.note(60, 100);
        rig.run();
        BOOST_TEST(threadCount() == before); // never started on the audio thread
        rig.man.onIdleTimer();
        BOOST_TEST(threadCount() == before + workers);
        BOOST_TEST(rig.vcc->getWorkerCount() == workers);
        rig.run();
        rig.man.onIdleTimer();
        BOOST_TEST(threadCount() == before + workers); // started once
    }
    BOOST_TEST(threadCount() == before);
}

BOOST_AUTO_TEST_CASE(workers_startWhenTheMultiCoreParameterIsSwitchedOn)
{
    RenderRig rig;
    const int port = 24; // "MuCore" in the full voice section
    BOOST_REQUIRE(std::string(rig.vcc->getParameterInfo(port)->shortName) == "MuCore");
    // The workers' render areas come with them: a circuit that never had them holds none.
    BOOST_TEST(rig.vcc->getRenderArea(0) == nullptr);
    *static_cast<std::int32_t*>(rig.vcc->getParameterValuePointer(port)) = 1;
    float on = 1.0f;
    rig.vcc->parameterChanged(&port, &on, nullptr);
    rig.man.onIdleTimer();
    BOOST_TEST(rig.vcc->getWorkerCount() == std::min(QZ_VoiceWorkerPool::usableCores() - 1, 15));
    BOOST_TEST(rig.vcc->getRenderArea(0) != nullptr);
}

namespace
{
// The key follow a voice's children read at one position: the pitch wheel's bend on top of
// the voice's pitch, in the circuit's order of operations.
float keyFollowAt(const RenderRig& rig, float wheel, float bend, float pitch)
{
    const float fine = rig.g->fineTuneCents * 0.01f / 64.0f;
    return bend * wheel + (pitch - 64.0f) / 64.0f + fine;
}

// Two voices sounding (keys 60 and 67, velocities 100 and 50, the second under key pressure),
// the probe first among their children.
struct RowRig : RenderRig
{
    explicit RowRig(int matrixSlots = 0) : RenderRig(0, false, true, matrixSlots)
    {
        g->pitchBendUp = 2;
        g->pitchBendDown = 12;
        g->fineTuneCents = 37.5f;
        vcc->voiceBlock()->keyPressure[67] = 0.25f;
        note(60, 100);
        note(67, 50);
        run();
        for (int v = 0; v < 16; ++v)
            if (voices[v].state == QZ_VoiceState::kSounding)
                sounding.push_back(v);
    }
    float* modWheel() { return state->modBuffers + 16 * 1; }
    float* wheel() { return state->modBuffers + 16 * 2; }
    // One call with the probe's records cleared; the probe's buffer takes the call's number.
    void call(int calls, int start = 0, int count = 4)
    {
        probe->calls = calls;
        for (RowProbe::Seen& seen : probe->seen)
            seen = RowProbe::Seen{};
        run(start, count);
    }
    std::vector<int> sounding;
};

struct CallSpan
{
    int start;
    int count;
    float wheelFrom; // the pitch wheel's row: wheelFrom + wheelStep * position
    float wheelStep;
};
std::ostream& operator<<(std::ostream& os, const CallSpan& c)
{
    return os << "chunks " << c.start << "+" << c.count << ", wheel " << c.wheelFrom << " by " << c.wheelStep;
}
const CallSpan kCallSpans[] = {
    {0, 4, 0.0f, 0.0f}, {0, 4, -0.3f, 0.05f}, {1, 3, 0.2f, -0.03f}, {3, 1, -0.5f, 0.01f}, {2, 2, 0.0f, 0.125f},
    // Calls that end before the row does.
    {0, 2, 0.1f, 0.02f},  {1, 2, -0.2f, 0.0f},  {0, 1, 0.0f, 0.0f},
};
} // namespace

// Each voice's children read that voice's rows at every position of the chunks they render:
// the values that hold over the call, and the key follow bent by the wheel's row position by
// position (up or down by where the wheel stands as the call begins). A global row (the mod
// wheel's) reads the same for every voice and no voice keeps it.
BOOST_DATA_TEST_CASE(voiceRows_holdEachVoicesOwnValuesAtEveryPosition, boost::unit_test::data::make(kCallSpans), span)
{
    RowRig rig;
    BOOST_REQUIRE(rig.sounding.size() == 2u);
    for (int p = 0; p < 16; ++p)
    {
        rig.wheel()[p] = span.wheelFrom + span.wheelStep * static_cast<float>(p);
        rig.modWheel()[p] = 0.25f + 0.01f * static_cast<float>(p);
    }
    rig.call(1, span.start, span.count);
    const int first = 4 * span.start;
    const int last = 4 * (span.start + span.count) - 1;
    const float bend = (rig.wheel()[first] >= 0.0f ? 2.0f : 12.0f) / 64.0f;
    for (int v : rig.sounding)
    {
        const QZ_VoiceRecord& voice = rig.voices[v];
        const RowProbe::Seen& seen = rig.probe->seen[v];
        BOOST_TEST_REQUIRE(seen.runs == 1);
        BOOST_TEST(seen.first == first);
        BOOST_TEST(seen.last == last);
        for (int p = first; p <= last; ++p)
        {
            BOOST_TEST_CONTEXT("voice " << v << ", position " << p)
            {
                BOOST_TEST(seen.rows[0][p] == 1.0f);
                BOOST_TEST(seen.rows[1][p] == voice.velocity);
                BOOST_TEST(seen.rows[2][p] == voice.pressure);
                BOOST_TEST(seen.rows[3][p] == keyFollowAt(rig, rig.wheel()[p], bend, voice.pitch));
                BOOST_TEST(seen.rows[4][p] == keyFollowAt(rig, rig.wheel()[p], bend, voice.pitch2));
                BOOST_TEST(seen.rows[5][p] == voice.alternate);
                BOOST_TEST(seen.rows[6][p] == voice.random);
                BOOST_TEST(seen.rows[7][p] == voice.stackVoice);
                BOOST_TEST(seen.modWheel[p] == 0.25f + 0.01f * static_cast<float>(p));
            }
        }
        BOOST_TEST(voice.modValues[1] == 0.0f);
    }
    for (int p = 0; p < 16; ++p)
        BOOST_TEST(rig.modWheel()[p] == 0.25f + 0.01f * static_cast<float>(p));
    // The voices differ, so no voice read the other's rows.
    BOOST_TEST(rig.voices[rig.sounding[0]].velocity != rig.voices[rig.sounding[1]].velocity);
    BOOST_TEST(rig.voices[rig.sounding[0]].pressure != rig.voices[rig.sounding[1]].pressure);
}

namespace
{
struct PressureStep
{
    float from; // the voice's pressure as the call begins
    float to;   // its key's pressure
};
std::ostream& operator<<(std::ostream& os, const PressureStep& c)
{
    return os << c.from << " to " << c.to;
}
// Held (signed zeros among them), a move below the limit up and down, one beyond it.
const PressureStep kPressureSteps[] = {{0.25f, 0.25f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {0.25f, 0.2508f},
                                       {0.5f, 0.4992f}, {0.1f, 0.9f}};
} // namespace

// The pressure row moves from the voice's pressure towards its key's by the difference over the
// call's positions, at most 0.0003 a position; a held pressure gives the row and record the
// voice's pressure plus that zero step, bit for bit.
BOOST_DATA_TEST_CASE(voiceRows_pressureMovesByItsDifferenceOverTheCall, boost::unit_test::data::make(kPressureSteps),
                     c)
{
    RowRig rig;
    rig.vcc->voiceBlock()->keyPressure[60] = c.to;
    const int voice = rig.voices[rig.sounding[0]].key == 60 ? rig.sounding[0] : rig.sounding[1];
    rig.voices[voice].pressure = c.from;
    rig.call(1);
    const float d = std::clamp((c.to - c.from) / 16.0f, -0.0003f, 0.0003f);
    float pressure = c.from;
    if (d == 0.0f)
        pressure += d;
    for (int p = 0; p < 16; ++p)
    {
        if (d != 0.0f)
            pressure += d;
        const float row = rig.probe->seen[voice].rows[2][p];
        BOOST_TEST(row == pressure, "position " << p);
        BOOST_TEST(std::signbit(row) == std::signbit(pressure), "position " << p);
    }
    BOOST_TEST(rig.voices[voice].pressure == pressure);
    BOOST_TEST(std::signbit(rig.voices[voice].pressure) == std::signbit(pressure));
}

// A ramp that begins within a call replaces the held value from there: key pressure that moves
// (at most 0.0003 a position), a release at the call's third chunk, a glide.
BOOST_AUTO_TEST_CASE(voiceRows_rampsThatBeginWithinACallReplaceTheHeldValue)
{
    // Key pressure of the first voice's key rises; the second voice's holds.
    {
        RowRig rig;
        rig.vcc->voiceBlock()->keyPressure[60] = 0.9f;
        const int moving = rig.voices[rig.sounding[0]].key == 60 ? rig.sounding[0] : rig.sounding[1];
        const int held = moving == rig.sounding[0] ? rig.sounding[1] : rig.sounding[0];
        float pressure = rig.voices[moving].pressure;
        rig.call(1);
        for (int p = 0; p < 16; ++p)
        {
            pressure += 0.0003f;
            BOOST_TEST(rig.probe->seen[moving].rows[2][p] == pressure);
            BOOST_TEST(rig.probe->seen[held].rows[2][p] == 0.25f);
        }
        BOOST_TEST(rig.voices[moving].pressure == pressure);
    }
    // Key 60 let go at the third chunk: its gate row holds 1 before and falls as a square after.
    {
        RowRig rig;
        const int releasing = rig.voices[rig.sounding[0]].key == 60 ? rig.sounding[0] : rig.sounding[1];
        rig.note(60, 0, 32);
        rig.call(1);
        const RowProbe::Seen& seen = rig.probe->seen[releasing];
        BOOST_TEST(seen.runs == 2);
        float gate = 1.0f;
        for (int p = 0; p < 16; ++p)
        {
            BOOST_TEST(seen.rows[0][p] == gate * gate, "position " << p);
            if (p >= 8)
                gate -= 1.0f / 448.0f;
        }
        BOOST_TEST(rig.voices[releasing].gate == 0);
    }
    // A third note glides from the reference voice's pitch: its key row starts where the glide
    // stands as the call begins and rises position by position.
    {
        RowRig rig;
        rig.g->glide = 30.0f;
        rig.note(64, 100);
        rig.call(1);
        int gliding = -1;
        for (int v = 0; v < 16; ++v)
            if (rig.voices[v].state == QZ_VoiceState::kSounding && rig.voices[v].key == 64)
                gliding = v;
        BOOST_REQUIRE(gliding >= 0);
        const QZ_VoiceRecord& voice = rig.voices[gliding];
        BOOST_REQUIRE(voice.glideProgress < 1.0f);
        const float target = (voice.pitch - 64.0f) / 64.0f;
        const float from = (voice.glideStart - 64.0f) / 64.0f;
        const float startsAt = from + (target - from) * voice.glideProgress;
        const float fine = rig.g->fineTuneCents * 0.01f / 64.0f;
        rig.call(2);
        const RowProbe::Seen& seen = rig.probe->seen[gliding];
        BOOST_TEST(seen.rows[3][0] == startsAt + fine);
        for (int p = 1; p < 16; ++p)
            BOOST_TEST(seen.rows[3][p] > seen.rows[3][p - 1], "position " << p);
        BOOST_TEST(seen.rows[3][15] < target + fine);
        BOOST_TEST(seen.rows[1][15] == voice.velocity); // the held rows stay beside the glide
    }
}

// A buffer one of the voice's children writes holds that voice's own value from its previous
// call when its children run again, whatever voice ran in between; filled eight positions a
// store (where the processor runs AVX) and four.
BOOST_DATA_TEST_CASE(childBuffers_startEachCallWithTheirVoicesOwnValue, boost::unit_test::data::make(kCallSpans), span)
{
    struct WideRowsBack
    {
        ~WideRowsBack() { QZ_VoiceCircuitMin::useWideRows(true); }
    } back;
    for (const bool wide : {true, false})
    {
        QZ_VoiceCircuitMin::useWideRows(wide);
        RowRig rig;
        rig.call(1, span.start, span.count);
        for (int calls = 2; calls <= 3; ++calls)
        {
            rig.call(calls, span.start, span.count);
            for (int v : rig.sounding)
            {
                const RowProbe::Seen& seen = rig.probe->seen[v];
                BOOST_TEST_REQUIRE(seen.runs == 1);
                for (int p = seen.first; p <= seen.last; ++p)
                    BOOST_TEST(seen.own[p] == static_cast<float>(100 * (calls - 1) + v),
                               "wide " << wide << ", voice " << v << ", call " << calls << ", position " << p);
            }
        }
    }
}

namespace
{
enum class RoutedRow
{
    velocity,
    glidingKey,
    childBuffer,
};
std::ostream& operator<<(std::ostream& os, RoutedRow r)
{
    return os << (r == RoutedRow::velocity ? "velocity" : r == RoutedRow::glidingKey ? "gliding key" : "child buffer");
}
} // namespace

// A routing from a voice's row onto a value its children read: each voice's children see it
// raised by that voice's own value as it stood when the call began, and it is back after
// each voice.
BOOST_DATA_TEST_CASE(routing_fromAVoiceRow_raisesTheTargetByEachVoicesOwnStartingValue,
                     boost::unit_test::data::make({RoutedRow::velocity, RoutedRow::glidingKey, RoutedRow::childBuffer}),
                     routed)
{
    RowRig rig(1);
    rig.g->glide = 30.0f;
    rig.note(64, 100); // gliding from the reference voice's pitch
    rig.call(1);
    const int fb = rig.vcc->getFirstModBuffer();
    const int source = routed == RoutedRow::velocity     ? fb + 1
                       : routed == RoutedRow::glidingKey ? fb + 3
                                                         : rig.probe->getFirstModBuffer();
    QZ_ProcessState* state = rig.state;
    QZ_ModMatrixSlot& m = state->matrixSlots[0];
    m.source = source;
    m.target = 0;
    m.amount = 100.0f;
    m.viaSource = 0;
    m.targetValue = &rig.probe->cell;
    m.scale = 0.001f;
    m.minimum = -1000.0f;
    m.maximum = 1000.0f;
    const int circuit = rig.vcc->globalHeader()->circuitIndex;
    BOOST_REQUIRE(circuit >= 0);
    state->applyCounts[circuit] = 1;
    state->applyLists[circuit * state->numMatrixSlots] = 0;
    state->restoreCounts[circuit] = 1;
    state->restoreLists[circuit * state->numMatrixSlots] = 0;

    std::vector<float> expected(16, 0.0f);
    std::vector<int> sounding;
    const float fine = rig.g->fineTuneCents * 0.01f / 64.0f;
    for (int v = 0; v < 16; ++v)
    {
        const QZ_VoiceRecord& voice = rig.voices[v];
        if (voice.state != QZ_VoiceState::kSounding)
            continue;
        sounding.push_back(v);
        float value = voice.velocity;
        if (routed == RoutedRow::glidingKey)
        {
            const float target = (voice.pitch - 64.0f) / 64.0f;
            const float from = (voice.glideStart - 64.0f) / 64.0f;
            value = (voice.glideProgress >= 1.0f ? target : from + (target - from) * voice.glideProgress) + fine;
        }
        else if (routed == RoutedRow::childBuffer)
            value = rig.probe->written(v);
        expected[static_cast<std::size_t>(v)] = 0.5f + m.scale * m.amount * 1.0f * value;
    }
    BOOST_REQUIRE(sounding.size() == 3u);
    rig.call(2);
    for (int v : sounding)
    {
        BOOST_TEST(rig.probe->seen[v].cell == expected[static_cast<std::size_t>(v)], "voice " << v);
        // The rows the children read are the whole call's, not the routing's starting view.
        BOOST_TEST(rig.probe->seen[v].rows[1][15] == rig.voices[v].velocity);
    }
    BOOST_TEST(rig.probe->cell == 0.5f);
    BOOST_TEST(m.applied == 0);
}

BOOST_AUTO_TEST_SUITE_END()
