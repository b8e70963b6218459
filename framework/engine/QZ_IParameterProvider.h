// The parameter interface through which the host adapters, the GUI's value formatters and
// the custom parameter table reach the parameters of one instance. The audio manager
// implements it for the engine side, the view interface for the GUI side. Records returned
// stay owned by the implementer and live as long as it does. Indices are ParamIDs, or
// published indices when `published` is true.
#pragma once

struct QZ_ParameterInfo;
struct QZ_ModuleRecord;

class QZ_IParameterProvider
{
public:
    virtual ~QZ_IParameterProvider() = default;

    virtual int getNumParameters(bool published) = 0;
    // Null for an index outside the table (hosts hand indices in unchecked).
    virtual QZ_ParameterInfo* getParameterInfo(int index, bool published) = 0;
    // All parameters.
    virtual int getNumParameters() { return getNumParameters(false); }
    virtual int getNumModules() = 0;
    // Null outside 0..count - 1, or for a short name no module has.
    virtual QZ_ModuleRecord* getModuleInfo(int moduleIndex) = 0;
    virtual QZ_ModuleRecord* getModuleInfo(const char* shortName) = 0;
    // Rounds integer and reference values, refuses meters, and sets the value (not immediate)
    // when it differs from the current one.
    virtual void setParameterValue(int index, float value, bool published) = 0;
    // Whether a bypass parameter is linked to the plug-in's bypass.
    virtual bool hasBypassParameter() { return false; }
    // 0 for an index outside the table.
    virtual float getParameterValue(int index, bool published) = 0;
};

// The record of the parameter of that short name in the module of that short name, found
// through the provider; null when either is missing.
QZ_ParameterInfo* findParameterByShortNames(QZ_IParameterProvider* provider, const char* moduleShortName,
                                            const char* parameterShortName);
