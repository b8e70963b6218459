// Path splitting and the resolvers that turn object paths into accessors. The compiler hands
// paths over with "@" after every component that carried an index in brackets; the indices
// themselves reach the accessors at run time.
#include "ParamKeyWords.h"

#include "QZM_ObjectProperty.h"
#include "QZ_AnyModuleProperty.h"
#include "QZ_AnyParamProperty.h"
#include "QZ_AudioMan.h"
#include "QZ_AudioObjectMethod.h"
#include "QZ_GlobalProperty.h"
#include "QZ_ParaMan.h"
#include "QZ_ParamProperty.h"
#include "QZ_STD.h"

#include <cstring>

namespace
{
// The name callbacks of countInstances write with this capacity and never see the size of the
// buffer they get, so each name buffer must be declared with it.
constexpr int kNameCapacity = 80; // two 31-character parts, a blank and two numbers

// An empty part counts as not indexed; the length test also keeps part[n - 1] from reading before
// the string.
bool isIndexed(const char* part)
{
    const std::size_t n = std::strlen(part);
    return n > 0 && part[n - 1] == '@';
}

// The part without its "@".
void stripIndexMark(const char* part, char (&out)[32])
{
    // A part without the mark comes out unchanged, so callers may strip a part before they know
    // whether it is indexed.
    QZ_STD::snprintf(out, sizeof out, "%s", part);
    const std::size_t n = std::strlen(out);
    if (n > 0 && out[n - 1] == '@') out[n - 1] = 0;
}

// Gives -1 for a word that is no module field, which resolveProperty takes as the sign to try the
// word as a parameter.
int moduleFieldCode(const char* word)
{
    if (std::strcmp(word, "active") == 0) return kModuleField_active;
    if (std::strcmp(word, "id") == 0) return kModuleField_id;
    if (std::strcmp(word, "numParameters") == 0) return kModuleField_numParameters;
    return -1;
}
} // namespace

// inParaMan must not be null: the lookups below call through it unchecked.
ParamKeyWords::ParamKeyWords(QZ_ParaMan* inParaMan) : paraMan(inParaMan) {}

ParamKeyWords::~ParamKeyWords() = default;

int ParamKeyWords::getReadPosition()
{
    return paraMan->getPresetReadPosition();
}

void ParamKeyWords::setReadPosition(int position)
{
    paraMan->setPresetReadPosition(position);
}

// Returns the number of parts, or -1 for null text, too many dots or a part that is too long. Dots
// alone set the count, so "Osc..Level" gives 3 parts with an empty middle one, and an empty text
// gives 1.
int ParamKeyWords::splitPath(const char* text)
{
    // Clearing first ends each part with a zero, since the loop copies characters only, and leaves
    // the unused parts as empty strings that callers may read.
    std::memset(pathParts, 0, sizeof pathParts);
    if (!text) return -1;
    int part = 0;
    int length = 0;
    for (const char* c = text; *c != 0; ++c)
    {
        if (*c == '.')
        {
            if (part == kMaxPathParts - 1)
            {
                QZ_STD::trace("Eeeek, more than 7 dots in an Object. That doesn't work here/n");
                // Clearing again on failure leaves no half-split path behind in the member array.
                std::memset(pathParts, 0, sizeof pathParts);
                return -1;
            }
            ++part;
            length = 0;
            continue;
        }
        if (length == kMaxPartLength)
        {
            QZ_STD::trace("ALERT! object path part longer than %d characters: %s", kMaxPartLength, text);
            std::memset(pathParts, 0, sizeof pathParts);
            return -1;
        }
        pathParts[part][length++] = *c;
    }
    return part + 1;
}

int ParamKeyWords::classifyField(const char* word)
{
    // A missing field word means the parameter's value, so a path that ends in a dot, such as
    // "Osc.Level.", reads the value too.
    if (!word || *word == 0) return kParamField_value;
    static constexpr struct
    {
        const char* word;
        int code;
    } kFields[] = {{"type", kParamField_type},         {"id", kParamField_id},
                   {"min", kParamField_min},           {"max", kParamField_max},
                   {"moduleID", kParamField_moduleID}, {"modSource", kParamField_modSource}};
    for (const auto& f : kFields)
        if (std::strcmp(word, f.word) == 0) return f.code;
    return kParamField_unknown;
}

// The result and out must be read together. With prefix "Osc", "Osc12" gives true and 12, while
// the bare "Osc" gives false but sets out to 1. A name that does not match, or whose rest
// parseSignedInt cannot read, gives false and 0.
bool ParamKeyWords::parseIndexedName(const char* prefix, const char* name, int* out)
{
    *out = 0;
    if (!prefix || !name || std::strlen(name) > 63) return false;
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(name, prefix, n) != 0) return false;
    if (name[n] == 0)
    {
        *out = 1;
        return false;
    }
    int number = 0;
    if (QZ_STD::parseSignedInt(name + n, &number) <= 0) return false;
    *out = number;
    return true;
}

// The resolvers return each new property accessor through here, so that none is handed out without
// having been added with addNode.
QZM_ObjectProperty* ParamKeyWords::enter(QZM_ObjectProperty* accessor)
{
    addNode(accessor);
    return accessor;
}

// Finds the modules of an array by probing numbered names from 1 up. With Osc1, Osc2 and Osc4
// present, "Osc@" collects two modules, because the first gap ends the run.
bool ParamKeyWords::collectModuleArray(const char* arrayName, QZ_ModuleChoice* modules)
{
    char base[32];
    stripIndexMark(arrayName, base);
    modules->moduleCount = 0;
    for (int k = 1; k <= QZ_ModuleChoice::kMaxModules; ++k)
    {
        char name[kNameCapacity];
        QZ_STD::snprintf(name, sizeof name, "%s%d", base, k);
        const int index = paraMan->findModule(name);
        // An index of 0 ends the run just as a missing module does.
        if (index <= 0) break;
        modules->moduleIndices[modules->moduleCount++] = index;
    }
    return modules->moduleCount > 0;
}

// Settles the module part first (any module, a numbered array, the Global words or one named
// module), then chooses by the number of parts. Null means that the path names nothing reachable.
QZM_ObjectProperty* ParamKeyWords::resolveProperty(const char* path)
{
    const int n = splitPath(path);
    // Also catches the -1 of a failed split.
    if (n < 2) return nullptr;
    // These pointers lead into pathParts, so nothing called from here on may split another path
    // while they are in use.
    const char* p0 = pathParts[0];
    const char* p1 = pathParts[1];
    const char* p2 = pathParts[2];
    const bool parameterArray = std::strcmp(p1, "Parameter@") == 0;
    QZ_ModuleChoice modules;
    bool anyModule = false;

    if (std::strcmp(p0, "Module@") == 0)
    {
        anyModule = true;
        modules.moduleCount = 1;
        // The -1 stands for a module that is known only at run time; it must not reach the
        // parameter lookups, which is why anyModule is tested before them.
        modules.moduleIndices[0] = -1;
    }
    else if (isIndexed(p0))
    {
        QZ_STD::trace("found Object Array: %s", p0);
        if (!collectModuleArray(p0, &modules)) return nullptr;
    }
    else
    {
        const int module = paraMan->findModule(p0);
        // The Global words are tried before the module index is judged, so they work even when no
        // module has that name. Other paths starting with "Global" go on as ordinary module paths.
        if (std::strcmp(p0, "Global") == 0)
        {
            if (std::strcmp(p1, "numModules") == 0)
                return enter(new QZ_GlobalProperty(paraMan->getManager(), QZ_GlobalProperty::kNumModules));
            if (std::strcmp(p1, "numParameters") == 0)
                return enter(new QZ_GlobalProperty(paraMan->getManager(), QZ_GlobalProperty::kNumParameters));
            if (parameterArray)
            {
                const int field = n == 3 ? classifyField(p2) : kParamField_value;
                if (field == kParamField_unknown) return nullptr;
                auto* accessor = new QZ_ParamProperty(paraMan, field);
                accessor->direct = 1;
                // Here the instances are the whole parameter table, not the numbered parameters of
                // one module.
                accessor->instanceCount = paraMan->getParameterCount();
                accessor->valueType =
                    field == kParamField_value || field == kParamField_min || field == kParamField_max ? 0
                                                                                                       : 1;
                return enter(accessor);
            }
        }
        if (module < 0) return nullptr;
        modules.moduleCount = 1;
        modules.moduleIndices[0] = module;
    }

    if (n == 2)
    {
        // Module fields win over parameters: "Osc.active" is the field even if the module has a
        // parameter called "active".
        const int code = moduleFieldCode(p1);
        if (code >= 0) return enter(new QZ_AnyModuleProperty(paraMan, modules, code));
        if (parameterArray) return enter(new QZ_AnyParamProperty(paraMan, modules, kParamField_value));
        // A parameter name needs a module chosen at compile time.
        return anyModule ? nullptr : resolveParameter(modules, p1, kParamField_value);
    }
    if (n == 4)
    {
        // Four parts are module, group, name and field: "Osc.Env.Attack.max" asks for the maximum
        // of the parameter "Env Attack".
        QZ_STD::trace("woah, numStrings == 4");
        if (anyModule || parameterArray)
        {
            QZ_STD::trace("Cannot directly access parameters of Module[] or Parameter[]/n");
            return nullptr;
        }
        const int field = classifyField(pathParts[3]);
        if (field == kParamField_unknown) return nullptr;
        return resolveSubParameter(modules, anyModule, path, p1, p2, field);
    }
    QZ_STD::trace("woah, numStrings = %d", n);
    // With three parts the last one is tried as a field first. "Osc.Env.min" is therefore the
    // minimum of "Env", while "Osc.Env.Attack", whose last word is no field, is the value of "Env
    // Attack".
    const int field = classifyField(p2);
    if (field == kParamField_unknown)
    {
        if (n != 3 || parameterArray) return nullptr;
        return resolveSubParameter(modules, anyModule, path, p1, p2, kParamField_value);
    }
    if (parameterArray)
    {
        auto* accessor = new QZ_AnyParamProperty(paraMan, modules, field);
        accessor->valueType = field == kParamField_min || field == kParamField_max ? 0 : 1;
        return enter(accessor);
    }
    return anyModule ? nullptr : resolveParameter(modules, p1, field);
}

// Counts the names nameOf builds for 1, 2, 3 and so on until one is missing from the module. Ids
// 10, 14 and 18 give a count of 3 and a stride of 4. A single instance leaves the stride at 0.
template <class NameOf> int ParamKeyWords::countInstances(int module, NameOf nameOf, int* stride)
{
    int count = 0;
    int first = -1;
    *stride = 0;
    for (int k = 1; k <= kMaxInstances; ++k)
    {
        char name[kNameCapacity];
        nameOf(k, name);
        const int id = paraMan->findModuleParameter(module, name);
        if (id < 0) break;
        if (k == 1)
            first = id;
        else if (k == 2)
            *stride = id - first;
        // Only the first two ids set the stride, so numbered parameters must be registered at even
        // distances.
        ++count;
    }
    return count;
}

QZM_ObjectProperty* ParamKeyWords::resolveParameter(const QZ_ModuleChoice& modules, const char* name,
                                                    int field)
{
    // The first module alone decides the count and the stride, so the modules of an array must
    // share one parameter layout.
    const int module = modules.moduleIndices[0];
    if (!isIndexed(name))
    {
        if (paraMan->findModuleParameter(module, name) < 0) return nullptr;
        // A plain name is a one by one grid with strides of 0.
        return makeParamProperty(modules, name, 1, 0, 1, 0, field);
    }
    QZ_STD::trace("found Object Param Array: %s", name);
    char base[32];
    stripIndexMark(name, base);
    int stride = 0;
    const int count = countInstances(
        module, [&](int k, char* out) { QZ_STD::snprintf(out, kNameCapacity, "%s%d", base, k); }, &stride);
    if (count == 0) return nullptr;
    char first[kNameCapacity];
    QZ_STD::snprintf(first, sizeof first, "%s1", base);
    return makeParamProperty(modules, first, count, stride, 1, 0, field);
}

// Sub-parameters are ordinary parameters whose name is the group and the name joined by a blank.
// Either part may be indexed, which gives a grid: "Env@.Attack@" stands for "Env1 Attack1", "Env1
// Attack2", "Env2 Attack1" and so on.
QZM_ObjectProperty* ParamKeyWords::resolveSubParameter(const QZ_ModuleChoice& modules, bool anyModule,
                                                       const char* path, const char* groupPart,
                                                       const char* namePart, int field)
{
    QZ_STD::trace("%s must be subparametized", path);
    if (anyModule)
    {
        QZ_STD::trace("Cannot directly access parameters of Module[]/n");
        return nullptr;
    }
    const bool groupIndexed = isIndexed(groupPart);
    const bool nameIndexed = isIndexed(namePart);
    char g[32];
    char q[32];
    stripIndexMark(groupPart, g);
    stripIndexMark(namePart, q);
    const int module = modules.moduleIndices[0];
    char first[kNameCapacity];
    int instances = 1;
    int firstStride = 0;
    int secondCount = 1;
    int secondStride = 0;
    // Counts the groups with the name held at its first number. If "Env1 Attack1" has id 20 and
    // "Env2 Attack1" id 24, firstStride is 4.
    if (groupIndexed)
        instances = countInstances(
            module,
            [&](int k, char* out)
            { QZ_STD::snprintf(out, kNameCapacity, nameIndexed ? "%s%d %s1" : "%s%d %s", g, k, q); },
            &firstStride);
    // Counts the names within the first group only, so each group must hold as many. With "Env1
    // Attack2" at id 21 and the first at 20, secondStride is 1.
    if (nameIndexed)
        secondCount = countInstances(
            module,
            [&](int k, char* out)
            {
                if (groupIndexed)
                    QZ_STD::snprintf(out, kNameCapacity, "%s1 %s%d", g, q, k);
                else
                    QZ_STD::snprintf(out, kNameCapacity, "%s %s%d", g, q, k);
            },
            &secondStride);
    if (instances == 0 || secondCount == 0) return nullptr;
    if (groupIndexed)
        QZ_STD::snprintf(first, sizeof first, nameIndexed ? "%s1 %s1" : "%s1 %s", g, q);
    else
        QZ_STD::snprintf(first, sizeof first, nameIndexed ? "%s %s1" : "%s %s", g, q);
    // Only the plain name still needs a lookup; in the indexed cases a count above 0 has already
    // proved that the first name exists.
    if (!groupIndexed && !nameIndexed && paraMan->findModuleParameter(module, first) < 0) return nullptr;
    return makeParamProperty(modules, first, instances, firstStride, secondCount, secondStride, field);
}

QZM_ObjectProperty* ParamKeyWords::makeParamProperty(const QZ_ModuleChoice& modules, const char* firstName,
                                                     int instances, int firstStride, int secondCount,
                                                     int secondStride, int field)
{
    // Names the module by pathParts[0], which still holds the path being resolved.
    QZ_STD::trace("found %d x %s, striding %d [%d x %d], in %d * %s", instances, firstName, firstStride,
                  secondCount, secondStride, modules.moduleCount, pathParts[0]);
    auto* accessor = new QZ_ParamProperty(paraMan, field);
    accessor->moduleCount = modules.moduleCount;
    accessor->instanceCount = instances;
    accessor->firstStride = firstStride;
    accessor->secondCount = secondCount;
    accessor->secondStride = secondStride;
    // The first name is looked up anew in each module, as the ids differ between them. A module
    // that lacks the parameter gets a null record.
    for (int k = 0; k < modules.moduleCount; ++k)
        accessor->firstRecords[k] = record(paraMan->findModuleParameter(modules.moduleIndices[k], firstName));
    const QZ_ParameterInfo* first = accessor->firstRecords[0];
    // The first module's parameter settles the type for the whole array; without a record the
    // value counts as not integer.
    const bool intValue = first && (first->baseType() == k_integer || first->baseType() == k_reference);
    switch (field)
    {
    case kParamField_value:
        accessor->valueType = intValue ? 1 : 0;
        break;
    case kParamField_min:
    case kParamField_max:
        accessor->valueType = 0;
        break;
    default:
        // The remaining fields, such as id and type, are integers whatever the parameter holds.
        accessor->valueType = 1;
        break;
    }
    return enter(accessor);
}

// Gives a pointer into the parameter table itself, not a copy. The range test also turns the
// negative id of a failed lookup into null.
QZ_ParameterInfo* ParamKeyWords::record(int paramID)
{
    QZ_ParameterInfo* table = paraMan->getParameterTable();
    return (table && paramID >= 0 && paramID < paraMan->getParameterCount()) ? &table[paramID] : nullptr;
}

// The first module builds the accessor from the parts after the module name; the accessor is then
// given the list of modules to act on. "Module@" has no special meaning here and is looked up as
// Module1, Module2 and so on.
QZ_AudioObjectMethod* ParamKeyWords::resolveMethod(const char* path)
{
    const int n = splitPath(path);
    if (n < 1) return nullptr;
    QZ_ModuleChoice modules;
    if (isIndexed(pathParts[0]))
    {
        QZ_STD::trace("found Object Array: %s", pathParts[0]);
        if (!collectModuleArray(pathParts[0], &modules)) return nullptr;
    }
    else
    {
        const int module = paraMan->findModule(pathParts[0]);
        if (module < 0) return nullptr;
        modules.moduleCount = 1;
        modules.moduleIndices[0] = module;
    }
    QZ_AudioMan* manager = paraMan->getManager();
    QZ_AudioObject* first = manager ? manager->getModule(modules.moduleIndices[0]) : nullptr;
    if (!first) return nullptr;
    QZM_ObjectAccessor* made = first->createMethodAccessor(pathParts + 1, n - 1);
    auto* method = dynamic_cast<QZ_AudioObjectMethod*>(made);
    if (!method)
    {
        // An accessor of another kind is of no use here and has not been added with addNode yet,
        // so it is deleted at this point; made may also be null, which delete accepts.
        delete made;
        return nullptr;
    }
    // The loop below appends, so the count has to start at 0 whatever createMethodAccessor left in
    // it.
    method->numModules = 0;
    for (int k = 0; k < modules.moduleCount && k < QZ_AudioObjectMethod::kMaxModules; ++k)
    {
        QZ_AudioObject* module = manager->getModule(modules.moduleIndices[k]);
        // Modules without an object are skipped and leave no hole, so numModules can end up below
        // moduleCount.
        if (!module) continue;
        QZ_STD::trace("Adding to QZ_AudioObjectMethod: '%s'", module->typeName());
        method->modules[method->numModules++] = module;
    }
    addNode(method);
    return method;
}
