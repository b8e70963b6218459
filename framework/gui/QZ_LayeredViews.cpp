// What panes and racks do alike: embedding controls and the edit-mode layer label.
#include "QZ_LayeredViews.h"

#include "QZ_Context.h"
#include "QZ_STD.h"
#include "QZ_ViewControl.h"

namespace QZ_LayeredViews
{
// Moves a control from its old parent into a layered container, and captions the container with
// its layer in edit mode. In embed the sender must really be a control: a failed dynamic_cast,
// also from a null sender, ends the call with nothing changed.
void embed(QZ_ViewControl& container, QZ_Object* sender, std::uint32_t layers, const char* traceLabel)
{
    auto* control = dynamic_cast<QZ_ViewControl*>(sender);
    if (!control || control == &container || (container.getState() & QZ_ControlState::kInsideSelected))
        return;
    // Read before the move, so the trace can print the old x beside the new one.
    const float before = control->getBounds().x;
    control->invalidate();
    control->unlink();
    container.addControl(control, layers, false);
    QZ_STD::trace("%s%s - %f %f", traceLabel, control->getName(), static_cast<double>(before),
                  static_cast<double>(control->getBounds().x));
}

void drawLayerLabel(const QZ_ViewControl& container, QZ_Context* context, int layer)
{
    if (!context || !container.isInEditMode())
        return;
    char text[64];
    // Layers count from 0 in the code and from 1 on screen: layer 0 reads "Layer 1".
    QZ_STD::snprintf(text, sizeof text, "%s - Layer %d", container.getName(), layer + 1);
    context->setFontSize(12.0f);
    context->setColourRGBA(0.0f, 0.0f, 0.4f, 0.2f);
    QZ_Rect r = container.getBounds();
    context->drawText(text, &r, 1, 0);
}
} // namespace QZ_LayeredViews
