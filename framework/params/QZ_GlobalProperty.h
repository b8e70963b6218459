// Script accessor of the instance's counts: "Global.numModules", "Global.numParameters".
// Read-only. Owned by the keyword table's accessor list.
#pragma once

#include "QZM_ObjectProperty.h"

class QZ_IParameterProvider;

class QZ_GlobalProperty : public QZM_ObjectProperty
{
  public:
    static constexpr int kNumModules = 0;
    static constexpr int kNumParameters = 1;

    QZ_GlobalProperty(QZ_IParameterProvider* provider, int field);

    int getInt() override;
    float getFloat() override { return static_cast<float>(getInt()); }

    int field;
    QZ_IParameterProvider* provider;
};
