// Where the skin scripts are and which one is loaded: themes, the default-setup file, loading
// a script file (with placeholder text and the fallback skin), switching skins on the timer,
// and writing a skin back. Script files are outside input: names that leave the scripts
// folder are refused, and the files written go through a temporary file so that a failed
// save never leaves a half-written skin.
#include "QZ_ViewMan.h"

#include "QZ_Colour.h"
#include "QZ_Directory.h"
#include "QZ_DirectoryIterator.h"
#include "QZ_File.h"
#include "QZ_FileSaver.h"
#include "QZ_Folders.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_PreferencesView.h"
#include "QZ_RootView.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_TextLabel.h"
#include "QZ_Types.h"
#include "QZ_View_Interface.h"
#include "QZ_ViewControl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr char kPlaceholder[] = "*placeholder*";
// The terminating zero is left out, so this is 13, the number of characters replacePlaceholder
// cuts out for a match.
constexpr std::size_t kPlaceholderLength = sizeof kPlaceholder - 1;

// Interpreted like a script file, so it needs no file on disk. loadFallbackSkin finds the pane and
// labels by the names used here and centres the pane with the fixed size 600 by 400, so names and
// bounds must change together with that method. Message3 is the top line, then Message, then
// Message2.
constexpr char kFallbackSkin[] =
    "COLOUR name='defaultBackground' rgba='c0c0c0ff'\n"
    "COLOUR name='defaultBorder' rgba='000000ff'\n"
    "COLOUR name='defaultText' rgba='000000ff'\n"
    "CONTROL type='Pane' name='MsgPane' bounds='0.00 0.00 600.00 400.00' parent='root' layerMask='ffffffff'\n"
    "PROPERTY control='MsgPane' name='colours' id='0' value='defaultBackground'\n"
    "PROPERTY control='MsgPane' name='colours' id='1' value='defaultBorder'\n"
    "PROPERTY control='MsgPane' name='colours' id='2' value='none'\n"
    "PROPERTY control='MsgPane' name='colours' id='3' value='none'\n"
    "PROPERTY control='MsgPane' name='layer' id='0' value='Layer 1'\n"
    "CONTROL type='Label' name='Message3' bounds='000.00 000.00 600.00 100.00' parent='MsgPane' layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message' bounds='000.00 100.00 600.00 100.00' parent='MsgPane' layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message2' bounds='000.00 200.00 600.00 100.00' parent='MsgPane' layerMask='ffffffff'\n";

constexpr char kSupportLine[] = "Please report this to the maker's support, with the name of your host.";
// The fallback labels are read from afar.
constexpr float kFallbackFontSize = 20.0f;

bool same(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Script names are file names inside the scripts folder.
bool isPlainScriptName(const char* name)
{
    // An empty name is refused, and ".." is refused anywhere in the name, so "Dark.txt" passes
    // while "a..b.txt" does not.
    return name[0] != 0 && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

// Control names become parts of file names: no separators, no "..", no control characters.
bool isSafeFileNamePart(const char* name)
{
    if (!isPlainScriptName(name))
        return false;
    // The cast matters where char is signed: without it, bytes from 0x80 up would be negative,
    // count as below 0x20 and make names with non-ASCII letters unusable.
    for (const char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            return false;
    return true;
}

// Every occurrence becomes the replacement; scanning goes on after the inserted text, so a
// replacement that holds the placeholder itself cannot loop.
bool replacePlaceholder(std::string& text, const char* replacement)
{
    // With "a*placeholder*b" and the replacement "Pane", the match is at 1 and the search resumes
    // at 5, on the "b". The result tells callers whether there was a match at all, as they refuse
    // a text without one.
    const std::size_t replacementLength = std::strlen(replacement);
    bool replaced = false;
    for (std::size_t at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + replacementLength))
    {
        text.replace(at, kPlaceholderLength, replacement);
        replaced = true;
    }
    return replaced;
}

// 0 on success, 2 when the file cannot be opened, -1 when it is empty, else the error code.
int readWholeFile(const char* path, std::string& out)
{
    QZ_File file{QZ_String(path)};
    // A missing script is the caller's to report; opening it would raise the file notice.
    if (!file.exists() || file.getKind() != QZ_FileObject::kKindFile || file.open(QZ_File::kModeRead) != 0)
        return 2;
    // From here on errors are collected and not returned at once, so that the one close at the end
    // serves the failing paths too.
    std::int64_t size = 0;
    int error = file.getSize(size);
    if (error == 0 && size <= 0)
        error = -1;
    // The read below takes its length as an int, so larger sizes must be stopped before the cast
    // could cut them down.
    if (error == 0 && size > 0x7FFFFFF0)
        error = 8;
    if (error == 0)
    {
        out.assign(static_cast<std::size_t>(size), '\0');
        int got = 0;
        error = file.read(out.data(), static_cast<int>(size), got);
        // A short read counts as success, but the text is trimmed to the bytes that arrived.
        // Otherwise the zero bytes from the assign would be passed on as script text.
        if (error == 0 && got != size)
            out.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
    }
    file.close();
    return error;
}

// The quoted text after `prefix` up to the closing quote; false when the line has none.
bool readQuoted(const std::string& line, const char* prefix, std::string* out)
{
    // The line must begin with the prefix, with no leading blanks. For "THEME name='Dark'" and the
    // prefix "THEME name='", start is 12, the closing quote is at 16 and out becomes "Dark". There
    // is no escape for a quote inside the value. out is written without a check, so it must not be
    // null.
    if (line.compare(0, std::strlen(prefix), prefix) != 0)
        return false;
    const std::size_t start = std::strlen(prefix);
    const std::size_t end = line.find('\'', start);
    if (end == std::string::npos)
        return false;
    *out = line.substr(start, end - start);
    return true;
}

// A skin file collected in memory and saved whole (QZ_FileSaver) when complete: a failed
// write leaves the old file as it was.
class SkinFileWriter
{
public:
    explicit SkinFileWriter(std::string finalPath) : path(std::move(finalPath))
    {
        // The stream keeps the addresses of buffer and size and updates them when it is flushed or
        // closed, which is why the class cannot be copied. If the stream cannot be made, file
        // stays null, and callers must test get() before they write or commit.
        file = ::open_memstream(&buffer, &size);
    }
    ~SkinFileWriter()
    {
        // Reached with an open stream when commit was not called; the collected text is then
        // dropped and the target file is untouched. The close comes before the free because
        // closing still updates the buffer.
        if (file)
            std::fclose(file);
        std::free(buffer);
    }
    SkinFileWriter(const SkinFileWriter&) = delete;
    SkinFileWriter& operator=(const SkinFileWriter&) = delete;
    std::FILE* get() const { return file; }
    bool commit()
    {
        // The error flag has to be read while the stream exists. The close then flushes the last
        // text and makes buffer and size final, so the save must come after both. Commit can run
        // once per writer, since it uses up the stream.
        const bool written = std::ferror(file) == 0;
        const bool closed = std::fclose(file) == 0;
        // Cleared at once so that the destructor does not close the stream a second time.
        file = nullptr;
        if (!written || !closed || !QZ_FileSaver::save(path, buffer, size))
        {
            QZ_STD::trace("couldn't write: '%s'", path.c_str());
            return false;
        }
        return true;
    }

private:
    std::string path;
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = nullptr;
};

// The banner is a block comment within the skin text. The title must bring its own leading
// newline, as the title constants below do, and must not contain the characters that end such a
// comment.
void writeBanner(std::FILE* file, const char* titleLine)
{
    std::fputs("\n\n/********************************************************", file);
    std::fputs("\n*                                                       *", file);
    std::fputs(titleLine, file);
    std::fputs("\n*                                                       *", file);
    std::fputs("\n********************************************************/", file);
}

constexpr char kColoursTitle[] = "\n*\t\t\t\t\t   Colours                           *";
constexpr char kGraphicsTitle[] = "\n*\t\t\t\t\t Graphics                            *";
constexpr char kControlsTitle[] = "\n*\t\t\t\t\t Controls                            *";
constexpr char kControlsTitleShort[] = "\n*\t\t\t\t\t Controls                           *";
constexpr char kPropertiesTitle[] = "\n*\t\t\t\t\tProperties                           *";

} // namespace

const char* QZ_ViewMan::getFallbackSkinText()
{
    return kFallbackSkin;
}

// The result points into the argument and lives as long as it does. Both kinds of slash count on
// every platform; "skins/Dark.txt" gives "Dark.txt", a path ending in a slash gives an empty name,
// and null gives an empty string.
const char* QZ_ViewMan::getFileName(const char* path)
{
    if (!path)
        return "";
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;
    return name;
}

std::string QZ_ViewMan::getDefaultSetupPath() const
{
    // No separator is inserted, so the scripts path has to end with one. Without a scripts path
    // the result is the bare file name.
    return std::string(paths[kPathScripts] ? paths[kPathScripts] : "") + processDescription.productName + "default.txt";
}

// --- themes -------------------------------------------------------------------------------------------

void QZ_ViewMan::scanThemes()
{
    // Looks through the Themes folder for subfolders that hold Scripts/ with a script named after
    // the product. A missing support or Themes folder simply means no themes are added.
    QZ_Directory folder;
    if (getFolder(folder, kFolderSupport, kFolderOptionNone, "zavo", processDescription.productName) != 0)
        return;
    if (folder.enter(QZ_String("Themes"), false) != 0)
        return;
    const std::string scriptName = std::string(processDescription.productName) + ".txt";
    // Theme numbers start at 1 because 0 stands for scripts that lie directly in the scripts
    // folder; loadSetup, loadSetupFile and findCurrentScript treat the two kinds differently.
    int number = 1;
    QZ_DirectoryIterator entries(&folder, nullptr);
    while (QZ_FileObject* entry = entries.next())
    {
        if (entry->getKind() == QZ_FileObject::kKindFolder)
        {
            QZ_String path;
            QZ_String name;
            entry->getPath(path);
            entry->getName(name);
            char folderPath[1024] = {};
            char folderName[256] = {};
            // The buffers are zeroed and their last byte is not offered to the copy, so a
            // terminator remains even if the text fills the rest.
            path.copyToBuffer(folderPath, sizeof folderPath - 1);
            name.copyToBuffer(folderName, sizeof folderName - 1);
            std::string base = folderPath;
            if (!base.empty() && base.back() != '/')
                base += '/';
            QZ_Directory scripts{QZ_String((base + "Scripts/").c_str())};
            bool isFolder = false;
            // A folder that happens to have the script's name does not make a theme; the same test
            // is applied to the editor setup below.
            if (scripts.exists(QZ_String(scriptName.c_str()), &isFolder) && !isFolder)
            {
                bool editorIsFolder = false;
                const bool editorSetup = scripts.exists(QZ_String("EditorSetup.txt"), &editorIsFolder) && !editorIsFolder;
                const std::string images = base + "Images/";
                // The entry gets the whole path, unlike scripts with number 0, whose entries hold
                // a bare file name. The images are scanned under the same number, and the number
                // moves on only for folders that became a theme, so the numbers have no gaps.
                addScriptEntry((base + "Scripts/" + scriptName).c_str(), folderName, number, editorSetup ? 1 : 0);
                QZ_STD::trace("ImagePath: %s", images.c_str());
                scanImages(images.c_str(), number);
                ++number;
            }
        }
        // The iterator hands over ownership of its entries, so files and skipped folders must be
        // deleted here as well.
        delete entry;
    }
}

// --- choosing a script -----------------------------------------------------------------------------------

std::int32_t QZ_ViewMan::selectScriptForPreset(std::string* out)
{
    // A skin name stored in the preset wins if an entry has that theme name. Each missing link, be
    // it the interface, the parameter or its value, leads to the product's default script at the
    // end.
    if (viewInterface)
        if (QZ_ParameterInfo* file = viewInterface->findParameter("PCore", "GFile"))
            if (const auto* value = reinterpret_cast<const char*>(viewInterface->getParameterValuePointer(file->ParamID)))
            {
                char wanted[65] = {};
                QZ_STD::Strncpy(wanted, value, sizeof wanted);
                // An empty stored name ends the loop at once, so it cannot match an entry whose
                // theme name is empty.
                for (QZ_ScriptEntry* entry = scriptEntries; entry && wanted[0]; entry = entry->next)
                    if (std::strncmp(entry->themeName, wanted, sizeof entry->themeName) == 0)
                    {
                        QZ_STD::trace("!QZ_STD::Strcmp( G_File, AScript->name ) %s", wanted);
                        if (out)
                            *out = entry->path;
                        return entry->themeNumber;
                    }
            }
    // This is a bare file name, and the returned 0 tells loadSetup to put the scripts folder in
    // front of it.
    if (out)
        *out = std::string(processDescription.productName) + "default.txt";
    return 0;
}

void QZ_ViewMan::loadSetup(const char* name)
{
    if (!name)
        return;
    QZ_STD::trace("filename %s", name);
    const char* folder = paths[kPathScripts] ? paths[kPathScripts] : "";
    std::string result;
    // The word "default" is not a file name but asks for the preset's skin. Any other name is
    // taken as a file in the scripts folder, and currentTheme is left as it was.
    if (same(name, "default"))
    {
        std::string selected;
        currentTheme = selectScriptForPreset(&selected);
        // Theme entries carry a full path collected by scanThemes, which the plain-name test would
        // refuse because of its slashes. The test therefore covers just theme 0, where the folder
        // is added next.
        if (currentTheme == 0 && !isPlainScriptName(selected.c_str()))
        {
            QZ_STD::trace("WARNING: refusing script name '%s' (not a file of the scripts folder)", selected.c_str());
            return;
        }
        result = currentTheme != 0 ? selected : std::string(folder) + selected;
    }
    else
    {
        if (!isPlainScriptName(name))
        {
            QZ_STD::trace("WARNING: refusing script name '%s' (not a file of the scripts folder)", name);
            return;
        }
        result = std::string(folder) + name;
    }
    QZ_STD::trace("loadSetup %s", result.c_str());
    loadScriptFile(result.c_str(), editorAvailable ? 1 : 0, nullptr);
}

// Reads the one line that saveSetup writes and turns it into the theme name of a known script
// entry. A line naming a skin that is no longer in the list gives false, so the caller gets no
// name that cannot be loaded.
bool QZ_ViewMan::readDefaultSetupName(std::string* out)
{
    const std::string path = getDefaultSetupPath();
    QZ_File file{QZ_String(path.c_str())};
    if (!file.exists())
        return false;
    auto fail = [out] {
        if (out)
            out->clear();
        return false;
    };
    // A folder of that name opens as no file.
    int error = file.getKind() == QZ_FileObject::kKindFile ? file.open(QZ_File::kModeRead) : 2;
    if (error != 0)
    {
        QZ_STD::trace("readDefaultSetupNameFromDefaultSetupFilen e: %d", error);
        return fail();
    }
    QZ_STD::trace("DEFAULT SKIN FILE %d %X", file.getKind(), static_cast<unsigned>(file.getDateModified()));
    file.close();
    QZ_File reader{QZ_String(path.c_str())};
    error = reader.open(QZ_File::kModeRead);
    if (error != 0)
    {
        QZ_STD::trace("Can't open defaultSkinFile for reading: %d", error);
        return fail();
    }
    std::int64_t size = 0;
    error = reader.getSize(size);
    if (error != 0)
        QZ_STD::trace("Can't get size of defaultSkinFile: %d", error);
    std::string text;
    if (error == 0 && size > 0)
    {
        int got = 0;
        // The limit is the same as in readWholeFile and has the same reason: the length is handed
        // on as an int.
        error = size > 0x7FFFFFF0 ? 8 : 0;
        if (error == 0)
        {
            text.assign(static_cast<std::size_t>(size), '\0');
            error = reader.read(text.data(), static_cast<int>(size), got);
        }
        if (error != 0)
            QZ_STD::trace("Can't read bytes of defaultSkinFile: %d", error);
        else
            text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
    }
    reader.close();
    // An empty file names no skin and is treated like a read error.
    if (error != 0 || size <= 0)
        return fail();
    // Only the first line counts, with either kind of line ending; without one, the whole text is
    // the line. It is then capped at 255 characters, so a closing quote beyond that is lost and
    // the line is rejected.
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    if (line.size() > 255)
        line.resize(255);
    std::string wanted;
    const bool theme = line.compare(0, 5, "THEME") == 0;
    if (!(theme ? readQuoted(line, "THEME name='", &wanted) : readQuoted(line, "INCLUDE filename='", &wanted)))
        return false;
    // An INCLUDE line is compared with entry paths alone, while a THEME line may match the path or
    // the theme name. Both kinds hand back the theme name.
    for (QZ_ScriptEntry* entry = scriptEntries; entry; entry = entry->next)
        if (wanted == entry->path || (theme && wanted == entry->themeName))
        {
            if (out)
                *out = entry->themeName;
            return true;
        }
    return false;
}

bool QZ_ViewMan::findScriptNameByFile(const char* path, std::string* out)
{
    // The comparison is on the exact text, so a full path does not find an entry that holds a bare
    // file name. A null path matches nothing.
    for (QZ_ScriptEntry* entry = scriptEntries; entry && path; entry = entry->next)
        if (same(entry->path, path))
        {
            if (out)
                *out = entry->themeName;
            return true;
        }
    if (out)
        out->clear();
    return false;
}

QZ_ScriptEntry* QZ_ViewMan::findCurrentScript()
{
    QZ_ScriptEntry* found = nullptr;
    const char* current = currentSetupName.c_str();
    for (QZ_ScriptEntry* entry = scriptEntries; entry; entry = entry->next)
    {
        // currentSetupName holds the path as it was loaded. Theme entries store such a full path
        // too, but entries with number 0 store a file name, so for those the folder is stripped on
        // both sides. There is no early exit: with several matches the last one in the list is
        // returned.
        const bool match = entry->themeNumber != 0 ? same(entry->path, current)
                                                   : same(getFileName(entry->path), getFileName(current));
        if (match)
            found = entry;
    }
    return found;
}

// --- loading ----------------------------------------------------------------------------------------------

bool QZ_ViewMan::loadScriptFile(const char* path, int editable, const char* placeholder)
{
    modalCount = 0;
    // A null path together with editable -1 asks for the main setup again, in editable form. A
    // null path with another value loads nothing.
    if (!path && editable == -1)
    {
        path = paths[kPathMainSetup];
        editable = 1;
    }
    if (!path)
    {
        QZ_STD::trace("LOADING (none)");
        return false;
    }
    QZ_STD::trace("LOADING %s", path);
    // Scripts can load further scripts while they are interpreted, so this method is re-entered.
    // The depth limit stops long chains of different files, and the list check below stops cycles
    // such as A including B including A. That check compares path text, so two spellings of one
    // file count as two.
    if (scriptNestingDepth >= kMaxScriptNesting)
    {
        QZ_STD::trace("WARNING: scripts nested too deeply, not loading %s", path);
        return false;
    }
    for (const std::string& loading : loadingScripts)
        if (loading == path)
        {
            QZ_STD::trace("WARNING: script %s is already being loaded, not loading it again", path);
            return false;
        }

    // The skin is written back to the file the user opened, not to the last one it included;
    // only the default-setup file hands that role on to the script it names.
    if (!placeholder && placeholderDepth == 0)
    {
        // With a product called Foo, Foodefault.txt is loaded at depth 0 and is recorded first.
        // The Dark.txt it names arrives at depth 1 and replaces it. A file that Dark.txt includes
        // is at depth 2 and leaves the recorded path alone.
        const bool outermost = scriptNestingDepth == 0;
        const bool redirected = scriptNestingDepth == 1 && loadingScripts.size() == 1 &&
                                getFileName(loadingScripts.front().c_str()) ==
                                    std::string(processDescription.productName) + "default.txt";
        if (outermost || redirected)
            QZ_STD::Strncpy(currentScriptPath, path, sizeof currentScriptPath);
    }

    std::string text;
    // When the file is missing, unreadable or empty, the fallback skin is shown with a message,
    // yet the result is false because the requested script was not loaded.
    const int error = readWholeFile(path, text);
    if (error == -1)
    {
        loadFallbackSkin("Installation Issue: GUI Script empty", false);
        return false;
    }
    if (error != 0)
    {
        loadFallbackSkin("Installation Issue: No GUI resources", false);
        return false;
    }
    // A script loaded with a placeholder is a fragment to be hung under some parent. Without the
    // marker in its text the parent could not be filled in, so the load is refused. Fragments also
    // leave currentSetupName unchanged.
    if (placeholder)
    {
        if (!replacePlaceholder(text, placeholder))
        {
            QZ_STD::trace("'*placeholder*' not found but parent set in loadSetup!");
            return false;
        }
    }
    else
        currentSetupName = path;

    // From here to the matching pop there must be no early return. The path list, the nesting
    // depth and the placeholder depth have to be raised before the script runs, since nested loads
    // read them, and lowered again in step, or later loads would be refused or save to the wrong
    // path.
    loadingScripts.emplace_back(path);
    ++scriptNestingDepth;
    if (placeholder)
        ++placeholderDepth;
    interpretScript(text.c_str(), static_cast<std::int32_t>(text.size()), editable != 0);
    if (placeholder)
        --placeholderDepth;
    --scriptNestingDepth;
    loadingScripts.pop_back();
    if (editRoot)
        editRoot->setVisible(true, 0xFFFFFFFFu, false);
    return true;
}

bool QZ_ViewMan::loadInjectScript(int editable, const char* placeholder)
{
    return loadScriptFile(paths[kPathInject], editable, placeholder);
}

bool QZ_ViewMan::resolvePlaceholder(const char* source, int editable, const char* placeholder)
{
    if (!source)
        return false;
    // Works on a copy, so the caller's text is not changed. A null placeholder interprets the
    // source as it stands.
    std::string text = source;
    if (placeholder && !replacePlaceholder(text, placeholder))
    {
        QZ_STD::trace("'*placeholder*' not found but parent set in loadSetup!");
        return false;
    }
    // Raised even when no placeholder was given: files loaded from within this text then do not
    // take over currentScriptPath, which loadScriptFile sets only at depth 0.
    ++placeholderDepth;
    interpretScript(text.c_str(), static_cast<std::int32_t>(text.size()), editable != 0);
    --placeholderDepth;
    return true;
}

void QZ_ViewMan::loadFallbackSkin(const char* message, bool centre)
{
    // Goes straight to the interpreter and not through loadScriptFile, so showing a load failure
    // cannot fail on a file in turn and does not change the recorded script paths. The length
    // leaves out the terminating zero.
    interpretScript(kFallbackSkin, static_cast<std::int32_t>(sizeof kFallbackSkin - 1), false);
    QZ_ViewControl* root = rootControl;
    if (!root)
        return;
    // The cast yields null when the name is missing or belongs to another kind of control, and
    // that label is then skipped.
    auto label = [root](const char* name) {
        return dynamic_cast<QZ_TextLabel*>(root->findObject(name));
    };
    if (QZ_TextLabel* first = label("Message"))
    {
        first->setText(message ? message : "unspecified error");
        first->setFontSize(kFallbackFontSize);
    }
    if (QZ_TextLabel* second = label("Message2"))
    {
        second->setText(kSupportLine);
        second->setFontSize(kFallbackFontSize);
    }
    if (QZ_TextLabel* third = label("Message3"))
    {
        third->setText(processDescription.productName);
        third->setFontSize(kFallbackFontSize);
        // The label is kept so that it can be reached later without a search by name.
        fallbackMessageLabel = dynamic_cast<QZ_ViewControl*>(third);
    }
    if (centre)
        if (auto* pane = dynamic_cast<QZ_ViewControl*>(root->findObject("MsgPane")))
        {
            const QZ_Rect& r = root->getBounds();
            // Half the space left over goes on each side: in a root of 1000 by 700 the pane moves
            // by 200 and 150. A root smaller than the pane gives negative offsets, so the pane
            // sticks out evenly on both sides.
            pane->moveBy((r.w - 600.0f) * 0.5f, (r.h - 400.0f) * 0.5f, false, false);
        }
}

// Moves the skin so that the top left corner of its whole tree lies at origin, then gives the pane
// and both roots the tree's size. Without a loaded skin it returns an empty rectangle and changes
// nothing.
QZ_Rect QZ_ViewMan::fitEditorToSkin(const QZ_Point& origin)
{
    auto* top = editRoot ? dynamic_cast<QZ_ViewControl*>(editRoot->getFirstChild()) : nullptr;
    if (!top)
        return QZ_Rect{};
    // The tree's rectangle starts from the top control's own bounds and is then passed on to take
    // in its children. If it begins at x -10 and origin.x is 0, the move is +10.
    QZ_Rect tree = top->getBounds();
    top->getTreeBounds(&tree, false);
    top->moveBy(-(tree.x - origin.x), -(tree.y - origin.y), false, false);
    for (QZ_ViewControl* control : {editRootPane, editRoot, rootControl})
        if (control)
        {
            // Width and height are replaced, while each control keeps its own position.
            QZ_Rect r = control->getBounds();
            r.w = tree.w;
            r.h = tree.h;
            control->setBounds(r);
        }
    // The stored rectangles were measured against the former layout, so they are emptied.
    for (int i = 0; i < kNumDirtySlots; ++i)
        dirtySlots[i] = QZ_Rect{};
    return tree;
}

void QZ_ViewMan::loadSetupFile(int index)
{
    QZ_ScriptEntry* entry = getScriptEntry(index);
    if (!entry)
        return;
    std::string path;
    // Number 0 entries hold a bare file name that needs the scripts folder in front, and the name
    // is checked first. Refusing happens before anything is torn down, so the current skin stays
    // up.
    if (entry->themeNumber == 0)
    {
        if (!isPlainScriptName(entry->path))
        {
            QZ_STD::trace("WARNING: refusing script name '%s' (not a file of the scripts folder)", entry->path);
            return;
        }
        path = std::string(paths[kPathScripts] ? paths[kPathScripts] : "") + entry->path;
    }
    else
        path = entry->path;
    const std::int32_t theme = entry->themeNumber;

    // Drawing stays off while the old tree is deleted and the new one is built, because a draw in
    // between would meet a half-made skin. It has to be on again before the redraw at the end.
    absolutelyNoDrawing = true;
    resetEditRoot();
    currentTheme = theme;
    // A theme leaves the main setup path as it was; saveSetup identifies a theme by currentTheme
    // and uses this path for number 0 alone.
    if (theme == 0)
        setPath(kPathMainSetup, path.c_str());

    loadScriptFile(path.c_str(), editorAvailable ? 1 : 0, nullptr);

    // Without the editor the surrounding pane has no room to spare, so pane and roots shrink or
    // grow to the skin.
    if (!editorAvailable && editRoot && editRoot->getFirstChild())
    {
        const QZ_Rect& r = rootControl ? rootControl->getBounds() : QZ_Rect{};
        fitEditorToSkin(QZ_Point{r.x, r.y});
        if (editRootPane)
            editRootPane->setVisible(true, 0xFFFFFFFFu, true);
    }
    if (editRootPane)
        editRootPane->sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kViewInitialized, 0, &editorOpenCount);

    // The display and timer chains are rebuilt after loading, since the controls they are made
    // from have been replaced.
    QZ_STD::trace("done loading '%s'", paths[kPathMainSetup] ? paths[kPathMainSetup] : "");
    updateDisplayChain();
    updateTimerChain();
    absolutelyNoDrawing = false;
    setScale(getScale());
    scheduleModulatorActivityUpdate(true);
    redrawAll();
}

// --- the default skin -----------------------------------------------------------------------------------

void QZ_ViewMan::saveSetup()
{
    // The line written here is what readDefaultSetupName parses, so the two formats must stay the
    // same: THEME with a theme name, or INCLUDE with a bare file name.
    const std::string defaultPath = getDefaultSetupPath();
    // One line, saved whole: a failed write leaves the former default as it was.
    auto save = [&defaultPath](const std::string& line) {
        if (QZ_FileSaver::save(defaultPath, line.data(), line.size()))
            return true;
        QZ_STD::trace("couldn't write: '%s'", defaultPath.c_str());
        return false;
    };
    if (currentTheme != 0)
    {
        if (!scriptEntries)
        {
            QZ_STD::trace("No scripts, can't make default");
            return;
        }
        QZ_ScriptEntry* chosen = scriptEntries;
        for (QZ_ScriptEntry* entry = scriptEntries; entry; entry = entry->next)
        {
            chosen = entry;
            if (entry->themeNumber == currentTheme)
                break;
        }
        if (!save(std::string("THEME name='") + chosen->themeName + "'\n"))
            return;
        QZ_STD::trace("new default theme: '%s'", chosen->themeName);
        setPreference("AllViews", "DefaultSkin", chosen->themeName, 0, 1, true);
        return;
    }

    const char* mainSetup = paths[kPathMainSetup] ? paths[kPathMainSetup] : "";
    const std::string productScript =
        std::string(paths[kPathScripts] ? paths[kPathScripts] : "") + processDescription.productName + ".txt";
    // The product's own script is not accepted as the saved default, and the default-setup file
    // itself is turned away below, as it would otherwise include itself.
    if (productScript == mainSetup)
    {
        QZ_STD::trace("Couldn't make default: Editor opened on default theme...");
        return;
    }
    if (defaultPath == mainSetup)
        return;
    const char* fileName = getFileName(mainSetup);
    if (!save(std::string("INCLUDE filename='") + fileName + "'\n"))
        return;
    QZ_STD::trace("new default: '%s'", fileName);
    // The preference stores a theme name, which has to be looked up through the file name. It is
    // set after the file was saved, so a failed save leaves both as they were.
    for (QZ_ScriptEntry* entry = scriptEntries; entry; entry = entry->next)
        if (same(entry->path, fileName))
        {
            setPreference("AllViews", "DefaultSkin", entry->themeName, 0, 1, true);
            break;
        }
}

// --- the skin root --------------------------------------------------------------------------------------

namespace
{
// Controls deleted with their tree are not disposed, so their destructors tell nobody: every
// control of the tree says it goes (message 31) while it is still whole, and buttons, displays
// and selectors outside the tree drop the panes they point at. Walks with a stack, as deep
// sibling chains would overflow a recursion; the root's own siblings stay.
void announceTreeGoing(QZ_ViewControl* tree)
{
    std::vector<QZ_Tree*> pending{tree};
    while (!pending.empty())
    {
        QZ_Tree* node = pending.back();
        pending.pop_back();
        // The sibling is pushed before the child, so the child is taken first. A root with
        // children A and B, where A has a child A1, is visited as root, A, A1, B. Both links are
        // read before the message goes out, and nodes that are not controls are still walked
        // through.
        if (node != tree && node->getNext())
            pending.push_back(node->getNext());
        if (node->getFirstChild())
            pending.push_back(node->getFirstChild());
        if (auto* control = dynamic_cast<QZ_ViewControl*>(node))
            control->sendMessage(0, QZ_GuiMessage::kControlDeleted, 0, nullptr);
    }
}
} // namespace

// The caller owns the new root; resetEditRoot keeps it in editRoot and deletes it on the next
// reset.
QZ_ViewControl* QZ_ViewMan::createSkinRoot(const QZ_Rect& bounds)
{
    return new QZ_RootView(this, bounds);
}

void QZ_ViewMan::resetEditRoot()
{
    // Nothing the view manager holds may point into the tree that goes away.
    forgetEditTree();
    menuTarget = nullptr;
    if (editRoot)
    {
        QZ_ViewControl* old = editRoot;
        // The order matters: the tree is taken out of the pane first, then announced while its
        // controls still exist, and deleted last.
        old->unlink();
        announceTreeGoing(old);
        delete old;
        editRoot = nullptr;
    }
    // The info lines themselves stay, but their source may have been a control of the deleted
    // tree.
    for (QZ_ViewInfoLine& line : infoLines)
        line.source = nullptr;

    // The new root starts at 0, 0 with the pane's size, or empty when there is no pane. In that
    // case it is registered directly, as there is no parent to add it to.
    QZ_Rect bounds{};
    if (editRootPane)
    {
        bounds.w = editRootPane->getBounds().w;
        bounds.h = editRootPane->getBounds().h;
    }
    editRoot = createSkinRoot(bounds);
    if (editRootPane)
    {
        editRootPane->addControl(editRoot, 0xFFFFFFFFu, true);
        editRoot->moveToFront();
    }
    else
        registerControl(editRoot, false);
    updateDisplayChain();
}

// --- writing skins ----------------------------------------------------------------------------------------

void QZ_ViewMan::writeSkin()
{
    // Sent before any text is collected, so that what controls change in answer to it still gets
    // into the skin.
    if (editRoot)
        editRoot->sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kBeforeSkinWrite, 0, nullptr);
    QZ_STD::trace("saving to %s", currentScriptPath);
    if (!currentScriptPath[0])
    {
        QZ_STD::trace("Contact us - I'll have our support team assigned to you");
        return;
    }
    // All that follows goes into memory; the file on disk is first touched by the commit.
    SkinFileWriter writer(currentScriptPath);
    std::FILE* file = writer.get();
    if (!file)
    {
        QZ_STD::trace("Contact us - I'll have our support team assigned to you");
        return;
    }
    if (QZ_PreferencesView* view = getPreferencesView())
        view->writeDefaults(file);
    // The view manager sends, so that the first colour and graphic write their lines too.
    if (coloursHead)
    {
        writeBanner(file, kColoursTitle);
        sendMessage(QZ_GuiKind::kColour, QZ_GuiMessage::kWriteSkinLines, 0, file);
    }
    if (graphicsHead)
    {
        writeBanner(file, kGraphicsTitle);
        sendMessage(QZ_GuiKind::kGraphic, QZ_GuiMessage::kWriteSkinLines, 0, file);
    }
    if (auto* top = editRoot ? dynamic_cast<QZ_ViewControl*>(editRoot->getFirstChild()) : nullptr)
    {
        // Controls are written before properties because property lines refer to controls by name,
        // in the same order as the fallback skin uses. An empty skin gets neither section.
        writeBanner(file, kControlsTitle);
        top->writeControls(file);
        writeBanner(file, kPropertiesTitle);
        editRoot->sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kWriteControlLines, 0, file);
    }
    // Saves the counter for object ids along with the skin, so that it can be carried on after a
    // reload.
    std::fprintf(file, "\n\nV_PROPERTY name='ObjectInstance' id='0' value='%d'", nextObjectId);
    writer.commit();
    // Writing the skin ends the undo history: neither the open group nor earlier steps can be
    // undone afterwards. The timer chain is brought up to date after that.
    if (undoGroup || undoHistory)
    {
        flushUndoHistory();
        updateTimerChain();
    }
}

void QZ_ViewMan::writeSkinAs(QZ_ViewControl* control)
{
    if (!control)
        return;
    const std::size_t length = std::strlen(currentScriptPath);
    // The last four characters of the current path are cut off as its ".txt", so a shorter path
    // cannot be used. With Dark.txt loaded and a control named Knob, the result is DarkKnob.txt in
    // the same folder.
    if (length < 4 || !isSafeFileNamePart(control->getName()))
    {
        QZ_STD::trace("WARNING: can't save '%s' as a skin file of its own (unusable name)", control->getName());
        return;
    }
    const std::string path = std::string(currentScriptPath, length - 4) + control->getName() + ".txt";
    QZ_STD::trace("saving to %s", path.c_str());
    SkinFileWriter writer(path);
    std::FILE* file = writer.get();
    if (!file)
    {
        QZ_STD::trace("Contact us - I'll have our support team assigned to you");
        return;
    }
    if (auto* first = dynamic_cast<QZ_ViewControl*>(control->getFirstChild()))
    {
        // While the lines are written the control bears the marker as its name, so lines that name
        // it as parent hold the marker, which loadScriptFile can later replace with another
        // parent. The control itself is not written, as writing starts at its first child. The
        // real name must be put back before leaving this block.
        char name[QZ_GuiObject::kNameSize];
        QZ_STD::Strncpy(name, control->getName(), sizeof name);
        control->setName(kPlaceholder);
        writeBanner(file, kControlsTitleShort);
        first->writeControls(file);
        writeBanner(file, kPropertiesTitle);
        first->writeAllProperties(file);
        control->setName(name);
    }
    writer.commit();
}
