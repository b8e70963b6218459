// The parameters of a real audio manager as the GUI sees them: the fake view interface's
// table filled from the audio manager's internal parameters (same indexes, modules, ranges,
// flags and current values), and every value the GUI sets is set in the audio manager too.
// It stands in for the concrete view interface in editor tests.
#pragma once

#include "FakeViewInterface.h"
#include "QZ_AudioMan.h"
#include "QZ_ModuleRecord.h"

class AudioManProvider : public FakeViewInterface
{
public:
    explicit AudioManProvider(QZ_AudioMan& audioMan) : audioMan(audioMan)
    {
        const int count = audioMan.getNumParameters(false);
        for (int i = 0; i < count; ++i)
        {
            const QZ_ParameterInfo* info = audioMan.getParameterInfo(i, false);
            const QZ_ModuleRecord* module = info ? audioMan.getModuleInfo(info->moduleIndex) : nullptr;
            addParameter(module ? module->shortName : "?", info ? info->shortName : "?",
                         info ? audioMan.getParameterValue(i, false) : 0.0f, info ? info->type : k_float,
                         info ? info->minValue : 0.0f, info ? info->maxValue : 1.0f, info ? info->flags : 0);
        }
    }

    void view_setParameter(int index, const void* value) override
    {
        FakeViewInterface::view_setParameter(index, value);
        audioMan.setParameterValue(index, *static_cast<const float*>(value), false);
    }

    QZ_AudioMan& audioMan;
};
