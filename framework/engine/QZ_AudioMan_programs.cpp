// MIDI banks and programs: the program list of "/patches/MIDI Programs", built once per product
// on the initialising thread, and program changes that apply a prepared parameter block.
#include "QZ_AudioMan.h"

#include "QZ_Assert.h"
#include "QZ_FilePath.h"
#include "QZ_Filesystem.h"
#include "QZ_ParameterInterface.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformFolderWalk.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ThreadCheck.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace
{
constexpr char kProgramFolder[] = "/patches/MIDI Programs";
constexpr char kKnownExtensions[] = "zqp,aupreset,vstpreset,fxp,fxb,nksf";
constexpr int kMaxLabel = 62;

// Keeps the count raised for the whole program change, whichever way it returns.
struct RunningProgramChange
{
    RunningProgramChange() { QZ_MidiPrograms::programChangesRunning().fetch_add(1); }
    ~RunningProgramChange() { QZ_MidiPrograms::programChangesRunning().fetch_sub(1); }
};

// A folder's entries in name order, the order the browser shows them in: a musician numbers
// the files to choose the program a keyboard calls up. The disk listing comes in that order;
// sorted again here, as not every filesystem of the tree is one on disk.
std::vector<path> listByName(QZ_Filesystem& filesystem, const path& folder)
{
    std::vector<std::pair<std::string, path>> named;
    for (const path& entry : filesystem.list(folder))
        named.emplace_back(QZ_Platform::utf16ToUtf8(entry.filename().w_str()), entry);
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return QZ_Platform::nameLess(a.first, b.first); });
    std::vector<path> entries;
    entries.reserve(named.size());
    for (auto& [name, entry] : named)
        entries.push_back(std::move(entry));
    return entries;
}
} // namespace

std::atomic<int>& QZ_MidiPrograms::programChangesRunning()
{
    static std::atomic<int> count{0};
    return count;
}

void QZ_MidiPrograms::destroy(QZ_MidiProgramList* list)
{
    if (!list)
        return;
    for (QZ_MidiProgram& program : *list)
        if (program.data)
            QZ_FREE(program.data);
    delete list;
}

namespace
{
// The program of the number in the current bank, whether or not its file loaded; null for none.
// The caller keeps a program change running while it uses it.
const QZ_MidiProgram* findMidiProgram(QZ_AudioMan& manager, int program)
{
    QZ_InstanceRec* record = manager.getInstanceRecord();
    if (!record)
        return nullptr;
    const QZ_MidiProgramList* list = record->midiPrograms.load();
    if (!list || list->empty())
        return nullptr;
    const int bank = manager.getCurrentMidiBank();
    for (const QZ_MidiProgram& entry : *list)
        if (entry.bank == bank && entry.program == program)
            return &entry;
    return nullptr;
}
} // namespace

bool QZ_AudioMan::setMidiProgram(int program, char* outText)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_STD::trace("QZ_AudioMan::setMidiProgram( int inProgram, char* outText )");
    RunningProgramChange running;
    setMeter(kMidiActivity, 1.0f);
    if (!paraMan)
        return false;
    // A program whose file did not load changes nothing, as a number that names none.
    const QZ_MidiProgram* entry = findMidiProgram(*this, program);
    if (!entry || !entry->data)
        return false;
    if (outText)
        std::memcpy(outText, entry->name, sizeof entry->name);
    paraMan->setParameterChunk(entry->data, entry->size);
    return true;
}

bool QZ_AudioMan::namesMidiProgram(int program)
{
    QZ_ThreadCheck::assertAudioThread();
    RunningProgramChange running;
    const QZ_MidiProgram* entry = paraMan ? findMidiProgram(*this, program) : nullptr;
    return entry && entry->data;
}

void QZ_AudioMan::createMidiPrograms()
{
    QZ_STD::trace("void QZ_AudioMan::createMidiPrograms()");
    int savedSize = 0;
    char* saved = nullptr;
    // Building reads the programs' presets into the instance, each into its previous state: that
    // state comes back afterwards, even when building throws. Without programs to build nothing
    // changes it.
    struct Restore
    {
        QZ_AudioMan& man;
        char*& saved;
        int& size;
        ~Restore()
        {
            if (!saved)
                return;
            man.setStateInfo(saved, size, 0);
            QZ_FREE(saved);
        }
    } restore{*this, saved, savedSize};

    QZ_InstanceRec* record = getInstanceRecord();
    if (!record)
        return;
    auto* list = new QZ_MidiProgramList();
    if (filesystem && filesystem->exists(kProgramFolder))
    {
        record->midiBankFolders = listByName(*filesystem, kProgramFolder);
        const std::vector<path>& entries = record->midiBankFolders;
        const bool worthBuilding =
            entries.size() >= 2 || (entries.size() == 1 && filesystem->isDirectory(entries.front()));
        if (worthBuilding)
        {
            if (const char* state = getStateInfo(&savedSize, false, nullptr); state && savedSize > 0)
            {
                saved = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(savedSize) + 1));
                std::memcpy(saved, state, static_cast<std::size_t>(savedSize));
                saved[savedSize] = '\0';
            }
            try
            {
                createMidiBank(entries, 0, list, saved, savedSize);
                // A bank folder that is the program folder again, or an earlier bank, through a
                // link, is no bank of its own.
                QZ_Platform::FolderWalk walk(filesystem->nativePath(kProgramFolder).c_str(),
                                             &QZ_STD::traceString);
                int bank = 1;
                for (const path& entry : entries)
                    if (filesystem->isDirectory(entry) && walk.enter(filesystem->nativePath(entry).c_str()))
                        createMidiBank(listByName(*filesystem, entry), bank++, list, saved, savedSize);
            }
            catch (...)
            {
                QZ_MidiPrograms::destroy(list);
                throw;
            }
        }
    }
    QZ_MidiProgramList* old = record->midiPrograms.exchange(list);
    // A program change raised the count before it read the old pointer: wait for it.
    while (QZ_MidiPrograms::programChangesRunning().load() != 0)
        std::this_thread::yield();
    QZ_MidiPrograms::destroy(old);
}

void QZ_AudioMan::createMidiBank(const std::vector<path>& files, int bank, QZ_MidiProgramList* list, const char* start,
                                 int startSize)
{
    QZ_STD::trace("void QZ_AudioMan::createMidiBank()");
    QZ_ASSERT_MSG(filesystem, "Plugin must call createFilesystem() in it's constructor!");
    if (!list)
        return;
    int counted = 0;
    for (const path& file : files)
    {
        if (filesystem->isDirectory(file))
            continue;
        const std::string kind = file.extension().c_str('/');
        if (kind != "zqp" && kind != "fxp")
            continue;
        const int number = counted++;
        // What a file leaves unnamed comes from the same sound for every program, never from
        // the file read before it.
        if (start)
            setStateInfo(start, startSize, 0);
        // A file that does not load or sets no value keeps its number and name with no block:
        // the instance's sound of the moment is no program of its.
        const bool loaded = loadPreset(file);
        // File names come from disk: the label is cut to its buffers.
        char label[256];
        QZ_STD::snprintf(label, sizeof label, "%d:%d %s", bank, number, file.filename().c_str('/'));
        if (loaded)
            setPresetName(label);
        QZ_STD::removeExtensions(label, kKnownExtensions);
        int size = 0;
        const void* block = loaded && paraMan ? paraMan->getParameterChunk(&size) : nullptr;
        if (loaded && (!block || size <= 0))
            continue;
        QZ_MidiProgram program{};
        program.file = file;
        QZ_STD::Strncpy(program.name, label, kMaxLabel + 1);
        program.bank = bank;
        program.program = number;
        if (loaded)
        {
            program.size = size + 4; // the block's end record
            program.data = QZ_ALLOC(static_cast<std::size_t>(program.size));
            std::memcpy(program.data, block, static_cast<std::size_t>(program.size));
        }
        list->push_back(program);
    }
}
