// Writing the renderer's 32-bit float stereo WAV as it renders, and reading WAVs back.
#include "WavFile.h"

#include <sndfile.h>

#include <algorithm>

namespace WavFile
{
StereoWriter::~StereoWriter()
{
    // Only a take that was not committed still has a handle here. The member out is destroyed
    // after this body, so its descriptor outlives the close.
    if (file)
        sf_close(file);
}

std::string StereoWriter::failure(const std::string& what, const std::string& why) const
{
    return what + " \"" + out.path() + "\": " + why;
}

std::string StereoWriter::open(const std::string& path, int sampleRate, std::size_t frames)
{
    if (std::string error = out.open(path, true); !error.empty())
        return "cannot write \"" + path + "\": " + error;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    // The format is fixed before any sample is written, so the caller's frame count decides it. At
    // 8 bytes a frame, RF64 begins above 536,870,399 frames.
    info.format = (frames > kMaxWavFrames ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    // SF_FALSE leaves the descriptor with out, which still has to commit the file after libsndfile
    // closes its handle.
    file = sf_open_fd(out.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!file)
        return failure("cannot write", sf_strerror(nullptr));
    return "";
}

std::string StereoWriter::write(const float* left, const float* right, std::size_t frames)
{
    // The buffer keeps its capacity between calls, so blocks of equal size allocate only once.
    interleaved.resize(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    // Needs a successful open first. A short write counts as a failure.
    if (sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames))
        return failure("cannot write", sf_strerror(file));
    return "";
}

std::string StereoWriter::commit()
{
    // Closing writes the header's final sizes.
    const int closed = sf_close(file);
    // Cleared even when closing failed, so the destructor cannot close the handle twice. With the
    // handle gone, the message comes from the error number.
    file = nullptr;
    if (closed != 0)
        return failure("cannot finish", sf_error_number(closed));
    // Runs after the close, so the file takes its name only once its header is complete.
    if (std::string error = out.commit(); !error.empty())
        return failure("cannot finish", error);
    return "";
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
    // The caller's vectors and sample rate are still untouched here, so a failed read leaves them
    // as they were.
    if (read != info.frames)
        return "cannot read all of \"" + path + "\"";
    left.resize(frames);
    right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        left[i] = interleaved[i * channels];
        // For mono the offset is 0 and both sides read the same sample; for stereo it is 1, the
        // second channel.
        right[i] = interleaved[i * channels + channels - 1];
    }
    sampleRate = info.samplerate;
    return std::string();
}
} // namespace WavFile
