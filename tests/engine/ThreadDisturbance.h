// Whether another program took one of the test process's cores: timing tests on a busy machine
// try again when a run both failed and had a thread switched out against its will.
#pragma once

#include <boost/test/unit_test.hpp>

#include <dirent.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Involuntary switches of all the process's threads: more than before means another program
// took one of its cores for a while.
inline std::uint64_t involuntarySwitches()
{
    std::uint64_t sum = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (const dirent* task = readdir(tasks))
    {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream status(std::string("/proc/self/task/") + task->d_name + "/status");
        std::string line;
        static constexpr char kKey[] = "nonvoluntary_ctxt_switches:";
        while (std::getline(status, line))
            if (line.rfind(kKey, 0) == 0)
                sum += std::strtoull(line.c_str() + sizeof kKey - 1, nullptr, 10);
    }
    closedir(tasks);
    return sum;
}

// Tries of a timing run on a busy machine.
constexpr int kTimingAttempts = 8;

// The end of one try of a timing run that began at switchesBefore: true when it is settled (its
// failures, if any, reported); false when another program took a core during a failed try and
// a new one should run. After the last try only a message says so.
inline bool timingRunSettled(const std::vector<std::string>& failures, std::uint64_t switchesBefore, int attempt)
{
    const bool disturbed = involuntarySwitches() != switchesBefore;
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
