// What the two containers with layers do alike: the pane (its layers) and the rack (its
// units) take in a control that asks to be embedded, and label themselves with the layer
// shown while the editor is in edit mode. GUI thread only.
#pragma once

#include <cstdint>

class QZ_Context;
class QZ_Object;
class QZ_ViewControl;

namespace QZ_LayeredViews
{
// The reply to an embed request (message 52): the sending control leaves its parent and
// joins `container` on `layers`. Nothing happens for a sender that is no control, the
// container itself, or while the container is selected from inside. The move is traced with
// `traceLabel` in front.
void embed(QZ_ViewControl& container, QZ_Object* sender, std::uint32_t layers, const char* traceLabel);

// "<name> - Layer <layer + 1>" over the container's bounds, in edit mode only.
void drawLayerLabel(const QZ_ViewControl& container, QZ_Context* context, int layer);
} // namespace QZ_LayeredViews
