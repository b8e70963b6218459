// InterCom message texts: checking, formatting and splitting.
#include "QZ_InterCom.h"

#include "QZ_STD.h"

int QZ_InterCom::formatMessage(char* out, int capacity, const char* addressees, const char* subject,
                               const char* body)
{
    return QZ_STD::snprintf(out, capacity, "\\@%s\\#%s\\+%s", addressees, subject, body);
}

namespace
{
// The part being written, with its room.
struct Output
{
    char* text;
    int capacity;
    int length;

    void reset(char* target, int room)
    {
        text = target;
        capacity = room;
        length = 0;
    }
    void append(char c)
    {
        // Keeps one place for the terminator, so a room of 32 holds 31 characters. The rest is
        // dropped silently, as is everything when text is null.
        if (!text || length >= capacity - 1)
            return;
        text[length++] = c;
        text[length] = 0;
    }
};
} // namespace

int QZ_InterCom::splitMessage(char (*addressees)[InterCom_ADDRESSEE_LENGTH], char* subject, char* body,
                              const char* text, int length, int bodyCapacity)
{
    // Emptied first, so that parts the text lacks come back as empty strings.
    for (int k = 0; k < InterCom_MAX_ADDRESSES; ++k)
        addressees[k][0] = 0;
    subject[0] = 0;
    if (bodyCapacity > 0)
        body[0] = 0;

    Output out;
    out.reset(body, bodyCapacity);
    int count = 0;
    bool inList = false;
    // Starts the next addressee, or swallows its characters past the eighth.
    auto nextAddressee = [&]() {
        // Past the last slot the output has no target and append discards the characters; count
        // stays at the maximum.
        if (count < InterCom_MAX_ADDRESSES)
            out.reset(addressees[count], InterCom_ADDRESSEE_LENGTH);
        else
            out.reset(nullptr, 0);
        if (count < InterCom_MAX_ADDRESSES)
            ++count;
    };

    for (int i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (c == 0)
            break;
        // A backslash at the very end has no successor and is kept as ordinary text.
        const char next = i + 1 < length ? text[i + 1] : 0;
        if (c == '\\' && next == '@')
        {
            inList = true;
            nextAddressee();
            ++i;
            continue;
        }
        if (c == '\\' && (next == '#' || next == '+'))
        {
            // Commas separate only inside the addressee list: "\@A,B\#s\+x,y" gives two
            // addressees, the subject "s" and the body "x,y".
            inList = false;
            if (next == '#')
                out.reset(subject, InterCom_SUBJECT_LENGTH);
            else
                out.reset(body, bodyCapacity);
            // Steps over the marker's second character, which would otherwise land in the part
            // just started.
            ++i;
            continue;
        }
        if (inList && c == ',')
        {
            nextAddressee();
            continue;
        }
        out.append(c);
    }
    return count;
}

bool QZ_InterCom::checkMessage(const char* addressees, const char* subject)
{
    // A null subject counts as empty and passes, as do null addressees below.
    int subjectLength = 0;
    while (subject && subject[subjectLength])
        ++subjectLength;
    if (subjectLength >= InterCom_SUBJECT_LENGTH)
    {
        QZ_STD::trace("error: InterCom subject '%s' is too long (%d characters)", subject, subjectLength);
        return false;
    }
    int names = 1;
    int nameLength = 0;
    for (const char* p = addressees ? addressees : ""; *p; ++p)
    {
        if (*p == ',')
        {
            ++names;
            nameLength = 0;
            continue;
        }
        // The number of names is tested only when a name has a character, so a comma after the
        // eighth name is accepted as long as nothing follows it.
        if (++nameLength >= InterCom_ADDRESSEE_LENGTH || names > InterCom_MAX_ADDRESSES)
        {
            QZ_STD::trace("error: InterCom addressees '%s' exceed %d names of %d characters", addressees,
                          InterCom_MAX_ADDRESSES, InterCom_ADDRESSEE_LENGTH - 1);
            return false;
        }
    }
    return true;
}
