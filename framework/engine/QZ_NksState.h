// Reading the plug-in state out of an ".nksf" preset, for the audio manager's preset loading
// and the editor's preset lists. The reader (NKS_File::readPluginState, from the NKS layer
// above) may throw anything: that is traced and no state comes back. Any thread but the
// audio thread.
#pragma once

#include <string>

// Opens the file at diskPath and returns the plug-in state bytes of its PCHK chunk.
using QZ_NksStateReader = std::string (*)(const std::string& diskPath);

// True with the state in `state`; false (traced) when the reader throws or the state is too
// large for a state call's 32-bit size.
bool QZ_readNksState(QZ_NksStateReader reader, const std::string& diskPath, std::string& state);
