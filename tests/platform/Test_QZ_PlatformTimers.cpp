// Thread timers, the monotonic clock and the CPU feature decoding.
#include "QZ_PlatformCpu.h"
#include "QZ_PlatformTimers.h"

#include <boost/test/unit_test.hpp>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

BOOST_AUTO_TEST_SUITE(threadTimers)

namespace
{
std::vector<unsigned> fired;
void record(unsigned id)
{
    fired.push_back(id);
}
} // namespace

BOOST_AUTO_TEST_CASE(timer_firesWhenDueOnItsThread)
{
    fired.clear();
    const std::uint64_t start = QZ_Platform::monotonicMilliseconds();
    const unsigned id = QZ_Platform::setThreadTimer(50, &record);
    BOOST_TEST(id != 0u);
    QZ_Platform::pumpTimers(start); // not due yet
    BOOST_TEST(fired.empty());
    BOOST_TEST(QZ_Platform::pumpTimers(start + 1000) == 1);
    BOOST_TEST(fired.size() == 1u);
    // Fires once per pump, then one interval later.
    BOOST_TEST(QZ_Platform::pumpTimers(start + 1010) == 0);
    BOOST_TEST(QZ_Platform::pumpTimers(start + 1050) == 1);
    // Another thread's pump does not fire it.
    std::thread other([&] { QZ_Platform::pumpTimers(start + 100000); });
    other.join();
    BOOST_TEST(fired.size() == 2u);
    // Killed from another thread.
    bool killed = false;
    std::thread killer([&] { killed = QZ_Platform::killThreadTimer(id); });
    killer.join();
    BOOST_TEST(killed);
    BOOST_TEST(QZ_Platform::pumpTimers(start + 200000) == 0);
    BOOST_TEST(!QZ_Platform::killThreadTimer(id));
    BOOST_TEST(QZ_Platform::setThreadTimer(50, nullptr) == 0u);
}

BOOST_AUTO_TEST_CASE(monotonicClock_advances)
{
    const std::uint64_t a = QZ_Platform::monotonicMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    BOOST_TEST(QZ_Platform::monotonicMicroseconds() >= a + 2000u);
}

BOOST_AUTO_TEST_CASE(counterClock_keepsTimeWithTheMonotonicClock)
{
    // The rate is measured 100 ms after the first read, where the counter is invariant.
    QZ_Platform::counterNanoseconds();
    for (int i = 0; i < 100 && !QZ_Platform::counterClockMeasured(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QZ_Platform::counterNanoseconds();
    }
    // Never back in time on one thread, also across the switch to the counter.
    std::uint64_t last = QZ_Platform::counterNanoseconds();
    for (int i = 0; i < 100000; ++i)
    {
        const std::uint64_t t = QZ_Platform::counterNanoseconds();
        BOOST_REQUIRE(t >= last);
        last = t;
    }
    // Over 30 ms both clocks agree to well within a percent (the sleep may overrun; both see it).
    const std::uint64_t counter0 = QZ_Platform::counterNanoseconds();
    const std::uint64_t system0 = QZ_Platform::monotonicMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint64_t counter1 = QZ_Platform::counterNanoseconds();
    const std::uint64_t system1 = QZ_Platform::monotonicMicroseconds();
    const double counted = static_cast<double>(counter1 - counter0) / 1000.0;
    const double measured = static_cast<double>(system1 - system0);
    BOOST_TEST(measured >= 30000.0);
    BOOST_TEST(std::abs(counted - measured) < 0.002 * measured + 3.0);
    // And on the monotonic clock's time line.
    const double offset = static_cast<double>(QZ_Platform::counterNanoseconds() / 1000u) -
                          static_cast<double>(QZ_Platform::monotonicMicroseconds());
    BOOST_TEST(std::abs(offset) < 1000.0);
}

BOOST_AUTO_TEST_CASE(counterClock_followsAnInstalledSource)
{
    QZ_Platform::ManualClock manual(5000);
    QZ_Platform::ClockSource* previous = QZ_Platform::setClockSource(&manual);
    const std::uint64_t before = QZ_Platform::counterNanoseconds();
    manual.advance(7);
    const std::uint64_t after = QZ_Platform::counterNanoseconds();
    QZ_Platform::setClockSource(previous);
    BOOST_TEST(before == 5000ull * 1000000u);
    BOOST_TEST(after - before == 7000000u);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(cpuFeatures)

BOOST_AUTO_TEST_CASE(decode_intelPentium4)
{
    const unsigned vendor[3] = {0x756E6547u, 0x49656E69u, 0x6C65746Eu}; // "GenuineIntel"
    QZ_Platform::QZ_CpuInfo info{};
    // Family 15, model 2, stepping 9; MMX, SSE, SSE2.
    const int features = QZ_Platform::decodeCpuFeatures(info, vendor, 0x00000F29u, (1u << 23) | (1u << 25) | (1u << 26), 0);
    BOOST_TEST(features == 7);
    BOOST_TEST(info.osSupport == 7);
    BOOST_TEST(std::string(info.vendorName) == "GenuineIntel");
    BOOST_TEST(std::string(info.modelName) == "INTEL Pentium-4");
    BOOST_TEST(info.family == 15);
    BOOST_TEST(info.model == 2);
    BOOST_TEST(info.stepping == 9);
    BOOST_TEST(info.checks == 15);
}

BOOST_AUTO_TEST_CASE(decode_3dnowIsReportedButNeverUsable)
{
    const unsigned vendor[3] = {0x68747541u, 0x69746E65u, 0x444D4163u}; // "AuthenticAMD"
    QZ_Platform::QZ_CpuInfo info{};
    const int features = QZ_Platform::decodeCpuFeatures(info, vendor, 0x00000582u, 1u << 23, 1u << 31);
    BOOST_TEST(features == (QZ_Platform::kCpuMMX | QZ_Platform::kCpu3DNow));
    BOOST_TEST(info.osSupport == QZ_Platform::kCpuMMX);
    BOOST_TEST(std::string(info.modelName) == "AMD K6-2");
}

BOOST_AUTO_TEST_CASE(thisMachine_hasUsableSSE2)
{
    QZ_Platform::QZ_CpuInfo info{};
    const int features = QZ_Platform::getCpuFeatures(info);
#if defined(__x86_64__)
    BOOST_TEST((features & QZ_Platform::kCpuSSE2) != 0);
    BOOST_TEST((info.osSupport & QZ_Platform::kCpuSSE2) != 0);
    BOOST_TEST(std::strlen(info.vendorName) == 12u);
#else
    BOOST_TEST(features == 0);
#endif
}

#if defined(__x86_64__)
// The record is the one the identification instruction itself gives, function by function.
BOOST_AUTO_TEST_CASE(thisMachine_recordMatchesTheInstruction)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    __get_cpuid(0, &a, &b, &c, &d);
    const unsigned vendor[3] = {b, d, c};
    // The C library keeps the record for these makers only; elsewhere the extended functions
    // read as absent, which the product allows for.
    char name[13] = {};
    std::memcpy(name, vendor, 12);
    const std::string maker(name);
    if (maker != "GenuineIntel" && maker != "AuthenticAMD" && maker != "HygonGenuine" && maker != "CentaurHauls" &&
        maker != "  Shanghai  ")
        return;
    unsigned signature = 0, flags = 0, extended = 0;
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d))
    {
        signature = a;
        flags = d;
    }
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d))
        extended = d;
    QZ_Platform::QZ_CpuInfo expected{};
    const int expectedFeatures = QZ_Platform::decodeCpuFeatures(expected, vendor, signature, flags, extended);
    QZ_Platform::QZ_CpuInfo info{};
    BOOST_TEST(QZ_Platform::getCpuFeatures(info) == expectedFeatures);
    BOOST_TEST(std::memcmp(&info, &expected, sizeof info) == 0);
    BOOST_TEST(QZ_Platform::getCpuVectorSupport() == expected.osSupport);
}

// Whether AVX may run, from the C library's record, is what the compiler's own check says: the
// processor has it and the operating system saves its registers.
BOOST_AUTO_TEST_CASE(thisMachine_avxAnswerMatchesTheCompilersCheck)
{
    __builtin_cpu_init();
    BOOST_TEST(QZ_Platform::cpuRunsAvx() == (__builtin_cpu_supports("avx") != 0));
}
#endif

BOOST_AUTO_TEST_SUITE_END()
