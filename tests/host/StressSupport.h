// What the thread stresses share: how long they run, the factory presets as the VST 3 states a
// host stores, an instance whose programs name presets, what a rendered block's samples say, a
// thread joined as the test leaves and the editor open in the host's X11 window.
#pragma once

#include "PrivateBundle.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"
#include "X11HostFrame.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// The seconds a stress runs (ZQ_STRESS_SECONDS, default 10).
inline double stressSeconds()
{
    const char* text = std::getenv("ZQ_STRESS_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 10.0;
}

// The VST 3 state of a preset file as a host stores it: length, program line, preset text.
inline std::vector<char> presetState(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string data = "#pgm=" + file.stem().string() + "\n" + text;
    const auto length = static_cast<std::uint32_t>(data.size());
    // Sized once: growing the vector after the length bytes misleads g++ 12's overflow checks.
    std::vector<char> bytes(4 + data.size());
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    std::copy(data.begin(), data.end(), bytes.begin() + 4);
    return bytes;
}

// Every factory preset of the build tree's data folder as such a state.
inline std::vector<std::vector<char>> factoryPresetStates()
{
    std::vector<std::vector<char>> states;
    const std::filesystem::path folder = std::filesystem::path(ZQ_DATA_FOLDER) / "Presets";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".zqp")
            states.push_back(presetState(entry.path()));
    return states;
}

// An instance of the bundle whose four programs name presets (a program change loads one on
// the audio thread), with that bundle's user folder, prepared for real-time blocks of up to
// maxBlock frames at the rate given (44.1 kHz unless told).
class ProgramsInstance
{
public:
    explicit ProgramsInstance(int maxBlock, double sampleRate = 44100.0)
        : bundle(bundleWithFourPrograms(ZQ_VST3_BUNDLE, ZQ_DATA_FOLDER)),
          base("ZELQUORIN_BASE", userFolderOf(bundle).c_str()), module(bundle),
          plugin(module, audioModuleOf(module))
    {
        BOOST_REQUIRE_MESSAGE(plugin.ok(), plugin.error());
        controller = plugin.getController();
        BOOST_REQUIRE(controller);
        vst3host::PluginSetup setup;
        setup.maxBlock = maxBlock;
        setup.sampleRate = sampleRate;
        setup.processMode = Steinberg::Vst::kRealtime;
        BOOST_REQUIRE(plugin.prepare(setup) == Steinberg::kResultOk);
    }

    const std::string bundle;
    const ScopedEnv base;
    vst3host::Module module;
    vst3host::Plugin plugin;
    Steinberg::Vst::IEditController* controller = nullptr;

private:
    static const vst3host::ClassEntry& audioModuleOf(const vst3host::Module& loaded)
    {
        BOOST_REQUIRE_MESSAGE(loaded.ok(), loaded.error());
        return *loaded.firstAudioModule();
    }
};

// The loudest finite sample of the last block on both channels; samples that are not finite
// are counted instead.
inline float blockPeak(const vst3host::Plugin& plugin, int frames, std::atomic<long>& nonFinite)
{
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const float v = plugin.output(c)[i];
            if (!std::isfinite(v))
                nonFinite.fetch_add(1, std::memory_order_relaxed);
            else if (std::fabs(v) > peak)
                peak = std::fabs(v);
        }
    return peak;
}

// Stops and joins a thread as the test leaves, also where a check ends it early: the thread
// renders into the plug-in that the test destroys afterwards.
struct JoinedThread
{
    std::atomic<bool>& stop;
    std::thread thread;
    ~JoinedThread()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

// The controller's editor, attached to the host's window for one scope.
struct OpenEditor
{
    OpenEditor(Steinberg::Vst::IEditController* controller, TestX::HostFrame& host, vst3host::PlugFrame& frame)
        : view(controller->createView("editor"))
    {
        BOOST_REQUIRE(view);
        view->setFrame(&frame);
        attached = view->attached(reinterpret_cast<void*>(host.frame), Steinberg::kPlatformTypeX11EmbedWindowID) ==
                   Steinberg::kResultOk;
    }
    ~OpenEditor()
    {
        view->removed();
        view->release();
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    Steinberg::IPlugView* const view;
    bool attached = false;
};
