// The composite view's part of the skin editor's inspector: the editor skin names the controls
// ("*i*Comp_LayerRack", "*i*CompLayer_Pane1", "*i*CompFX1" ...), and the view binds them to its
// layers, clones templates for further layers and effect rows, and lays the effect column out.
#include "QZ_CompositeView.h"

#include "QZ_BlendModeNames.h"
#include "QZ_GuiMessage.h"
#include "QZ_STD.h"
#include "QZ_TextLabel.h"
#include "QZ_ViewMan.h"
#include "QZ_View_EditMenus.h"

namespace
{
const char kEyeNames[3][32] = {"*", "-", ""};

QZ_ViewControl* find(QZ_ViewControl* root, const char* text)
{
    return root ? dynamic_cast<QZ_ViewControl*>(root->findObject(text)) : nullptr;
}

QZ_View_EditMenus* asField(QZ_ViewControl* control)
{
    return dynamic_cast<QZ_View_EditMenus*>(control);
}

bool isField(QZ_ViewControl* control)
{
    return control && control->getControlTypeInfo() == &QZ_View_EditMenus::typeInfo;
}

// The control of that name, or a clone of the template named so; null without either.
QZ_ViewControl* findOrClone(QZ_ViewControl* root, const char* text, QZ_ViewControl* templateControl)
{
    if (QZ_ViewControl* found = find(root, text))
        return found;
    if (!templateControl)
        return nullptr;
    QZ_ViewControl* copy = templateControl->clone(false, nullptr, 0.0f, 0.0f);
    if (copy)
        copy->setName(text);
    return copy;
}

void moveToRow(QZ_ViewControl* control, float y)
{
    control->moveBy(0.0f, y - control->getBounds().y, false, false);
}
} // namespace

void QZ_CompositeView::showInspector()
{
    QZ_ViewControl::showInspector();
    if (!viewMan)
        return;
    QZ_ViewControl* root = viewMan->getRootControl();
    if (!root)
        return;
    char text[32];

    // The layer list: one unit of the inspector's rack and one row pane per layer.
    QZ_ViewControl* rack = find(root, "*i*Comp_LayerRack");
    if (rack)
        rack->invalidate();
    QZ_ViewControl* rowTemplate = find(root, "*i*CompLayer_Pane1");
    for (int i = 1; i <= numLayers; ++i)
    {
        if (rack)
            if (const char* unit = rack->getLayerName(i - 1))
                rack->receiveMessage(this, QZ_GuiMessage::kModuleSwitched, 1, const_cast<char*>(unit));
        QZ_STD::snprintf(text, sizeof text, "*i*CompLayer_Pane%d", i);
        if (!find(root, text) && rowTemplate)
            if (QZ_ViewControl* row = rowTemplate->clone(false, nullptr, 0.0f, 0.0f))
            {
                row->setName(text);
                row->setLayerMask(1);
                auto* selector = dynamic_cast<QZ_ViewControl*>(row->getFirstChild());
                if (isField(selector))
                {
                    QZ_STD::snprintf(text, sizeof text, "*i*Comp_LayerSelector%d", i);
                    selector->setName(text);
                    auto* eye = dynamic_cast<QZ_ViewControl*>(selector->getNext());
                    if (isField(eye))
                    {
                        QZ_STD::snprintf(text, sizeof text, "*i*CompLayer_Eye%d", i);
                        eye->setName(text);
                    }
                    else
                    {
                        QZ_STD::trace("can't set up next of %s", selector->getName());
                        const ControlTypeInfo* type = eye ? eye->getControlTypeInfo() : nullptr;
                        if (eye)
                            QZ_STD::trace("getControlTypeInfo says %s", type ? type->typeName : "");
                        else
                            QZ_STD::trace("it's NULL");
                    }
                }
            }
        QZ_STD::snprintf(text, sizeof text, "*i*Comp_LayerSelector%d", i);
        if (QZ_View_EditMenus* selector = asField(find(root, text)))
            selector->bindLayerSelector(this, i - 1);
        QZ_STD::snprintf(text, sizeof text, "*i*CompLayer_Eye%d", i);
        if (QZ_View_EditMenus* eye = asField(find(root, text)))
            eye->bindValue(this, "", &layers[i - 1].hidden, kEyeNames, 0, 1);
    }
    for (int i = numLayers; i < kMaxLayers; ++i)
        if (rack)
            if (const char* unit = rack->getLayerName(i))
                rack->receiveMessage(this, QZ_GuiMessage::kModuleSwitched, 0, const_cast<char*>(unit));

    // The current layer's fields. The name field takes 31 characters and the terminator.
    Layer& current = layers[currentLayer % kMaxLayers];
    if (QZ_View_EditMenus* field = asField(find(root, "*i*CompLayerName")))
        field->bindText(this, current.name, kNameSize - 1, nullptr);
    if (QZ_View_EditMenus* field = asField(find(root, "*i*CompLayerBlend")))
        field->bindValue(this, "TransferMode", &current.blendMode, QZ_BlendModeNames, 0, 9);
    if (QZ_View_EditMenus* field = asField(find(root, "*i*CompLayerAlpha")))
        field->bindValue(this, "Alpha", &current.alpha, nullptr, 0, 100);
    if (QZ_View_EditMenus* field = asField(find(root, "*i*CompLayerMask")))
        field->bindValue(this, "Mask", &current.maskMode, kMaskModeNames, 0, 5);

    showEffectInspector(root, current);
}

// One row per effect slot, then one row per parameter of its effect; rows beyond move to the
// hidden layer of their pane.
void QZ_CompositeView::showEffectInspector(QZ_ViewControl* root, Layer& current)
{
    QZ_ViewControl* effectTemplate = find(root, "*i*CompFX1");
    QZ_ViewControl* parameterTemplate = find(root, "*i*CompFX1_P1");
    QZ_ViewControl* labelTemplate = find(root, "*Label_FX1_1");
    float y0 = 0.0f;
    float step = 0.0f;
    if (effectTemplate && parameterTemplate)
    {
        y0 = effectTemplate->getBounds().y;
        step = parameterTemplate->getBounds().y - y0;
    }
    QZ_ViewControl* column =
        effectTemplate ? dynamic_cast<QZ_ViewControl*>(effectTemplate->getParent()) : nullptr;
    if (column)
        column->invalidate();
    int n = 0;
    char text[32];
    for (int f = 1; f <= kNumEffectSlots; ++f)
    {
        QZ_STD::snprintf(text, sizeof text, "*i*CompFX%d", f);
        if (QZ_ViewControl* selector = findOrClone(root, text, effectTemplate))
        {
            if (QZ_View_EditMenus* field = asField(selector))
                field->bindValue(this, "FX", &current.fxType[f - 1], kEffectNames, 0, kNumEffects - 1);
            selector->setLayerMask(1);
            moveToRow(selector, y0 + static_cast<float>(n) * step);
            ++n;
        }
        const int effect = current.fxType[f - 1];
        const int parameters = getEffectParameterCount(effect);
        for (int j = 1; j <= parameters; ++j)
        {
            QZ_STD::snprintf(text, sizeof text, "*Label_FX%d_%d", f, j);
            if (QZ_ViewControl* label = findOrClone(root, text, labelTemplate))
            {
                if (auto* textLabel = dynamic_cast<QZ_TextLabel*>(label))
                    textLabel->setText(getEffectParameterName(effect, j - 1));
                label->setLayerMask(1);
                moveToRow(label, y0 + static_cast<float>(n) * step);
            }
            QZ_STD::snprintf(text, sizeof text, "*i*CompFX%d_P%d", f, j);
            if (QZ_ViewControl* parameter = findOrClone(root, text, parameterTemplate))
            {
                if (QZ_View_EditMenus* field = asField(parameter))
                    field->bindValue(this, "FXP1", &current.fxParam[f - 1][j - 1], nullptr, 0, 100);
                parameter->setLayerMask(1);
                moveToRow(parameter, y0 + static_cast<float>(n) * step);
            }
            ++n;
        }
        for (int j = parameters + 1; j <= kNumEffectParameters; ++j)
        {
            QZ_STD::snprintf(text, sizeof text, "*i*CompFX%d_P%d", f, j);
            if (QZ_ViewControl* parameter = find(root, text))
                parameter->setLayerMask(4);
            QZ_STD::snprintf(text, sizeof text, "*Label_FX%d_%d", f, j);
            if (QZ_ViewControl* label = find(root, text))
                label->setLayerMask(4);
        }
    }
    if (effectTemplate && column)
    {
        QZ_Rect b = column->getBounds();
        b.h = y0 + static_cast<float>(n - 1) * step + 28.0f - b.y;
        column->setBounds(b);
        if (column->isVisible(true))
            column->setVisible(true, kAllLayers, false);
    }
}
