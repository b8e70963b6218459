// The wire boss: the one input per editor that gives every input its identity and keeps the
// cable chains and colours in the core's "WireSequence" and "WireColorMap" texts. Those texts
// come back from presets and host state: every copy into the boss's buffers and every append
// stays within the buffer, and a chain item that would close a loop is skipped.
#include "QZ_View_Wires.h"

#include "QZ_ControlPort.h"
#include "QZ_GuiMessage.h"
#include "QZ_ModuleRecord.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_SerializableDictionary.h"
#include "QZ_Types.h"
#include "QZ_View_Interface.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// Gives wire inputs short identities and converts between their live links and two texts.
// registerWithBoss hashes names into an id and enters the input in the shared table, and
// findWireById leads back from id to input. The notify methods write links as items such as
// "abc>def:" and colours as a serialized map, sent through ports 1 and 2. In the other direction,
// reSequenceWires, run from the timer, rebuilds links and colours from them. The table must be
// filled before a text is read, or its ids find no input.
void makeId(std::uint32_t h, char* id)
{
    for (int k = 0; k < 3; ++k)
    {
        // The lowest base-62 digit comes first: 3687 has the digits 29, 59 and 0, giving "tX0".
        // Three digits allow 238328 different ids.
        const std::uint32_t v = h % 62u;
        id[k] = char(v < 10 ? '0' + v : v < 36 ? 'a' + (v - 10) : 'A' + (v - 36));
        h /= 62u;
    }
    id[3] = 0;
}

std::uint32_t hashText(std::uint32_t h, const char* text, std::size_t capacity)
{
    // The capacity ends the loop for a name that fills its array without a terminator. Going
    // through signed char gives the same hash whether plain char is signed or not. From 0, "ab"
    // gives 97 * 37 + 98 = 3687.
    for (std::size_t i = 0; i < capacity && text[i]; ++i)
        h = h * 37u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
    return h;
}

// Appends within the buffer; false (nothing appended) when the text does not fit whole.
bool appendBounded(std::vector<char>& buffer, const char* text)
{
    if (buffer.empty())
        return false;
    const std::size_t used = strnlen(buffer.data(), buffer.size());
    const std::size_t length = std::strlen(text);
    // The extra 1 is the terminator: with 8 characters used in a 16-byte buffer, an 8-character
    // item needs 17 and is refused.
    if (used + length + 1 > buffer.size())
        return false;
    std::memcpy(buffer.data() + used, text, length + 1);
    return true;
}

void copyBounded(std::vector<char>& buffer, const std::string& text)
{
    if (buffer.empty())
        return;
    // Clearing the whole buffer removes the old text and, as at most size - 1 bytes are copied,
    // leaves a terminator. Of 100 characters, a 64-byte buffer keeps 63.
    std::fill(buffer.begin(), buffer.end(), 0);
    const std::size_t kept = std::min(text.size(), buffer.size() - 1);
    if (kept < text.size())
        QZ_STD::trace("WARNING! wire colour text of %d bytes cut to %d", int(text.size()), int(kept));
    std::memcpy(buffer.data(), text.data(), kept);
}

std::string decimalText(int value)
{
    char text[16];
    QZ_STD::snprintf(text, sizeof text, "%d", value);
    return text;
}

// Removes from d every key chained to id, and the keys chained to those.
void removeWireChain(QZ_SerializableDictionary& d, const std::string& id)
{
    // Keys are inputs and values their proxies. With b chained to a and c to b, starting at a
    // removes b, then c. A key is removed before the recursion, so the dictionary shrinks at each
    // step and even a loop of links comes to an end.
    for (std::string key = d.getKeyForValue(id); !key.empty(); key = d.getKeyForValue(id))
    {
        d.remove(key);
        removeWireChain(d, key);
    }
}
} // namespace

void QZ_View_WireIn::setTextPort(int port, const char* text)
{
    // The port call takes float pointers, so the text travels as its address.
    setValue(port, reinterpret_cast<float*>(const_cast<char*>(text)));
}

void QZ_View_WireIn::registerWithBoss(QZ_View_WireIn* newBoss, QZ_WireTableEntry* table, int count)
{
    boss = newBoss;
    if (!table || count <= 0)
        return;
    std::uint32_t h = 0;
    // Hashing names rather than an address or index lets a stored text find the same input again
    // in a later session. An input without a parameter starts from 0, which is "000".
    if (const QZ_ParameterInfo* p = getPort(0)->ParamInfo)
    {
        h = hashText(h, p->name, sizeof p->name);
        QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
        if (const QZ_ModuleRecord* module = core ? core->getModuleInfo(p->moduleIndex) : nullptr)
            h = hashText(h, module->shortName, sizeof module->shortName);
    }
    int used = 0;
    // Entries are filled from the front, so the first empty id marks both the count in use and the
    // free place.
    while (used < count && table[used].id[0])
        ++used;
    if (used >= count)
    {
        QZ_STD::trace("WARNING! %s: the wire table is full", name);
        return;
    }
    char id[4];
    makeId(h, id);
    // Each step frees at least one of the `used` identities, so this ends.
    for (bool taken = true; taken;)
    {
        taken = false;
        for (int i = 0; i < used && !taken; ++i)
            taken = std::strcmp(table[i].id, id) == 0;
        // A clash moves on to the next hash value: if "000" is taken, 1 gives "100". Which of two
        // clashing inputs gets the plain id depends on the order of registration.
        if (taken)
            makeId(++h, id);
    }
    std::memcpy(wireId, id, sizeof wireId);
    std::memcpy(table[used].id, id, sizeof id);
    table[used].input = this;
}

QZ_View_WireIn* QZ_View_WireIn::findWireById(const char* id)
{
    if (!id || !wireTable)
        return nullptr;
    // The comparison reaches the terminator of a three-character id, so a longer token that merely
    // begins with it does not match.
    for (int i = 0; i < wireCount; ++i)
        if (std::strncmp(wireTable[i].id, id, sizeof wireTable[i].id) == 0)
            return wireTable[i].input;
    return nullptr;
}

void QZ_View_WireIn::timer()
{
    // Links are rebuilt before finished images are looked for, because redrawFinishedImages passes
    // over inputs not yet marked sequenced.
    if (resequencePending)
        reSequenceWires();
    resequencePending = false;
    redrawFinishedImages();
}

void QZ_View_WireIn::reSequenceWires()
{
    // Works in three passes: stored colours are applied and old links dropped, the links in the
    // text are made, then inputs without a stored colour get one. An input without a sequence
    // buffer has nothing to rebuild.
    if (sequenceText.empty())
        return;
    QZ_STD::trace("RESEQUENCE!");
    for (int i = 0; wireTable && i < wireCount; ++i)
    {
        QZ_View_WireIn* w = wireTable[i].input;
        if (!w)
            continue;
        if (colourMap && colourMap->hasKey(wireTable[i].id))
        {
            const std::string stored = colourMap->get(wireTable[i].id);
            w->setProperty("WireColor", 0, stored.c_str());
        }
        w->sequenced = true;
        if (w->proxy)
        {
            // Invalidated here for the old path and again below for the new one, so both areas are
            // repainted.
            w->invalidateCable();
            w->proxy = nullptr;
            w->updateCablePath(true);
            if (wireWeight == kNaturalWeight && sequenced)
                w->startWireCacheUpdater();
            w->invalidateCable();
        }
    }
    const std::size_t length = strnlen(sequenceText.data(), sequenceText.size());
    // The old links are already gone at this point, so a text over the limit leaves the inputs
    // unchained.
    if (length > std::size_t(kMaxSequenceLength))
    {
        QZ_STD::trace("QZ_View_WireIn::reSequenceWires exceeds max length of 10kB");
        return;
    }
    // Parsed from a copy: plugging inputs rewrites the sequence text.
    const std::string text(sequenceText.data(), length);
    // State 0 expects the input and state 1 its proxy. In "abc>def:" the '>' ends "abc" and sets
    // a, then the ':' ends "def", makes the link and returns to 0. A token counts only once its
    // separator is reached, so "abc>def" without the colon links nothing.
    int state = 0;
    QZ_View_WireIn* a = nullptr;
    std::size_t tokenStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c != '>' && c != ':')
            continue;
        const std::string token = text.substr(tokenStart, i - tokenStart);
        tokenStart = i + 1;
        if (state == 0)
            a = findWireById(token.c_str());
        else
        {
            QZ_View_WireIn* b = findWireById(token.c_str());
            // A stored pair is used only if both ids are known and both inputs hold the same
            // value, so an item that no longer fits the current connections is ignored.
            if (a && b && a->currentValue == b->currentValue)
            {
                if (a->wouldCloseProxyLoop(b))
                    QZ_STD::trace("WARNING! wire chain %s>%s closes a loop, skipped", a->wireId, b->wireId);
                else
                {
                    a->proxy = b;
                    a->updateCablePath(true);
                    a->invalidateCable();
                    if (wireWeight == kNaturalWeight && a->sequenced)
                        a->startWireCacheUpdater();
                }
            }
        }
        state = c == '>' ? 1 : 0;
    }
    for (int i = 0; colourMap && wireTable && i < wireCount; ++i)
    {
        QZ_View_WireIn* w = wireTable[i].input;
        // Left until last so that colours already in the map win; the others are set to the index
        // they have now.
        if (w && !colourMap->hasKey(wireTable[i].id))
            w->setProperty("WireColor", 0, decimalText(w->colourIndex).c_str());
    }
}

void QZ_View_WireIn::notifyBossAboutWireChange(QZ_View_WireIn* input)
{
    for (int i = 0; wireTable && i < wireCount; ++i)
    {
        QZ_View_WireIn* p = wireTable[i].input;
        // Inputs chained to the changed one are told before the texts are rewritten, so the texts
        // record the links as they stand afterwards.
        if (p && p != input && p->proxy == input)
            p->receiveMessage(input, QZ_GuiMessage::kWireUnplugged, 0, input);
    }
    if (!wireTable || wireCount == 0 || sequenceText.empty())
        return;
    // appendBounded adds after whatever text is there, so the buffer must start out empty.
    std::fill(sequenceText.begin(), sequenceText.end(), 0);
    if (colourMap)
        std::fill(colourText.begin(), colourText.end(), 0);
    bool cut = false;
    for (int i = 0; i < wireCount; ++i)
    {
        QZ_View_WireIn* q = wireTable[i].input;
        if (!q || !q->proxy)
            continue;
        char item[16];
        // Two three-character ids and two separators make 8 characters, well within the 16 bytes.
        QZ_STD::snprintf(item, sizeof item, "%s>%s:", q->wireId, q->proxy->wireId);
        // After the first item that does not fit, no more are added, so the text ends on a whole
        // item. Colours are still recorded for the remaining inputs.
        if (!cut && !appendBounded(sequenceText, item))
        {
            cut = true;
            QZ_STD::trace("WARNING! %s: the wire sequence does not fit %d bytes", name, int(sequenceText.size()));
        }
        if (colourMap)
            colourMap->set(q->wireId, decimalText(q->colourIndex));
    }
    QZ_STD::trace("%s", sequenceText.data());
    if (colourMap && !colourText.empty())
    {
        copyBounded(colourText, colourMap->serialize());
        setTextPort(2, colourText.data());
    }
    setTextPort(1, sequenceText.data());
}

void QZ_View_WireIn::notifyBossAboutWireColour(QZ_View_WireIn* input)
{
    if (!colourMap || !input)
        return;
    for (int i = 0; wireTable && i < wireCount; ++i)
    {
        QZ_View_WireIn* p = wireTable[i].input;
        // Only inputs chained directly to this one are taken; the loop looks one link deep.
        if (!p || p == input || p->proxy != input)
            continue;
        colourMap->set(p->wireId, decimalText(input->colourIndex));
        p->applyWireColourIndex(wireColourCounter % kNumWireColours);
    }
    colourMap->set(input->wireId, decimalText(input->colourIndex));
    if (colourText.empty())
        return;
    copyBounded(colourText, colourMap->serialize());
    setTextPort(2, colourText.data());
}

void QZ_View_WireIn::notifyBossAboutWireColourRemoval(QZ_View_WireIn* input)
{
    QZ_STD::trace("QZ_View_WireIn::notifyBossAboutWireColourRemoval");
    if (!colourMap || !input)
        return;
    // Once the key is gone, the next reSequenceWires finds no stored colour and falls back on the
    // input's colourIndex.
    colourMap->remove(input->wireId);
    if (colourText.empty())
        return;
    copyBounded(colourText, colourMap->serialize());
    setTextPort(2, colourText.data());
}

void QZ_View_WireIn::removeOrphanWires()
{
    QZ_SerializableDictionary d(500);
    // Starts with all chained inputs and strikes out those whose chain ends at an input with a
    // source and no proxy of its own; what remains is orphaned. With b>a, c>b and e>f, where a has
    // a source and f has none, only e is left.
    for (int i = 0; wireTable && i < wireCount; ++i)
        if (QZ_View_WireIn* w = wireTable[i].input; w && w->proxy)
            d.set(w->wireId, w->proxy->wireId);
    for (int i = 0; wireTable && i < wireCount; ++i)
        if (QZ_View_WireIn* w = wireTable[i].input; w && w->source && !w->proxy)
            removeWireChain(d, w->wireId);
    QZ_STD::trace("orphan wires:\n");
    QZ_UndoObject* group = nullptr;
    for (const std::string& key : d.getKeys())
    {
        QZ_STD::trace("will remove orphan wire: %s\n", key.c_str());
        QZ_View_WireIn* w = findWireById(key.c_str());
        if (!w)
            continue;
        // The returned group goes into the next call, which ties the removals together for undo.
        if (w->getPort(0)->ParamInfo)
            group = w->addParameterUndo(group);
        // The keys come from the local dictionary, so links that change while values are reset do
        // not disturb the walk.
        w->setPortValue(0, 0.0f);
        w->setProperty("WireColor", 0, nullptr);
    }
}

void QZ_View_WireIn::searchBoss()
{
    QZ_STD::trace("no wire boss found!!!");
    // The message carries the address of boss for a boss to fill in. If none answers, this input
    // sets itself up with the two text parameters and asks again.
    sendMessage(0, QZ_GuiMessage::kFindWireBoss, 0, &boss);
    if (boss)
    {
        QZ_STD::trace("ALERT! Wireboss was not propagated!");
        return;
    }
    QZ_STD::trace("nope, none here");
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    QZ_ParameterInfo* sequenceParameter = nullptr;
    QZ_ParameterInfo* colourParameter = nullptr;
    for (int i = 0; core && i < core->getNumParameters(); ++i)
    {
        QZ_ParameterInfo* p = core->getParameterInfo(i, false);
        if (!p)
            continue;
        if (!sequenceParameter && strncmp(p->name, "WireSequence", sizeof p->name) == 0)
            sequenceParameter = p;
        if (!colourParameter && strncmp(p->name, "WireColorMap", sizeof p->name) == 0)
            colourParameter = p;
    }
    // Both parameters are needed; with only one found, no port is connected.
    if (!sequenceParameter || !colourParameter)
    {
        QZ_STD::trace("can't find wire parameters...");
        return;
    }
    // Ports 1 and 2 are the ones the notify methods write to, so the order matters. The
    // initialization message follows only once both are connected.
    connectParameterPort(1, sequenceParameter);
    connectParameterPort(2, colourParameter);
    receiveMessage(this, QZ_GuiMessage::kViewInitialized, 0, nullptr);
    sendMessage(0, QZ_GuiMessage::kFindWireBoss, 0, &boss);
    if (boss)
        QZ_STD::trace("You, %s Wireboss is %s", name, boss->getName());
    else
        QZ_STD::trace("still no boss :-(");
}
