// The product's VST 3 adapter: the framework's processor with the plug-in ID "diZo" and the
// product's audio manager. Created by the library's class factory.
#pragma once

#include "QZ_VST3_Processor.h"

class QZ_VST3_Processor_diZo : public QZ_VST3_Processor
{
public:
    QZ_VST3_Processor_diZo();

protected:
    QZ_AudioMan* createAudioMan(std::uint32_t id) override;
};
