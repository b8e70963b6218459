#include "QZ_Font.h"

#include "QZ_STD.h"

QZ_Font::QZ_Font(const QZ_String& filePath) : file(filePath, QZ_FileObject::kKindFile)
{
}

QZ_Font::~QZ_Font()
{
    if (pathBuffer)
        QZ_FREE(pathBuffer);
}
