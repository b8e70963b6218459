// Direct, uncompiled access by path: readProperty, writeProperty and callMethod. Their error
// texts go to standard output, where the preset tools read them.
#include "ParamKeyWords.h"

#include "QZ_AudioMan.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ParaMan.h"
#include "QZ_STD.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

// Formats into a fixed 512-byte buffer first and hands the finished text on as an argument of
// "%s", so a percent sign that came from a preset path is not read as a format directive.
void printOut(const char* format, ...)
{
    char text[512];
    va_list list;
    va_start(list, format);
    QZ_STD::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    QZ_STD::trace("%s", text);
}

// The kinds whose value is one number, read and written straight through the parameter manager.
// k_complex goes through the owning module instead; a two-part path to any other kind reads as 0
// and refuses the write.
bool isNumeric(int kind)
{
    return kind == k_integer || kind == k_float || kind == k_meta || kind == k_reference;
}
} // namespace

// Expects splitPath to have filled pathParts. "Parameter12" is taken as ParamID 12 itself,
// whatever the module, and counts only if a record exists for it; the bare word "Parameter" is not
// an indexed name and goes on to the lookup by name. An ID of 0 is never returned as a find.
int ParamKeyWords::findDirectParameter(int module)
{
    int number = 0;
    if (parseIndexedName("Parameter", pathParts[1], &number))
    {
        if (number == 0) return kRefusedParameter;
        return record(number) ? number : -1;
    }
    const int id = paraMan->findModuleParameter(module, pathParts[1]);
    return id > 0 ? id : -1;
}

// Tries the module facts first, then the parameter with its fields, then the modulation sources.
// The return value tells whether the path was answered, and *out is meaningful only then.
bool ParamKeyWords::readProperty(const char* path, float* out)
{
    const int n = splitPath(path);
    if (n < 1 || !out) return false;
    const int m = paraMan->findModule(pathParts[0]);
    QZ_AudioMan* manager = paraMan->getManager();
    QZ_AudioObject* module = manager ? manager->getModule(m) : nullptr;
    if (m >= 0)
    {
        if (std::strcmp(pathParts[1], "id") == 0)
        {
            *out = static_cast<float>(m);
            return true;
        }
        if (std::strcmp(pathParts[1], "NumParameters") == 0)
        {
            *out = module ? static_cast<float>(module->getNumParametersRecursive(false)) : 0.0f;
            return true;
        }
        const int id = findDirectParameter(m);
        if (id == kRefusedParameter) return false;
        if (id < 0)
            printOut("Couldn't find ParameterID");
        else
        {
            const QZ_ParameterInfo& info = *record(id);
            const int kind = info.baseType();
            // The owner is taken from the parameter's own record, not from m: the path may name a
            // parameter by ParamID, or one that belongs to another module than the addressed one.
            QZ_AudioObject* owner = manager->getModule(info.moduleIndex);
            if (n == 2)
            {
                if (isNumeric(kind))
                    *out = paraMan->getParameterValue(id, false);
                else if (kind == k_complex)
                {
                    if (owner) owner->getComplexField(info.moduleParamIndex, pathParts, n, out);
                }
                else
                    *out = 0.0f;
                return true;
            }
            const char* field = pathParts[2];
            if (std::strcmp(field, "id") == 0)
            {
                *out = static_cast<float>(id);
                return true;
            }
            if (std::strcmp(field, "type") == 0)
            {
                *out = static_cast<float>(kind);
                return true;
            }
            // A complex parameter answers its fields itself, so "min", "max" and "isModSource"
            // below are tested only for the other kinds. A field that nothing here recognises
            // falls through to the code after the module block.
            if (kind == k_complex)
            {
                if (owner && owner->getComplexField(info.moduleParamIndex, pathParts, n, out)) return true;
            }
            else if (std::strcmp(field, "min") == 0)
            {
                *out = info.minValue;
                return true;
            }
            else if (std::strcmp(field, "max") == 0)
            {
                *out = info.maxValue;
                return true;
            }
            else if (std::strcmp(field, "isModSource") == 0)
            {
                *out = (static_cast<std::uint32_t>(info.flags) & 0x100010u) == 0x10u ? 1.0f : 0.0f;
                return true;
            }
        }
    }
    // Module paths left unanswered above arrive here too. Unless the first part is "Modulator",
    // the read succeeds with 1.
    if (std::strcmp(pathParts[0], "Modulator") != 0)
    {
        *out = 1.0f;
        return true;
    }
    const int numSources = manager ? manager->getNumModSources() : 0;
    if (std::strcmp(pathParts[1], "count") == 0)
    {
        *out = static_cast<float>(numSources);
        return true;
    }
    const QZ_ModSourceInfo* sources = paraMan->getModSources();
    if (n == 2 && sources)
        for (int s = 0; s < numSources; ++s)
            if (std::strncmp(sources[s].name, pathParts[1], sizeof sources[s].name) == 0)
            {
                *out = static_cast<float>(s);
                return true;
            }
    printOut("ERROR: No Modulator with that name: %s", pathParts[1]);
    return false;
}

// True does not mean that something was written: an unknown module, an unknown parameter, a locked
// one and a failed field write also return true. False is left for a path that does not split, for
// "Parameter0", and for a two-part path to a parameter that holds no single number.
bool ParamKeyWords::writeProperty(const char* path, float value)
{
    const int n = splitPath(path);
    if (n < 1) return false;
    const int m = paraMan->findModule(pathParts[0]);
    if (m < 0) return true;
    const int id = findDirectParameter(m);
    if (id == kRefusedParameter) return false;
    if (id < 0)
    {
        printOut("ERROR: Can't find writable Parameter %s in Module %s", pathParts[1], pathParts[0]);
        return true;
    }
    QZ_ParameterInfo& info = *record(id);
    // Locked means presets leave the value alone, and a preset's script is part of the preset.
    if (info.hasFlag(kPF_locked))
    {
        QZ_STD::trace("Parameter %d (%s) is locked, not set", id, info.name);
        return true;
    }
    const int kind = info.baseType();
    if (n == 2)
    {
        if (!isNumeric(kind))
        {
            printOut("ERROR: Can't write numerical value to  %s.%s", pathParts[0], pathParts[1]);
            return false;
        }
        // Cuts toward zero instead of rounding: 2.9 becomes 2 and -2.9 becomes -2.
        if (kind == k_integer) value = std::trunc(value);
        // The mark is set only on the paths that pass a value on; locked and refused writes have
        // returned before it.
        paraMan->markSetByLoad(id);
        paraMan->setParameterValue(id, value, 44100.0f, true);
        return true;
    }
    QZ_AudioObject* owner = paraMan->getManager()->getModule(info.moduleIndex);
    // Only complex parameters have writable fields. "Osc1.Gain.max" of a numeric parameter can be
    // read but ends in the error below when written.
    if (kind == k_complex && owner && owner->setComplexField(info.moduleParamIndex, pathParts, n, value))
    {
        paraMan->markSetByLoad(id);
        return true;
    }
    printOut("ERROR: Can't write to %s.%s.%s", pathParts[0], pathParts[1], pathParts[2]);
    return true;
}

// Paths of one part or none go to the base class. The rest need three parts, module, parameter and
// method, and reach only complex parameters. Returns 1 when the owner carried the call out,
// otherwise 0.
int ParamKeyWords::callMethod(const char* path, int a, int b, int c)
{
    const int n = splitPath(path);
    if (n <= 1) return KeyWordMan::callMethod(path, a, b, c);
    const int m = paraMan->findModule(pathParts[0]);
    if (m < 0 || n < 3) return 0;
    const int id = paraMan->findModuleParameter(m, pathParts[1]);
    if (id <= 0)
    {
        printOut("ERROR: Can't find method for %s in Module %s", pathParts[1], pathParts[0]);
        return 0;
    }
    QZ_ParameterInfo& info = *record(id);
    QZ_AudioObject* owner = paraMan->getManager()->getModule(info.moduleIndex);
    if (info.baseType() == k_complex && owner &&
        owner->callComplexMethod(info.moduleParamIndex, pathParts, n, static_cast<float>(c),
                                 static_cast<float>(a), static_cast<float>(b)))
    {
        paraMan->markSetByLoad(id);
        return 1;
    }
    printOut("ERROR: No method for %s.%s.%s", pathParts[0], pathParts[1], pathParts[2]);
    printOut("ERROR: No method for %s.%s", pathParts[0], pathParts[1]);
    return 0;
}
