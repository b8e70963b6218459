// The product's voice circuit plays the remote note the editor's keyboard writes, through the
// audio manager as a host runs it; a state that stored a held remote note plays nothing.
#include "QZ_ProcessState.h"
#include "QZ_Types.h"
#include "QZ_VoiceCircuitMin.h"
#include "TraceCapture.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

BOOST_AUTO_TEST_SUITE(zelquorinRemoteNote)

namespace
{
struct Product
{
    Product()
    {
        man.initialize();
        QZ_ProcessState* s = man.getProcessState();
        s->sampleRate = 44100.0f;
        s->sampleTime = 1.0f / 44100.0f;
        s->sampleRateD = 44100.0;
        s->secondsPerSample = 1.0 / 44100.0;
        s->sampleRateInt = 44100;
        man.reset();
        const QZ_ParameterInfo* n = man.findParameter("VCC", "RNote");
        const QZ_ParameterInfo* v = man.findParameter("VCC", "RVel");
        BOOST_REQUIRE(n && v);
        noteId = n->ParamID;
        velId = v->ParamID;
    }
    // As the keyboard writes it: the note, then the velocity.
    void click(int note, int velocity)
    {
        man.setParameterValue(noteId, static_cast<float>(note), false);
        man.setParameterValue(velId, static_cast<float>(velocity), false);
    }
    // Mean square of the left output over that many blocks of 256 samples.
    double render(int blocks)
    {
        std::vector<float> left(256), right(256);
        QZ_ProcessState* s = man.getProcessState();
        double energy = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            s->blockLength = 256;
            s->outputs[0] = left.data();
            s->outputs[1] = right.data();
            man.process();
            for (float x : left)
                energy += static_cast<double>(x) * x;
        }
        return energy / (256.0 * blocks);
    }
    bool pressed(int key)
    {
        auto* vcc = static_cast<QZ_VoiceCircuitMin*>(man.findModule("VCC"));
        return (vcc->globals()->keyPressed[key / 8] & (1u << (key % 8))) != 0;
    }

    TraceCapture trace;
    Zelquorin_AudioMan man{Zelquorin_AudioMan::kPluginID};
    int noteId = -1;
    int velId = -1;
};
} // namespace

BOOST_AUTO_TEST_CASE(aRemoteNote_soundsUntilItsRelease_thenDiesAway)
{
    Product p;
    p.render(4);
    BOOST_TEST(p.render(20) < 1e-12);
    p.click(0, 0);
    p.click(60, 100);
    const double playing = p.render(20);
    BOOST_TEST(playing > 1e-6);
    BOOST_TEST(p.pressed(60));
    p.click(60, 0);
    p.render(400); // about 2.3 s: release and echoes
    const double after = p.render(20);
    BOOST_TEST(after < playing * 1e-6, "playing " << playing << ", after " << after);
    BOOST_TEST(!p.pressed(60));
}

// A state saved while the keyboard held a note carries the pair; loading it plays nothing,
// in a new instance and in the one that holds the note.
BOOST_AUTO_TEST_CASE(aStateSavedWhileAKeyWasHeld_loadsSilently)
{
    Product saved;
    saved.render(2);
    saved.click(60, 100);
    const double playing = saved.render(20);
    BOOST_REQUIRE(playing > 1e-6);
    int size = 0;
    const char* text = saved.man.getStateInfo(&size, false, nullptr);
    BOOST_REQUIRE(text);
    const std::string state(text, static_cast<std::size_t>(size));

    Product fresh;
    fresh.render(2);
    fresh.man.setStateInfo(state.data(), static_cast<int>(state.size()), 1);
    BOOST_TEST(fresh.man.getParameterValue(fresh.velId, false) == 100.0f);
    BOOST_TEST(fresh.render(200) < 1e-12);
    BOOST_TEST(!fresh.pressed(60));
    // The next press plays.
    fresh.click(60, 0);
    fresh.click(62, 90);
    BOOST_TEST(fresh.render(20) > 1e-6);

    saved.man.setStateInfo(state.data(), static_cast<int>(state.size()), 1);
    saved.render(400);
    BOOST_TEST(saved.render(20) < playing * 1e-6);
    BOOST_TEST(!saved.pressed(60));
}

BOOST_AUTO_TEST_SUITE_END()
