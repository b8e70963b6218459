// The hotspot: drawing its mark and writing the skin's web documentation section.
#include "QZ_View_Hotspot.h"

#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"

#include <cmath>
#include <string>

// Draws a mark on the skin and, when clicked, writes an HTML page to the trace log. The clicked
// spot writes the page's frame and has its parent send the export message three times, for
// sections 0, 1 and 2; receiveMessage answers each with writeSection. The sections tie together
// through ids built from the control's name, and the image folder is one string shared by all
// hotspots.
const ControlTypeInfo QZ_View_Hotspot::typeInfo = {"Hotspot", 24.0f, 24.0f, 0x1700, &QZ_View_Hotspot::create, nullptr,
                                                   static_cast<std::int32_t>(sizeof(QZ_View_Hotspot))};

namespace
{
constexpr QZ_SlotName kHotspotGraphics[] = {"HotSpotBackground"};
// The skin images of the documentation pages sit beside the page.
std::string webFolder = "images/";

// Converting NaN or infinity to int is undefined, so they become 0. Fractions are cut: 24.9 gives
// 24.
int whole(float v)
{
    return std::isfinite(v) ? static_cast<int>(v) : 0;
}
} // namespace

QZ_ViewControl* QZ_View_Hotspot::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_Hotspot(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 24, 24});
}

QZ_View_Hotspot::QZ_View_Hotspot(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_Hotspot::create;
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "Hotspot %d", static_cast<int>(objectId));
    setName(label);
    init(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, kHotspotGraphics, false);
}

QZ_View_Hotspot::~QZ_View_Hotspot() = default;

void QZ_View_Hotspot::setWebFolder(const char* folder)
{
    webFolder = folder ? folder : "";
}

const char* QZ_View_Hotspot::getWebFolder()
{
    // The pointer leads into the shared string and can go stale at the next setWebFolder.
    return webFolder.c_str();
}

void QZ_View_Hotspot::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GuiMessage::kHotspotExport)
    {
        // The message's value is the section number. The message ends here and does not reach the
        // base class.
        writeSection(value);
        return;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

void QZ_View_Hotspot::writeSection(int section)
{
    float left = bounds.x;
    float top = bounds.y;
    // Positions are written relative to the parent, as the page shows the parent's picture: a spot
    // at 130 in a parent at 100 gets left 30.
    if (const QZ_ViewControl* parent = parentControl())
    {
        left -= parent->getBounds().x;
        top -= parent->getBounds().y;
    }
    switch (section)
    {
    case 0:
        QZ_STD::trace("#hotspot_%s { display:block; left: %dpx; top: %dpx; width: %dpx; height: %dpx; padding-top:2px; "
                      "overflow:hidden; position:absolute;}",
                      name, whole(left), whole(top), whole(bounds.w), whole(bounds.h));
        break;
    case 1:
        // The id must match the rule from section 0, and the rel text must match the container id
        // from section 2.
        QZ_STD::trace("\t<DIV id=\"hotspot_%s\"><a class=\"HotSpot\" rel=\"{content:'tipContainer_%s',position:-1}\">"
                      "</a></DIV>",
                      name, name);
        break;
    case 2:
        QZ_STD::trace("\t<DIV id=\"tipContainer_%s\" class=\"tipContainer\">", name);
        QZ_STD::trace("\t\t<H3>%s</H3>", name);
        QZ_STD::trace("\t\tsome text about %s", name);
        QZ_STD::trace("\t</DIV>");
        break;
    default: break;
    }
}

bool QZ_View_Hotspot::mouseDown(const QZ_Point& /*point*/, int /*modifiers*/)
{
    QZ_ViewControl* parent = parentControl();
    float w = bounds.w;
    float h = bounds.h;
    const char* background = name;
    // With a parent the page takes the parent's size and the name of its first graphic as the
    // picture. "bg_graphicname" fills in when there is no such graphic.
    if (parent)
    {
        w = parent->getBounds().w;
        h = parent->getBounds().h;
        QZ_Graphic* first = parent->getNumGraphics() > 0 ? parent->getGraphic(0) : nullptr;
        background = first ? first->getName() : "bg_graphicname";
    }
    const char* folder = webFolder.c_str();
    QZ_STD::trace("<HTML><HEAD></HEAD><BODY>");
    QZ_STD::trace("<style type=\"text/css\">");
    QZ_STD::trace("DIV.image_map {display:block; width:%dpx; height:%dpx; background:url(%s%s.jpg); position:relative; "
                  "margin:2px auto 2px auto;}",
                  whole(w), whole(h), folder, background);
    QZ_STD::trace("a.HotSpot { display:block;width: 24px; height: 24px; background:url(%sHotSpot.png); "
                  "padding-top:2px; overflow:visible; }",
                  folder);
    if (!parent)
        return true;
    // Section 0 consists of style rules, so it has to be sent before the style element is closed.
    parent->sendMessage(0, QZ_GuiMessage::kHotspotExport, 0, nullptr);
    QZ_STD::trace("</style>");
    QZ_STD::trace("<DIV class=\"image_map\">");
    // Section 1 goes inside the image map. That element is positioned relative, so the absolute
    // positions of the spots count from its corner.
    parent->sendMessage(0, QZ_GuiMessage::kHotspotExport, 1, nullptr);
    QZ_STD::trace("</DIV>");
    parent->sendMessage(0, QZ_GuiMessage::kHotspotExport, 2, nullptr);
    return true;
}

void QZ_View_Hotspot::draw(QZ_Context* context)
{
    if (context && graphics && graphics[0])
        graphics[0]->draw(context, bounds, 1.0f);
}
