// Saving a whole file the plug-in owns (assignments, preferences, presets, tag files, state
// dumps): the content goes to a temporary file beside the target, every write, the fsync and
// the close are checked, and only then is it renamed over the old file. A failure leaves the
// old file byte for byte, leaves no temporary or empty file behind, and traces the path and
// the reason. Called by the writers on the UI thread or the idle timer, never on the audio
// thread (it waits for the disk). The caller keeps the data.
#pragma once

#include <cstddef>
#include <string>

class QZ_String;

class QZ_FileSaver
{
public:
    enum class Existing
    {
        Replace, // an existing file is replaced once the new content is on disk
        Keep,    // an existing entry is left alone and the save fails
    };

    // diskPath: a full disk path, UTF-16 with "/" separators (a QZ_File's or QZ_Directory's).
    // reason, when given, receives why a save failed in the system's words ("No space left
    // on device"), for a caller that tells the user.
    static bool save(const QZ_String& diskPath, const void* data, std::size_t size,
                     Existing existing = Existing::Replace, std::string* reason = nullptr);
    // diskPath: UTF-8, as QZ_Filesystem::nativePath gives it.
    static bool save(const std::string& diskPath, const void* data, std::size_t size,
                     Existing existing = Existing::Replace, std::string* reason = nullptr);
};
