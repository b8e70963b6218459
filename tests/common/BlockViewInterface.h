// The fake view interface with complex parameters: each block parameter keeps its bytes in
// the fake core, hands them out as its value pointer and takes whole blocks on writes, as
// the core does for step tables and envelopes. Every block write is logged.
#pragma once

#include "FakeViewInterface.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

class BlockViewInterface : public FakeViewInterface
{
public:
    // A complex parameter of `bytes` bytes (its maximum value states the size, as the core's
    // records do); `storage` may be larger than the stated size.
    int addBlockParameter(const char* module, const char* shortName, int type, int bytes, int storage = 0)
    {
        const int index = addParameter(module, shortName, 0.0f, type, 0.0f, static_cast<float>(bytes));
        blocks[index].assign(static_cast<std::size_t>(std::max(bytes, storage)), 0);
        return index;
    }
    std::vector<unsigned char>& block(int index) { return blocks[index]; }
    template <typename T>
    T* blockAs(int index)
    {
        return reinterpret_cast<T*>(blocks[index].data());
    }

    float* getParameterValuePointer(int index) override
    {
        auto found = blocks.find(index);
        if (found != blocks.end())
            return reinterpret_cast<float*>(found->second.data());
        return FakeViewInterface::getParameterValuePointer(index);
    }
    void view_setParameter(int index, const void* v) override
    {
        auto found = blocks.find(index);
        if (found == blocks.end())
        {
            FakeViewInterface::view_setParameter(index, v);
            return;
        }
        std::vector<unsigned char>& data = found->second;
        const std::size_t stated = static_cast<std::size_t>(parameters[static_cast<std::size_t>(index)].maxValue);
        const std::size_t n = std::min(stated, data.size());
        if (v != data.data())
            std::memmove(data.data(), v, n);
        blockWrites.push_back({index, std::vector<unsigned char>(data.begin(), data.begin() + static_cast<long>(n))});
    }

    struct BlockWrite
    {
        int index;
        std::vector<unsigned char> bytes;
    };
    std::vector<BlockWrite> blockWrites;

private:
    std::map<int, std::vector<unsigned char>> blocks;
};
