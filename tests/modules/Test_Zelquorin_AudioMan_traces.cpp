// What the product's modules trace while they play reaches the trace log through the audio
// manager's idle timer: never from a process call, never on standard output.
#include "QZ_Lfo.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_STD_traceTesting.h"
#include "QZ_TraceRing.h"
#include "StdoutCapture.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

BOOST_AUTO_TEST_SUITE(zelquorinTraces)

namespace
{
// The trace log as a temporary file, chosen the way the product chooses its log file.
struct TraceLog
{
    static inline std::FILE* file = nullptr;
    static std::FILE* choose() { return file; }

    TraceLog()
    {
        QZ_TraceRing::drain([](const char*, void*) {}, nullptr); // nothing left from other tests
        file = std::tmpfile();
        previous = QZ_STD::setTraceLogChooser(&TraceLog::choose);
        QZ_STD::traceTesting::resetState();
    }
    ~TraceLog()
    {
        QZ_STD::setTraceLogChooser(previous);
        QZ_STD::traceTesting::resetState();
        std::fclose(file);
        file = nullptr;
    }
    std::string text() const
    {
        std::fflush(file);
        std::string all;
        std::rewind(file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            all.append(buffer, n);
        std::fseek(file, 0, SEEK_END);
        return all;
    }

    QZ_STD::TraceLogChooser previous;
};

struct Product
{
    static constexpr int kBlock = 256;
    static constexpr float kRate = 44100.0f;

    Product()
    {
        man.initialize();
        QZ_ProcessState* s = man.getProcessState();
        s->sampleRate = kRate;
        s->sampleTime = 1.0f / kRate;
        s->sampleRateD = kRate;
        s->secondsPerSample = 1.0 / kRate;
        s->sampleRateInt = static_cast<std::int64_t>(kRate);
        man.reset();
    }
    void set(const char* module, const char* parameter, float value)
    {
        const QZ_ParameterInfo* info = man.findParameter(module, parameter);
        BOOST_REQUIRE(info);
        man.setParameterValue(info->ParamID, value, false);
    }
    void render(int blocks)
    {
        QZ_ProcessState* s = man.getProcessState();
        for (int b = 0; b < blocks; ++b)
        {
            s->blockLength = kBlock;
            s->outputs[0] = left.data();
            s->outputs[1] = right.data();
            man.process();
        }
    }

    Zelquorin_AudioMan man{Zelquorin_AudioMan::kPluginID};
    std::vector<float> left = std::vector<float>(kBlock);
    std::vector<float> right = std::vector<float>(kBlock);
};
} // namespace

// The vibrator's first completed fade says how long it took: the line waits in the ring while
// the blocks play and reaches the log at the idle timer's tick; a later fade says nothing.
BOOST_AUTO_TEST_CASE(theVibratorsFirstFade_reachesTheLogAtTheIdleTick)
{
    QZ_Lfo::forgetFadeReport();
    Product product;
    TraceLog log;
    StdoutCapture out;
    QZ_STD::trace("log open"); // the log is chosen outside the audio path
    product.set("VBR", "Trig", 1.0f);
    product.set("VBR", "Dly", 40.0f);
    product.man.handleMidiEvent(0, 0, 60.0f, 100.0f, 0);
    const int blocks = static_cast<int>(4.0 * Product::kRate / Product::kBlock);
    product.render(blocks);
    BOOST_TEST(log.text().find("Delay took") == std::string::npos);

    product.man.onIdleTimer();
    const std::string text = log.text();
    const std::size_t at = text.find("Delay took ");
    BOOST_TEST_REQUIRE(at != std::string::npos, text);
    const double seconds = std::atof(text.c_str() + at + 11);
    BOOST_TEST(seconds > 0.0);
    BOOST_TEST(seconds < blocks * static_cast<double>(Product::kBlock) / Product::kRate);

    product.man.handleMidiEvent(0, 0, 64.0f, 100.0f, 0);
    product.render(blocks);
    product.man.onIdleTimer();
    BOOST_TEST(log.text().find("Delay took", at + 1) == std::string::npos);
    BOOST_TEST(out.text().find("Delay took") == std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
