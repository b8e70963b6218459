// The drawing contexts the view manager hands out.
#include "QZ_AGG_Context.h"
#include "QZ_ViewMan.h"

QZ_Context* QZ_ViewMan::createOffScreenContext(const QZ_Rect& rect)
{
    return new QZ_AGG_Context(int(rect.w), int(rect.h));
}
