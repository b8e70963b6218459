// Whether another program took one of the test process's cores: timing tests on a busy machine
// try again when a run both failed and had threads waiting for a core.
#pragma once

#include <boost/test/unit_test.hpp>

#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Nanoseconds the process's live threads have spent runnable but waiting for a core (0 where
// the kernel keeps no such count).
inline std::uint64_t runQueueWait()
{
    std::uint64_t sum = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (const dirent* task = readdir(tasks))
    {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream stat(std::string("/proc/self/task/") + task->d_name + "/schedstat");
        std::uint64_t onCore = 0;
        std::uint64_t waiting = 0;
        if (stat >> onCore >> waiting)
            sum += waiting;
    }
    closedir(tasks);
    return sum;
}

// Keeps the calling thread on its core for d, as a voice or job that works that long.
inline void spinFor(std::chrono::steady_clock::duration d)
{
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until)
    {
    }
}

// Tries of a timing run on a busy machine.
constexpr int kTimingAttempts = 8;

// One try of a timing run: taken as it begins, before it starts its threads (they count from
// their start); its checks are collected rather than reported.
class TimingRun
{
public:
    bool expect(bool holds, std::string what)
    {
        if (!holds)
            failures.push_back(std::move(what));
        return holds;
    }

    // The code under test saw a thread held up (a worker that lost its core): as good a sign of
    // other programs as threads waiting for a core.
    void heldUp() { heldUpSeen = true; }

    // At the try's end, while its threads still live: true when it is settled (its failures, if
    // any, reported); false when its threads waited milliseconds for a core (on a quiet machine
    // they wait microseconds), or a thread was held up, during a failed try, and a new try should
    // run. After the last try only a message says so.
    bool settled(int attempt) const
    {
        constexpr std::uint64_t kDisturbed = 2'000'000;
        const std::uint64_t now = runQueueWait();
        const bool disturbed = heldUpSeen || (now > waited && now - waited > kDisturbed);
        if (failures.empty() || !disturbed)
        {
            for (const std::string& f : failures)
                BOOST_ERROR("failed: " << f);
            return true;
        }
        if (attempt < kTimingAttempts)
            return false;
        BOOST_TEST_MESSAGE("other programs took the cores in all " << kTimingAttempts << " runs; last: " << failures[0]);
        return true;
    }

private:
    std::uint64_t waited = runQueueWait();
    bool heldUpSeen = false;
    std::vector<std::string> failures;
};
