// The renderer's output, a stereo WAV of 32-bit floats, and reading WAV files back, through
// libsndfile.
#pragma once

#include "OutputFile.h"

#include <cstddef>
#include <string>
#include <vector>

struct sf_private_tag;

namespace WavFile
{
// A stereo 32-bit float WAV written block by block as a render makes it, so a render holds
// one block, never the whole take. A take whose samples pass the 4 GiB a WAV header counts is
// written as RF64, the WAV of 64-bit sizes. The file appears under its name only at commit()
// (OutputFile): a writer dropped before that leaves nothing.
class StereoWriter
{
public:
    StereoWriter() = default;
    ~StereoWriter();
    StereoWriter(const StereoWriter&) = delete;
    StereoWriter& operator=(const StereoWriter&) = delete;

    // Opens path ("-": standard output) for a take of that many frames. Empty on success,
    // else a message naming the file and the reason.
    std::string open(const std::string& path, int sampleRate, std::size_t frames);
    // Appends frames of both channels; empty on success, else a message naming the file.
    std::string write(const float* left, const float* right, std::size_t frames);
    // Finishes the file and moves it into place; empty on success, else a message.
    std::string commit();

private:
    std::string failure(const std::string& what, const std::string& why) const;

    OutputFile out;
    sf_private_tag* file = nullptr;
    std::vector<float> interleaved;
};

// Frames of stereo 32-bit floats past which a take is written as RF64.
inline constexpr std::size_t kMaxWavFrames = (0xFFFFFFFFull - 4096) / 8;

// Reads any file libsndfile reads, mono or stereo (a mono file gives two equal channels).
// Empty on success, else a message naming the file and the reason.
std::string readStereo(const std::string& path, std::vector<float>& left, std::vector<float>& right, int& sampleRate);
} // namespace WavFile
