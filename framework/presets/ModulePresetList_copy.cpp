// Copying and moving presets between the folders of a library, with their tags.
#include "ModulePresetList.h"
#include "PresetFolder.h"
#include "PresetTagger.h"
#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_PlatformFiles.h"
#include "QZ_STD.h"
#include "QZ_STD_LineReader.h"
#include "QZ_STD_text.h"

#include <cerrno>
#include <cstring>

namespace
{
// Copies or moves the files listed in a text into one library folder and refiles their tags there.
// For each file it finds the source folder, reads the tags, picks a free name, transfers the file
// and only then touches the taggers. A file that cannot be transferred is traced and skipped, and
// the loop goes on with the next line. The taggers must have been created beforehand for tags to
// follow.
constexpr int kMaxLine = 511;
constexpr int kMaxTagEntry = 99;
constexpr int kMaxNameTries = 100000;

// The first free name in the folder: the name itself, else "name 1.ext", "name 2.ext" ...
bool findFreeName(QZ_Directory& folder, const char* fileName, char* out, int size)
{
    QZ_STD::Strncpy(out, fileName, size);
    if (!folder.exists(QZ_String(out), nullptr))
        return true;
    char base[kMaxLine + 1];
    QZ_STD::Strncpy(base, fileName, int(sizeof base));
    const char* dot = std::strrchr(base, '.');
    const char* extension = nullptr;
    // The name is split at its last dot: "Bass.zqp" becomes "Bass" and "zqp", giving "Bass 1.zqp"
    // when taken. A dot in first place does not split, so ".zqp" becomes ".zqp 1". Both halves
    // stay in the same buffer, with the dot overwritten by a null.
    if (dot && dot != base)
    {
        base[dot - base] = '\0';
        extension = dot + 1;
    }
    for (int n = 1; n <= kMaxNameTries; ++n)
    {
        if (extension)
            QZ_STD::snprintf(out, size, "%s %d.%s", base, n, extension);
        else
            QZ_STD::snprintf(out, size, "%s %d", base, n);
        if (!folder.exists(QZ_String(out), nullptr))
            return true;
    }
    // After the last try out holds a name that is taken, so the caller must not use it.
    return false;
}
} // namespace

void ModulePresetList::copyPresets(const char* text, PresetFolder* target, bool copy)
{
    if (!target || !target->getDirectory())
    {
        QZ_STD::trace("couldn't copy files into non-existing directory!");
        return;
    }
    if (!text)
        return;
    if (readOnly)
    {
        QZ_STD::trace("the factory presets are read-only: nothing copied or moved");
        return;
    }
    QZ_String targetPath;
    target->getDirectory()->getPath(targetPath);
    QZ_Directory targetDirectory(targetPath);

    QZ_STD::LineReader reader;
    reader.init(text);
    char line[kMaxLine + 1];
    while (reader.readLine(line, kMaxLine) > 0)
    {
        // An empty line is skipped and does not end the list.
        if (line[0] == '\0')
            continue;
        QZ_STD::trace("copying '%s'", line);
        const QZ_String sourcePath(line);
        QZ_File source(sourcePath);
        QZ_Directory parent;
        source.getParentPath(parent);
        // The file's parent directory is looked up by path in this library's chain; null means the
        // file lies outside it and has no tags here.
        PresetFolder* sourceFolder = findFolder(&parent);
        // Only a move is pointless here. A copy into the same folder goes on and gets a numbered
        // name.
        if (!copy && sourceFolder == target)
        {
            QZ_STD::trace("copy within same folder, nothing to do here...");
            continue;
        }
        if (!sourceFolder)
        {
            QZ_STD::trace("file comes from outer space - we duplicate anyway!");
            copy = true;
        }
        const char* fileName = QZ_STD::getFileName(line);

        // The tags move only once the file did: a failed copy keeps them where they were.
        bool wasJunk = false;
        bool wasFavourite = false;
        if (sourceFolder)
        {
            // The tags are read under the old folder and name before the transfer. A true flag
            // implies a source folder and an existing tagger, which is why the steps below use the
            // tagger without checking it again.
            wasJunk = junkTagger && junkTagger->hasEntry(sourceFolder->getKey(), fileName);
            wasFavourite = favouritesTagger && favouritesTagger->hasEntry(sourceFolder->getKey(), fileName);
        }

        // The 32 extra bytes leave room for the blank and the number that findFreeName may add.
        char newName[kMaxLine + 32];
        if (!findFreeName(targetDirectory, fileName, newName, int(sizeof newName)))
        {
            // No system call has failed at this point, so EEXIST is reported for the exhausted
            // names.
            QZ_STD::trace(copy ? "CopyFile says %d" : "MoveFileEx says %d", EEXIST);
            continue;
        }
        QZ_String destination(targetPath);
        destination.append(QZ_String(newName));
        const int error = copy ? QZ_Platform::copyFileNoReplace(sourcePath.chars(), destination.chars())
                               : QZ_Platform::moveFileNoReplace(sourcePath.chars(), destination.chars());
        if (error != 0)
        {
            QZ_STD::trace(copy ? "CopyFile says %d" : "MoveFileEx says %d", error);
            continue;
        }

        if (sourceFolder)
        {
            if (wasJunk)
                junkTagger->removeEntry(sourceFolder->getKey(), fileName);
            if (wasFavourite)
                favouritesTagger->removeEntry(sourceFolder->getKey(), fileName);
        }
        // Names over 99 characters get no tag entry in the target folder.
        if (QZ_STD::Strlen(newName) > kMaxTagEntry)
            continue;
        // The entry uses the name the file really got: a favourite "Bass.zqp" stored as "Bass
        // 1.zqp" is filed as the latter under the target's key.
        if (wasJunk)
            junkTagger->addEntry(target->getKey(), newName, true);
        if (wasFavourite)
            favouritesTagger->addEntry(target->getKey(), newName, true);
    }
}
