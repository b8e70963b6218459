// What a comb oscillator routine reads once a block: pitch, gains and its voice's delay memory.
#include "CombSynOsc_block.h"

#include "QZ_STD.h"

void traceMissingDelayBlock()
{
    QZ_STD::trace("myData->WaveTables is NULL");
}
