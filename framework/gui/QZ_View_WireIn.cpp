// The input socket of patch cables: binding to a selector parameter, plugging by value,
// the mouse gestures, colours, preferences, menus and the raising of neighbour cables.
// The boss's part is in QZ_View_WireBoss.cpp, the cache worker in QZ_View_WireCache.cpp.
#include "QZ_View_Wires.h"

#include "QZ_Colour.h"
#include "QZ_ControlPort.h"
#include "QZ_GuiMessage.h"
#include "QZ_PlatformLasting.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PreferenceItem.h"
#include "QZ_PreferenceItemTables.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_SerializableDictionary.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_VectorMath.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Interface.h"
#include "QZ_ViewMan.h"
#include "QZ_WireDrawing.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Each type list holds one entry, and the third column of kInputPorts is its length. The first
// column is the port number that connectParameterPort and setParameterValue branch on: 0 selects
// the source, 1 and 2 carry texts.
constexpr std::int32_t kIntegerTypes[] = {k_integer};
constexpr std::int32_t kTextTypes[] = {k_complexText};
const QZ_PortDefinition kInputPorts[] = {
    {0, "Wire Param", 1, kIntegerTypes},
    {1, "WireSeqText", 1, kTextTypes},
    {2, "WireColourText", 1, kTextTypes},
};
// The order matters: draw uses entries 0 and 1 for the socket, and kWireSlot is the index of
// "Wire".
constexpr char kInputColours[][32] = {"Ring", "Inner", "Outer", "Wire"};
constexpr char kInputGraphics[][32] = {"WirePlug"};
constexpr int kWireSlot = 3;
// Slots in the scratch list of raised cables, the closing null included, so at most 127 cables
// fit.
constexpr int kMaxScratch = 128;
// Selector ranges beyond this are not parameters anyone could choose from.
constexpr int kMaxSourceNames = 65536;
// Both preference items and the look-ups in readPreferences and handleContextCommand use this
// section name, so a change here leaves values stored under the old name unread.
constexpr char kSection[] = "Wire In";

// readPreferences compares the stored text with kWeightNames, so a choice spelled differently
// there would be ignored and the weight would stay as it was.
char weightChoices[QZ_View_WireIn::kNumWeights][32] = {"thick", "slim", "line", "hair", "natural"};
char transparencyChoices[QZ_View_WireIn::kNumTransparencies][32] = {"solid", "see thru", "x-ray", "ghosted"};
QZ_PreferenceItem weightItem{kSection, "WireWeight", "slim", 0, QZ_PreferenceItems::kViewPreference,
                             weightChoices, QZ_View_WireIn::kNumWeights};
QZ_PreferenceItem transparencyItem{kSection, "WireTransparency", "see thru", 0, QZ_PreferenceItems::kViewPreference,
                                   transparencyChoices, QZ_View_WireIn::kNumTransparencies};

// The seed of the starting colours: the first input of the process seeds it with its address.
bool colourSeeded = false;
std::int64_t colourSeed = 0;

// Holds the inputs between constructor and destructor, in order of creation. Destruction, socket
// removal and the proxy loop test all walk this list, so an input must leave it before its memory
// goes.
std::vector<QZ_View_WireIn*>& liveInputs()
{
    // Lasting: an editor closed after the library's static destructors still leaves it.
    static QZ_Platform::Lasting<std::vector<QZ_View_WireIn*>> inputs;
    return *inputs;
}

QZ_Point centreOf(const QZ_Rect& r)
{
    return QZ_Point{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

bool inside(const QZ_Rect& r, const QZ_Point& p)
{
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

// The address of the type record identifies the class, which is what justifies the static_cast
// that callers do after this test. Null gives false.
bool isInput(const QZ_ViewControl* control)
{
    return control && control->getControlTypeInfo() == &QZ_View_WireIn::typeInfo;
}

bool isSocket(const QZ_ViewControl* control)
{
    return control && control->getControlTypeInfo() == &QZ_View_WireOut::typeInfo;
}

// A decimal integer; anything that is not one gives 0.
long decimal(const char* text)
{
    if (!text)
        return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end == text ? 0 : n;
}

// Wraps any number into 0 to kNumWireColours - 1. The remainder of a negative number is negative
// in C++, so -1 becomes kNumWireColours - 1 rather than an index before the table.
int colourIndexOf(long n)
{
    const long m = n % QZ_View_WireIn::kNumWireColours;
    return int(m < 0 ? m + QZ_View_WireIn::kNumWireColours : m);
}

float distanceToSegment(const QZ_Point& p, const QZ_Point& a, const QZ_Point& b)
{
    QZ_Point v;
    QZ_VectorMath::getShortestVecFromPointToLine(&p, &a, &b, &v);
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The list ends at the first null or after kMaxScratch slots, whichever comes first.
bool inScratch(QZ_ViewControl** scratch, const QZ_ViewControl* control)
{
    for (int i = 0; i < kMaxScratch && scratch[i]; ++i)
        if (scratch[i] == control)
            return true;
    return false;
}
} // namespace

const ControlTypeInfo QZ_View_WireIn::typeInfo = {"Wire In", 24, 24, 0x1700, &QZ_View_WireIn::create, nullptr,
                                                  static_cast<std::int32_t>(sizeof(QZ_View_WireIn))};

// A parent that is not a QZ_ViewMan gives a null viewMan, which is why many methods here test it
// before use. Missing bounds give the default 24 by 24 square.
QZ_ViewControl* QZ_View_WireIn::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    return new QZ_View_WireIn(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 24, 24});
}

QZ_View_WireIn::QZ_View_WireIn(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    // The counts 3, 4 and 1 are the lengths of kInputPorts, kInputColours and kInputGraphics, and
    // must change together with those tables.
    init(0, 3, kInputPorts, 0, nullptr, 4, kInputColours, 1, kInputGraphics, false);
    factory = &create;
    QZ_STD::snprintf(name, sizeof name, "WireIn %d", objectId);
    if (!colourSeeded)
    {
        colourSeeded = true;
        // The mask keeps 47 bits of the address, so the seed is never negative and neither is the
        // remainder taken from it below.
        colourSeed = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(this) & 0x7FFFFFFFFFFFull);
    }
    // Shifting drops the low four bits, so successive inputs start from different parts of the
    // address. A seed of 0x1230 gives 0x124, then 0x13, 2 and 1, where it stays because (1 >> 4) +
    // 1 is 1 again.
    colourSeed = (colourSeed >> 4) + 1;
    colourIndex = colourIndexOf(long(colourSeed % kNumWireColours));
    if (QZ_Colour* colour = QZ_Wires::getWireColourByIndex(viewMan, colourIndex))
        colours[kWireSlot] = colour;
    liveInputs().push_back(this);
}

// Queued jobs and the worker go first, while the tables and the colour map they belong with still
// exist; freeBossState releases those last.
QZ_View_WireIn::~QZ_View_WireIn()
{
    removeQueuedJobs();
    stopWireCacheWorker();
    std::vector<QZ_View_WireIn*>& inputs = liveInputs();
    // Taken out before the loop, so that the remaining inputs are told and this one is not, and so
    // that an empty list afterwards means this was the last input and the shared scratch context
    // can go.
    inputs.erase(std::remove(inputs.begin(), inputs.end(), this), inputs.end());
    for (QZ_View_WireIn* other : inputs)
        other->forgetInput(this);
    if (lastMenuInput == this)
        lastMenuInput = nullptr;
    if (inputs.empty())
        releaseScratchContext();
    freeBossState();
}

// The next input constructed after this seeds the sequence again with its own address.
void QZ_View_WireIn::resetColourSeed()
{
    colourSeeded = false;
    colourSeed = 0;
}

// A weight outside the table gets the width of the first entry, 9.
float QZ_View_WireIn::getWeightWidth(int weight)
{
    static constexpr float kWidths[kNumWeights] = {9.0f, 7.0f, 3.0f, 1.0f, 3.0f};
    return weight >= 0 && weight < kNumWeights ? kWidths[weight] : 9.0f;
}

QZ_WireLook QZ_View_WireIn::currentLook()
{
    return QZ_WireLook{wireTransparency, ambientLightOffset, roundness, lightNShadow, highLight};
}

// Drops the pointers this input holds to one being destroyed. A table row stays in place with a
// null input, so wireCount and the positions of the other rows do not change.
void QZ_View_WireIn::forgetInput(QZ_View_WireIn* gone)
{
    if (proxy == gone)
        proxy = nullptr;
    if (boss == gone)
        boss = nullptr;
    for (int i = 0; wireTable && i < wireCount; ++i)
        if (wireTable[i].input == gone)
            wireTable[i].input = nullptr;
}

// Clears the pointer in the inputs plugged into this socket; inputs with another source ignore the
// call.
void QZ_Wires::forgetSocket(QZ_View_WireOut* socket)
{
    for (QZ_View_WireIn* input : liveInputs())
        input->socketGone(socket);
}

// The parameter keeps its value here; just the pointer and the overlay entry go, so this is not an
// unplugging that the user would see as a changed selection.
void QZ_View_WireIn::socketGone(QZ_View_WireOut* socket)
{
    if (source != socket)
        return;
    source = nullptr;
    if (viewMan)
        viewMan->registerOverlay(this, false, 0);
}

// Leaves null pointers, a zero count and empty buffers behind. setParameterValue takes an empty
// buffer as a sign to ignore the text, and forgetInput skips a null table.
void QZ_View_WireIn::freeBossState()
{
    delete[] wireTable;
    wireTable = nullptr;
    wireCount = 0;
    delete colourMap;
    colourMap = nullptr;
    sequenceText.clear();
    colourText.clear();
}

// The index counts from minValue, so value 5 with a minimum of 2 has index 3. The result is null
// outside the names, and the pointer holds until connectParameterPort rebuilds the list.
const char* QZ_View_WireIn::getSourceName(int index) const
{
    return index >= 0 && index < int(sourceNames.size()) ? sourceNames[std::size_t(index)].data() : nullptr;
}

QZ_Colour* QZ_View_WireIn::getWireColourSlot() const
{
    return colours[kWireSlot];
}

// Changes the colour object alone; colourIndex keeps its number. Use applyWireColourIndex to
// change both.
void QZ_View_WireIn::setWireColour(QZ_Colour* colour)
{
    colours[kWireSlot] = colour;
}

// Stores the index unreduced, so callers wrap it with kNumWireColours first. If no colour is found
// the slot keeps its former one.
void QZ_View_WireIn::applyWireColourIndex(int index)
{
    colourIndex = index;
    if (QZ_Colour* colour = QZ_Wires::getWireColourByIndex(viewMan, index))
        colours[kWireSlot] = colour;
}

// setValue takes a pointer to a mutable float, so the value goes through a local copy.
void QZ_View_WireIn::setPortValue(int port, float value)
{
    float v = value;
    setValue(port, &v);
}

// With a group, the record becomes its child and the group comes back; without one, the record
// goes to the view manager and is itself returned. Without a parameter or view manager nothing is
// recorded and the argument comes back, which may be null. Call it before changing the value, as
// the callers here do.
QZ_UndoObject* QZ_View_WireIn::addParameterUndo(QZ_UndoObject* group)
{
    QZ_ParameterInfo* p = getPort(0)->ParamInfo;
    if (!p || !viewMan)
        return group;
    auto* record = new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this);
    if (group)
    {
        group->addChild(record);
        return group;
    }
    viewMan->addUndo(record);
    return record;
}

// --- binding and values --------------------------------------------------------------------------

void QZ_View_WireIn::connectParameterPort(int port, QZ_ParameterInfo* p)
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (port == 0)
    {
        // Cleared for any new binding, so a null or non-integer parameter leaves no names, and
        // setParameterValue then skips the socket search.
        sourceNames.clear();
        if (p && p->type == k_integer)
        {
            // Half the int range is used because float(INT_MAX) rounds up to a number that no
            // longer fits an int, while float(INT_MAX / 2) rounds to 1073741824, which does.
            minValue = int(std::clamp(p->minValue, float(INT_MIN / 2), float(INT_MAX / 2)));
            maxValue = int(std::clamp(p->maxValue, float(INT_MIN / 2), float(INT_MAX / 2)));
            defaultValue = int(std::clamp(p->defaultValue, float(INT_MIN / 2), float(INT_MAX / 2)));
            // Computed in long long, since even the clamped limits can lie 2147483648 apart, one
            // more than an int holds. A range of 0 to 3 gives 4 names; a maximum below the minimum
            // gives a count of 0 or less and no names.
            const long long count = static_cast<long long>(maxValue) - minValue + 1;
            if (count > kMaxSourceNames)
                QZ_STD::trace("WARNING! %s: %lld selector values, the first %d get names", name, count,
                              kMaxSourceNames);
            if (count > 0)
            {
                sourceNames.resize(std::size_t(std::min<long long>(count, kMaxSourceNames)));
                for (std::size_t i = 0; i < sourceNames.size(); ++i)
                {
                    std::array<char, 32>& entry = sourceNames[i];
                    entry.fill(0);
                    const float v = float(minValue + int(i));
                    if (core)
                        core->getParameterValueString(p->ParamID, &v, entry.data());
                    // Ends the name even if the call filled all 32 characters; the names are later
                    // read as C strings.
                    entry[31] = 0;
                }
            }
        }
    }
    else if ((port == 1 || port == 2) && p && p->type == k_complexText)
    {
        // At least 1, so the buffer is not empty and buffer.size() - 1 in setParameterValue cannot
        // wrap around.
        textCapacity = int(std::clamp(p->maxValue, 1.0f, float(INT_MAX / 2)));
        if (port == 1)
        {
            sequenceText.assign(std::size_t(textCapacity), 0);
            setTimer(true);
        }
        else
        {
            QZ_STD::trace("wireColourMap initialized");
            delete colourMap;
            colourMap = new QZ_SerializableDictionary(kColourMapEntries);
            colourText.assign(std::size_t(textCapacity), 0);
        }
    }
    QZ_ViewControl::connectParameterPort(port, p);
}

// Port 0 turns a value into a source socket and redraws the cable; ports 1 and 2 store a text and
// leave the resequencing to a pending flag. Setters in this class go through setPortValue and
// setValue instead of calling this directly.
void QZ_View_WireIn::setParameterValue(int port, float* value)
{
    QZ_ViewControl::setParameterValue(port, value);
    if (port == 0)
    {
        if (!value)
            return;
        // floor(x + 0.5): -1 stays -1 (truncation would make it 0).
        const double rounded = std::floor(double(*value) + 0.5);
        // Values outside the int range give 0, and so does NaN, because both comparisons are false
        // for it. 0 counts as unplugged below.
        currentValue = rounded >= double(INT_MIN) && rounded <= double(INT_MAX) ? int(rounded) : 0;
        if (!sourceNames.empty())
        {
            // With a minimum of 0, value 2 picks the third name, and for a name "LFO" the control
            // looked for is "Wire@LFO".
            const long long index = static_cast<long long>(currentValue) - minValue;
            source = nullptr;
            if (index >= 0 && index < static_cast<long long>(sourceNames.size()))
            {
                char socketName[64];
                QZ_STD::snprintf(socketName, sizeof socketName, "Wire@%s", sourceNames[std::size_t(index)].data());
                QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
                auto* found = root ? dynamic_cast<QZ_ViewControl*>(root->findObject(socketName)) : nullptr;
                source = isSocket(found) ? static_cast<QZ_View_WireOut*>(found) : nullptr;
            }
            // The value may arrive before its socket has been created; lookUpPendingSource
            // searches again when the view is initialized.
            if (!source && currentValue != 0)
                sourcePending = true;
        }
        // Called before the path is rebuilt and again after it, so a plugged cable repaints both
        // the area it leaves and the area it moves to.
        invalidateCable();
        if (wireWeight == kNaturalWeight && sequenced)
            startWireCacheUpdater();
        updateCablePath(true);
        if (currentValue != 0 && source)
        {
            applyWireColourIndex(colourIndex % kNumWireColours);
            if (viewMan)
                viewMan->registerOverlay(this, true, 0);
            // A chained input ends at another input's socket, so it leaves the colour of the
            // source alone.
            if (!proxy)
                source->setWireColour(getWireColourSlot());
        }
        else
        {
            if (viewMan)
                viewMan->registerOverlay(this, false, 0);
            // With value 0 or no socket found there is nothing to chain to, so a proxy must not
            // outlive the connection.
            proxy = nullptr;
        }
        invalidateCable();
        return;
    }
    if (port != 1 && port != 2)
        return;
    std::vector<char>& buffer = port == 1 ? sequenceText : colourText;
    if (buffer.empty())
        return;
    const char* text = reinterpret_cast<const char*>(value);
    // Our own buffer coming back through setValue is already in place.
    bool changed = false;
    if (text != buffer.data())
    {
        // strnlen stops at the buffer size, so a longer text is not read to its end. With a
        // 16-byte buffer, a text of 20 characters gives length 16 and kept 15, leaving one byte
        // for the terminator.
        const std::size_t length = text ? strnlen(text, buffer.size()) : 0;
        const std::size_t kept = std::min(length, buffer.size() - 1);
        if (length > kept)
            QZ_STD::trace("WARNING! %s: wire text of %d bytes or more cut to %d", name, int(length), int(kept));
        // Has to be computed before the fill below wipes the old text.
        changed = kept != strnlen(buffer.data(), buffer.size()) || std::memcmp(buffer.data(), text, kept) != 0;
        // Zeroing the whole buffer also supplies the terminator and removes the tail of a longer
        // old text.
        std::fill(buffer.begin(), buffer.end(), 0);
        if (kept)
            std::memcpy(buffer.data(), text, kept);
    }
    if (port == 1)
    {
        if (!buffer[0])
            QZ_STD::trace("empty wire sequence set");
        // An unchanged text (the core's echo of what the boss wrote) needs no new sequencing.
        if (!changed)
            return;
        // During a drag the wires are still changing, so a full resequencing is put off and just
        // the orphans are removed.
        if (!wireDragActive)
            resequencePending = true;
        else
            removeOrphanWires();
        return;
    }
    if (!buffer[0] || !changed)
        return;
    {
        // Paint jobs queued for this input are dropped under the job mutex before the colour map
        // they were queued with is replaced.
        boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
        QZ_Wires::removePaintWireJobsLocked(this);
    }
    if (colourMap)
    {
        // Cleared first, so that keys missing from the new text do not survive from the old one.
        colourMap->clear();
        colourMap->deserialize(std::string(buffer.data()));
    }
    if (!wireDragActive)
        resequencePending = true;
}

// --- path upkeep ------------------------------------------------------------------------------------

void QZ_View_WireIn::updateCablePath(bool rebuild)
{
    if (!source || freeEnd)
    {
        if (rebuild)
            pathCount = QZ_Wires::buildCablePath(path, cableStart, cableEnd);
        if (viewMan && pathCount > 0)
        {
            QZ_Rect r;
            QZ_Wires::getPathBounds(&r, path, pathCount);
            // Grown by 8 on each side, because the path is a centre line and the drawn cable is
            // wider. invalidateCable and getPaintBoundsInto use the same margin and should change
            // with it.
            r = QZ_Rect{r.x - 8.0f, r.y - 8.0f, r.w + 16.0f, r.h + 16.0f};
            viewMan->invalidateRect(&r);
        }
        return;
    }
    if (!rebuild)
        return;
    // A chained cable starts at the proxy's socket instead of the source, though both carry the
    // same value.
    cableStart = centreOf(proxy ? proxy->getBounds() : source->getBounds());
    cableEnd = centreOf(bounds);
    pathCount = QZ_Wires::buildCablePath(path, cableStart, cableEnd);
}

// Does nothing without a source, so it must be called before source is cleared if the old cable is
// to be repainted.
void QZ_View_WireIn::invalidateCable()
{
    if (!source || !viewMan || pathCount <= 0)
        return;
    QZ_Rect r;
    QZ_Wires::getPathBounds(&r, path, pathCount);
    r = QZ_Rect{r.x - 8.0f, r.y - 8.0f, r.w + 16.0f, r.h + 16.0f};
    viewMan->invalidateRect(&r);
}

void QZ_View_WireIn::boundsChanged()
{
    updateCablePath(true);
}

// Covers the cable when there is a path, and just the socket otherwise. A path of (10, 10) to (50,
// 30) with no sag would give x 2, y 2, width 56, height 36.
void QZ_View_WireIn::getPaintBoundsInto(QZ_Rect* out)
{
    if (!out)
    {
        QZ_STD::trace("Not funny! Do not pass NULL please!");
        return;
    }
    if (pathCount <= 0)
    {
        *out = bounds;
        return;
    }
    QZ_Wires::getPathBounds(out, path, pathCount);
    *out = QZ_Rect{out->x - 8.0f, out->y - 8.0f, out->w + 16.0f, out->h + 16.0f};
}

QZ_Rect QZ_View_WireIn::getPaintBounds()
{
    QZ_Rect r;
    getPaintBoundsInto(&r);
    return r;
}

// Hands out the input's own points, not a copy, so they change with the next rebuild. Either
// argument may be null.
void QZ_View_WireIn::getCablePath(QZ_Point** points, int* count)
{
    if (points)
        *points = path;
    if (count)
        *count = pathCount;
}

void QZ_View_WireIn::draw(QZ_Context* context)
{
    QZ_Wires::drawSocket(context, bounds, getGraphic(0), getColour(0), getColour(1));
}

// --- proxies ---------------------------------------------------------------------------------------------

bool QZ_View_WireIn::wouldCloseProxyLoop(const QZ_View_WireIn* candidate) const
{
    // Walking the candidate's chain reaches this input again: a loop. The walk is bounded by
    // the number of inputs, so an existing loop cannot hold it.
    std::size_t steps = liveInputs().size() + 1;
    for (const QZ_View_WireIn* w = candidate; w && steps; w = w->proxy, --steps)
        if (w == this)
            return true;
    // A chain without a loop visits no input twice, so with n inputs it ends with at least one of
    // the n + 1 steps left. Running out therefore means the candidate's chain already loops
    // without passing through this input.
    return steps == 0;
}

// A refused candidate leaves the former proxy in place; null simply removes the chaining.
void QZ_View_WireIn::setProxy(QZ_View_WireIn* candidate)
{
    if (candidate && wouldCloseProxyLoop(candidate))
    {
        QZ_STD::trace("WARNING! %s: chaining to %s would close a loop, skipped", name, candidate->getName());
        return;
    }
    proxy = candidate;
}

// --- gestures ----------------------------------------------------------------------------------------

bool QZ_View_WireIn::mouseDown(const QZ_Point& point, int modifiers)
{
    newCableDrag = false;
    freeEnd = false;
    mouseDownTime = boost::posix_time::microsec_clock::local_time();
    const QZ_ParameterInfo* p = getPort(0)->ParamInfo;
    if (!p || p->type != k_integer)
        return false;
    if (modifiers & QZ_Platform::kModifierContext)
    {
        std::vector<MenuEntry> entries;
        buildContextMenuEntries(&entries);
        return runWireMenu(point, entries);
    }
    wireDragActive = true;
    dragging = true;
    cloneDrag = false;
    if (source)
    {
        if (modifiers & QZ_Platform::kModifierShift)
        {
            QZ_STD::trace("cloning Wire form source");
            cloneDrag = true;
            nextWireColour();
            // nextWireColour goes through setProperty, which can reach the boss, so source is
            // tested again afterwards.
            return source ? source->mouseDown(point, modifiers) : false;
        }
        source->setWireColour(getWireColourSlot());
        // The socket plugs whatever is under the release point with its own colour index.
        source->setColourIndex(colourIndex);
    }
    else
    {
        newCableDrag = true;
        // A proxy left from an earlier connection would otherwise be taken as the start of the new
        // cable.
        proxy = nullptr;
        nextWireColour();
    }
    QZ_Rect r = bounds;
    if (newCableDrag)
    {
        if (viewMan)
            viewMan->registerOverlay(this, true, 0);
    }
    else
    {
        // The far end stays at the proxy or source while this end follows the mouse. freeEnd makes
        // updateCablePath keep these points instead of snapping back to the socket centres.
        r = proxy ? proxy->getBounds() : source->getBounds();
        freeEnd = true;
    }
    cableStart = centreOf(r);
    cableEnd = point;
    return true;
}

// A clone drag belongs to the socket. Otherwise the old area is invalidated before cableEnd moves,
// and the second call rebuilds and invalidates the new one.
void QZ_View_WireIn::mouseDrag(const QZ_Point& point)
{
    if (source && cloneDrag)
    {
        source->mouseDrag(point);
        return;
    }
    updateCablePath(false);
    cableEnd = point;
    updateCablePath(true);
}

// Finishes the drag in stages: the socket gets the release first, then an existing cable is
// recoloured, moved or unplugged, and last a new cable is plugged. wireDragActive stays set until
// the end, so texts written meanwhile do not request a resequencing.
void QZ_View_WireIn::mouseUp(const QZ_Point& point)
{
    freeEnd = false;
    dragging = false;
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    QZ_ViewControl* target = root ? root->getControlInPoint(point, false, nullptr) : nullptr;
    bool toStepFive = !source;
    if (source)
    {
        // The target already has this source, so the socket is not asked to plug it again. With
        // target null, the code below treats the release as a drop on nothing and unplugs this
        // input.
        if (isInput(target) && target != this && static_cast<QZ_View_WireIn*>(target)->source == source)
        {
            QZ_STD::trace("circular, eh?");
            target = nullptr;
        }
        else
        {
            source->mouseUp(point);
            // Set again after the socket has handled its own release, since the rest of this
            // method still counts as part of the drag.
            wireDragActive = true;
            if (cloneDrag)
            {
                wireDragActive = false;
                return;
            }
        }
    }
    if (source && inside(bounds, point))
    {
        const auto now = boost::posix_time::microsec_clock::local_time();
        // A press and release within 250 ms on the own socket is a click, which changes the
        // colour. A chained input keeps its colour.
        if (!mouseDownTime.is_not_a_date_time() && now - mouseDownTime < boost::posix_time::milliseconds(250) &&
            !proxy)
        {
            const int before = colourIndex;
            // The next colour by counter may equal the present one, so it tries again. The limit
            // is needed because a colour saved in the map can come back on each try.
            for (int i = 0; i < kNumWireColours && colourIndex == before; ++i)
                nextWireColour();
        }
        invalidateCable();
        updateCablePath(true);
        invalidateCable();
        toStepFive = true;
    }
    else if (source)
    {
        if (isInput(target))
        {
            auto* input = static_cast<QZ_View_WireIn*>(target);
            // Sent while proxy is still set, because the receiving input reads it in
            // handleUnplugMessage to take over this input's place in the chain. Inputs chained to
            // this one use the target to find their new proxy.
            sendMessage(0, QZ_GuiMessage::kWireUnplugged, 0, input);
            char index[16];
            QZ_STD::snprintf(index, sizeof index, "%d", colourIndex);
            // The cable keeps its colour when its end moves to another input.
            input->setProperty("WireColor", 0, index);
        }
        else
            sendMessage(0, QZ_GuiMessage::kWireUnplugged, 0, nullptr);
        // Both pointers go before the value, so that setting 0 below finds no old connection to
        // redraw.
        source = nullptr;
        proxy = nullptr;
        setPortValue(0, 0.0f);
        setProperty("WireColor", 0, nullptr);
    }
    if (toStepFive)
    {
        // Applies when the source was already gone at release although the drag began on an
        // existing cable.
        if (!newCableDrag && !inside(bounds, point))
        {
            QZ_STD::trace("we dragged the cable somewhere else... disconnecting");
            source = nullptr;
            setPortValue(0, 0.0f);
            setProperty("WireColor", 0, nullptr);
        }
        if (newCableDrag)
        {
            updateCablePath(true);
            char index[16];
            if (isSocket(target))
            {
                proxy = nullptr;
                char socketName[QZ_GuiObject::kNameSize];
                QZ_STD::Strncpy(socketName, target->getName(), sizeof socketName);
                // The colour number is written to text before "WireUp!" runs, so the colour chosen
                // at mouse down is the one sent, whatever the plugging does to colourIndex.
                QZ_STD::snprintf(index, sizeof index, "%d", colourIndex);
                setProperty("WireUp!", 0, socketName);
                setProperty("WireColor", 0, index);
            }
            else if (isInput(target) && target != this)
            {
                auto* input = static_cast<QZ_View_WireIn*>(target);
                if (input->source)
                {
                    // The proxy is set before the value, because setParameterValue reads it for
                    // the start of the cable and to leave the source's colour alone. If setProxy
                    // refuses, the cable still goes to the same source, drawn from its socket.
                    setProxy(input);
                    char socketName[QZ_GuiObject::kNameSize];
                    QZ_STD::Strncpy(socketName, input->source->getName(), sizeof socketName);
                    QZ_STD::snprintf(index, sizeof index, "%d", input->colourIndex);
                    setProperty("WireUp!", 0, socketName);
                    setProperty("WireColor", 0, index);
                }
            }
            // mouseDown registered the overlay for the new cable, so a drag that ended on nothing
            // has to take it back.
            if (!source && viewMan)
                viewMan->registerOverlay(this, false, 0);
        }
    }
    if (boss)
        boss->notifyBossAboutWireChange(this);
    wireDragActive = false;
}

void QZ_View_WireIn::mouseDoubleClick(const QZ_Point& /*point*/, int /*modifiers*/)
{
    if (!getPort(0)->ParamInfo || !source)
        return;
    // Has to come before the value is set to 0, which clears the source that invalidateCable
    // needs.
    invalidateCable();
    if (viewMan)
        viewMan->registerOverlay(this, false, 0);
    setPortValue(0, 0.0f);
    setProperty("WireColor", 0, nullptr);
}

// --- colours and properties -------------------------------------------------------------------------------

void QZ_View_WireIn::nextWireColour()
{
    ++wireColourCounter;
    int index = wireColourCounter % kNumWireColours;
    if (colourMap && !sequenced && colourMap->hasKey(wireId))
        index = colourIndexOf(decimal(colourMap->get(wireId).c_str()));
    colourIndex = index;
    QZ_Colour* colour = QZ_Wires::getWireColourByIndex(viewMan, index);
    if (source)
    {
        source->setWireColour(colour);
        char text[16];
        QZ_STD::snprintf(text, sizeof text, "%d", colourIndex);
        setProperty("WireColor", 0, text);
    }
    else
        colours[kWireSlot] = colour;
}

// "WireUp!" plugs by socket name and "WireColor" sets or, with null, removes the colour; other
// names end with the base class. Gestures, messages and saved colours all come through here, so
// the boss hears of changes from one place.
void QZ_View_WireIn::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_ViewControl::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    if (std::strcmp(propertyName, "WireUp!") == 0)
    {
        // Only names of the form "Wire@" + source name can match.
        if (!sourceNames.empty() && value && strnlen(value, 5) == 5)
        {
            for (std::size_t i = 0; i < sourceNames.size(); ++i)
                if (std::strncmp(value + 5, sourceNames[i].data(), 32) == 0)
                {
                    // Recorded before the value changes, so the undo record is made while the old
                    // value is still set.
                    if (getPort(0)->ParamInfo)
                        addParameterUndo(nullptr);
                    setPortValue(0, float(minValue + int(i)));
                    break;
                }
        }
        if (boss)
            boss->notifyBossAboutWireChange(this);
        return;
    }
    if (std::strcmp(propertyName, "WireColor") != 0)
        return;
    if (!value)
    {
        if (boss)
            boss->notifyBossAboutWireColourRemoval(this);
        else
            QZ_STD::trace("ALERT! %s inValue is NULL for %s", name, "WireColor");
        return;
    }
    // Text that is not a number gives colour 0, and numbers past the last colour wrap around.
    const int index = colourIndexOf(decimal(value));
    colourIndex = index;
    colours[kWireSlot] = QZ_Wires::getWireColourByIndex(viewMan, index);
    // Natural-weight wires in a sequence are painted from a cache, which has to be rendered again
    // in the new colour.
    if (wireWeight == kNaturalWeight && sequenced)
        startWireCacheUpdater();
    invalidateCable();
    if (boss && sequenced)
        boss->notifyBossAboutWireColour(this);
    if (!boss)
        searchBoss();
}

// The base class fills its rows first and these four follow, so the table needs room for four more
// than the base count. The rows point at the members themselves.
int QZ_View_WireIn::getProperties(QZ_PropertyDescriptor* table)
{
    int n = QZ_ViewControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kFloat, "AmbientLightOffset", nullptr, &ambientLightOffset, 0, 1, 0.05f, 0.01f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "Roundness", nullptr, &roundness, 0, 1, 0.35f, 0.01f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "LightNShadow", nullptr, &lightNShadow, 0, 1, 0.35f, 0.01f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "HighLight", nullptr, &highLight, 0, 1, 0.18f, 0.01f, 0};
    return n;
}

void QZ_View_WireIn::getPreferenceItems(QZ_PreferenceItemList* list)
{
    if (!list)
        return;
    list->push_back(&weightItem);
    list->push_back(&transparencyItem);
}

// A missing entry or a text that matches no name leaves the current setting alone.
void QZ_View_WireIn::readPreferences()
{
    if (viewMan)
    {
        if (QZ_PreferenceEntry* entry = viewMan->getPreference(kSection, "WireWeight", 0))
            for (int i = 0; i < kNumWeights; ++i)
                if (std::strncmp(entry->value, kWeightNames[i], sizeof entry->value) == 0)
                    wireWeight = i;
        if (QZ_PreferenceEntry* entry = viewMan->getPreference(kSection, "WireTransparency", 0))
            for (int i = 0; i < kNumTransparencies; ++i)
                if (std::strncmp(entry->value, kTransparencyNames[i], sizeof entry->value) == 0)
                    wireTransparency = i;
    }
    if (wireWeight == kNaturalWeight && sequenced)
        startWireCacheUpdater();
    invalidateCable();
}

// --- messages ------------------------------------------------------------------------------------------------

void QZ_View_WireIn::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    QZ_ViewControl::receiveMessage(sender, type, value, data);
    switch (type)
    {
    case QZ_GuiMessage::kViewInitialized:
        if (getPort(1)->ParamInfo)
        {
            delete[] wireTable;
            wireTable = nullptr;
            // The boss counts itself as 1, and the 99 in the message makes each receiving input
            // add one. The table is then allocated at that size and filled by a second message,
            // whose value tells receivers how many rows there are.
            wireCount = 1;
            sendMessage(0, QZ_GuiMessage::kWireCount, 99, &wireCount);
            wireTable = new QZ_WireTableEntry[std::size_t(wireCount)]();
            const int count = wireCount;
            // The boss registers itself by a direct call, ahead of the others.
            receiveMessage(this, QZ_GuiMessage::kWireTable, count, wireTable);
            sendMessage(0, QZ_GuiMessage::kWireTable, count, wireTable);
        }
        // A saved colour is applied as a property; an input without one takes the next colour of
        // the counter.
        if (colourMap && wireId[0] && colourMap->hasKey(wireId))
            setProperty("WireColor", 0, colourMap->get(wireId).c_str());
        else
        {
            ++wireColourCounter;
            applyWireColourIndex(wireColourCounter % kNumWireColours);
        }
        readPreferences();
        // Done before the sequencing, so that sockets missing when the value was set are plugged
        // by then.
        lookUpPendingSource();
        reSequenceWires();
        break;
    case QZ_GuiMessage::kWireCount:
        // 99 counts all inputs; with any other value just those plugged into the sending socket
        // are counted, so a socket can ask how many cables it feeds.
        if (data && (value == 99 || (sender && sender == source)))
            ++*static_cast<std::int32_t*>(data);
        break;
    case QZ_GuiMessage::kFindWireBoss:
        if (data && (getPort(1)->ParamInfo || getPort(2)->ParamInfo))
        {
            auto** slot = static_cast<QZ_View_WireIn**>(data);
            // The first input with a text parameter takes the slot. A second one is reported and
            // does not replace it.
            if (!*slot)
                *slot = this;
            else if (*slot != this)
                QZ_STD::trace("ALERT: Multiple Wirebosses!");
        }
        break;
    case QZ_GuiMessage::kWireTable:
        registerWithBoss(dynamic_cast<QZ_View_WireIn*>(sender), static_cast<QZ_WireTableEntry*>(data), value);
        break;
    case QZ_GuiMessage::kWireTarget:
        // A message from the own source moves the cable to the socket named in data, or unplugs it
        // when data is null. Other senders are ignored.
        if (sender && sender == source)
        {
            if (!data)
                unplugByMessage();
            else
            {
                char socketName[QZ_GuiObject::kNameSize] = {};
                QZ_STD::Strncpy(socketName, static_cast<const char*>(data), sizeof socketName);
                setProperty("WireUp!", 0, socketName);
                if (source)
                    source->setWireColour(QZ_Wires::getWireColourByIndex(viewMan, colourIndex % kNumWireColours));
            }
        }
        break;
    case QZ_GuiMessage::kWireUnplugged:
        handleUnplugMessage(dynamic_cast<QZ_View_WireIn*>(sender), static_cast<QZ_View_WireIn*>(data));
        break;
    case QZ_GuiMessage::kWireLookChanged:
        readPreferences();
        break;
    default: break;
    }
}

void QZ_View_WireIn::unplugByMessage()
{
    if (getPort(0)->ParamInfo)
        addParameterUndo(nullptr);
    setPortValue(0, 0.0f);
    setProperty("WireColor", 0, nullptr);
}

// Keeps proxy chains whole when an input's cable is pulled off or moved. Say B is chained to A,
// and A's end is dropped on C: B sees that the sender is its proxy and chains to C instead, while
// C sees itself as the target and takes over A's former proxy, if it had one.
void QZ_View_WireIn::handleUnplugMessage(QZ_View_WireIn* sender, QZ_View_WireIn* data)
{
    if (!sender)
        return;
    if (sender == proxy)
    {
        // A drop on nothing, on this input, or on one whose chain leads back here leaves no new
        // proxy, and this input is unplugged below.
        QZ_View_WireIn* next = data && data != this && !wouldCloseProxyLoop(data) ? data : nullptr;
        if (next)
        {
            QZ_STD::trace("from %s", proxy->getName());
            proxy = next;
            QZ_STD::trace("to %s", proxy->getName());
            if (proxy->currentValue != currentValue)
                QZ_STD::trace("Proxy error!?! %s %d <-> %s %d", proxy->getName(), proxy->currentValue, name,
                              currentValue);
            // Plugged again by name, so that the parameter value follows the new proxy's source.
            // Without a source there is nothing to follow, and the code falls through to
            // unplugging.
            source = proxy->source;
            if (source)
            {
                char socketName[QZ_GuiObject::kNameSize];
                QZ_STD::Strncpy(socketName, source->getName(), sizeof socketName);
                setProperty("WireUp!", 0, socketName);
                return;
            }
        }
        proxy = nullptr;
        source = nullptr;
        unplugByMessage();
    }
    else if (data == this)
    {
        QZ_View_WireIn* taken = sender->proxy;
        if (taken != this)
            setProxy(taken);
        if (proxy && proxy->currentValue != currentValue)
            QZ_STD::trace("Proxy error? %s %d <-> %s %d", proxy->getName(), proxy->currentValue, name, currentValue);
    }
    else
        return;
    updateCablePath(true);
    invalidateCable();
}

// Second attempt for a value whose socket was not found when it was set. It repeats the name
// search of setParameterValue but leaves the value and colour as they are.
void QZ_View_WireIn::lookUpPendingSource()
{
    if (!sourcePending)
        return;
    const long long index = static_cast<long long>(currentValue) - minValue;
    if (index < 0 || index >= static_cast<long long>(sourceNames.size()))
        return;
    char socketName[64];
    QZ_STD::snprintf(socketName, sizeof socketName, "Wire@%s", sourceNames[std::size_t(index)].data());
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    auto* found = root ? dynamic_cast<QZ_ViewControl*>(root->findObject(socketName)) : nullptr;
    if (!isSocket(found))
    {
        QZ_STD::trace("oopsie, still no Wiresource: %s - %s", name, socketName);
        return;
    }
    source = static_cast<QZ_View_WireOut*>(found);
    updateCablePath(true);
    invalidateCable();
    if (viewMan)
        viewMan->registerOverlay(this, currentValue != 0, 0);
}

// --- raising neighbour cables ---------------------------------------------------------------------------------

void QZ_View_WireIn::overlayListChanged(QZ_ViewControl** overlays, QZ_ViewControl** scratch, bool added, int chained)
{
    if (!overlays || !scratch)
        return;
    if (!added)
    {
        scratch[0] = nullptr;
        return;
    }
    if (chained && inScratch(scratch, this))
    {
        scratch[0] = nullptr;
        return;
    }
    raiseNeighbourCable(overlays, scratch);
}

// Looks for the first other plugged cable whose middle part passes within 20 units of either end
// of this one, and registers it again as an overlay.
void QZ_View_WireIn::raiseNeighbourCable(QZ_ViewControl** overlays, QZ_ViewControl** scratch)
{
    if (pathCount <= 0)
        return;
    const QZ_Point& head = path[0];
    const QZ_Point& tail = path[pathCount - 1];
    QZ_View_WireIn* found = nullptr;
    int i = 0;
    for (; i < QZ_ViewMan::kMaxOverlays && overlays[i] && !found; ++i)
    {
        QZ_ViewControl* entry = overlays[i];
        if (entry == this || !isInput(entry))
            continue;
        auto* other = static_cast<QZ_View_WireIn*>(entry);
        if (!other->source)
            continue;
        QZ_Point* points = nullptr;
        int count = 0;
        other->getCablePath(&points, &count);
        if (!points)
        {
            QZ_STD::trace("path is NULL. can't be right");
            return;
        }
        // The first and last segments are left out, because cables sharing a socket meet there.
        // With 6 points, j runs from 1 to 3 and tests segments 1-2, 2-3 and 3-4; with fewer than 4
        // points nothing is tested.
        for (int j = 1; j <= count - 3; ++j)
            if (distanceToSegment(head, points[j], points[j + 1]) < 20.0f ||
                distanceToSegment(tail, points[j], points[j + 1]) < 20.0f)
            {
                found = other;
                break;
            }
    }
    if (!found)
    {
        if (i >= QZ_ViewMan::kMaxOverlays)
            scratch[0] = nullptr;
        return;
    }
    // Already listed, so it is registered again without a second entry.
    if (inScratch(scratch, found))
    {
        viewMan->registerOverlay(found, true, 1);
        return;
    }
    int free = 0;
    while (free < kMaxScratch && scratch[free])
        ++free;
    // Two slots are needed, for the cable and for the closing null: 126 still fits, writing slots
    // 126 and 127, while 127 does not.
    if (free >= kMaxScratch - 1)
    {
        scratch[0] = nullptr;
        QZ_STD::trace("last-swapped-list is full. will clear it and return");
        return;
    }
    scratch[free] = found;
    scratch[free + 1] = nullptr;
    viewMan->registerOverlay(found, true, 1);
}

// --- menus ------------------------------------------------------------------------------------------------

int QZ_View_WireIn::addSourceMenuItems(std::vector<MenuEntry>* entries)
{
    lastMenuInput = this;
    if (!entries || !getPort(0)->ParamInfo || static_cast<long long>(maxValue) - minValue >= kMaxMenuValues)
        return 0;
    int ticked = 0;
    for (int v = minValue; v <= maxValue; ++v)
    {
        const bool tick = v == currentValue;
        const char* text = getSourceName(v - minValue);
        // The offset from minValue sits above bit 16 and the kind below it. With minimum 1, value
        // 3 is stored as offset 2, and handleContextCommand adds the minimum again.
        entries->push_back(MenuEntry{((v - minValue) << 16) + kKindValueChoice, tick ? 0x60000u : 0x20000u,
                                     text ? text : ""});
        if (tick)
            ticked = int(entries->size());
    }
    return ticked;
}

// The item numbers start at kWeightItemBase and kTransparencyItemBase, so that
// handleContextCommand can tell the two groups apart by range although they share a kind.
void QZ_View_WireIn::buildContextMenuEntries(std::vector<MenuEntry>* entries)
{
    if (!entries)
        return;
    addSourceMenuItems(entries);
    entries->push_back(MenuEntry{0, 0x80000u, "-"});
    for (int i = 0; i < kNumWeights; ++i)
        entries->push_back(MenuEntry{((kWeightItemBase + i) << 16) + kKindCommand,
                                     i == wireWeight ? 0x60000u : 0x20000u, kWeightNames[i]});
    entries->push_back(MenuEntry{0, 0x80000u, "-"});
    for (int i = 0; i < kNumTransparencies; ++i)
        entries->push_back(MenuEntry{((kTransparencyItemBase + i) << 16) + kKindCommand,
                                     i == wireTransparency ? 0x60000u : 0x20000u, kTransparencyNames[i]});
    entries->push_back(MenuEntry{0, 0x80000u, "-"});
}

bool QZ_View_WireIn::runWireMenu(const QZ_Point& point, const std::vector<MenuEntry>& entries)
{
    if (!viewMan)
        return false;
    viewMan->beginMenu(this, point, 0);
    for (const MenuEntry& entry : entries)
    {
        // Separators are recognised by their text, not by their flags or id.
        const bool separator = entry.text == "-";
        viewMan->addMenuItem(0, entry.id, entry.text.c_str(), 0,
                             separator ? QZ_MenuFlags::kSeparator : entry.flags | QZ_MenuFlags::kOwnedText, nullptr);
    }
    return viewMan->runMenu();
}

int QZ_View_WireIn::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    beginEditMenu(point, standalone);
    viewMan->addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    // The clones are copied from the connected socket, so the item appears just when there is one.
    // Its id is the one handleMenuCommand compares with.
    if (source)
        viewMan->addMenuItem(0, (1 << 16) + kKindCommand, "Create WireSource clones", 0, 0, nullptr);
    return runEditMenu(standalone);
}

// Menu value 0 is the menu opened by runWireMenu. Whatever neither branch takes goes on to the
// base class.
bool QZ_View_WireIn::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    if (index != 0 && entry)
    {
        if (menuValue == 0 && handleContextCommand(entry->value))
            return true;
        if (menuValue == kEditMenuKind && entry->value == (1 << 16) + kKindCommand)
        {
            createSourceClones();
            return true;
        }
    }
    return QZ_ViewControl::handleMenuCommand(point, menuValue, index, entry);
}

bool QZ_View_WireIn::handleContextCommand(int itemId)
{
    const int kind = itemId & 0xFFFF;
    const int k = itemId >> 16;
    if (kind == kKindValueChoice)
    {
        const int v = k + minValue;
        // Choosing the ticked value counts as handled but leaves no undo record.
        if (v == currentValue)
            return true;
        if (getPort(0)->ParamInfo)
            addParameterUndo(nullptr);
        setPortValue(0, float(v));
        return true;
    }
    if (kind != kKindCommand)
        return false;
    if (k >= kWeightItemBase && k < kWeightItemBase + kNumWeights)
    {
        wireWeight = k - kWeightItemBase;
        // The preference is stored before the message goes out, because the inputs that receive it
        // read their look back from the preferences.
        if (viewMan)
            viewMan->setPreference(kSection, "WireWeight", kWeightNames[wireWeight], 0,
                                   QZ_PreferenceItems::kViewPreference, true);
        sendMessage(0, QZ_GuiMessage::kWireLookChanged, k, nullptr);
        invalidateCable();
        return true;
    }
    if (k >= kTransparencyItemBase && k < kTransparencyItemBase + kNumTransparencies)
    {
        wireTransparency = k - kTransparencyItemBase;
        if (viewMan)
            viewMan->setPreference(kSection, "WireTransparency", kTransparencyNames[wireTransparency], 0,
                                   QZ_PreferenceItems::kViewPreference, true);
        sendMessage(0, QZ_GuiMessage::kWireLookChanged, k, nullptr);
        // Cached natural wires hold the old transparency and have to be rendered again.
        if (wireWeight == kNaturalWeight && sequenced)
            startWireCacheUpdater();
        invalidateCable();
        return true;
    }
    return false;
}

// Makes a socket for each selector value that has none yet, so running it again adds nothing for
// names already present. Each copy gets the "Wire@" name by which setParameterValue finds it, and
// the plain value name as its label.
void QZ_View_WireIn::createSourceClones()
{
    if (!source || !viewMan)
        return;
    QZ_ViewControl* root = viewMan->getRootControl();
    for (const std::array<char, 32>& entry : sourceNames)
    {
        char socketName[64];
        QZ_STD::snprintf(socketName, sizeof socketName, "Wire@%s", entry.data());
        if (root && root->findObject(socketName))
            continue;
        QZ_ViewControl* copy = source->clone(false, nullptr, 0.0f, 0.0f);
        if (!copy)
            continue;
        copy->setName(socketName);
        copy->setLabelText(entry.data());
    }
}
