// A TrueType font of the font list that the text-bearing controls share (one per ".ttf"
// file of the Fonts folder; QZ_FontControl builds and frees the list). Its name is the file's
// base name ("Vera.ttf" gives "Vera"). The drawing context only points at a font, never owns
// it; the AGG context gives each font, once, a 512-byte path buffer in the ANSI code page
// (made at its first setFont, freed with the font). Fonts of the list belong to no view
// manager: the list outlives every editor that uses it. GUI thread only.
#pragma once

#include "QZ_FileObject.h"
#include "QZ_GuiObject.h"

#include <cstdint>

class QZ_Font : public QZ_GuiObject
{
public:
    static constexpr int kPathBufferSize = 512;
    // Called by the destructor after the file object went, when set.
    using ReleaseFunction = void (*)(QZ_Font* font);

    // A font of the file at that path, named after the file.
    explicit QZ_Font(const QZ_String& filePath);
    // A font of the list: takes ownership of the file object (null gives an empty path).
    QZ_Font(const char* fontName, QZ_FileObject* fileObject);
    ~QZ_Font() override;
    QZ_Font(const QZ_Font&) = delete;
    QZ_Font& operator=(const QZ_Font&) = delete;

    QZ_FileObject& getFileObject() { return *file; }
    // Null until a drawing context made it.
    char* getPathBuffer() const { return pathBuffer; }
    void setPathBuffer(char* buffer) { pathBuffer = buffer; }
    void setReleaseFunction(ReleaseFunction function) { releaseFunction = function; }
    // 0 for the control codes below 29, c - 29 for the others.
    std::uint16_t getGlyphIndex(unsigned char c) const { return glyphIndex[c]; }

    // The base name of a path without its folder and extension, within `capacity` bytes.
    static void baseNameOf(const QZ_String& path, char* out, int capacity);

private:
    void fillGlyphIndex();

    QZ_FileObject* file = nullptr;
    char* pathBuffer = nullptr;
    ReleaseFunction releaseFunction = nullptr;
    std::uint16_t glyphIndex[256] = {};
};
