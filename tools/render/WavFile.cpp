// Writing the renderer's 32-bit float stereo WAV.
#include "WavFile.h"

#include <sndfile.h>

#include <algorithm>

namespace WavFile
{
std::string writeStereoFloat(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                             int sampleRate)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return "cannot write \"" + path + "\": " + sf_strerror(nullptr);
    const std::size_t frames = std::min(left.size(), right.size());
    std::vector<float> interleaved(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    const sf_count_t written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    std::string error;
    if (written != static_cast<sf_count_t>(frames))
        error = "cannot write \"" + path + "\": " + sf_strerror(file);
    if (sf_close(file) != 0 && error.empty())
        error = "cannot finish \"" + path + "\"";
    return error;
}
} // namespace WavFile

namespace WavFile
{
std::string readStereo(const std::string& path, std::vector<float>& left, std::vector<float>& right, int& sampleRate)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return "cannot read \"" + path + "\": " + sf_strerror(nullptr);
    if (info.channels < 1 || info.channels > 2 || info.frames < 0)
    {
        sf_close(file);
        return "\"" + path + "\" has " + std::to_string(info.channels) + " channels";
    }
    const auto frames = static_cast<std::size_t>(info.frames);
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> interleaved(frames * channels);
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (read != info.frames)
        return "cannot read all of \"" + path + "\"";
    left.resize(frames);
    right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        left[i] = interleaved[i * channels];
        right[i] = interleaved[i * channels + channels - 1];
    }
    sampleRate = info.samplerate;
    return std::string();
}
} // namespace WavFile
