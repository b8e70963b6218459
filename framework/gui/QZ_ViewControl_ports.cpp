// Listener slots: a control follows a port of another control; the port counts its listeners.
#include "QZ_ViewControl.h"

#include "QZ_ControlPort.h"

void QZ_ViewControl::setListener(int i, QZ_ControlPort* port)
{
    if (i < 0 || i >= numListeners)
        return;
    if (QZ_ControlPort* old = listenerSlots[i])
        if (old->owner && old->definition)
            old->owner->changeListenerCount(old->definition->index, false);
    listenerSlots[i] = port;
    if (port && port->owner && port->definition)
        port->owner->changeListenerCount(port->definition->index, true);
}

void QZ_ViewControl::changeListenerCount(int port, bool add)
{
    if (QZ_ControlPort* record = getPort(port))
        record->listenerCount += add ? 1 : -1;
}
