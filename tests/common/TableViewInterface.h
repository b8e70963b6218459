// A view interface over a small parameter table that keeps the real interface's own
// behaviour (connection table, core-to-GUI walk, meta targets, InterCom pump): it supplies
// only what a host format's subclass supplies, the records, the value storage and the
// write path. Writes are logged; "iCom" texts written to "iMSG" are kept as sent, and texts
// queued with queueInterCom come out through "iMSGt" as the core would hand them out.
#pragma once

#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_View_Interface.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

class TableViewInterface : public QZ_View_Interface
{
public:
    int addModule(const char* shortName, const char* longName = nullptr)
    {
        QZ_ModuleRecord record{};
        QZ_STD::snprintf(record.shortName, sizeof record.shortName, "%s", shortName);
        QZ_STD::snprintf(record.longName, sizeof record.longName, "%s", longName ? longName : shortName);
        record.index = static_cast<int>(moduleTable.size());
        moduleTable.push_back(record);
        return record.index;
    }
    int findOrAddModule(const char* shortName)
    {
        for (const QZ_ModuleRecord& m : moduleTable)
            if (std::strcmp(m.shortName, shortName) == 0)
                return m.index;
        return addModule(shortName);
    }

    // Adds a parameter of a module (made on first use); returns its index. A published index
    // >= 0 enters the published map.
    int addParameter(const char* module, const char* shortName, int type = k_float, float value = 0.0f,
                     float minValue = 0.0f, float maxValue = 100.0f, int flags = 0, int published = -1,
                     const char* name = nullptr)
    {
        QZ_ParameterInfo info{};
        const int index = static_cast<int>(records.size());
        info.ParamID = index;
        QZ_STD::snprintf(info.shortName, sizeof info.shortName, "%s", shortName);
        QZ_STD::snprintf(info.name, sizeof info.name, "%s", name ? name : shortName);
        info.type = type;
        info.minValue = minValue;
        info.maxValue = maxValue;
        info.flags = flags;
        info.moduleIndex = findOrAddModule(module);
        info.publishedIndex = published;
        records.push_back(info);
        values.push_back(value);
        return index;
    }
    // The core side of InterCom: "iCom" with "iMSG", "iMSGt" and "MSGqd".
    void addInterCom()
    {
        addParameter("iCom", "iMSG", k_complexText, 0, 0, 1023);
        outParameter = addParameter("iCom", "iMSGt", k_complexText, 0, 0, 1023);
        queuedParameter = addParameter("iCom", "MSGqd", k_meter, 0, 0, 100);
    }
    void queueInterCom(const std::string& text)
    {
        queue.push_back(text);
        values[static_cast<std::size_t>(queuedParameter)] = static_cast<float>(queue.size());
    }
    void setMask(int index, std::uint32_t bits) { std::memcpy(&values[static_cast<std::size_t>(index)], &bits, 4); }
    float& value(int index) { return values[static_cast<std::size_t>(index)]; }

    // --- what a format supplies --------------------------------------------------------------
    using QZ_View_Interface::getModuleInfo;
    void attachViewMan(QZ_ViewMan* v) override
    {
        allocateModuleTable(static_cast<int>(moduleTable.size()));
        for (std::size_t i = 0; i < moduleTable.size(); ++i)
        {
            modules[i] = moduleTable[i];
            modules[i].flags |= kModuleInUse;
        }
        publishedCount = 0;
        for (const QZ_ParameterInfo& r : records)
            if (r.publishedIndex >= publishedCount)
                publishedCount = r.publishedIndex + 1;
        publishedCount += extraPublished;
        allocatePublishedMap(publishedCount);
        for (const QZ_ParameterInfo& r : records)
            if (r.publishedIndex >= 0)
                publishedMap[r.publishedIndex] = r.ParamID;
        QZ_View_Interface::attachViewMan(v);
    }
    QZ_ParameterInfo* getParameterInfo(int index, bool published) override
    {
        if (published)
            index = publishedMap && index >= 0 && index < publishedCount ? publishedMap[index] : -1;
        return index >= 0 && index < static_cast<int>(records.size()) ? &records[static_cast<std::size_t>(index)]
                                                                      : nullptr;
    }
    int getNumParameters(bool) override { return static_cast<int>(records.size()); }
    int getNumParameters() override { return static_cast<int>(records.size()); }
    int getNumModules() override { return numModules; }
    float* getParameterValuePointer(int index) override
    {
        if (index < 0 || index >= static_cast<int>(values.size()))
            return nullptr;
        if (index == outParameter)
        {
            if (queue.empty())
                return nullptr;
            handedOut = queue.front();
            queue.pop_front();
            values[static_cast<std::size_t>(queuedParameter)] = static_cast<float>(queue.size());
            if (onHandOut)
                onHandOut();
            return reinterpret_cast<float*>(handedOut.data());
        }
        return &values[static_cast<std::size_t>(index)];
    }
    void view_setParameter(int index, const void* v) override
    {
        const QZ_ParameterInfo* info = getParameterInfo(index, false);
        if (info && info->baseType() == k_complex)
            sentTexts.emplace_back(static_cast<const char*>(v));
        else if (info && v)
        {
            writes.push_back({index, *static_cast<const float*>(v)});
            values[static_cast<std::size_t>(index)] = *static_cast<const float*>(v);
        }
        QZ_View_Interface::view_setParameter(index, v);
    }

    std::vector<QZ_ModuleRecord> moduleTable;
    std::vector<QZ_ParameterInfo> records;
    std::vector<float> values;
    std::vector<std::pair<int, float>> writes;
    std::vector<std::string> sentTexts;
    std::deque<std::string> queue;
    std::string handedOut;
    // Called whenever "iMSGt" hands a text out (the core holds its lock then).
    void (*onHandOut)() = nullptr;
    int outParameter = -1;
    int queuedParameter = -1;
    // Published indices beyond the records (holes of the map).
    int extraPublished = 0;
};
