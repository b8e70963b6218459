// Writes the renderer's output: a stereo WAV of 32-bit floats, through libsndfile.
#pragma once

#include <string>
#include <vector>

namespace WavFile
{
// Empty on success, else a message naming the file and libsndfile's reason.
std::string writeStereoFloat(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                             int sampleRate);
} // namespace WavFile
