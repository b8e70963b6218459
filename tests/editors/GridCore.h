// A parameter provider with the framework's "Grid" module record: the fake view interface's
// table plus one 780-byte "Grid Structure" block, a log of every block the GUI sends, module
// records found by short name and a log of the modules switched on and off.
#pragma once

#include "FakeViewInterface.h"
#include "QZ_ModuleKindRecords.h"
#include "QZ_View_Grid.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

class GridCore : public FakeViewInterface
{
public:
    GridCore()
    {
        int count = 0;
        const QZ_ParameterInfo* records = QZ_ModuleKindRecords::records(QZ_ModuleKindRecords::kGrid, &count);
        grid = addParameter("Grid", "Grid", 0.0f);
        if (records && count > 0)
        {
            QZ_ParameterInfo record = records[0];
            record.ParamID = grid;
            record.moduleIndex = parameters[static_cast<std::size_t>(grid)].moduleIndex;
            parameters[static_cast<std::size_t>(grid)] = record;
        }
        block.fill(0);
    }

    // A module the grid may hold; its record index is the order of adding.
    void addModule(const char* shortName) { moduleIndex(shortName); }

    QZ_GridStructure& structure() { return *reinterpret_cast<QZ_GridStructure*>(block.data()); }
    // Starts a layout of the given size with the magic set.
    QZ_GridStructure& layout(int columns, int rows)
    {
        block.fill(0);
        structure().magic = QZ_GridStructure::kMagic;
        structure().columns = columns;
        structure().rows = rows;
        return structure();
    }
    void put(int column, int row, const char* name, std::uint32_t flags)
    {
        QZ_GridObject& entry = structure().entries[row * 4 + column];
        std::memset(entry.name, 0, sizeof entry.name);
        std::memcpy(entry.name, name, std::min<std::size_t>(std::strlen(name), sizeof entry.name));
        entry.flags = flags;
    }
    float* blockPointer() { return reinterpret_cast<float*>(block.data()); }
    const QZ_GridStructure* lastSent() const
    {
        return sent.empty() ? nullptr : reinterpret_cast<const QZ_GridStructure*>(sent.back().data());
    }

    float* getParameterValuePointer(int index) override
    {
        return index == grid ? blockPointer() : FakeViewInterface::getParameterValuePointer(index);
    }
    void view_setParameter(int index, const void* v) override
    {
        if (index != grid)
        {
            FakeViewInterface::view_setParameter(index, v);
            return;
        }
        std::memcpy(block.data(), v, block.size());
        sent.emplace_back(block);
    }
    QZ_ModuleRecord* getModuleInfo(const char* shortName) override
    {
        for (QZ_ModuleRecord& m : modules)
            if (shortName && std::strncmp(m.shortName, shortName, sizeof m.shortName) == 0)
                return &m;
        return nullptr;
    }
    QZ_ModuleRecord* getModuleInfo(int index) override { return FakeViewInterface::getModuleInfo(index); }
    QZ_ModuleRecord* setModuleActive(const char* shortName, bool active) override
    {
        activations.emplace_back(shortName ? shortName : "", active);
        return getModuleInfo(shortName);
    }

    int grid = -1;
    std::array<unsigned char, sizeof(QZ_GridStructure)> block{};
    std::vector<std::array<unsigned char, sizeof(QZ_GridStructure)>> sent;
    std::vector<std::pair<std::string, bool>> activations;
};
