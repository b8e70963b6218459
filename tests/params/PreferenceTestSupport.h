// Fixtures for the preference, InterCom and MIDI-learn tests: a support folder of its own
// mounted at "/support" of a root filesystem, and a fake engine with a module "Osc", the
// InterCom object "iCom", an instance record with the audio preference store of a product of
// its own, and the parameter layer's link installed.
#pragma once

#include "FakeEngine.h"
#include "MidiAssignMap.h"
#include "CustomParamTable.h"
#include "QZ_AudioManPreferences.h"
#include "QZ_Filesystem.h"
#include "QZ_InstanceRecs.h"
#include "QZ_InterComObject.h"
#include "QZ_PlatformFilesystem.h"
#include "QZ_PreferencesAudio.h"
#include "QZ_STD_text.h"
#include "TestFolder.h"

#include <boost/make_shared.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace PreferenceTest
{
struct SupportFolder
{
    explicit SupportFolder(const std::string& name) : own("support-" + name), folder(own.path().string() + "/")
    {
        root = boost::make_shared<QZ_Filesystem>();
        root->mount("/support", boost::make_shared<QZ_PlatformFilesystem>(folder.c_str()));
    }
    std::string read(const std::string& file) const
    {
        std::ifstream in(folder + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const std::string& file, const std::string& content) const
    {
        std::ofstream(folder + file, std::ios::binary) << content;
    }

    TestFolder own;
    std::string folder;
    boost::shared_ptr<QZ_Filesystem> root;
};

// A module that records what InterCom hands it.
struct ListeningModule : FakeModule
{
    using FakeModule::FakeModule;
    void receiveCom(const char* subject, const char* body) override { received.push_back(std::string(subject) + "|" + body); }
    std::vector<std::string> received;
};

// Module "Osc" with automatable "Cut" (float) and "Wave" (integer), and "Hid" without 0x4.
struct PreferenceEngine
{
    explicit PreferenceEngine(const char* product, std::uint32_t pluginID) : support(product)
    {
        osc = new ListeningModule(&engine.man, "Osc: Oscillator",
                                  {{makeRecord("Cut", k_float, 0, 1, 0.5f, kPF_automatable)},
                                   {makeRecord("Wave", k_integer, 0, 3, 0, kPF_automatable)},
                                   {makeRecord("Hid", k_float, 0, 1, 0)}});
        engine.man.addModule(osc);
        intercom = new QZ_InterComObject(&engine.man, "iCom", 64, 512);
        engine.man.addModule(intercom);
        QZ_ProcessDescription& description = *engine.man.getProcessDescription();
        QZ_STD::Strncpy(description.productName, product, 32);
        description.noLatencyCompensation = 1;
        engine.build();
        engine.man.setPluginID(pluginID);
        engine.man.setFilesystem(support.root);
        engine.man.setPreferenceLink(&QZ_AudioManPreferences::link());
        record = engine.man.getInstanceRecord();
        record->preferences = QZ_PreferencesAudio::getInstance(description);
        store = record->preferences;
        store->getMidiAssignMap();
    }
    ~PreferenceEngine()
    {
        store->destroy();
        record->preferences = nullptr;
        delete record->customParams;
        record->customParams = nullptr;
    }
    // Takes every queued InterCom text, as the GUI pump does.
    std::vector<std::string> takeMessages()
    {
        std::vector<std::string> texts;
        boost::mutex::scoped_lock lock(QZ_InterComObject::getMutex());
        while (const char* text = static_cast<const char*>(intercom->getParameterData(1)))
            texts.emplace_back(text);
        return texts;
    }
    MidiAssignMap& map() { return *store->getMidiAssignMap(); }
    std::string assignFileName()
    {
        return std::string("com.zavo.") + engine.man.getProcessDescription()->productName + ".midiassign.txt";
    }

    SupportFolder support;
    FakeEngine engine;
    ListeningModule* osc;
    QZ_InterComObject* intercom;
    QZ_InstanceRec* record;
    QZ_PreferencesAudio* store;
};
} // namespace PreferenceTest
