// The common part of the accessors of one parameter record's fields.
#include "QZ_ParamFieldProperty.h"

#include "QZ_ParaMan.h"
#include "QZ_STD.h"
#include "QZ_SaturatedInt.h"
#include "QZ_Types.h"

// Maps a field code to a number of the parameter record that resolve() finds at the time of
// access. The two getters share the codes between them: whole-number facts have their case in
// getInt, the value and its limits in getFloat, and the default branch of one calls the other and
// converts. Both setters end in setFloat, which hands the parameter manager the record's ParamID
// and the new value.
QZ_ParamFieldProperty::QZ_ParamFieldProperty(QZ_ParaMan* inParaMan, int inField)
    : field(inField), paraMan(inParaMan)
{
}

int QZ_ParamFieldProperty::getInt()
{
    const QZ_ParameterInfo* record = resolve();
    if (!record) return 0;
    switch (field)
    {
    case kParamField_type:
        return record->baseType();
    case kParamField_id:
        return record->ParamID;
    case kParamField_moduleID:
        return record->moduleIndex;
    case kParamField_modSource:
        return (record->baseType() == k_integer && record->hasFlag(kPF_modSource) &&
                !record->hasFlag(kPF_secondListDefault | kPF_firstMarkedDefault))
                   ? 1
                   : 0;
    // The value, min and max codes arrive here and find their case in getFloat. A new field code
    // needs a case in one of the two switches, because each default hands over to the other.
    default:
        return QZ_truncatedValue(getFloat());
    }
}

float QZ_ParamFieldProperty::getFloat()
{
    const QZ_ParameterInfo* record = resolve();
    if (!record) return 0.0f;
    switch (field)
    {
    case kParamField_value:
        return paraMan->getParameterValue(record->ParamID, false);
    case kParamField_min:
        return record->minValue;
    case kParamField_max:
        return record->maxValue;
    default:
        return static_cast<float>(getInt());
    }
}

void QZ_ParamFieldProperty::setInt(int value)
{
    setFloat(static_cast<float>(value));
}

void QZ_ParamFieldProperty::setFloat(float value)
{
    if (field != kParamField_value) return;
    const QZ_ParameterInfo* record = resolve();
    if (!record) return;
    const int kind = record->baseType();
    if (kind == k_meter || kind == k_complex || record->hasFlag(kPF_hidden | kPF_notSaved)) return;
    // Locked means presets leave the value alone, and a preset's script is part of the preset.
    if (record->hasFlag(kPF_locked))
    {
        QZ_STD::trace("Parameter %d (%s) is locked, not set", record->ParamID, record->name);
        return;
    }
    QZ_STD::trace("setting Parameter %d (%s) to %.2f", record->ParamID, record->name,
                  static_cast<double>(value));
    paraMan->setParameterValue(record->ParamID, value, 44100.0f, true);
}
