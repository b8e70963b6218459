// The step editor: drawing bars, dots and lines, drawing tools, menus and the workbench.
#include "QZ_View_GenericStep.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformUiTypes.h"
#include "QZ_PScript.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Edits a table of up to 128 levels from -1 to 1 as steps, lines or bars, and sends the whole
// table to the core when a drag or a menu command changes it. The timer polls the core and picks
// between this editor and a fading live trace of a phase and a value. Mouse presses and menu
// commands first copy the levels into a backup; drags, tools and the packed workbench compute from
// that copy, so repeated drag events do not add up. An active selection limits most edits, either
// by packing just the selected steps or by putting the others back from the backup. The clipboard
// and the alternative drawing tool are shared by all editors of the process.
constexpr std::int32_t kStepsTypes[] = {k_complexLevels};
constexpr std::int32_t kMeterTypes[] = {k_meter};
constexpr std::int32_t kIntegerTypes[] = {k_integer};
const QZ_PortDefinition kPorts[] = {
    {0, "Steps", 1, kStepsTypes},     {1, "Meter", 1, kMeterTypes},    {2, "NumSteps", 1, kIntegerTypes},
    {3, "StepMode", 1, kIntegerTypes}, {4, "WaveMode", 1, kMeterTypes}, {5, "WaveVal", 1, kMeterTypes},
};
const QZ_SlotName kColourNames[] = {"Background", "Border", "Dot", "Line", "Text", "SelectDot", "Meter"};
const QZ_SlotName kGraphicNames[] = {"Background"};

// A menu value holds this code in its low 16 bits and the command number above them.
// handleMenuCommand checks the code before it reads the command, so items with other codes go to
// the base class.
constexpr int kMenuItemCode = 5;
// Grid lines per unit of level, indexed by commands 20 to 25. The order must match the quantise
// names in showMenu.
constexpr int kQuantiseSteps[] = {4, 6, 8, 12, 16, 24};

// Shared by every step editor of the process.
float clipboard[QZ_View_GenericStep::kMaxSteps] = {};
bool clipboardFilled = false;
int alternativeTool = QZ_View_GenericStep::kToolErase;

// Float to int without undefined results for NaN or huge values (mouse points far outside,
// data from the core).
int truncToInt(float v)
{
    // NaN is the one value that differs from itself. It has to be caught first because std::clamp
    // would pass it through to the cast.
    if (!(v == v))
        return 0;
    // Limits before the cast, since converting a float outside the int range is undefined.
    // Fractions are cut towards zero, so -0.7 gives 0.
    return static_cast<int>(std::trunc(std::clamp(v, -1.0e6f, 1.0e6f)));
}

// Brings a level into -1 to 1 and turns NaN into 0, so a bad value from outside cannot stay in the
// table.
float clampLevel(float v)
{
    if (!(v == v))
        return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

int menuValue(int command)
{
    return (command << 16) | kMenuItemCode;
}

// The value wrapped back into -1..1 by whole turns of 2.
float wrapLevel(float v)
{
    if (!(v == v))
        return 0.0f;
    // Example: 1.3 becomes 2.3, leaves 0.3 and comes back as -0.7. Exactly 1 leaves 0 and comes
    // back as -1, so the result stays below 1.
    v = std::fmod(v + 1.0f, 2.0f);
    // fmod keeps the sign of its first argument. For -1.4 it leaves -0.4, which this turns into
    // 1.6 and so into 0.6.
    if (v < 0.0f)
        v += 2.0f;
    return v - 1.0f;
}
} // namespace

// The counts an indexed NumSteps parameter chooses from: index 0 means 2 steps, index 11 means 16
// and index 17 means 128. The count menu in showMenu lists the same values in the same order,
// because it sends the index.
const int QZ_View_GenericStep::kStepCounts[kNumStepCounts] = {2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                              11, 12, 16, 24, 32, 48, 64, 96, 128};

const ControlTypeInfo QZ_View_GenericStep::typeInfo = {"GenericStep", 132.0f, 68.0f, 0x1700,
                                                       &QZ_View_GenericStep::create, nullptr,
                                                       static_cast<std::int32_t>(sizeof(QZ_View_GenericStep))};

QZ_ViewControl* QZ_View_GenericStep::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // The cast gives null when the parent is not a QZ_ViewMan. The editor can then exist without
    // an owner, which is why its methods test viewMan before using it.
    return new QZ_View_GenericStep(dynamic_cast<QZ_ViewMan*>(parent),
                                   bounds ? *bounds : QZ_Rect{0.0f, 0.0f, typeInfo.defaultWidth, typeInfo.defaultHeight});
}

QZ_View_GenericStep::QZ_View_GenericStep(QZ_ViewMan* owner, const QZ_Rect& r) : QZ_ViewControl(owner, r)
{
    factory = &QZ_View_GenericStep::create;
    init(0, kNumPorts, kPorts, 0, nullptr, kNumColourSlots, kColourNames, 1, kGraphicNames, true);
    char label[32];
    QZ_STD::snprintf(label, sizeof label, "GenericStep %d", static_cast<int>(objectId));
    setName(label);
    // Until the core sends its table the editor shows noise, so an unbound editor is visible.
    for (float& s : steps)
        s = QZ_PScript::randomRange(-1.0f, 1.0f);
    // Gives the backup defined contents, matching the levels, before any press or menu command has
    // refreshed it.
    std::memcpy(backup, steps, sizeof steps);
    // The tool is process-wide, so creating an editor puts all the others back to erase as well.
    alternativeTool = kToolErase;
}

int QZ_View_GenericStep::getAlternativeTool()
{
    return alternativeTool;
}

void QZ_View_GenericStep::setAlternativeTool(int tool)
{
    // The limits rely on erase being the lowest tool code and fine the highest. The menu likewise
    // uses the code as the item's position.
    alternativeTool = std::clamp(tool, static_cast<int>(kToolErase), static_cast<int>(kToolFine));
}

bool QZ_View_GenericStep::isClipboardFilled()
{
    return clipboardFilled;
}

const float* QZ_View_GenericStep::getClipboard()
{
    return clipboard;
}

void QZ_View_GenericStep::setStepSelected(int step, bool on)
{
    // Steps outside the table are ignored. mouseDown uses this by passing -1 when the press was
    // not on a step.
    if (step >= 0 && step < kMaxSteps)
        selected[step] = on;
}

// --- ports and values ----------------------------------------------------------------------------

void QZ_View_GenericStep::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    // The table size sets the count only while NumSteps is not an index. With an indexed NumSteps
    // connected first, a later connection of the steps leaves the count alone.
    if (parameter && port == kPortSteps && !numStepsIndexed)
    {
        // The table's byte size gives the step count; a larger parameter still edits 128 steps.
        const int bytes = truncToInt(std::round(parameter->maxValue));
        // Four bytes per level: a maximum of 64 gives 16 steps. At least 1 is kept because the
        // geometry divides by the count.
        numSteps = std::clamp(bytes / 4, 1, kMaxSteps);
    }
    // A maximum strictly between 16 and 32 marks the parameter as an index into kStepCounts, whose
    // last index is 17. With another maximum, such as 128, the value is the step count itself.
    if (parameter && port == kPortNumSteps)
        numStepsIndexed = parameter->maxValue > 16.0f && parameter->maxValue < 32.0f;
    QZ_ViewControl::connectParameterPort(port, parameter);
}

void QZ_View_GenericStep::setParameterValue(int port, float* value)
{
    switch (port)
    {
    case kPortSteps:
        // The pointer may be this editor's own table, and memcpy must not be given overlapping
        // memory, so that case is left out.
        if (value && value != steps && ports[kPortSteps].ParamInfo)
        {
            // At most the editor's 128 values are taken, whatever size the parameter states.
            const int bytes = std::clamp(truncToInt(ports[kPortSteps].ParamInfo->maxValue), 0, kMaxStepBytes);
            const int count = bytes / 4;
            std::memcpy(steps, value, static_cast<std::size_t>(count) * sizeof(float));
            // Only the levels just taken are limited. Steps past the parameter's size keep what
            // they had.
            for (int i = 0; i < count; ++i)
                steps[i] = clampLevel(steps[i]);
        }
        break;
    case kPortNumSteps:
        if (value && ports[kPortNumSteps].ParamInfo)
        {
            // The value is either an index or a count. With an indexed parameter 11 means 16
            // steps; otherwise it means 11 steps.
            int n = truncToInt(*value);
            if (numStepsIndexed)
                n = kStepCounts[std::clamp(n, 0, kNumStepCounts - 1)];
            // Drawing arrays and loops rely on numSteps staying within 1 to kMaxSteps.
            n = std::clamp(n, 1, kMaxSteps);
            if (n != numSteps)
            {
                numSteps = n;
                invalidate();
            }
        }
        break;
    case kPortStepMode:
        if (value && ports[kPortStepMode].ParamInfo)
        {
            const int mode = truncToInt(*value);
            if (mode != stepMode)
            {
                stepMode = mode;
                invalidate();
            }
        }
        break;
    default:
        break;
    }
    QZ_ViewControl::setParameterValue(port, value);
}

void QZ_View_GenericStep::sendValue(int port, float* value)
{
    // Only the step table gets the special treatment below, as it is passed to the core as a
    // pointer to the whole array and not as a single number.
    if (port != kPortSteps)
    {
        QZ_ViewControl::sendValue(port, value);
        return;
    }
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    const QZ_ParameterInfo* parameter = ports[kPortSteps].ParamInfo;
    if (parameter && core && value)
        core->view_setParameter(parameter->ParamID, value);
    if (!viewMan)
        return;
    QZ_ViewInfoLine* line = viewMan->getInfoLine(0);
    if (!line)
        return;
    // lastStep follows the mouse and can lie outside the steps, so it is limited before it indexes
    // the table.
    const int step = std::clamp(lastStep, 0, numSteps - 1);
    line->source = parameter && core ? core->getModuleInfo(parameter->moduleIndex) : nullptr;
    QZ_STD::snprintf(line->title, sizeof line->title, "%s", "Step Value");
    // Steps are shown from 1 and levels in percent: step 4 at 0.25 reads "#5=25.00".
    QZ_STD::snprintf(line->text, sizeof line->text, "#%d=%.2f", step + 1, static_cast<double>(steps[step] * 100.0f));
    viewMan->setInfoLineVisible(0, true);
}

void QZ_View_GenericStep::setProperty(const char* name, int id, const char* value)
{
    QZ_ViewControl::setProperty(name, id, value);
}

void QZ_View_GenericStep::sendSteps()
{
    setValue(kPortSteps, steps);
}

// --- geometry -------------------------------------------------------------------------------------

QZ_Rect QZ_View_GenericStep::plotRect() const
{
    return {bounds.x + 5.0f, bounds.y + 5.0f, bounds.w - 10.0f, bounds.h - 10.0f};
}

// Gives the left edge of a step's column and the y of its level: 1 is the top of the plot, -1 the
// bottom. It also refreshes stepWidth, which the drawing methods and the mouse code read
// afterwards.
void QZ_View_GenericStep::getStepPosition(int step, float* x, float* y)
{
    const QZ_Rect p = plotRect();
    // At least one pixel per step: 128 steps on a narrow plot would otherwise all fall on
    // one column and the inverse mapping would divide by zero.
    stepWidth = std::max(1.0f, std::trunc(p.w / static_cast<float>(numSteps)));
    const int i = std::clamp(step, 0, kMaxSteps - 1);
    *x = p.x + static_cast<float>(i) * stepWidth;
    *y = (p.y + p.h / 2.0f) - steps[i] * p.h / 2.0f;
}

// The inverse of getStepPosition. Neither result is limited: a point outside the plot can give a
// step below 0 or past the end and a level beyond -1 to 1, so callers check before indexing.
void QZ_View_GenericStep::getStepAt(float x, float y, int* step, float* value)
{
    const QZ_Rect p = plotRect();
    // Must stay the same formula as in getStepPosition, or the mouse would hit other columns than
    // those drawn. A plot 122 wide with 16 steps gives 7 pixels per step, cut from 7.625.
    stepWidth = std::max(1.0f, std::trunc(p.w / static_cast<float>(numSteps)));
    // Keeps the division below valid when the control is too flat to have a plot height.
    const float half = std::max(p.h / 2.0f, 0.5f);
    *step = truncToInt((x - p.x) / stepWidth);
    *value = ((p.y + p.h / 2.0f) - y) / half;
}

// --- workbench ----------------------------------------------------------------------------------------

void QZ_View_GenericStep::prepareWorkbench()
{
    // Packs the levels to be edited without gaps: steps 0, 4 and 8 selected fill slots 0, 1 and 2.
    // They come from the backup and not from the current levels, so takeBackup must have run for
    // this gesture or command.
    workbenchLength = 0;
    if (selectionActive)
    {
        for (int i = 0; i < kMaxSteps; ++i)
            if (selected[i])
                workbench[workbenchLength++] = backup[i];
    }
    else
        for (int i = 0; i < numSteps; ++i)
            workbench[workbenchLength++] = backup[i];
    // The untouched second copy lets shift, warp and reverse read any slot while they overwrite
    // the workbench.
    std::memcpy(workbenchSource, workbench, sizeof workbench);
    QZ_STD::trace("prepareWorkbench - %d samples", workbenchLength);
}

void QZ_View_GenericStep::commitWorkbench()
{
    int k = 0;
    // Walks the steps in the same order as prepareWorkbench, so each slot returns to the step it
    // came from. The selection and the step count must not change between the two calls.
    if (selectionActive)
    {
        for (int i = 0; i < kMaxSteps && k < workbenchLength; ++i)
            if (selected[i])
                steps[i] = workbench[k++];
    }
    else
        for (int i = 0; i < numSteps && k < workbenchLength; ++i)
            steps[i] = workbench[k++];
    QZ_STD::trace("commitWorkbench - %d samples", workbenchLength);
}

void QZ_View_GenericStep::restoreUnselected()
{
    // Lets the tools and commands write the whole table freely: afterwards the steps outside the
    // selection get their backup levels again. Without an active selection everything written
    // stays.
    if (!selectionActive)
        return;
    for (int i = 0; i < kMaxSteps; ++i)
        if (!selected[i])
            steps[i] = backup[i];
}

void QZ_View_GenericStep::takeBackup()
{
    std::memcpy(backup, steps, sizeof steps);
}

void QZ_View_GenericStep::clampAll()
{
    for (float& s : steps)
        s = clampLevel(s);
}

bool QZ_View_GenericStep::inStepMode() const
{
    // Editing needs both a nonzero wave mode and a connected table. Otherwise draw shows the live
    // trace and mouseDown refuses the press.
    return waveMode != 0 && ports[kPortSteps].ParamInfo != nullptr;
}

QZ_Colour* QZ_View_GenericStep::slotColour(int slot) const
{
    // Answers null for a slot that does not exist or has no colour, and the drawing methods take
    // that as leaving the element out.
    return slot >= 0 && slot < numColours ? colours[slot] : nullptr;
}

// --- timer ----------------------------------------------------------------------------------------------

void QZ_View_GenericStep::timer()
{
    if (!isVisible())
        return;
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    // Answers null when the port is not connected or there is no core, so each use below simply
    // keeps the old state.
    auto live = [this, core](int port) -> const float* {
        const QZ_ParameterInfo* p = ports[port].ParamInfo;
        return p && core ? core->getParameterValuePointer(p->ParamID) : nullptr;
    };

    if (ports[kPortWaveMode].ParamInfo)
    {
        if (const float* v = live(kPortWaveMode))
        {
            const int mode = truncToInt(*v);
            if (mode != waveMode)
            {
                waveMode = mode;
                invalidate();
            }
        }
    }
    else
        waveMode = 1;

    if (waveMode != 0)
    {
        if (const float* v = live(kPortMeter))
        {
            const QZ_ParameterInfo* meter = ports[kPortMeter].ParamInfo;
            // A meter value above its maximum is read as the minimum, so the position marker goes
            // to the parameter's lowest step.
            const float position = *v > meter->maxValue ? meter->minValue : *v;
            const int step = truncToInt(position);
            if (step != playPosition)
            {
                playPosition = step;
                invalidate();
            }
        }
        // With a table connected the meter is a step position, and the work ends here. Without one
        // the same port is read below as the phase of the live trace.
        if (ports[kPortSteps].ParamInfo)
            return;
    }

    if (const float* v = live(kPortMeter))
        if (std::fabs(*v - phase) > 0.002f)
        {
            phase = *v;
            invalidate();
        }
    if (const float* v = live(kPortWaveVal))
        waveValue = *v;
}

// --- drawing ----------------------------------------------------------------------------------------------

void QZ_View_GenericStep::draw(QZ_Context* context)
{
    if (!context)
        return;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    QZ_Rect whole = bounds;
    // The order matters, as each layer covers the one before: background, border, graphic, centre
    // line and then the levels.
    if (QZ_Colour* c = slotColour(kBackground))
    {
        context->setPaint(c);
        context->fillRect(&whole);
    }
    if (QZ_Colour* c = slotColour(kBorder))
    {
        context->setPaint(c);
        QZ_Rect frame{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f};
        context->strokeRect(&frame, 0.8f);
    }
    if (numGraphics > 0 && graphics[0])
        graphics[0]->draw(context, bounds, 1.0f);
    if (QZ_Colour* c = slotColour(kDot))
    {
        const float m = y + 2.5f + (h - 5.0f) / 2.0f;
        QZ_Point a{x + 2.5f, m}, b{x + w - 2.5f, m};
        context->setPaint(c);
        context->drawLine(&a, &b, 0.5f);
    }

    if (!inStepMode())
    {
        drawLiveTrace(context);
        return;
    }
    switch (stepMode)
    {
    case kStyleSteps:
        drawSteps(context);
        drawDots(context, false);
        break;
    case kStyleLines:
        drawLines(context);
        drawDots(context, false);
        break;
    case kStyleBars:
        drawBars(context);
        drawDots(context, true);
        break;
    default:
        QZ_STD::trace("unknown step mode in generic Step view");
        break;
    }
}

void QZ_View_GenericStep::drawLiveTrace(QZ_Context* context)
{
    QZ_Colour* dot = slotColour(kDot);
    if (!dot)
        return;
    const float x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    // Ages the trail by one place, running from the oldest entry down so that each is copied
    // before it is overwritten. This happens on each draw, so the trail covers the last eight
    // draws and not a fixed time.
    for (int k = 7; k > 0; --k)
    {
        historyX[k] = historyX[k - 1];
        historyY[k] = historyY[k - 1];
    }
    float minimum = -1.0f, maximum = 1.0f;
    if (const QZ_ParameterInfo* p = ports[kPortWaveVal].ParamInfo)
    {
        minimum = p->minValue;
        maximum = p->maxValue;
    }
    // Avoids a division by zero when the parameter's limits are equal.
    const float range = maximum != minimum ? maximum - minimum : 1.0f;
    // The height of value zero within the parameter's range: limits of -1 and 1 put it in the
    // middle, limits of 0 and 1 at the bottom.
    const float zero = y + 2.5f + maximum / range * (h - 5.0f);
    historyX[0] = x + 2.5f + phase * (w - 5.0f);
    historyY[0] = zero - waveValue / range * (h - 5.0f);

    float alpha = dot->getAlpha();
    for (int k = 1; k < 8; ++k)
    {
        // Each older line keeps 70 percent of the opacity of the one before, so the oldest has
        // about 8 percent. The newest is drawn last, at full colour and on top.
        alpha *= 0.7f;
        QZ_Point a{historyX[k], zero}, b{historyX[k], historyY[k]};
        context->setColourRGBA(dot->getRed(), dot->getGreen(), dot->getBlue(), alpha);
        context->drawLine(&a, &b, 2.0f);
    }
    QZ_Point a{historyX[0], zero}, b{historyX[0], historyY[0]};
    context->setPaint(dot);
    context->drawLine(&a, &b, 2.0f);
}

QZ_Colour* QZ_View_GenericStep::highlightColour(int step, QZ_Colour* normal) const
{
    QZ_Colour* c = normal;
    if (selectionActive && step >= 0 && step < kMaxSteps && selected[step] && slotColour(kSelectDot))
        c = slotColour(kSelectDot);
    // Tested after the selection so that the playing step shows the meter colour even when it is
    // selected.
    if (step == playPosition && slotColour(kMeter))
        c = slotColour(kMeter);
    return c;
}

void QZ_View_GenericStep::drawSteps(QZ_Context* context)
{
    QZ_Colour* line = slotColour(kLine);
    if (!line)
        return;
    const QZ_Rect p = plotRect();
    const float ym = p.y + std::trunc(p.h) / 2.0f;
    context->setPaint(line);
    // The staircase starts on the centre line. Each step draws a riser from the previous level and
    // then its tread, and the lines after the loop lead back to the centre.
    float level = ym + 0.5f;
    float x = 0.0f, y = 0.0f;
    for (int i = 0; i < numSteps; ++i)
    {
        getStepPosition(i, &x, &y);
        QZ_Point a{x + 0.5f, level}, b{x + 0.5f, y + 0.5f}, c{x + stepWidth + 0.5f, y + 0.5f};
        context->drawLine(&a, &b, 1.0f);
        context->drawLine(&b, &c, 1.0f);
        level = y + 0.5f;
    }
    QZ_Point a{x + stepWidth + 0.5f, level}, b{x + stepWidth + 0.5f, ym + 0.5f};
    context->drawLine(&a, &b, 1.0f);
}

void QZ_View_GenericStep::drawLines(QZ_Context* context)
{
    QZ_Colour* line = slotColour(kLine);
    if (!line)
        return;
    // One point more than there are steps, for the closing point after the loop.
    QZ_Point points[kMaxSteps + 1];
    float x = 0.0f, y = 0.0f, y0 = 0.0f;
    for (int i = 0; i < numSteps; ++i)
    {
        getStepPosition(i, &x, &y);
        if (i == 0)
            y0 = y;
        points[i] = {x + 0.5f, y + 0.5f};
    }
    // Ends one column past the last step at the level of the first, so the line shows how the
    // pattern runs on when it repeats.
    points[numSteps] = {x + stepWidth + 0.5f, y0 + 0.5f};
    context->setPaint(line);
    context->strokePolyline(points, numSteps + 1, 1.0f, false);
}

void QZ_View_GenericStep::drawBars(QZ_Context* context)
{
    QZ_Colour* line = slotColour(kLine);
    const QZ_Rect p = plotRect();
    const float ym = p.y + std::trunc(p.h) / 2.0f;
    float x = 0.0f, y = 0.0f;
    for (int i = 0; i < numSteps; ++i)
    {
        getStepPosition(i, &x, &y);
        QZ_Colour* c = highlightColour(i, line);
        if (!c)
            continue;
        context->setPaint(c);
        // Columns this narrow have no room for a gap, so the bar is a single one-pixel line whose
        // ends are moved by half a pixel according to its direction.
        if (stepWidth < 3.0f)
        {
            const float towards = y > ym ? 0.5f : -0.5f;
            QZ_Point a{x + 0.5f, ym + towards}, b{x + 0.5f, y - towards};
            context->drawLine(&a, &b, 1.0f);
        }
        else
        {
            const float f = std::floor(stepWidth - 1.0f);
            const float bx = std::floor(x + 0.5f) + f / 2.0f;
            QZ_Point a{bx, ym}, b{bx, y};
            context->drawLine(&a, &b, f);
        }
    }
}

void QZ_View_GenericStep::drawDots(QZ_Context* context, bool barsStyle)
{
    QZ_Colour* dot = slotColour(kDot);
    float x = 0.0f, y = 0.0f;
    for (int i = 0; i < numSteps; ++i)
    {
        getStepPosition(i, &x, &y);
        QZ_Colour* c = dot;
        // In the bar style the bars already carry the selection colour, so the dots mark just the
        // playing step.
        if (barsStyle)
        {
            if (i == playPosition && slotColour(kMeter))
                c = slotColour(kMeter);
        }
        else
            c = highlightColour(i, dot);
        if (!c)
            continue;
        QZ_Rect square{std::trunc(x) - 1.0f, std::trunc(y) - 1.0f, 3.0f, 3.0f};
        context->setPaint(c);
        // Four times over: the small square reads as solid at any alpha.
        for (int k = 0; k < 4; ++k)
            context->fillRect(&square);
    }
}

// --- mouse ----------------------------------------------------------------------------------------------

bool QZ_View_GenericStep::mouseDown(const QZ_Point& point, int modifiers)
{
    if (!inStepMode())
        return false;
    if (modifiers & QZ_Platform::kModifierContext)
    {
        showMenu(point);
        return false;
    }
    pressPosition = point;
    snappedStep = -1;
    pendingDeselect = false;
    float mx = point.x;
    // The line style has its points on the left edges of the columns. Moving the mouse half a
    // column to the right picks the nearest point instead of the one to its left.
    if (stepMode == kStyleLines)
        mx += stepWidth / 2.0f;
    getStepAt(mx, point.y, &pressStep, &pressValue);
    lastStep = pressStep;
    lastValue = pressValue;
    const bool onStep = pressStep >= 0 && pressStep < numSteps;

    if (modifiers & QZ_Platform::kModifierShift)
    {
        // A press with shift edits the selection and no levels. The first one starts a fresh
        // selection, one on a selected step begins removing steps, and another adds the steps the
        // drag covers.
        dragState = DragState::select;
        if (!selectionActive)
        {
            std::fill(std::begin(selected), std::end(selected), false);
            setStepSelected(onStep ? pressStep : -1, true);
            selectionActive = true;
        }
        else if (onStep && selected[pressStep])
        {
            selected[pressStep] = false;
            dragState = DragState::deselect;
        }
        invalidate();
        return true;
    }

    // The starting state for the whole drag: the line and the tools compute from it, and
    // unselected steps are restored from it.
    takeBackup();
    if (modifiers & QZ_Platform::kModifierControl)
        dragState = DragState::line;
    else if (modifiers & QZ_Platform::kModifierAlt)
        dragState = DragState::tool;
    else
    {
        dragState = DragState::draw;
        const int p = playPosition;
        // In the bar style a press close to the playing step takes hold of that step. Columns of 6
        // pixels or more allow one step of distance; narrower ones allow four, but then the level
        // must also be within 0.5 of the bar.
        if (stepMode == kStyleBars && p >= 0 && p < numSteps)
        {
            const int distance = std::abs(pressStep - p);
            const bool near = stepWidth >= 6.0f ? distance <= 1
                                                : distance <= 4 && std::fabs(pressValue - steps[p]) <= 0.5f;
            if (near)
            {
                snappedStep = p;
                pressStep = p;
                lastStep = p;
            }
        }
    }
    // Tested again because snapping may have moved pressStep. A press outside an active selection
    // changes nothing yet: it may turn out to be a click that ends the selection, which mouseUp
    // decides.
    const bool pressOnStep = pressStep >= 0 && pressStep < numSteps;
    if (selectionActive && !(pressOnStep && selected[pressStep]))
        pendingDeselect = true;
    else if (pressOnStep)
    {
        const float v = clampLevel(pressValue);
        if (v != steps[pressStep])
        {
            steps[pressStep] = v;
            sendSteps();
        }
    }
    return true;
}

void QZ_View_GenericStep::mouseDrag(const QZ_Point& point)
{
    applyDrag(point);
}

void QZ_View_GenericStep::applyDrag(const QZ_Point& point)
{
    float mx = point.x;
    if (stepMode == kStyleLines)
        mx += stepWidth / 2.0f;
    int e = 0;
    float v = 0.0f;
    getStepAt(mx, point.y, &e, &v);
    // Leaving the pressed step makes this a drag and not a click, so the selection stays. This is
    // tested before snapping, which would hide the movement.
    if (e != pressStep)
        pendingDeselect = false;
    // While a step is held, sideways movement is ignored and the drag sets just its level.
    if (snappedStep >= 0)
        e = snappedStep;
    const int ps = pressStep;
    const float pv = pressValue;
    const int last = numSteps - 1;

    switch (dragState)
    {
    case DragState::draw:
    {
        const int from = lastStep;
        const int lo = std::max(std::min(from, e), 0);
        const int hi = std::min(std::max(from, e), last);
        for (int k = lo; k <= hi; ++k)
        {
            // Fills the steps a fast mouse skipped. From step 2 at level 0 to step 6 at 0.8, step
            // 4 gets t = 0.5 and so 0.4. Equal ends take t = 1, which avoids dividing by zero.
            const float t = e == from ? 1.0f : static_cast<float>(k - from) / static_cast<float>(e - from);
            steps[k] = clampLevel(lastValue + (v - lastValue) * t);
        }
        lastStep = e;
        lastValue = v;
        break;
    }
    case DragState::line:
    case DragState::tool:
    {
        e = std::clamp(e, 0, last);
        const int lo = std::min(e, ps);
        const int hi = std::max(e, ps);
        // Steps outside the present range go back to the backup, so pulling the drag in again
        // undoes what it had covered.
        for (int k = 0; k < kMaxSteps; ++k)
            if (k < lo || k > hi)
                steps[k] = backup[k];
        if (dragState == DragState::line)
        {
            for (int k = std::max(lo, 0); k <= std::min(hi, kMaxSteps - 1); ++k)
                steps[k] = e == ps ? v : pv + (v - pv) * static_cast<float>(k - ps) / static_cast<float>(e - ps);
        }
        else
            applyTool(ps, e, pv, v);
        lastStep = e;
        lastValue = v;
        break;
    }
    case DragState::select:
    case DragState::deselect:
    {
        const int lo = std::max(std::min(e, ps), 0);
        const int hi = std::min(std::max(e, ps), last);
        // Steps already covered keep their new flag when the drag moves back.
        for (int k = lo; k <= hi; ++k)
            selected[k] = dragState == DragState::select;
        break;
    }
    }

    // The line and some of the tools can leave levels beyond -1 to 1, so the limit is applied here
    // before anything is sent.
    clampAll();
    // Selection drags are left out because a shift press takes no backup; restoring then would
    // bring back levels from an earlier edit.
    if (selectionActive && dragState != DragState::select && dragState != DragState::deselect)
        restoreUnselected();
    sendSteps();
}

// ps and pv are the pressed step and level, e and v the present ones. Apart from erase, the tools
// recompute from the backup on each call, so the result depends on where the mouse is and not on
// its path.
void QZ_View_GenericStep::applyTool(int ps, int e, float pv, float v)
{
    const int lo = std::min(e, ps);
    const int hi = std::max(e, ps);
    switch (alternativeTool)
    {
    case kToolErase:
        for (int k = std::max(lo, 0); k <= std::min(hi, kMaxSteps - 1); ++k)
            steps[k] = 0.0f;
        break;
    case kToolScale:
        // Dragging up by 0.5 multiplies the levels by 1.5, and dragging down by 1 gives zero.
        // applyDrag limits the result.
        for (int k = 0; k < numSteps; ++k)
            steps[k] = backup[k] * (1.0f + v - pv);
        break;
    case kToolShift:
    {
        prepareWorkbench();
        const int n = workbenchLength;
        // An active selection with nothing selected leaves nothing to shift.
        if (n == 0)
            break;
        // The remainder has the sign of ps - e, so negative ones are raised into 0 to n - 1.
        // Dragging from step 3 to 5 with 16 steps gives -2 and then 14, so slot 2 reads slot 0 and
        // the pattern moves two to the right.
        int d = (ps - e) % n;
        if (d < 0)
            d += n;
        for (int i = 0; i < n; ++i)
            workbench[i] = wrapLevel(workbenchSource[(d + i) % n] + (v - pv));
        commitWorkbench();
        break;
    }
    case kToolWarp:
    {
        prepareWorkbench();
        const int n = workbenchLength;
        // One step has no phase to warp (and its position would be 0 / 0).
        if (n < 2)
            break;
        // Keeps the arguments off 0 and 1, where the logarithm is infinite or makes the divisor
        // zero. Both exponents are therefore positive.
        auto limit = [](float f) { return std::clamp(f, 0.0001f, 0.9999f); };
        const float a = limit((pv + 1.0f) / 2.0f);
        const float b = limit((v + 1.0f) / 2.0f);
        const float q = limit(static_cast<float>(e) / static_cast<float>(numSteps));
        const float r = limit(static_cast<float>(ps) / static_cast<float>(numSteps));
        // Chosen so that a raised to it gives b: the pressed level moves to the mouse's level.
        // From 0 to 0.5, a is 0.5 and b is 0.75, which gives about 0.415.
        const float levelExponent = std::log(b) / std::log(a);
        // Chosen so that position q reads from position r, which carries the pattern at the
        // pressed step to the mouse. With 16 steps, dragging from 4 to 8 gives an exponent of 2,
        // and the halfway slot then reads from one quarter.
        const float phaseExponent = std::log(r) / std::log(q);
        QZ_STD::trace("warpPhase %f - %d sampels", static_cast<double>(phaseExponent), n);
        const float top = static_cast<float>(n - 1);
        for (int i = 0; i < n; ++i)
        {
            float s = std::pow(static_cast<float>(i) / top, phaseExponent) * top;
            s = std::clamp(s, 0.0f, top);
            const int i0 = std::min(static_cast<int>(s), n - 1);
            const int i1 = std::min(i0 + 1, n - 1);
            const float f = s - static_cast<float>(i0);
            // The warped position usually falls between two slots, so the level is interpolated
            // between them.
            const float value = workbenchSource[i0] + (workbenchSource[i1] - workbenchSource[i0]) * f;
            // A negative base with a fractional exponent would make pow answer NaN.
            const float unit = std::max((value + 1.0f) / 2.0f, 0.0f);
            workbench[i] = std::pow(unit, levelExponent) * 2.0f - 1.0f;
        }
        commitWorkbench();
        break;
    }
    // Moves the levels in whole percent: 0.25 with a drag of 1.2 upwards becomes 26.2, is cut to
    // 26 and gives 0.26.
    case kToolFine:
        for (int k = 0; k < numSteps; ++k)
            steps[k] = std::trunc(backup[k] * 100.0f + (v - pv)) * 0.01f;
        break;
    default:
        break;
    }
}

void QZ_View_GenericStep::mouseUp(const QZ_Point& point)
{
    const DragState ended = dragState;
    applyDrag(point);
    // Removing the last selected step also ends the selection; otherwise later edits would be
    // limited to no steps at all.
    if (ended == DragState::deselect)
        selectionActive = std::any_of(std::begin(selected), std::end(selected), [](bool s) { return s; });
    if (pendingDeselect)
    {
        int step = 0;
        float value = 0.0f;
        float mx = point.x;
        if (stepMode == kStyleLines)
            mx += stepWidth / 2.0f;
        getStepAt(mx, point.y, &step, &value);
        // The press and the release were on the same step, so this was a click outside the
        // selection. The flags themselves stay and are cleared when the next selection starts.
        if (step == pressStep)
            selectionActive = false;
    }
    pendingDeselect = false;
    dragState = DragState::draw;
    invalidate();
}

// --- menu ----------------------------------------------------------------------------------------------

int QZ_View_GenericStep::buildEditMenu(const QZ_Point& point, bool standalone)
{
    if (!viewMan)
        return 0;
    // Within another control's menu only the base class items are added. Standalone, the method
    // opens and runs its own menu, headed by the control's name.
    if (!standalone)
        return QZ_ViewControl::buildEditMenu(point, false);
    viewMan->beginMenu(this, point, kEditMenuKind);
    viewMan->addMenuItem(0, menuValue(1), name, 0, 0, nullptr);
    QZ_ViewControl::buildEditMenu(point, false);
    return viewMan->runMenu() ? 1 : 0;
}

void QZ_View_GenericStep::showMenu(const QZ_Point& point)
{
    if (!viewMan)
        return;
    using namespace QZ_MenuFlags;
    // The command numbers given here are the cases of handleMenuCommand, so the two must be
    // changed together.
    auto item = [this](int menu, int command, const char* text, bool checked = false) {
        viewMan->addMenuItem(menu, menuValue(command), text, 0, checked ? kChecked : 0u, nullptr);
    };
    auto separator = [this](int menu) { viewMan->addMenuItem(menu, 0, "-", 0, kSeparator, nullptr); };

    viewMan->beginMenu(this, point, 0);
    item(0, 1, "copy");
    if (clipboardFilled)
        item(0, 2, "paste");
    separator(0);

    const int shapes = viewMan->addSubMenu(0, "shapes", 0);
    static const char* const kShapeNames[] = {"ramp", "triangle", "sine", "cosine", "root", "quadric"};
    for (int i = 0; i < 6; ++i)
        item(shapes, 50 + i, kShapeNames[i]);
    separator(0);

    const int tools = viewMan->addSubMenu(0, "alt-draw", 0);
    static const char* const kToolNames[] = {"erase", "scale", "shift", "warp", "fine"};
    // The item's position is the tool's code, both for the check mark and for the command that
    // sets it.
    for (int i = 0; i < 5; ++i)
        item(tools, 60 + i, kToolNames[i], alternativeTool == i);

    const int selection = viewMan->addSubMenu(0, "selection", 0);
    if (selectionActive)
    {
        item(selection, 70, "deselect");
        item(selection, 71, "invert");
        item(selection, 72, "shift left");
        item(selection, 73, "shift right");
    }
    item(selection, 74, "select every 2nd");
    item(selection, 75, "select every 3rd");
    item(selection, 76, "select every 4th");

    item(0, 15, "reverse");
    item(0, 16, "invert");
    item(0, 10, "randomize");
    item(0, 11, "soften");
    item(0, 12, "normalize");
    item(0, 17, "make unipolar");
    item(0, 13, "straighten");
    item(0, 14, "reset");
    separator(0);
    static const char* const kQuantiseNames[] = {"Quantise 4",  "Quantise 6",  "Quantise 8",
                                                 "Quantise 12", "Quantise 16", "Quantise 24"};
    for (int i = 0; i < 6; ++i)
        item(0, 20 + i, kQuantiseNames[i]);

    // These items send an index and not a count, so they are offered only for an indexed
    // parameter.
    if (ports[kPortNumSteps].ParamInfo && numStepsIndexed)
    {
        separator(0);
        static const char* const kCountNames[kNumStepCounts] = {"2",  "3",  "4",  "5",  "6",  "7",
                                                                "8",  "9",  "10", "11", "12", "16",
                                                                "24", "32", "48", "64", "96", "128"};
        for (int i = 0; i < kNumStepCounts; ++i)
            item(0, 100 + i, kCountNames[i]);
    }
    separator(0);
    buildContextMenu(0);
    viewMan->runMenu();
}

void QZ_View_GenericStep::recordSend()
{
    // The undo entry is made before the new table is sent.
    if (viewMan && ports[kPortSteps].ParamInfo)
        viewMan->addUndo(
            new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", ports[kPortSteps].ParamInfo, this));
    sendSteps();
}

void QZ_View_GenericStep::restoreRecordSend()
{
    // For commands that wrote the whole table: steps outside the selection are put back before the
    // result is sent. Workbench commands touch just the packed steps and call recordSend directly.
    restoreUnselected();
    recordSend();
}

void QZ_View_GenericStep::normalize(bool unipolar)
{
    float lo = 0.0f, hi = 0.0f;
    bool any = false;
    for (int i = 0; i < numSteps; ++i)
    {
        if (selectionActive && !selected[i])
            continue;
        // The first counted step starts both limits, so a range that does not contain zero is not
        // widened to it.
        lo = any ? std::min(lo, steps[i]) : steps[i];
        hi = any ? std::max(hi, steps[i]) : steps[i];
        any = true;
    }
    // Equal levels have no range to stretch and would divide by zero, so they stay as they are.
    if (any && hi != lo)
    {
        const float middle = (hi + lo) / 2.0f;
        for (int i = 0; i < numSteps; ++i)
        {
            if (selectionActive && !selected[i])
                continue;
            // Levels from -0.2 to 0.6 have the middle 0.2 and the range 0.8. They are spread over
            // -1 to 1, or over 0 to 1 when unipolar.
            steps[i] = unipolar ? (steps[i] - middle) / (hi - lo) + 0.5f : (steps[i] - middle) * 2.0f / (hi - lo);
        }
    }
    restoreRecordSend();
}

void QZ_View_GenericStep::fillShape(int shape)
{
    constexpr float kTwoPi = 6.28318530717958647692f;
    const bool toLast = shape == 0 || shape == 4 || shape == 5;
    // Ramp, root and quadric reach their end value on the last step. The periodic shapes divide by
    // the full count instead, so the last step leads into the first without repeating it.
    const int d = toLast ? numSteps - 1 : numSteps;
    const float increment = d > 0 ? 1.0f / static_cast<float>(d) : 0.0f;
    float t = 0.0f;
    for (int i = 0; i < numSteps; ++i)
    {
        float s = 0.0f;
        switch (shape)
        {
        case 0: s = 2.0f * t - 1.0f; break;
        case 1: s = 1.0f - 2.0f * std::fabs(1.0f - 2.0f * t); break;
        case 2: s = std::sin(kTwoPi * t); break;
        case 3: s = -std::cos(kTwoPi * t); break;
        case 4: s = 2.0f * std::sqrt(t) - 1.0f; break;
        default: s = 2.0f * t * t - 1.0f; break;
        }
        steps[i] = clampLevel(s);
        t += increment;
    }
    // Repeats the pattern through the rest of the table, so a larger step count set later shows it
    // continued.
    for (int i = numSteps; i < kMaxSteps; ++i)
        steps[i] = steps[i % numSteps];
    restoreRecordSend();
}

bool QZ_View_GenericStep::handleMenuCommand(QZ_Point* point, int menuKind, int index, QZ_MenuItem* entry)
{
    // Taken before any command runs, because the workbench, the softening and the restoring of
    // unselected steps all read it.
    takeBackup();
    const int code = entry ? (entry->value & 0xFFFF) : 0;
    // Shifted as unsigned so that a value with its top bit set does not give a negative command.
    const int command = entry ? static_cast<int>(static_cast<std::uint32_t>(entry->value) >> 16) : 0;
    if (menuKind == kEditMenuKind && code == kMenuItemCode && command == 1)
    {
        invalidate();
        return true;
    }
    if (menuKind != 0 || code != kMenuItemCode || index == 0)
        return QZ_ViewControl::handleMenuCommand(point, menuKind, index, entry);

    const int last = numSteps - 1;
    switch (command)
    {
    case 1:
        // Only the visible steps are copied and the rest become zero. Pasting takes all of the
        // clipboard, so after copying 16 steps the later ones are set to zero, whatever the
        // selection.
        std::fill(std::begin(clipboard), std::end(clipboard), 0.0f);
        std::copy(steps, steps + numSteps, clipboard);
        clipboardFilled = true;
        return true;
    case 2:
        std::copy(std::begin(clipboard), std::end(clipboard), steps);
        recordSend();
        return true;
    case 10:
        for (float& s : steps)
            s = clampLevel(s + QZ_PScript::randomRange(-0.5f, 0.5f));
        restoreRecordSend();
        return true;
    case 11:
        // Reads the backup so that a step already softened does not influence the next. The
        // weights add up to 1: a lone 1 among zeros becomes 0.6 with 0.2 on either side. The first
        // and last entries of the table have one neighbour and stay.
        for (int i = 1; i < kMaxSteps - 1; ++i)
            steps[i] = 0.2f * (backup[i - 1] + backup[i + 1]) + 0.6f * backup[i];
        restoreRecordSend();
        return true;
    case 12:
        normalize(false);
        return true;
    case 13:
        if (numSteps > 1)
        {
            prepareWorkbench();
            const int n = workbenchLength;
            if (n >= 2)
            {
                // The outer two packed levels stay and those between them are put on a straight
                // line. Fewer than two leave nothing to draw and would divide by zero.
                const float first = workbench[0], end = workbench[n - 1];
                for (int i = 0; i < n; ++i)
                    workbench[i] = first + (end - first) * static_cast<float>(i) / static_cast<float>(n - 1);
            }
            commitWorkbench();
            recordSend();
        }
        return true;
    case 14:
        std::fill(std::begin(steps), std::end(steps), 0.0f);
        restoreRecordSend();
        return true;
    case 15:
        prepareWorkbench();
        for (int i = 0; i < workbenchLength; ++i)
            workbench[i] = workbenchSource[workbenchLength - 1 - i];
        commitWorkbench();
        recordSend();
        return true;
    case 16:
        for (float& s : steps)
            s = -s;
        restoreRecordSend();
        return true;
    case 17:
        normalize(true);
        return true;
    case 20: case 21: case 22: case 23: case 24: case 25:
    {
        // The level is shifted to 0 to 2 first, so adding 0.5 and cutting rounds to the nearest
        // grid line. With 4 per unit, 0.3 becomes 5.7, then 5, and comes back as 0.25. The
        // selection is not considered.
        const float n = static_cast<float>(kQuantiseSteps[command - 20]);
        for (float& s : steps)
            s = clampLevel(std::trunc((s + 1.0f) * n + 0.5f) / n - 1.0f);
        recordSend();
        return true;
    }
    case 50: case 51: case 52: case 53: case 54: case 55:
        fillShape(command - 50);
        return true;
    case 60: case 61: case 62: case 63: case 64:
        alternativeTool = command - 60;
        return true;
    case 70:
        std::fill(selected, selected + numSteps, false);
        selectionActive = false;
        invalidate();
        return true;
    case 71:
        for (int i = 0; i <= last; ++i)
            selected[i] = !selected[i];
        invalidate();
        return true;
    case 72:
        // Moves the selection flags and not the levels: each goes one step to the left and the
        // first wraps to the last step.
        std::rotate(selected, selected + 1, selected + numSteps);
        invalidate();
        return true;
    case 73:
        std::rotate(selected, selected + last, selected + numSteps);
        invalidate();
        return true;
    case 74: case 75: case 76:
    {
        // Commands 74, 75 and 76 give 2, 3 and 4. Counting starts at the first step, so every
        // third means steps 0, 3, 6 and so on.
        const int every = command - 72;
        for (int i = 0; i <= last; ++i)
            selected[i] = i % every == 0;
        selectionActive = true;
        invalidate();
        return true;
    }
    default:
        break;
    }
    if (command >= 100 && command < 100 + kNumStepCounts)
    {
        if (QZ_ParameterInfo* parameter = ports[kPortNumSteps].ParamInfo)
        {
            if (viewMan)
                viewMan->addUndo(new QZ_ViewControl_ParameterUndo(viewMan, "Change Parameter", parameter, this));
            // The index goes to the core and then through setParameterValue, which turns it into a
            // count for this editor at once. Command 111 sends 11 and gives 16 steps.
            float value = static_cast<float>(command - 100);
            sendValue(kPortNumSteps, &value);
            setParameterValue(kPortNumSteps, &value);
        }
        return true;
    }
    return QZ_ViewControl::handleMenuCommand(point, menuKind, index, entry);
}
