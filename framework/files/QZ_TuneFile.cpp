// The tuning-file reader: sections, keys and the target note of each MIDI note.
#include "QZ_TuneFile.h"

#include "QZ_Assert.h"
#include "QZ_STD.h"
#include "QZ_STD_LineReader.h"
#include "QZ_STD_text.h"

namespace
{
constexpr int kLineCapacity = 512;
constexpr int kExtensionCapacity = 16;

const char* skipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}
} // namespace

QZ_TuneFile::QZ_TuneFile()
{
    for (int i = 0; i < kNotes; ++i)
        table[i] = static_cast<float>(i);
}

QZ_TuneFile::QZ_TuneFile(const char* extension, const char* content) : QZ_TuneFile()
{
    parse(extension, content);
}

void QZ_TuneFile::parse(const char* extension, const char* content)
{
    QZ_ASSERT_MSG(content != nullptr, "content != NULL");
    QZ_ASSERT_MSG(extension != nullptr, "extension != NULL");
    QZ_ASSERT(isExtensionSupported(extension));

    // The exact section is read last so that its values win.
    const char* tuning = QZ_STD::Find(content, "[Tuning]", true);
    if (tuning)
        parseSection(tuning);
    const char* exact = QZ_STD::Find(content, "[Exact Tuning]", true);
    if (exact)
        parseSection(exact);
    // Otherwise the loader would report a file that changed nothing as a tuning set.
    if (!tuning && !exact)
        QZ_STD::trace("Error! no [Tuning] or [Exact Tuning] section in the tuning file");
}

void QZ_TuneFile::parseSection(const char* content)
{
    QZ_ASSERT_MSG(content != nullptr, "content != NULL");
    QZ_STD::LineReader reader;
    reader.init(content);
    char line[kLineCapacity];
    while (reader.readLine(line, kLineCapacity - 1) > 0)
    {
        const char* start = skipBlanks(line);
        if (*start == ';')
            continue;
        if (*start == '[')
            break;

        // The five format characters before %d pass over "note " without comparing it.
        int note = -1;
        QZ_STD::SScanf(start, "note %d", &note);
        if (note < 0 || note >= kNotes)
            continue;

        const char* value = QZ_STD::Find(start, "=", true);
        if (value == nullptr)
        {
            QZ_STD::trace("bad line! found vars: %d", 0);
            continue;
        }
        float cents = 0.0f;
        const int found = QZ_STD::SScanf(skipBlanks(value), "%f", &cents);
        if (found == 1)
            table[note] = cents * 0.01f;
        else
            QZ_STD::trace("bad line! found vars: %d", found);
    }
}

bool QZ_TuneFile::isExtensionSupported(const char* extension)
{
    // Asked for every file of a preset list: a long or missing extension is simply not ours.
    if (extension == nullptr || QZ_STD::Strlen(extension) >= kExtensionCapacity)
        return false;
    if (*extension == '.')
        ++extension;
    char lower[kExtensionCapacity];
    QZ_STD::toLower(lower, extension);
    return QZ_STD::Strcmp(lower, "tun") == 0;
}

float QZ_TuneFile::getTargetNote(int note) const
{
    QZ_ASSERT(note >= 0 && note < 128);
    const float target = table[note];
    return target > kHighestTarget ? kHighestTarget : target;
}
