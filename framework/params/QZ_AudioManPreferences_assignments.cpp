// How assigned MIDI controllers steer parameters: page binding and page navigation, the
// "selected" targets, encoder and continuous controller data, and the stepping rules.
#include "QZ_AudioManPreferences.h"

#include "MidiAssignMap.h"
#include "QZ_AudioMan.h"
#include "QZ_HostNotice.h"
#include "QZ_PreferencesAudio.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_Types.h"

#include <algorithm>
#include <cmath>

namespace
{
// Assignment types, as named in the assignment file.
enum
{
    kNormal = 1,
    kInteger = 2,
    kFine = 3,
    kOctaves = 4,
    kSemitone = 5,
    kSelected = 6,
    kFineSelected = 7,
    kPageLeft = 11,
    kPageRight = 12,
    kPageUp = 13,
    kPageDown = 14
};

// Controller modes.
enum
{
    kEncoder127 = 0,
    kEncoder64 = 1,
    kContinuous7bit = 2,
    kContinuous14bit = 3
};

// 16128 is 126 * 128, so a 7-bit value of 126 already reaches the parameter's maximum, and the
// position of 127 lies beyond it and is cut in steppedValue.
constexpr float kPositionScale = 6.200397e-5f; // 1 / 16128

void navigatePage(QZ_AudioMan& manager, int type, int value)
{
    // A button that sends 127 when pressed and 0 when released thus moves one page, not two.
    if (value == 0)
        return;
    const QZ_MidiAssignPage* page = manager.getMidiAssignPage(manager.getCurrentPage());
    int neighbour = 0;
    if (page)
    {
        switch (type)
        {
        case kPageLeft:
            neighbour = page->left;
            QZ_STD::trace("we are at page '%s' going LEFT to %d", page->name, neighbour);
            break;
        case kPageRight:
            neighbour = page->right;
            QZ_STD::trace("we are at page '%s' going RIGHT to %d", page->name, neighbour);
            break;
        case kPageUp: neighbour = page->up; break;
        default: neighbour = page->down; break;
        }
    }
    // A neighbour of 0 means there is none in that direction. That case and a current page that
    // was not found both lead to page 1.
    manager.setCurrentPage(neighbour != 0 ? neighbour : 1);
}

// The new value of target t by the entry's rule and controller data v.
float steppedValue(QZ_MidiAssign& entry, int rule, int v, float t, const QZ_ParameterInfo& info)
{
    const float minimum = info.minValue;
    const float maximum = info.maxValue;
    const float range = maximum - minimum;
    float step = 1.0f;
    switch (rule)
    {
    case kFine: step = 0.01f; break;
    case kOctaves: step = 12.0f; break;
    case kSemitone: step = 0.1f; break;
    default: break;
    }

    float L = t;
    if (entry.mode == kEncoder127 || entry.mode == kEncoder64)
    {
        // Turns the encoder's data into signed ticks. kEncoder64 rests at 64, so 65 is +1 and 63
        // is -1; kEncoder127 counts in 7-bit two's complement, so 1 is +1 and 127 is -1.
        const int d = entry.mode == kEncoder64 ? v - 64 : (v < 64 ? v : v - 128);
        if (step == 1.0f)
        {
            // Small ranges need several ticks per whole step: a range of 32 gives a divisor of 4,
            // and the divisor stays within 1 to 10. Ticks that do not fill a step wait in
            // entry.remainder for the next message: with 3 waiting, 2 more make one step and leave
            // 1.
            int divisor = static_cast<int>(128.0f / std::max(1.0f, range));
            divisor = std::min(10, std::max(1, divisor));
            entry.remainder += d;
            L = t + static_cast<float>(entry.remainder / divisor);
            entry.remainder %= divisor;
        }
        else
            L = t + static_cast<float>(d) * step;
    }
    else
    {
        // A parameter whose minimum equals its maximum would divide by zero here; it takes
        // position 0 instead.
        const float normalized = range != 0.0f ? (t - minimum) / range : 0.0f;
        int position = static_cast<int>(std::floor(normalized * 16128.0f + 0.5f));
        // Bits 7 to 13 of the position are the coarse part, bits 0 to 6 the fine part. Fine data
        // replaces only the low part and 14-bit coarse data only the high part, so the two
        // messages of a pair can arrive one after the other without undoing each other. From
        // position 8192, fine data 5 gives 8197.
        if (rule == kFine)
            position = (position & 0x3F80) | v;
        else if (entry.mode == kContinuous14bit)
            position = (v * 128) | (position & 0x7F);
        else
            position = v * 128;
        L = std::min(static_cast<float>(position) * range * kPositionScale + minimum, maximum);
    }

    switch (rule)
    {
    // Rounds the change, not the value, so a fraction in t survives: t = 2.5 and L = 4.2 give 4.5.
    case kInteger: L = t + std::floor(L - t + 0.5f); break;
    case kOctaves:
        // Moves t by the whole octaves between it and L and keeps its place within the octave: t =
        // 7 and L = 30 give 31. A result out of range leaves t unchanged, since clamping would
        // shift that place.
        L = t + 12.0f * (std::floor((L + 120.0f) / 12.0f) - std::floor((t + 120.0f) / 12.0f));
        if (L < minimum || L > maximum)
            L = t;
        break;
    case kSemitone:
        if (entry.mode != kEncoder127)
        {
            // v picks a place within the 12-wide band around t, whose bands start at -6, 6, 18 and
            // so on. For t = 0, v = 0 gives -5.9, 64 gives 0 and 127 gives 5.9.
            L = 12.0f * std::floor((t + 126.0f) / 12.0f) - 126.0f + 0.1f * static_cast<float>(1 + v * 118 / 127);
            L = std::min(std::max(L, minimum), maximum);
        }
        break;
    default: break;
    }
    return L;
}
} // namespace

QZ_MidiAssignPage* QZ_AudioManPreferences::getMidiAssignPage(QZ_AudioMan& manager, int page)
{
    // Takes no lock itself. The result points into the map's own page array, so it is valid only
    // as long as that array is.
    QZ_ThreadCheck::assertAudioThread();
    if (QZ_PreferencesAudio* store = getStore(manager))
    {
        MidiAssignMap* map = store->getMidiAssignMap();
        QZ_MidiAssignPage* pages = map->getPages();
        for (int i = 0; i < map->getNumberOfPages(); ++i)
            if (pages[i].pageId == page)
                return &pages[i];
    }
    QZ_STD::trace("can't find page %d", page);
    return nullptr;
}

void QZ_AudioManPreferences::applyMidiAssignments(QZ_AudioMan& manager, int channel, int controller, int value)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_PreferencesAudio* store = getStore(manager);
    if (!store)
        return;
    MidiAssignMap* map = store->getMidiAssignMap();
    // The audio thread must not wait for another thread. The lock is held to the end of the method
    // because steppedValue also writes to the entries.
    boost::mutex::scoped_try_lock lock(map->getMutex());
    if (!lock.owns_lock())
        return;
    QZ_MidiAssign* entries = map->getEntries();
    const int count = map->getNumberOfMIDIassigns();
    // One controller may match several entries. They run in table order, and a page or last
    // touched parameter set by one is what later ones see.
    for (int i = 0; i < count; ++i)
    {
        QZ_MidiAssign& entry = entries[i];
        // Entry channels count from 1 with 0 for any channel, while the incoming channel counts
        // from 0.
        if (entry.controller != controller || (entry.channel != 0 && entry.channel != channel + 1))
            continue;
        // A non-zero page in the entry is either a condition (option set: skip unless that page is
        // current) or a command (option clear: make it current).
        if (entry.value != 0)
        {
            if (entry.option)
            {
                QZ_STD::trace("if page %d selected - it is %d", entry.value, manager.getCurrentPage());
                if (entry.value != manager.getCurrentPage())
                    continue;
            }
            else
                manager.setCurrentPage(entry.value);
        }

        // Navigation entries steer no parameter.
        if (entry.type >= kPageLeft && entry.type <= kPageDown)
        {
            navigatePage(manager, entry.type, value);
            continue;
        }
        int target = entry.paramIndex;
        int rule = entry.type;
        // In MIDI, controllers 32 to 63 carry the low seven bits for controllers 0 to 31. Such
        // data is handled as kFine whatever the entry's type, so that it leaves the coarse part
        // alone.
        if (entry.mode == kContinuous14bit && controller >= 32 && controller <= 63)
        {
            QZ_STD::trace("rewriting CC to LSB");
            rule = kFine;
            manager.setLastTouchedParameter(target);
        }
        else if (rule == kSelected || rule == kFineSelected)
        {
            // The selected types follow the parameter touched last and do not change which one
            // that is; a negative index means none was touched yet.
            target = manager.getLastTouchedParameter();
            if (target < 0)
                continue;
            const QZ_ParameterInfo* selected = manager.getParameterInfo(target, false);
            if (!selected)
                continue;
            // Integer parameters step in whole numbers even for kFineSelected, as a step of 0.01
            // has no meaning for them.
            rule = (selected->baseType() == k_integer || rule == kSelected) ? kInteger : kFine;
        }
        else
            manager.setLastTouchedParameter(target);

        const QZ_ParameterInfo* info = manager.getParameterInfo(target, false);
        if (!info)
            continue;
        const float t = manager.getParameterValue(target, false);

        // Types without a stepping rule change no value, though their target has been marked as
        // last touched above.
        if (rule < kNormal || rule > kSemitone)
            continue;

        float L = steppedValue(entry, rule, value, t, *info);
        // Must come before the clamp: comparisons with NaN are false, so std::max and std::min
        // would let it through.
        if (std::isnan(L))
            L = info->minValue;
        L = std::min(std::max(L, info->minValue), info->maxValue);
        // Also the usual outcome while encoder ticks still gather in entry.remainder; the host
        // hears only of real changes.
        if (L == t)
            continue;
        manager.setParameterValue(target, L, false);
        if (manager.hasHostCallback())
            manager.notifyHost(kHostParameterChanged, target);
        else
            QZ_STD::trace("No Host-Callback!");
    }
}
