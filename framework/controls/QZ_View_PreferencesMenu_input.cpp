// The preferences menu's presses, scrolling, value menus and skin settings.
#include "QZ_View_PreferencesMenu.h"

#include "QZ_GuiMessage.h"
#include "QZ_GuiObject.h"
#include "QZ_MenuItem.h"
#include "QZ_PreferencesView.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr std::uint32_t kCheckable = 0x20000;

bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

bool contains(const QZ_Rect& r, const QZ_Point& p)
{
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

// "left<delimiter>right" cut at the first delimiter; false without one. Each side keeps at
// most 31 characters.
bool split(const char* text, const char* delimiter, char (&left)[32], char (&right)[32])
{
    const char* at = std::strstr(text, delimiter);
    if (!at)
        return false;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(at - text), sizeof left - 1);
    std::memcpy(left, text, n);
    left[n] = 0;
    QZ_STD::Strncpy(right, at + std::strlen(delimiter), sizeof right);
    return true;
}
} // namespace

// --- presses and scrolling ------------------------------------------------------------------------------

void QZ_View_PreferencesMenu::mouseDoubleClick(const QZ_Point& point, int modifiers)
{
    mouseDown(point, modifiers);
}

bool QZ_View_PreferencesMenu::mouseDown(const QZ_Point& point, int /*modifiers*/)
{
    lastPress = point;
    currentEditPref = nullptr;
    for (const ValueCell& cell : valueCells)
    {
        if (!contains(cell.rect, point) || !cell.entry || cell.entry->uiKind == -1)
            continue;
        QZ_ViewPreferenceEntry* entry = cell.entry;
        currentEditPref = entry;
        if (!viewMan || !entry->options)
            return false;
        int current = 0;
        for (int k = 0; k < entry->numOptions; ++k)
            if (std::strncmp(entry->options[k], entry->value, 32) == 0)
            {
                current = k;
                break;
            }
        viewMan->beginMenu(this, point, 0);
        for (int k = 0; k < entry->numOptions; ++k)
            viewMan->addMenuItem(0, kValueCommand, displayOfValue(entry, entry->options[k]), 0,
                                 kCheckable | (k == current ? QZ_MenuFlags::kChecked : 0u),
                                 const_cast<char*>(entry->options[k]));
        return viewMan->runMenu();
    }
    const float x = point.x - bounds.x;
    if (x < getScrollBarX())
    {
        for (auto& group : groups)
            if (contains(group->expandButton, point))
                group->expanded = !group->expanded;
        invalidate();
        return false;
    }
    const HandleGeometry g = getHandleGeometry();
    const float y = point.y - bounds.y;
    if (y <= g.trackTop)
    {
        scrollOffset += getScrollPage();
        clampScrollOffset();
        invalidate();
        return false;
    }
    if (y >= g.downArrowTop)
    {
        scrollOffset -= getScrollPage();
        clampScrollOffset();
        invalidate();
        return false;
    }
    handleDrag = true;
    if (y >= g.handleTop && y <= g.handleTop + g.handleHeight)
        handleGrabOffset = y - g.handleTop;
    return true;
}

void QZ_View_PreferencesMenu::mouseDrag(const QZ_Point& point)
{
    if (!handleDrag)
        return;
    const float fromTop = point.y - bounds.y;
    if (!(std::fabs(fromTop) < 1.0e6f))
        return;
    const HandleGeometry g = getHandleGeometry();
    const float y = std::trunc(fromTop);
    if (y < g.trackTop || y > g.trackTop + g.trackLength)
        return;
    scrollOffset -= y - (g.handleTop + handleGrabOffset);
    invalidate();
}

void QZ_View_PreferencesMenu::mouseUp(const QZ_Point& /*point*/)
{
    handleDrag = false;
}

void QZ_View_PreferencesMenu::mouseWheel(float amount, int /*modifiers*/)
{
    const float scaled = amount * scrollSpeed;
    if (!(std::fabs(scaled) < 1.0e6f))
        return;
    const int step = static_cast<int>(scaled);
    if (getVisibleHeight() > getContentHeight())
        scrollOffset = 0.0f;
    else
    {
        if (step > 1)
            scrollOffset += static_cast<float>(step);
        else if (step < -1)
            scrollOffset -= static_cast<float>(-step);
        clampScrollOffset();
    }
    invalidate();
}

// --- value menus ----------------------------------------------------------------------------------------------

bool QZ_View_PreferencesMenu::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index == 0 || !entry)
        return true;
    if (menuValue == 0 && entry->value == kValueCommand)
    {
        if (!currentEditPref || currentEditPref->uiKind == -1)
        {
            QZ_STD::trace("ERROR!! Well, currentEditPref should not be null at this point..");
            return true;
        }
        applyValue(static_cast<const char*>(entry->target));
        return true;
    }
    const bool handled = QZ_FontControl::handleMenuCommand(point, menuValue, index, entry);
    if (isInEditMode())
    {
        layout();
        invalidate();
    }
    return handled;
}

void QZ_View_PreferencesMenu::applyValue(const char* value)
{
    QZ_ViewPreferenceEntry* edited = currentEditPref;
    if (!value || !viewMan || !edited)
        return;
    char section[kNameCapacity];
    char key[kNameCapacity];
    QZ_STD::Strncpy(section, edited->section, sizeof section);
    QZ_STD::Strncpy(key, edited->key, sizeof key);
    char chosen[kNameCapacity];
    QZ_STD::Strncpy(chosen, value, sizeof chosen);
    if (is(key, "Graphics Gamma"))
    {
        for (int k = 0; k < edited->numOptions && edited->options; ++k)
            if (std::strncmp(edited->options[k], chosen, 32) == 0)
                viewMan->setGraphicsGamma(k);
        return;
    }
    if (is(key, "DefaultUISize"))
    {
        for (int k = 0; k < QZ_ViewMan::kNumScales; ++k)
            if (is(QZ_ViewMan::getScaleName(k), chosen))
                viewMan->setScale(QZ_ViewMan::getScaleValue(k));
    }
    else if (is(key, "DefaultSkin"))
    {
        for (int i = 0; QZ_ScriptEntry* script = viewMan->getScriptEntry(i); ++i)
        {
            if (std::strncmp(script->themeName, chosen, sizeof script->themeName) != 0)
                continue;
            QZ_View_Interface* core = viewMan->getViewInterface();
            if (QZ_ParameterInfo* file = core ? core->findParameter("PCore", "GFile") : nullptr)
                core->view_setParameter(file->ParamID, script->themeName);
            viewMan->setCurrentScript(i);
            viewMan->setPreference(section, key, chosen, edited->id, edited->type, true);
            return;
        }
    }
    static_cast<QZ_IPreferencesStorage*>(viewMan)->setPreference(section, key, chosen, edited->id, edited->type, 1);
    if (is(key, "WireTransparency") || is(key, "WireWeight"))
        sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kWireLookChanged, 0, nullptr);
    viewMan->redrawAll();
}

// --- skin settings ----------------------------------------------------------------------------------------------

int QZ_View_PreferencesMenu::getProperties(QZ_PropertyDescriptor* table)
{
    int n = QZ_FontControl::getProperties(table);
    using D = QZ_PropertyDescriptor;
    table[n++] = {D::kFloat, "headerWidth", nullptr, &headerWidth, 1, 400, 200, 1, 0};
    table[n++] = {D::kFloat, "headerFontSize", nullptr, &headerFontSize, 10, 50, 10, 1, 0};
    table[n++] = {D::kFloat, "headerHeight", nullptr, &headerHeight, 10, 70, 10, 1, 0};
    table[n++] = {D::kInt, "padding", nullptr, &padding, 1, 30, 1, 1, 0};
    table[n++] = {D::kInt, "headerTextVOffset", nullptr, &headerTextVOffset, -30, 30, 0, 1, 0};
    table[n++] = {D::kInt, "nameTextAlignment", nullptr, &nameTextAlignment, 0, 2, 1, 1, 0};
    table[n++] = {D::kInt, "headerTextAlignment", nullptr, &headerTextAlignment, 0, 2, 1, 1, 0};
    table[n++] = {D::kInt, "valueTextAlignment", nullptr, &valueTextAlignment, 0, 2, 1, 1, 0};
    table[n++] = {D::kFloat, "gapYRow", nullptr, &gapYRow, 1, 50, 10, 1, 0};
    table[n++] = {D::kFloat, "gapXColumn", nullptr, &gapXColumn, 1, 100, 10, 1, 0};
    table[n++] = {D::kFloat, "rowHeightFactor", nullptr, &rowHeightFactor, 1, 10, 1.2f, 0.1f, 0};
    table[n++] = {D::kFloat, "propertyNameOffsetX", nullptr, &propertyNameOffsetX, 1, 300, 100, 1, 0};
    table[n++] = {D::kFloat, "valueWidth", nullptr, &valueWidth, 1, 300, 100, 1, 0};
    table[n++] = {D::kFloat, "propertyNameWidth", nullptr, &propertyNameWidth, 1, 300, 100, 1, 0};
    table[n++] = {D::kFloat, "scrollbarOffsetX", nullptr, &scrollbarOffsetX, 1, 100, 10, 1, 0};
    table[n++] = {D::kFloat, "scrollbarWidth", nullptr, &scrollbarWidth, 1, 100, 15, 1, 0};
    table[n++] = {D::kFloat, "expandButtonSizeFactor", nullptr, &expandButtonSizeFactor, 0.1f, 1, 0.8f, 0.1f, 0};
    table[n++] = {D::kFloat, "scrollSpeed", nullptr, &scrollSpeed, 1, 100, 1, 1, 0};
    table[n++] = {D::kBool, "showExpandButtons", nullptr, &showExpandButtons, 0, 1, 0, 1, 0};
    table[n++] = {D::kFloat, "HLUnderscoreLength", nullptr, &HLUnderscoreLength, 0, 300, 0, 1, 0};
    table[n++] = {D::kFloat, "HLUnderscoreOffsetY", nullptr, &HLUnderscoreOffsetY, -50, 50, 0, 1, 0};
    table[n++] = {D::kFloat, "HLUnderscoreWidth", nullptr, &HLUnderscoreWidth, 1, 10, 2, 0.1f, 0};
    return n;
}

void QZ_View_PreferencesMenu::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_FontControl::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    if (!value)
        value = "";
    const struct
    {
        const char* key;
        std::int32_t* field;
    } ints[] = {{"displayTextAlignment", &alignment},
                {"displayTextVAlignment", &verticalAlignment},
                {"nameTextAlignment", &nameTextAlignment},
                {"headerTextAlignment", &headerTextAlignment},
                {"valueTextAlignment", &valueTextAlignment},
                {"padding", &padding},
                {"headerTextVOffset", &headerTextVOffset}};
    for (const auto& f : ints)
        if (is(propertyName, f.key))
            QZ_STD::SScanf(value, "%d", f.field);
    if (is(propertyName, "showExpandButtons"))
    {
        int on = 0;
        if (QZ_STD::SScanf(value, "%d", &on) == 1)
            showExpandButtons = on != 0;
    }
    const struct
    {
        const char* key;
        float* field;
    } floats[] = {{"headerFontSize", &headerFontSize},
                  {"gapYRow", &gapYRow},
                  {"gapXColumn", &gapXColumn},
                  {"scrollbarOffsetX", &scrollbarOffsetX},
                  {"propertyNameOffsetX", &propertyNameOffsetX},
                  {"rowHeightFactor", &rowHeightFactor},
                  {"headerWidth", &headerWidth},
                  {"valueWidth", &valueWidth},
                  {"propertyNameWidth", &propertyNameWidth},
                  {"scrollSpeed", &scrollSpeed},
                  {"expandButtonSizeFactor", &expandButtonSizeFactor},
                  {"scrollbarWidth", &scrollbarWidth},
                  {"HLUnderscoreLength", &HLUnderscoreLength},
                  {"HLUnderscoreWidth", &HLUnderscoreWidth},
                  {"HLUnderscoreOffsetY", &HLUnderscoreOffsetY}};
    for (const auto& f : floats)
        if (is(propertyName, f.key))
            QZ_STD::SScanf(value, "%f", f.field);
    // Sizes, gaps and alignments divide, loop or index: keep them to their descriptors.
    clampProperty(propertyName);

    char left[32] = {};
    char right[32] = {};
    auto noArrow = [value]() {
        QZ_STD::trace("QZ_View_PreferencesMenu::setProperty no delimiter '->' found, will ignore: %s", value);
    };
    if (is(propertyName, "AddToGroup"))
    {
        if (!split(value, "->", left, right))
            noArrow();
        else if (PreferencesMenuGroup* group = findGroup(predefinedGroups, right))
            group->sections.emplace_back(left);
        else
        {
            auto added = std::make_unique<PreferencesMenuGroup>();
            std::memcpy(added->name, right, sizeof added->name);
            added->sections.emplace_back(left);
            predefinedGroups.push_back(std::move(added));
            QZ_STD::trace("AddToGroup predefinedGroups: %d", static_cast<int>(predefinedGroups.size()));
        }
    }
    else if (is(propertyName, "PreferenceDisplayName"))
    {
        if (!split(value, "->", left, right))
            noArrow();
        else
            setPreferenceDisplayName(left, right);
    }
    else if (is(propertyName, "ValueDisplayName"))
    {
        char key[32] = {};
        const char* colon = std::strchr(value, ':');
        if (!colon)
            QZ_STD::trace("QZ_View_PreferencesMenu::setProperty no delimiter ':' found, will ignore: %s", value);
        else if (!split(colon + 1, "->", left, right))
            noArrow();
        else
        {
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(colon - value), sizeof key - 1);
            std::memcpy(key, value, n);
            key[n] = 0;
            setValueDisplayName(key, left, right);
        }
    }
    else if (is(propertyName, "AddToGroupIgnoreList"))
    {
        groupIgnoreList.emplace_back(value);
        return;
    }
    else if (is(propertyName, "AddToPreferenceIgnoreList"))
    {
        preferenceIgnoreList.emplace_back(value);
        return;
    }
    else
    {
        layout();
        invalidate();
    }
}

void QZ_View_PreferencesMenu::writeProperties(std::FILE* file)
{
    QZ_FontControl::writeProperties(file);
    if (!file)
        return;
    const struct
    {
        const char* key;
        int value;
    } ints[] = {{"nameTextAlignment", nameTextAlignment}, {"headerTextAlignment", headerTextAlignment},
                {"valueTextAlignment", valueTextAlignment}, {"padding", padding},
                {"headerTextVOffset", headerTextVOffset},   {"showExpandButtons", showExpandButtons ? 1 : 0}};
    for (const auto& f : ints)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%d'", name, f.key, f.value);
    for (const auto& group : predefinedGroups)
        for (const std::string& section : group->sections)
            std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroup' id='0' value='%s->%s'", name,
                         section.c_str(), group->name);
    for (const DisplayName& record : preferenceDisplayNames)
        std::fprintf(file, "\nPROPERTY control='%s' name='PreferenceDisplayName' id='0' value='%s->%s'", name,
                     record.key, record.display);
    for (const ValueDisplayName& record : valueDisplayNames)
        std::fprintf(file, "\nPROPERTY control='%s' name='ValueDisplayName' id='0' value='%s:%s->%s'", name,
                     record.key, record.value, record.display);
    for (const std::string& section : groupIgnoreList)
        std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroupIgnoreList' id='0' value='%s'", name,
                     section.c_str());
    for (const std::string& key : preferenceIgnoreList)
        std::fprintf(file, "\nPROPERTY control='%s' name='AddToPreferenceIgnoreList' id='0' value='%s'", name,
                     key.c_str());
}
