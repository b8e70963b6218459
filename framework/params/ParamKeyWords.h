// The parameter manager's keyword table: resolves the object paths of preset scripts
// ("Osc1.Gain", "Osc[2].Gain.max", "Module[k].id", "Global.numModules") against the module
// and parameter names of the instance into accessors, and answers direct, uncompiled reads,
// writes and method calls by path. The parameter manager owns one for its whole life; the
// script machine of every preset load borrows it, and KeyWordMan::clear deletes the accessors
// and symbols that load made. Preset-loading thread only. The direct operations print their
// errors on standard output.
#pragma once

#include "KeyWordMan.h"
#include "QZ_ModuleChoice.h"

class QZ_ParaMan;
class QZ_ParamProperty;
struct QZ_ParameterInfo;

class ParamKeyWords : public KeyWordMan
{
  public:
    static constexpr int kMaxPartLength = 31;
    static constexpr int kMaxInstances = 256;

    explicit ParamKeyWords(QZ_ParaMan* paraMan);
    ~ParamKeyWords() override;

    // Null when the path addresses nothing; the accessor is entered into the table.
    QZM_ObjectProperty* resolveProperty(const char* path) override;
    QZ_AudioObjectMethod* resolveMethod(const char* path) override;
    int getReadPosition() override;
    void setReadPosition(int position) override;
    bool readProperty(const char* path, float* out) override;
    bool writeProperty(const char* path, float value) override;
    int callMethod(const char* path, int a, int b, int c) override;

    // Splits at "." into the path parts and returns their number; -1 for a path of more
    // than 8 parts or with a part longer than 31 characters (nothing of it is used).
    int splitPath(const char* text);
    const char* part(int k) const { return pathParts[k]; }
    // Field code of a parameter accessor's last component; 0 (value) for none or "".
    static int classifyField(const char* word);
    // "Parameter12" with the prefix "Parameter" gives true and 12; the bare prefix gives false
    // and 1; anything else, or a name longer than 63 characters, false and 0.
    static bool parseIndexedName(const char* prefix, const char* name, int* out);

  private:
    bool collectModuleArray(const char* arrayName, QZ_ModuleChoice* modules);
    QZM_ObjectProperty* resolveParameter(const QZ_ModuleChoice& modules, const char* name, int field);
    QZM_ObjectProperty* resolveSubParameter(const QZ_ModuleChoice& modules, bool anyModule, const char* path,
                                            const char* group, const char* name, int field);
    // Counts the instances named by name(k, out) for k = 1, 2 ... up to 256 in the module;
    // gives the stride between the first two.
    template <class NameOf> int countInstances(int module, NameOf nameOf, int* stride);
    QZM_ObjectProperty* makeParamProperty(const QZ_ModuleChoice& modules, const char* firstName,
                                          int instances, int firstStride, int secondCount, int secondStride,
                                          int field);
    QZM_ObjectProperty* enter(QZM_ObjectProperty* accessor);
    // For the direct operations: the ParamID that part 1 names in the module, -1 when none,
    // kRefusedParameter for "Parameter0".
    static constexpr int kRefusedParameter = -2;
    int findDirectParameter(int module);
    QZ_ParameterInfo* record(int paramID);

    QZ_ParaMan* paraMan;
};
