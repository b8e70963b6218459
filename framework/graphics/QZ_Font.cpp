// A font of the shared font list: its base name and glyph lookup.
#include "QZ_Font.h"

#include "QZ_STD.h"
#include "QZ_STD_text.h"

#include <cstring>

QZ_Font::QZ_Font(const QZ_String& filePath)
    : QZ_GuiObject(nullptr), file(new QZ_FileObject(filePath, QZ_FileObject::kKindFile))
{
    char base[kNameSize];
    baseNameOf(filePath, base, kNameSize);
    setName(base);
    fillGlyphIndex();
}

QZ_Font::QZ_Font(const char* fontName, QZ_FileObject* fileObject)
    : QZ_GuiObject(nullptr), file(fileObject ? fileObject : new QZ_FileObject(QZ_String(""), QZ_FileObject::kKindFile))
{
    setName(fontName);
    fillGlyphIndex();
}

QZ_Font::~QZ_Font()
{
    delete file;
    file = nullptr;
    if (releaseFunction)
        releaseFunction(this);
    else if (pathBuffer)
        QZ_FREE(pathBuffer);
    pathBuffer = nullptr;
}

void QZ_Font::fillGlyphIndex()
{
    for (int c = 0; c < 256; ++c)
        glyphIndex[c] = static_cast<std::uint16_t>(c < 29 ? 0 : c - 29);
}

void QZ_Font::baseNameOf(const QZ_String& path, char* out, int capacity)
{
    if (!out || capacity <= 0)
        return;
    out[0] = 0;
    QZ_String stem;
    if (!path.getNameWithoutExtension(stem))
        stem = path;
    char text[1000];
    stem.copyToBuffer(text, static_cast<int>(sizeof text) - 1); // a cut text stays
    text[sizeof text - 1] = 0;
    const char* start = text;
    for (const char* c = text; *c; ++c)
        if (*c == '/' || *c == '\\')
            start = c + 1;
    QZ_STD::Strncpy(out, start, capacity);
}
