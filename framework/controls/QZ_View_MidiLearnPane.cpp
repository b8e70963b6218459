// The MIDI learn overlay: finding the control under the pointer and learning its controller.
#include "QZ_View_MidiLearnPane.h"

#include "MidiAssignMap.h"
#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlLookup.h"
#include "QZ_GuiMessage.h"
#include "QZ_MenuItem.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Button.h"
#include "QZ_View_LayerSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// One instance is shared by the whole class through getControlTypeInfo. The 200 by 200 size
// matches the rectangle that create falls back to.
const ControlTypeInfo QZ_View_MidiLearnPane::typeInfo = {"MidiLearnPane", 200.0f, 200.0f, 0,
                                                         &QZ_View_MidiLearnPane::create, nullptr,
                                                         static_cast<std::int32_t>(sizeof(QZ_View_MidiLearnPane))};

namespace
{
enum
{
    kBackgroundColour = 0
};
} // namespace

QZ_ViewControl* QZ_View_MidiLearnPane::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // A parent that is not a QZ_ViewMan, or a null one, becomes a null owner through the cast, so
    // the methods here test viewMan before using it.
    return new QZ_View_MidiLearnPane(dynamic_cast<QZ_ViewMan*>(parent), bounds ? *bounds : QZ_Rect{0, 0, 200, 200});
}

QZ_View_MidiLearnPane::QZ_View_MidiLearnPane(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_View_Pane(owner, r)
{
    factory = &QZ_View_MidiLearnPane::create;
    QZ_STD::snprintf(name, sizeof name, "MidiLearnPane %d", static_cast<int>(objectId));
    overlayLevel = kOverlayLevel;
    // Several editors poll the map file at different ticks.
    pollPhase = std::rand() % 50;
    greyColour = std::make_unique<QZ_Colour>();
    // The timer drives both the redraw countdown and the poll of the map file, so neither moves
    // without it.
    setTimer(true);
}

// Defined here rather than in the header because the unique_ptr members need complete types to
// delete, and the header only forward-declares QZ_Colour.
QZ_View_MidiLearnPane::~QZ_View_MidiLearnPane() = default;

bool QZ_View_MidiLearnPane::isOfType(const QZ_ViewControl* control, const char* typeName)
{
    // A null control gives false, so callers can pass the result of a search without testing it
    // first.
    const ControlTypeInfo* type = control ? control->getControlTypeInfo() : nullptr;
    return type && std::strncmp(type->typeName, typeName, sizeof type->typeName) == 0;
}

bool QZ_View_MidiLearnPane::drivesSeveralTogether(const QZ_ViewControl* control)
{
    // Learning and unlearning both ask this, so a double click on such a control clears the same
    // set of parameters that a press assigns.
    return isOfType(control, "ControlLink") || dynamic_cast<const QZ_View_Button*>(control) != nullptr;
}

QZ_ViewControl* QZ_View_MidiLearnPane::findInRoot(const char* controlName) const
{
    return QZ_Lookup::controlNamed(viewMan, controlName);
}

QZ_ViewControl* QZ_View_MidiLearnPane::findControlBelow(const QZ_Point& point)
{
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!root)
        return nullptr;
    // The flag is on only for this one search. Left on, the pane would go on letting later
    // searches through to the controls below it.
    clickThrough = true;
    QZ_ViewControl* found = root->getControlInPoint(point, false, nullptr);
    clickThrough = false;
    return found;
}

void QZ_View_MidiLearnPane::refreshLearnableControls()
{
    // Cleared before the root test, so a missing root leaves an empty list and not old pointers.
    learnableControls.clear();
    QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!root)
        return;
    clickThrough = true;
    // The limit is one below the pane's own level, 29 for a level of 30, which keeps the pane out
    // of its own list. Controls that cannot learn are collected too: draw skips them, but
    // rebuildImages needs the layer selectors among them.
    root->collectVisibleControls(&learnableControls, QZ_View_Pane::getOverlayLevel() - 1);
    clickThrough = false;
}

// --- presses -----------------------------------------------------------------------------------------------

bool QZ_View_MidiLearnPane::mouseDown(const QZ_Point& point, int modifiers)
{
    if (!viewMan)
        return false;
    QZ_ViewControl* control = findControlBelow(point);
    // A press where no control lies below ends a running learn.
    if (!control)
        viewMan->cancelMidiLearn();
    else
    {
        QZ_STD::trace("found %s", control->getName());
        if (!control->isMidiLearnable())
        {
            const auto* selector = dynamic_cast<const QZ_View_LayerSelector*>(control);
            // Reached only by controls that are not learnable themselves. The press is passed on
            // with its point unchanged, and a running learn continues; any other control that
            // cannot learn cancels it.
            if ((selector && selector->isThroughMidiLearn()) || isOfType(control, "Rack"))
            {
                const bool accepted = control->mouseDown(point, modifiers);
                // The forwarded press may move or switch what lies below, so the list and images
                // are rebuilt for the next 30 ticks and not just once.
                redrawCountdown = kActionRedrawTicks;
                if (accepted)
                    dragTarget = control;
                return accepted;
            }
            viewMan->cancelMidiLearn();
        }
        else
        {
            QZ_STD::trace("found %s", control->getName());
            std::vector<QZ_ParameterInfo*> parameters;
            control->getLearnableParameters(&parameters);
            // One parameter is learned at once. With none, nothing starts and a running learn is
            // left alone. With several, a link or button learns them together, and other controls
            // offer a menu.
            if (parameters.size() == 1)
                viewMan->startMidiLearn(parameters.front()->ParamID);
            else if (parameters.empty())
                QZ_STD::trace("weird control has no learnable params connected?");
            else if (drivesSeveralTogether(control))
            {
                QZ_STD::trace("weird control with many learnable params is QZ_View_ControlLink...");
                // The first parameter opens the learn and the rest join it: with three parameters
                // there is one start followed by two added targets.
                viewMan->startMidiLearn(parameters.front()->ParamID);
                for (std::size_t i = 1; i < parameters.size(); ++i)
                    viewMan->addMidiLearnTarget(parameters[i]->ParamID);
            }
            else
            {
                QZ_STD::trace("weird control has many learnable params...");
                const int menu = viewMan->beginMenu(this, point, 0);
                control->buildMidiLearnMenu(menu);
                viewMan->runMenu();
                invalidate();
                // The menu path ends here without the base class's press handling, unlike the
                // paths that start or cancel a learn.
                return false;
            }
        }
    }
    invalidate();
    return QZ_View_Pane::mouseDown(point, modifiers);
}

void QZ_View_MidiLearnPane::mouseDoubleClick(const QZ_Point& point, int /*modifiers*/)
{
    if (!viewMan)
        return;
    QZ_ViewControl* control = findControlBelow(point);
    if (control && control->isMidiLearnable())
    {
        std::vector<QZ_ParameterInfo*> parameters;
        control->getLearnableParameters(&parameters);
        // Several parameters on a control that is neither a link nor a button are left assigned,
        // since the double click does not say which one is meant.
        if (parameters.size() == 1)
            viewMan->midiUnlearn(parameters.front()->ParamID);
        else if (drivesSeveralTogether(control))
        {
            QZ_STD::trace("weird control is QZ_View_ControlLink, will unlearn all midi assigns of connected controls");
            for (QZ_ParameterInfo* parameter : parameters)
                viewMan->midiUnlearn(parameter->ParamID);
        }
        else
            QZ_STD::trace("weird control has many learnable params...don't know what to do..");
    }
    // An earlier press may have started a learn through mouseDown, so it is cancelled whatever was
    // found below.
    viewMan->cancelMidiLearn();
    invalidate();
}

void QZ_View_MidiLearnPane::mouseDrag(const QZ_Point& point)
{
    // Set only when a rack or layer selector accepted the press, so drags that began on a
    // learnable control do nothing.
    if (!dragTarget)
        return;
    dragTarget->mouseDrag(point);
    invalidate();
    redrawCountdown = kActionRedrawTicks;
}

void QZ_View_MidiLearnPane::mouseUp(const QZ_Point& /*point*/)
{
    dragTarget = nullptr;
}

void QZ_View_MidiLearnPane::mouseWheel(float amount, int modifiers)
{
    QZ_STD::trace("QZ_View_MidiLearnPane::mouseWheel( int amount, UInt32 inModifiers )");
    // The wheel call carries no position, so the pane's centre decides which rack scrolls: either
    // the rack found there or the one that holds the control found there.
    const QZ_Point centre{bounds.x + bounds.w / 2.0f, bounds.y + bounds.h / 2.0f};
    QZ_ViewControl* control = findControlBelow(centre);
    QZ_ViewControl* rack = isOfType(control, "Rack") ? control : (control ? control->getRack() : nullptr);
    if (!rack)
        return;
    rack->mouseWheel(amount, modifiers);
    if (viewMan)
        viewMan->setWheelControl(this);
    invalidate();
    redrawCountdown = kActionRedrawTicks;
}

bool QZ_View_MidiLearnPane::handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry)
{
    // Index 0 or a missing entry counts as handled and does not reach the base class.
    if (index == 0 || !entry)
        return true;
    return QZ_View_Pane::handleMenuCommand(point, menuValue, index, entry);
}

// --- timer and messages ----------------------------------------------------------------------------------------

void QZ_View_MidiLearnPane::rereadMap(int writeCount)
{
    if (viewMan)
        viewMan->loadMidiAssignments();
    invalidate();
    // The timer and receiveCom both compare against this count, so whichever sees a new one first
    // does the reload. If an announcement brings 7, the next poll that reads 7 does nothing.
    lastWriteCount = writeCount;
}

void QZ_View_MidiLearnPane::timer()
{
    QZ_View_Pane::timer();
    if (redrawCountdown > 0)
    {
        --redrawCountdown;
        // Size and opacity may be unchanged while the controls below have moved, so draw has to be
        // told to rebuild.
        rebuildImage = true;
        refreshLearnableControls();
        invalidate();
    }
    // The random start of 0 to 49 only shifts the first poll. From 30 the phase climbs to 49 and
    // polls on the 20th tick; after the reset to 0 a poll comes every 25 ticks.
    if ((pollPhase + 1) % kPollTicks == 0)
    {
        pollPhase = 0;
        // A hidden pane skips the read but keeps its old count, so a change made meanwhile is
        // noticed at the first poll after it is shown.
        if (isVisible())
        {
            const int count = MidiAssignMap::getFileWriteCount();
            if (count != lastWriteCount)
                rereadMap(count);
        }
    }
    else
        ++pollPhase;
}

void QZ_View_MidiLearnPane::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    // The list and the drag hold plain pointers that draw, rebuildImages and mouseDrag follow, so
    // a deleted control must leave both at once. The message then still goes on to the base class.
    if (type == QZ_GuiMessage::kControlDeleted && sender)
    {
        // A control that goes away leaves the list and the drag.
        if (sender == dragTarget)
            dragTarget = nullptr;
        learnableControls.erase(std::remove(learnableControls.begin(), learnableControls.end(), sender),
                                learnableControls.end());
    }
    if (type == QZ_GuiMessage::kMidiAssignChanged)
    {
        QZ_STD::trace("QZ_View_MidiLearnPane::receiveMessage QZ_Message_MidiAssignChanged will redraw");
        redrawCountdown = kMessageRedrawTicks;
        return;
    }
    QZ_ViewControl::receiveMessage(sender, type, value, data);
}

void QZ_View_MidiLearnPane::receiveCom(const char* subject, const char* body)
{
    QZ_STD::trace("QZ_View_MidiLearnPane::receiveCom: %s %s", subject ? subject : "", body ? body : "");
    // The count is used only when parsing succeeds, so other messages change nothing.
    int count = -1;
    if (MidiAssignMap::parseAnnouncement(subject, body, &count) && count != lastWriteCount)
        rereadMap(count);
}

// --- showing ------------------------------------------------------------------------------------------------------

void QZ_View_MidiLearnPane::setVisible(bool on, std::uint32_t layers, bool siblings)
{
    // The base class goes first because the test below reads the visible state it leaves behind.
    QZ_View_Pane::setVisible(on, layers, siblings);
    QZ_ViewControl* generalLink = findInRoot("GeneralLinkOVL");
    // A pane that stays hidden (hidden on init) changes nothing around it.
    if (on && visible)
    {
        QZ_ViewControl* browser = findInRoot("PresetBrowserOVL");
        if (browser && browser->isVisible())
            browser->setVisible(false, kAllLayers, false);
        if (generalLink && generalLink->isVisible())
        {
            generalLink->setVisible(false, kAllLayers, false);
            // Records that this pane did the hiding, so closing it brings the link back only in
            // that case. A link that was already hidden stays hidden.
            generalLinkHidden = true;
        }
        refreshLearnableControls();
    }
    else if (!on && generalLink && !generalLink->isVisible() && generalLinkHidden)
    {
        generalLink->setVisible(true, kAllLayers, false);
        generalLinkHidden = false;
    }
    if (viewMan)
        viewMan->cancelMidiLearn();
}

// --- drawing --------------------------------------------------------------------------------------------------------

void QZ_View_MidiLearnPane::rebuildImages(int w, int h)
{
    cachedArea = w * h;
    cachedAlpha = clickThroughAlpha;
    const QZ_Rect area{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    maskImage.reset(viewMan->createOffScreenContext(area));
    backgroundImage.reset(viewMan->createOffScreenContext(area));
    if (!maskImage || !backgroundImage)
        return;
    QZ_Rect whole = area;
    backgroundImage->setPaint(colours[kBackgroundColour]);
    backgroundImage->fillRect(&whole);
    // At full opacity the selectors would be as dim as the rest, so the mask is not needed.
    if (clickThroughAlpha < 1.0f)
    {
        maskImage->setPaint(viewMan->getColour("white"));
        maskImage->fillRect(&whole);
        // Clamped before the cast so the value fits a byte: 0.5 gives 127.
        const auto v = static_cast<unsigned char>(std::clamp(clickThroughAlpha, 0.0f, 1.0f) * 255.0f);
        greyColour->setRGBABytes(v, v, v, 255);
        for (QZ_ViewControl* control : learnableControls)
        {
            const auto* selector = dynamic_cast<const QZ_View_LayerSelector*>(control);
            if (control->isMidiLearnable() || !selector || !selector->isThroughMidiLearn())
                continue;
            const QZ_Rect& b = control->getBounds();
            // The images start at 0,0, so the pane's origin is taken off: a selector at x 120
            // under a pane at x 20 is filled at 100.
            QZ_Rect relative{b.x - bounds.x, b.y - bounds.y, b.w, b.h};
            maskImage->setPaint(greyColour.get());
            maskImage->fillRect(&relative);
        }
        // The grey level becomes opacity, so white areas keep the full background and grey ones
        // let the selectors show. The smear follows to soften the edges before the mask is
        // applied.
        maskImage->redToAlpha();
        maskImage->smearRamp(0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f);
        backgroundImage->applyAlphaMask(maskImage.get(), 1.0f, false);
    }
    // Cleared only at the end, so a failed image creation leaves the request standing and the next
    // draw tries again.
    rebuildImage = false;
}

void QZ_View_MidiLearnPane::draw(QZ_Context* context)
{
    if (!context || !viewMan)
        return;
    if (colours && colours[kBackgroundColour])
    {
        const int w = pixelSize(bounds.w);
        const int h = pixelSize(bounds.h);
        if (w > 0 && h > 0)
        {
            // Comparing the opacity here lets a changed property take effect without setting
            // rebuildImage.
            if (rebuildImage || !backgroundImage || w * h != cachedArea || clickThroughAlpha != cachedAlpha)
                rebuildImages(w, h);
            if (backgroundImage)
            {
                QZ_Rect target = bounds;
                backgroundImage->drawInto(context, &target, 0);
            }
        }
    }
    // Drawn after the background so the learn states are not dimmed by it, and drawn even when
    // there is no background colour.
    for (QZ_ViewControl* control : learnableControls)
    {
        if (!control->isMidiLearnable())
            continue;
        QZ_ViewControl* rack = control->getRack();
        if (rack)
        {
            // A control scrolled partly out of its rack must not paint its state outside it. Each
            // push is matched by the pop under the same rack test.
            context->pushClip();
            QZ_Rect clip = rack->getBounds();
            context->clipRect(&clip);
        }
        control->drawMidiLearnState(context);
        if (rack)
            context->popClip();
    }
}

// --- skin -------------------------------------------------------------------------------------------------------------

int QZ_View_MidiLearnPane::getProperties(QZ_PropertyDescriptor* table)
{
    // The entry points straight at the member, and the return value is the number of entries
    // filled.
    table[0] = {QZ_PropertyDescriptor::kFloat, "clickThroughAlpha", nullptr, &clickThroughAlpha, 0, 1, 0.2f, 0.1f, 0};
    return 1;
}

void QZ_View_MidiLearnPane::setProperty(const char* propertyName, int id, const char* value)
{
    // The base class stores the value first, and the clamp then corrects what was stored, so the
    // order matters.
    QZ_View_Pane::setProperty(propertyName, id, value);
    // The opacity becomes a grey byte: keep it to 0..1.
    clampProperty(propertyName);
}

void QZ_View_MidiLearnPane::setGraphicByName(QZ_Graphic* graphic, const char* slotName)
{
    // Slot 0 is the background. Other names, and a null one, go to the base class.
    if (slotName && std::strcmp(slotName, "Background") == 0)
    {
        setGraphic(graphic, 0);
        return;
    }
    QZ_View_Pane::setGraphicByName(graphic, slotName);
}
