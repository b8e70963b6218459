// The renderer's output, a stereo WAV of 32-bit floats, and reading WAV files back, through
// libsndfile.
#pragma once

#include <string>
#include <vector>

namespace WavFile
{
// Empty on success, else a message naming the file and libsndfile's reason.
std::string writeStereoFloat(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                             int sampleRate);
// Reads any file libsndfile reads, mono or stereo (a mono file gives two equal channels).
// Empty on success, else a message naming the file and the reason.
std::string readStereo(const std::string& path, std::vector<float>& left, std::vector<float>& right, int& sampleRate);
} // namespace WavFile
