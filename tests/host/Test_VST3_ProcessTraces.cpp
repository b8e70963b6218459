// Traces made while the VST 3 processor processes (note events, voice scheduling) never reach
// the log from the audio thread: they wait in the trace ring until the idle timer writes them.
#include "QZ_STD.h"
#include "QZ_STD_traceTesting.h"
#include "QZ_TraceRing.h"
#include "Vst3TestProcessor.h"

#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A log file whose every write (what fputs and fflush hand down) is recorded with its thread.
struct RecordingLog
{
    struct Write
    {
        std::thread::id thread;
        std::string text;
    };
    static inline std::mutex mutex;
    static inline std::vector<Write> writes;
    static inline std::FILE* file = nullptr;

    static ssize_t write(void*, const char* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex);
        writes.push_back({std::this_thread::get_id(), std::string(data, size)});
        return static_cast<ssize_t>(size);
    }
    static std::FILE* choose() { return file; }

    RecordingLog()
    {
        writes.clear();
        cookie_io_functions_t io{};
        io.write = &RecordingLog::write;
        file = fopencookie(nullptr, "w", io);
        previous = QZ_STD::setTraceLogChooser(&RecordingLog::choose);
        QZ_STD::traceTesting::resetState();
    }
    ~RecordingLog()
    {
        QZ_STD::setTraceLogChooser(previous);
        QZ_STD::traceTesting::resetState();
        std::fclose(file);
        file = nullptr;
    }
    std::vector<Write> from(std::thread::id thread)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Write> out;
        for (const Write& w : writes)
            if (w.thread == thread)
                out.push_back(w);
        return out;
    }
    std::string all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string text;
        for (const Write& w : writes)
            text += w.text;
        return text;
    }

    QZ_STD::TraceLogChooser previous;
};

// stdout and stderr replaced by unbuffered streams that record the thread of every write:
// each printf, puts or fputs reaches the recorder at once.
struct RecordingStdStreams
{
    static inline std::mutex mutex;
    static inline std::vector<RecordingLog::Write> writes;

    static ssize_t write(void*, const char* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex);
        writes.push_back({std::this_thread::get_id(), std::string(data, size)});
        return static_cast<ssize_t>(size);
    }
    static std::FILE* open()
    {
        cookie_io_functions_t io{};
        io.write = &RecordingStdStreams::write;
        std::FILE* file = fopencookie(nullptr, "w", io);
        std::setvbuf(file, nullptr, _IONBF, 0);
        return file;
    }

    RecordingStdStreams()
    {
        writes.clear();
        std::fflush(stdout);
        std::fflush(stderr);
        stdout = open();
        stderr = open();
    }
    ~RecordingStdStreams()
    {
        std::fclose(stdout);
        std::fclose(stderr);
        stdout = savedOut;
        stderr = savedErr;
    }
    std::size_t countFrom(std::thread::id thread)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::size_t count = 0;
        for (const RecordingLog::Write& w : writes)
            count += w.thread == thread ? 1 : 0;
        return count;
    }

    std::FILE* savedOut = stdout;
    std::FILE* savedErr = stderr;
};
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_processTraces)

BOOST_AUTO_TEST_CASE(process_leavesItsTracesToTheIdleTimer)
{
    QZ_TraceRing::drain([](const char*, void*) {}, nullptr); // nothing left from other tests
    Vst3Fixture f;
    RecordingLog log;
    QZ_STD::trace("log open"); // the log is chosen on this thread
    std::thread::id audio;
    std::thread([&] {
        audio = std::this_thread::get_id();
        for (int block = 0; block < 8; ++block)
        {
            f.events.noteOn(3, static_cast<Steinberg::int16>(60 + block), 0.8f);
            if (block > 0)
                f.events.noteOff(5, static_cast<Steinberg::int16>(59 + block));
            BOOST_TEST(f.block(256) == Steinberg::kResultOk);
        }
    }).join();
    BOOST_TEST(log.from(audio).empty());
    BOOST_TEST(log.all().find("Note on") == std::string::npos);

    f.processor->getAudioMan()->onIdleTimer();
    const std::string text = log.all();
    BOOST_TEST(text.find("Note on: id: 0, pitch 60") != std::string::npos);
    BOOST_TEST(text.find("Note off: id: 0, pitch: 66") != std::string::npos);
    BOOST_TEST(log.from(audio).empty());
}

// Blocks whose traces come from the transport (a song position no bar count reaches), the
// note events and the voice circuit: the audio thread makes no C library I/O call at all,
// neither into the log nor to stdout or stderr; the texts reach the log from the idle timer.
BOOST_AUTO_TEST_CASE(process_makesNoCLibraryIoCall)
{
    QZ_TraceRing::drain([](const char*, void*) {}, nullptr);
    Vst3Fixture f;
    RecordingLog log;
    QZ_STD::trace("log open");
    std::thread::id audio;
    {
        RecordingStdStreams streams;
        std::thread([&] {
            audio = std::this_thread::get_id();
            f.context.state |= Steinberg::Vst::ProcessContext::kProjectTimeMusicValid;
            for (int block = 0; block < 8; ++block)
            {
                f.context.projectTimeMusic = block % 2 == 0 ? -1.0e9 : -2.0e9;
                f.events.noteOn(3, static_cast<Steinberg::int16>(60 + block), 0.8f);
                if (block > 0)
                    f.events.noteOff(5, static_cast<Steinberg::int16>(59 + block));
                BOOST_TEST(f.block(64 * (block + 1)) == Steinberg::kResultOk);
            }
        }).join();
        BOOST_TEST(streams.countFrom(audio) == 0u);
    }
    BOOST_TEST(log.from(audio).empty());

    f.processor->getAudioMan()->onIdleTimer();
    const std::string text = log.all();
    BOOST_TEST(text.find("setCurrentQuarter - this must be endless") != std::string::npos);
    BOOST_TEST(text.find("inQuarter -1000000000.000000") != std::string::npos);
    BOOST_TEST(text.find("Note on: id: 0, pitch 60") != std::string::npos);
    BOOST_TEST(log.from(audio).empty());
}

BOOST_AUTO_TEST_CASE(ring_dropsLinesWhenFullAndSaysHowMany)
{
    QZ_TraceRing::drain([](const char*, void*) {}, nullptr);
    const std::string line(600, 'x');
    int pushed = 0;
    for (int i = 0; i < QZ_TraceRing::kLines + 10; ++i)
        pushed += QZ_TraceRing::push(line.c_str(), static_cast<int>(line.size())) ? 1 : 0;
    BOOST_TEST(pushed == QZ_TraceRing::kLines);
    BOOST_TEST(QZ_TraceRing::droppedLines() == 10u);
    std::vector<std::string> lines;
    QZ_TraceRing::drain([](const char* text, void* out) { static_cast<std::vector<std::string>*>(out)->push_back(text); },
                        &lines);
    BOOST_REQUIRE(lines.size() == static_cast<std::size_t>(QZ_TraceRing::kLines + 1));
    BOOST_TEST(lines.front().size() == static_cast<std::size_t>(QZ_TraceRing::kLineCapacity));
    BOOST_TEST(lines.back() == "10 trace lines of the audio thread dropped: the ring was full");
    BOOST_TEST(QZ_TraceRing::push("again", 5));
}

BOOST_AUTO_TEST_SUITE_END()
