// Standard MIDI Files of one track built byte by byte, for the tests that read them.
#pragma once

#include <vector>

// A file of one track holding those bytes, at that many ticks a quarter.
inline std::vector<unsigned char> smf(const std::vector<unsigned char>& track, unsigned division = 96)
{
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                                       static_cast<unsigned char>(division >> 8), static_cast<unsigned char>(division)};
    const auto size = static_cast<unsigned>(track.size());
    const unsigned char header[] = {'M', 'T', 'r', 'k', static_cast<unsigned char>(size >> 24),
                                    static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 8),
                                    static_cast<unsigned char>(size)};
    for (unsigned char b : header)
        file.push_back(b);
    for (unsigned char b : track)
        file.push_back(b);
    return file;
}

inline const std::vector<unsigned char> kEnd = {0x00, 0xFF, 0x2F, 0x00};

// The track's events followed by its end.
inline std::vector<unsigned char> with(std::vector<unsigned char> events)
{
    for (unsigned char b : kEnd)
        events.push_back(b);
    return events;
}
