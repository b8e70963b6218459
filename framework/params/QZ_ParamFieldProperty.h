// Common part of the script accessors that address one parameter record (QZ_ParamProperty
// by name, QZ_AnyParamProperty by number): reading the value or a fact of the record, and
// writing the value. Subclasses say which record the current index values address. Made by
// ParamKeyWords while a preset's script compiles; used on the preset-loading thread.
#pragma once

#include "QZM_ObjectProperty.h"

class QZ_ParaMan;
struct QZ_ParameterInfo;

// Field codes of parameter accessors (ParamKeyWords::classifyField).
enum QZ_ParamField
{
    kParamField_unknown = -1,
    kParamField_value = 0,
    kParamField_type = 1,
    kParamField_id = 2,
    kParamField_min = 3,
    kParamField_max = 4,
    kParamField_moduleID = 5,
    kParamField_modSource = 6,
};

class QZ_ParamFieldProperty : public QZM_ObjectProperty
{
  public:
    // Reads give 0 and writes do nothing when no record is addressed.
    int getInt() override;
    float getFloat() override;
    void setInt(int value) override;
    // Only the value is writable, and only of parameters that are not meters, complex,
    // hidden, unsaved or locked by the user.
    void setFloat(float value) override;
    // The record the current index values address, or null.
    virtual QZ_ParameterInfo* resolve() = 0;

    int field;
    QZ_ParaMan* paraMan;

  protected:
    QZ_ParamFieldProperty(QZ_ParaMan* paraMan, int field);
};
