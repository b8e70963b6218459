// A TrueType font of the font list that the text-bearing controls share. The drawing context
// only points at a font, never owns it; the AGG context gives each font, once, a 512-byte
// path buffer in the ANSI code page (made at its first setFont, freed with the font).
#pragma once

#include "QZ_FileObject.h"

class QZ_Font
{
public:
    static constexpr int kPathBufferSize = 512;

    explicit QZ_Font(const QZ_String& filePath);
    ~QZ_Font();
    QZ_Font(const QZ_Font&) = delete;
    QZ_Font& operator=(const QZ_Font&) = delete;

    QZ_FileObject& getFileObject() { return file; }
    // Null until a drawing context made it.
    char* getPathBuffer() const { return pathBuffer; }
    void setPathBuffer(char* buffer) { pathBuffer = buffer; }

private:
    QZ_FileObject file;
    char* pathBuffer = nullptr;
};
