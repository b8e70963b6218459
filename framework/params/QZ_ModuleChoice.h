// The modules an object path names for the module and any-parameter accessors: a list of up
// to 8 module indices ("Osc[k]" matches Osc1, Osc2 ...), or the one entry -1 for "Module[k]",
// where the index value is the module index itself. Plain data inside the accessors.
#pragma once

class QZ_AudioObject;
class QZ_ParaMan;

struct QZ_ModuleChoice
{
    static constexpr int kMaxModules = 8;

    int moduleCount = 0;
    int moduleIndices[kMaxModules] = {};

    bool anyModule() const { return moduleCount == 1 && moduleIndices[0] == -1; }
    // The module the index value (of the path's first component) chooses, or null.
    QZ_AudioObject* choose(QZ_ParaMan* paraMan, int index) const;
};
