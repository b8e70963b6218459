// The editor GUI of one plug-in instance: owns the control tree, the skin's colours and
// graphics and the object host through which its GUI objects exchange messages.
// GUI thread only.
#pragma once

#include "QZ_Object.h"
#include "QZ_Rect.h"

#include <cstdint>

class QZ_Context;
class QZ_View_Interface;

class QZ_ViewMan : public QZ_Object
{
public:
    explicit QZ_ViewMan(QZ_View_Interface* viewInterface);
    ~QZ_ViewMan() override;

    const char* typeName() const override { return "ViewMan"; }

    // Hands out object numbers: returns the counter, then increments it.
    virtual std::int32_t getNextObjectID() { return nextObjectId++; }
    virtual float getScale() const { return scale; }
    virtual float getInverseScale() const { return inverseScale; }
    // The drawing context of the editor window; the base has none.
    virtual QZ_Context* getContext() { return nullptr; }

    QZ_ObjectHost* getObjectHost() const { return objectHost; }
    QZ_View_Interface* getViewInterface() const { return viewInterface; }

protected:
    QZ_View_Interface* viewInterface = nullptr;
    QZ_ObjectHost* objectHost = nullptr;
    float scale = 1.0f;
    float inverseScale = 1.0f;
    std::int32_t nextObjectId = 0;
};
