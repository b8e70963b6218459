// libFuzzer harness for the data graph's blocks from the core: a graph of any size with any of
// its ports connected, each block of any stated size and content (transform sizes, sample
// rates, curve and point counts, levels, NaN and infinities), rendered in every trail mode,
// ticked and drawn. Nothing may read or write outside a block or a table, crash or trip a
// sanitizer.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_wire_texts.cpp):
//   cmake --build build-fuzz --target zq_fuzz_data_graph
//   build-fuzz/tools/zq_fuzz_data_graph -timeout=10 -max_len=20000 corpus/
#include "BlockViewInterface.h"
#include "FuzzBytes.h"
#include "QZ_AGG_Context.h"
#include "QZ_Colour.h"
#include "QZ_View_DataGraph.h"
#include "QZ_ViewMan.h"
#include "ViewTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes bytes{data, size};
    BlockViewInterface core;
    // Per port: connected or not, and the block's stated size in bytes.
    struct PortSetup
    {
        int type;
        bool block;
    };
    const PortSetup setups[7] = {{0x104, true}, {0x104, true}, {k_meter, false}, {k_complex, true},
                                 {k_float, false}, {k_meter, false}, {0x704, true}};
    int index[7];
    const int connected = bytes.nextByte();
    for (int port = 0; port < 7; ++port)
    {
        index[port] = -1;
        if (!(connected & (1 << port)))
            continue;
        if (setups[port].block)
        {
            int stated = (bytes.nextByte() << 8) | bytes.nextByte();
            if (port == QZ_View_DataGraph::kPortSpectrum && (bytes.nextByte() & 1))
                stated = QZ_View_DataGraph::kSpectrumBytes;
            if (port == QZ_View_DataGraph::kPortOscilloscope && (bytes.nextByte() & 1))
                stated = QZ_View_DataGraph::kScopeBytes;
            index[port] = core.addBlockParameter("DG", "B", setups[port].type, stated);
        }
        else
            index[port] = core.addParameter("DG", "V", 0.0f, setups[port].type, -200.0f, 200.0f);
    }
    // The rest of the input fills the blocks, one after the other.
    for (int port = 0; port < 7; ++port)
        if (index[port] >= 0 && setups[port].block)
        {
            std::vector<unsigned char>& block = core.block(index[port]);
            const std::size_t n = std::min(block.size(), size > bytes.at ? size - bytes.at : 0);
            if (n > 0)
                std::memcpy(block.data(), data + bytes.at, n);
            bytes.at += n;
        }
        else if (index[port] >= 0)
            core.value(index[port]) = bytes.nextFloat();

    QZ_ViewMan viewMan(&core);
    viewMan.createDefaultObjects();
    const float w = 6.0f + static_cast<float>(bytes.nextByte() * 6);
    const float h = 6.0f + static_cast<float>(bytes.nextByte());
    auto* graph = new QZ_View_DataGraph(&viewMan, QZ_Rect{4.0f, 3.0f, w, h});
    graph->setVisible(true, 0xFFFFFFFFu, false);
    QZ_Colour colour;
    colour.setRGBA(0x80c0ffc0u);
    for (int slot = 0; slot < graph->getNumColours(); ++slot)
        if (bytes.nextByte() & 1)
            graph->setColour(&colour, slot);
    for (int port = 0; port < 7; ++port)
        if (index[port] >= 0)
            graph->connectParameterPort(port, core.getParameterInfo(index[port], false));

    QZ_AGG_Context context(static_cast<int>(w) + 10, static_cast<int>(h) + 10);
    for (int mode = 0; mode < QZ_View_DataGraph::kNumGraphModes; ++mode)
    {
        QZ_View_DataGraph::setGraphMode(mode);
        graph->renderImage();
        graph->timer();
        graph->draw(&context);
    }
    graph->growBy(0.0f, 0.0f, static_cast<float>(bytes.nextByte()), static_cast<float>(bytes.nextByte()), false);
    graph->draw(&context);
    QZ_View_DataGraph::setGraphMode(2);
    delete graph;
    return 0;
}
