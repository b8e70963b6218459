// One MIDI program: a preset file of "/patches/MIDI Programs" loaded ahead of time into the
// parameter manager's packed parameter block, so that a program change only applies that
// block. Built by QZ_AudioMan::createMidiBank on the initialising thread; the list lives in the
// product's instance record and is read by program changes on the audio thread.
#pragma once

#include "QZ_FilePath.h"

#include <atomic>
#include <vector>

struct QZ_MidiProgram
{
    path file;
    char name[64];   // "bank:program name", at most 62 characters
    int bank;        // 0: files of the root folder; 1, 2, ...: subfolders in listing order
    int program;     // counts the preset files of the bank from 0
    void* data;      // the packed block and its end record (tracked allocation, owned); null
                     // when the file did not load: the program keeps its number and name only
    int size;        // bytes of data
};

using QZ_MidiProgramList = std::vector<QZ_MidiProgram>;

namespace QZ_MidiPrograms
{
// Program changes in progress in any instance; a list is destroyed only while it is 0.
std::atomic<int>& programChangesRunning();
// Frees the programs' blocks and the list.
void destroy(QZ_MidiProgramList* list);
} // namespace QZ_MidiPrograms
