// The base view interface's FXP chunk: the current program and its preset name, as an FXP file holds them.
#include "QZ_Base_View_Interface.h"

#include "QZ_AudioMan.h"
#include "QZ_ProgramFile.h"

char* QZ_Base_View_Interface::createFxpChunk(QZ_FileObject*, int* size)
{
    if (size)
        *size = 0;
    QZ_AudioMan* audioMan = getAudioMan();
    if (!audioMan)
        return nullptr;
    return QZ_ProgramFile::createFxpChunk(*audioMan, getCurrentPresetName(nullptr), size);
}
