#include "QZ_ViewMan.h"

QZ_ViewMan::QZ_ViewMan(QZ_View_Interface* interface) : viewInterface(interface)
{
    messageMask = 0x200;
    objectHost = new QZ_ObjectHost(10000, "ViewHost");
    setHost(objectHost);
}

QZ_ViewMan::~QZ_ViewMan()
{
    if (objectHost)
        objectHost->remove(this);
    delete objectHost;
}
