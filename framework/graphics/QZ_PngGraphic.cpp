// The plain PNG graphic and its lookup by file name.
#include "QZ_PngGraphic.h"

#include "QZ_Assert.h"
#include "QZ_GraphicsMessage.h"
#include "QZ_STD.h"

#include <cstdint>
#include <cstring>

// Builds a graphic around an image file name, loads the image when a loading pass has room, and
// finds a graphic again by that name. The full name is kept for the lookup, while a name of 5 to
// 30 characters loses its last four for display, so "knob.png" shows as "knob". Longer names show
// as "png" and a number.
QZ_PngGraphic::QZ_PngGraphic(QZ_GuiObjectOwner* owner, const char* pngFileName, int theme) : QZ_Graphic(owner, theme)
{
    if (!pngFileName)
        pngFileName = "";
    QZ_ASSERT_MSG(std::strlen(pngFileName) < sizeof(fileName) - 1, "strlen(pngFileName) < sizeof(fileName) - 1");
    std::strncpy(fileName, pngFileName, sizeof fileName - 1);
    kind = 1;
    const std::size_t length = std::strlen(fileName);
    if (length <= 30)
    {
        setName(fileName);
        if (length > 4)
            name[length - 4] = '\0';
    }
    else
        QZ_STD::snprintf(name, sizeof name, "png %d", getGraphicsCounter());
}

void QZ_PngGraphic::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GraphicsMessage::kWriteSkinLines && loadCount == 0)
        return;
    if (type == QZ_GraphicsMessage::kLoadImages && data)
    {
        auto* counter = static_cast<std::int32_t*>(data);
        if (loadCount > 0 && !isLoaded() && *counter < kLoadsPerPass)
        {
            // Counted before loadNow, so a failed load also uses up one of the pass's ten places.
            ++*counter;
            loadNow();
        }
    }
    QZ_Graphic::receiveMessage(sender, type, value, data);
}

QZ_PngGraphic* QZ_PngGraphic::findByFileName(const char* text)
{
    if (!text)
        return nullptr;
    // Siblings of other kinds fail the cast and are stepped over.
    for (QZ_Tree* node = this; node; node = node->getNext())
        if (auto* png = dynamic_cast<QZ_PngGraphic*>(node); png && std::strcmp(png->fileName, text) == 0)
            return png;
    return nullptr;
}
