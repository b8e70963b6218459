// The text-drawing control base: font lookup and folder scan, font menus and properties.
#include "QZ_FontControl.h"

#include "QZ_Context.h"
#include "QZ_Directory.h"
#include "QZ_DirectoryIterator.h"
#include "QZ_Font.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformFolderWalk.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"

#include <cstring>

namespace
{
// The scan links its fonts here as siblings. The edit menu and the skin's "font" property pick
// from this chain, and each control keeps only a bare pointer into it, so no control may delete
// its font.
QZ_Font* fontListHead = nullptr;
QZ_Font* fontListTail = nullptr; // the scan adds here, not walking the list each time
std::int32_t fontControlCount = 0;

constexpr std::uint32_t kCheckable = 0x20000;
// Runs parallel to kMenuSizes by index: entry 9 is "18px" here and 18 there. Change both together,
// along with kNumMenuSizes.
constexpr const char* kMenuSizeTexts[QZ_FontControl::kNumMenuSizes] = {
    "6px", "7px", "8px", "9px", "10px", "11px", "12px", "13px", "14px", "18px", "22px", "28px", "36px", "48px", "72px"};
} // namespace

const float QZ_FontControl::kMenuSizes[kNumMenuSizes] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 22, 28, 36, 48, 72};

QZ_FontControl::QZ_FontControl(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    // Without an owner the member initialisers stand: alignments 1, size 9 and offset -2.
    if (owner)
    {
        alignment = owner->getIntPreference("Font", "FontAlignment", 0, 1, 2);
        verticalAlignment = owner->getIntPreference("Font", "FontVAlignment", 0, 1, 2);
        size = owner->getFloatPreference("Font", "FontSize", 0, 9.0f, 2);
        verticalOffset = owner->getFloatPreference("Font", "FontVOffset", 0, -2.0f, 2);
    }
    // Tested before the count goes up, so only the first control scans, and its owner's path
    // decides the list for all. Later controls do not scan again, even if the list came out empty.
    if (fontControlCount == 0)
        buildFontList(owner ? owner->getPath(QZ_ViewMan::kPathFonts) : nullptr);
    ++fontControlCount;
}

QZ_FontControl::~QZ_FontControl()
{
    if (--fontControlCount == 0)
    {
        delete fontListHead;
        // With the head null, findFont answers null until the next first control builds a new
        // list.
        fontListHead = nullptr;
    }
}

QZ_Font* QZ_FontControl::getFontList()
{
    return fontListHead;
}

std::int32_t QZ_FontControl::getInstanceCount()
{
    return fontControlCount;
}

QZ_Font* QZ_FontControl::findFont(const char* fontName)
{
    if (!fontListHead || !fontName)
        return nullptr;
    return dynamic_cast<QZ_Font*>(fontListHead->findObject(fontName));
}

// --- the font list ----------------------------------------------------------------------------------

void QZ_FontControl::buildFontList(const char* folder)
{
    // Drops no live list: the constructor calls this only at a count of 0, when the destructor has
    // already deleted the previous one.
    fontListHead = nullptr;
    if (!folder || !*folder)
        return;
    QZ_Directory fonts{QZ_String(folder)};
    // One walk serves the whole recursion, passed by reference, and is asked about each subfolder
    // within the depth limit.
    QZ_Platform::FolderWalk walk(folder, &QZ_STD::traceString);
    scanFolder(&fonts, 0, walk);
}

// Goes depth first and settles the ownership of each entry the iterator yields: folders and other
// files are deleted here, while a font file's entry is passed to its QZ_Font.
void QZ_FontControl::scanFolder(QZ_Directory* folder, int depth, QZ_Platform::FolderWalk& walk)
{
    QZ_DirectoryIterator entries(folder, nullptr);
    while (QZ_FileObject* entry = entries.next())
    {
        if (entry->getKind() == QZ_FileObject::kKindFolder)
        {
            QZ_String path;
            entry->getPath(path);
            // The Fonts folder itself is scanned at depth 0. A folder found at depth 7 is still
            // entered and scanned at depth 8, but those found there are not. The depth is tested
            // first, so the walk is not asked about folders beyond the limit.
            if (depth < kMaxFontFolderDepth && walk.enter(path.chars()))
            {
                // An entry that is already a directory object is scanned directly; otherwise a
                // temporary one is made from its path.
                if (auto* sub = dynamic_cast<QZ_Directory*>(entry))
                    scanFolder(sub, depth + 1, walk);
                else
                {
                    QZ_Directory sub2(path);
                    scanFolder(&sub2, depth + 1, walk);
                }
            }
            // Must come after the recursion, because sub points to this same object.
            delete entry;
            continue;
        }
        QZ_String path;
        entry->getPath(path);
        QZ_String extension;
        // A path without an extension is dropped too; case is ignored, so "TTF" passes.
        if (!path.getExtension(extension) || !extension.equalsIgnoreCase(QZ_String("ttf")))
        {
            delete entry;
            continue;
        }
        char fontName[QZ_GuiObject::kNameSize];
        QZ_Font::baseNameOf(path, fontName, sizeof fontName);
        // The entry now goes with the font and must not be deleted here, unlike in the two
        // branches above.
        auto* font = new QZ_Font(fontName, entry);
        // The tail is followed only when a head exists. After a rebuild it still holds an old
        // address until the first font replaces it.
        if (fontListHead)
            fontListTail->addSibling(font);
        else
            fontListHead = font;
        fontListTail = font;
    }
}

// --- drawing -----------------------------------------------------------------------------------------

void QZ_FontControl::applyFont(QZ_Context* context)
{
    if (!context)
        return;
    context->setFont(font);
    context->setFontSize(size);
}

// --- edit menu -----------------------------------------------------------------------------------------

void QZ_FontControl::beginFontEditMenu(const QZ_Point& point, bool standalone)
{
    if (standalone)
    {
        viewMan->beginMenu(this, point, kEditMenuKind);
        viewMan->addMenuItem(0, 0, name, 0, 0, nullptr);
    }
    // The qualified name bypasses virtual dispatch: a subclass's buildEditMenu calls this method,
    // so a virtual call would come back here without end. It passes false because the menu has
    // already been begun above.
    QZ_FontControl::buildEditMenu(point, false);
}

int QZ_FontControl::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);

    const int fonts = viewMan->addSubMenu(0, "Font", 0);
    for (QZ_Tree* node = fontListHead; node; node = node->getNext())
    {
        auto* each = dynamic_cast<QZ_Font*>(node);
        if (!each)
            continue;
        QZ_STD::trace("inserting %s", each->getName());
        const std::uint32_t checked = each == font ? QZ_MenuFlags::kChecked : 0u;
        // The font pointer itself travels as the entry's target, and handleMenuCommand casts it
        // back.
        viewMan->addMenuItem(fonts, kFontCommand, each->getName(), 0,
                             QZ_MenuFlags::kForSelection | kCheckable | checked, each);
    }
    const int sizes = viewMan->addSubMenu(0, "Font Size", 0);
    for (int i = 0; i < kNumMenuSizes; ++i)
    {
        // An exact comparison: size 9 ticks "9px", while 9.5 ticks nothing.
        const std::uint32_t checked = kMenuSizes[i] == size ? QZ_MenuFlags::kChecked : 0u;
        viewMan->addMenuItem(sizes, kFontSizeCommand, kMenuSizeTexts[i], 0,
                             QZ_MenuFlags::kForSelection | kCheckable | checked, const_cast<float*>(&kMenuSizes[i]));
    }
    return runEditMenu(standalone);
}

bool QZ_FontControl::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0)
        return true;
    // kFontSizeCommand is 65536 + 19, so its low 16 bits are also 19 and both commands pass here.
    // The high half, 1 for a size, tells them apart below.
    if (menuValue == kEditMenuKind && entry && (entry->value & 0xFFFF) == kFontCommand)
    {
        if ((static_cast<std::uint32_t>(entry->value) >> 16) == 1)
        {
            const float chosen = entry->target ? *static_cast<const float*>(entry->target) : size;
            setFontSize(chosen);
            QZ_STD::trace("oi, %s FontSize %f - %f", name, static_cast<double>(size), static_cast<double>(chosen));
            invalidate();
            return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
        }
        // Valid only because buildEditMenu stored a QZ_Font pointer as the target; another pointer
        // type there would break this cast.
        setFont(static_cast<QZ_Font*>(entry->target));
        invalidate();
        // As with the sizes: the answer of the base lets the choice reach every selected
        // font control.
        return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

// --- skin settings -----------------------------------------------------------------------------------

void QZ_FontControl::writeProperties(std::FILE* file)
{
    // Writes the font's name, from which setProperty finds the font again. A control without a
    // font writes no such line.
    if (file && font)
        std::fprintf(file, "\nPROPERTY control='%s' name='font' id='0' value='%s'", name, font->getName());
    QZ_ViewControl::writeProperties(file);
}

void QZ_FontControl::setProperty(const char* propertyName, int id, const char* value)
{
    if (propertyName && std::strcmp(propertyName, "font") == 0)
    {
        // An unknown name does not keep the old font: it sets null, and the trace reports it.
        setFont(findFont(value));
        if (!font)
            QZ_STD::trace("%s - Font unavailable: %s", name, value ? value : "");
    }
    QZ_ViewControl::setProperty(propertyName, id, value);
}

int QZ_FontControl::getProperties(QZ_PropertyDescriptor* table)
{
    // The base fills its entries first and returns their count; these four follow, so the caller's
    // table needs room for them as well.
    int n = QZ_ViewControl::getProperties(table);
    // Each entry holds the address of a member, so the table may be used only while this control
    // lives.
    table[n++] = {QZ_PropertyDescriptor::kFloat, "FontSize", nullptr, &size, 7.0f, 100.0f, 9.0f, 1.0f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "FontVOffset", nullptr, &verticalOffset, -20.0f, 20.0f, -2.0f, 1.0f, 0};
    table[n++] = {QZ_PropertyDescriptor::kInt, "FontAlignment", nullptr, &alignment, 0.0f, 2.0f, 1.0f, 1.0f, 0};
    table[n++] = {QZ_PropertyDescriptor::kInt, "FontVAlignment", nullptr, &verticalAlignment, 0.0f, 2.0f, 1.0f, 1.0f, 0};
    return n;
}

void QZ_FontControl::copyStyleTo(QZ_ViewControl* other)
{
    auto* target = dynamic_cast<QZ_FontControl*>(other);
    if (!target)
        return;
    target->alignment = alignment;
    target->verticalAlignment = verticalAlignment;
    target->size = size;
    target->verticalOffset = verticalOffset;
    // Only the font goes through its virtual setter; the numbers above are stored directly, so an
    // override of setFontSize or setFontAlignment is not called.
    target->setFont(font);
}
