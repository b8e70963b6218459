// InterCom through the view interface: sending writes the message text into the core's
// "iCom" "iMSG"; the pump takes the core's queued texts through "iMSGt" and hands each to the
// view manager, to a broadcast of its addressee groups, or to the controls it names.
#include "QZ_View_Interface.h"

#include "QZ_GuiMessage.h"
#include "QZ_InterCom.h"
#include "QZ_InterComGroups.h"
#include "QZ_InterComObject.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"

#include <boost/thread/mutex.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Carries text messages between the editor and the core in both directions. Sending checks the
// lengths, formats one text and writes it as a parameter value. Receiving first copies the queued
// texts under a lock, then releases it and splits and delivers them one at a time. During a
// delivery, two members point at the current subject and body, because a group broadcast carries
// no text itself and its receivers fetch it through the two getters.
constexpr std::size_t kMaxNamesLength = 32;
constexpr int kMessageTextSize = 1024;
constexpr int kViewManGroup = 8;

std::size_t lengthOf(const char* text)
{
    return text ? std::strlen(text) : 0;
}
} // namespace

// Null parts become empty strings. Any part that is too long drops the whole message with a trace;
// nothing is cut short.
void QZ_View_Interface::sendInterComMessage(const char* addressees, const char* subject, const char* body)
{
    if (!addressees)
        addressees = "";
    if (!subject)
        subject = "";
    if (!body)
        body = "";
    QZ_ParameterInfo* in = findParameter("iCom", "iMSG");
    if (lengthOf(subject) > kMaxNamesLength)
    {
        QZ_STD::trace("this subject string will explode in your face (32 chars max). will return instead.. it's "
                      "for your own good. trust me.");
        return;
    }
    if (lengthOf(addressees) > kMaxNamesLength)
    {
        QZ_STD::trace("this addressee string will explode in your face (32 chars max). will return instead.. "
                      "it's for your own good. trust me.");
        return;
    }
    if (!in)
    {
        QZ_STD::trace("CAN'T FIND iCom:iMSG");
        return;
    }
    // Six marker characters and the terminator around the three parts.
    const std::size_t needed = lengthOf(addressees) + lengthOf(subject) + lengthOf(body) + 7;
    // The limit includes the terminator: addressees of 10, a subject of 20 and a body of 987 need
    // 10 + 20 + 987 + 7 = 1024 and still go out, while a body of 988 does not.
    if (needed > static_cast<std::size_t>(kMessageTextSize))
    {
        QZ_STD::trace("QZ_View_Interface::sendInterComMessage: body of '%s' for %s too long (%d characters), not sent",
                      subject, addressees, static_cast<int>(lengthOf(body)));
        return;
    }
    char text[kMessageTextSize];
    QZ_InterCom::formatMessage(text, kMessageTextSize, addressees, subject, body);
    // The call is virtual, so a format's override does the write. The text lives on this stack
    // frame and is gone once the function returns.
    view_setParameter(in->ParamID, text);
}

void QZ_View_Interface::processInterComMessages()
{
    QZ_ParameterInfo* queuedInfo = findParameter("iCom", "MSGqd");
    if (!queuedInfo)
    {
        QZ_STD::trace("can't find InterCom message queue parameter");
        return;
    }
    // Texts are taken out under the process-wide InterCom lock and handed on after it is
    // released: receivers may post (which takes the lock) while they handle a message.
    std::vector<std::string> texts;
    {
        boost::mutex::scoped_lock lock(QZ_InterComObject::getMutex());
        const float* queued = getParameterValuePointer(queuedInfo->ParamID);
        if (!queued)
        {
            QZ_STD::trace("can't get InterCom message queue value");
            return;
        }
        const float count = *queued;
        // The queue length arrives as a float. A negative one is traced but fetches nothing.
        const int n = static_cast<int>(count);
        if (n != 0)
            QZ_STD::trace("%d messages Queued (%f)", n, static_cast<double>(count));
        QZ_ParameterInfo* out = n > 0 ? findParameter("iCom", "iMSGt") : nullptr;
        if (n > 0 && !out)
        {
            QZ_STD::trace("CAN'T FIND iCom:iMSG");
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            // The pointer is asked for anew on each pass, since each read is meant to yield the
            // next queued text. A null ends the fetch early and keeps the texts already copied.
            const char* text = reinterpret_cast<const char*>(getParameterValuePointer(out->ParamID));
            if (!text)
                break;
            texts.emplace_back(text, strnlen(text, kMessageTextSize));
        }
    }

    for (const std::string& text : texts)
    {
        char addressees[InterCom_MAX_ADDRESSES][InterCom_ADDRESSEE_LENGTH];
        char subject[InterCom_SUBJECT_LENGTH];
        char body[InterCom_BODY_LENGTH];
        bool handled[InterCom_MAX_ADDRESSES] = {};
        const int count = QZ_InterCom::splitMessage(addressees, subject, body, text.c_str(),
                                                    static_cast<int>(text.size()));
        // These point into buffers local to this pass, so they must be cleared below before the
        // buffers go away.
        currentSubject = subject;
        currentBody = body;

        int kindMask = 0;
        bool toViewMan = false;
        for (int a = 0; a < count; ++a)
            for (int g = 0; g < kNumInterComGroups; ++g)
                if (std::strcmp(addressees[a], kInterComGroups[g]) == 0)
                {
                    // One bit per group index: groups 2 and 8 together give 0x004 | 0x100 = 0x104.
                    kindMask |= 1 << g;
                    handled[a] = true;
                    toViewMan = toViewMan || g == kViewManGroup;
                    break;
                }
        if (kindMask != 0 && viewMan)
        {
            // An addressed view manager gets a single direct call in place of the broadcast.
            if (toViewMan)
                viewMan->receiveCom(subject, body);
            else
                viewMan->sendMessage(kindMask, QZ_GuiMessage::kInterComText, 0, nullptr);
        }
        QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        // Names that matched no group are looked up in the control tree, so one message can reach
        // both groups and named controls. A name without a match is dropped silently.
        for (int a = 0; a < count && root; ++a)
            if (!handled[a] && addressees[a][0] != 0)
                if (QZ_GuiObject* object = root->findObject(addressees[a]))
                    object->receiveCom(subject, body);

        currentSubject = nullptr;
        currentBody = nullptr;
    }
}

// The pointer dies with the dispatch, so a receiver that needs the text later must copy it.
const char* QZ_View_Interface::getInterComMessageData()
{
    return currentBody;
}

const char* QZ_View_Interface::getInterComMessageSubject()
{
    return currentSubject;
}
