// Reader of VST 3 preset files (".vstpreset") held whole in memory: a 48-byte header ("VST3",
// version, 32-character class id, 64-bit offset of the chunk list), the chunks' data, and the
// chunk list ("List", entry count, then per entry a four-character id, a 64-bit offset and a
// 64-bit size), all little-endian. Every offset and size comes from the file, so each is
// checked against the file before use. The preset loader of the view interface uses it.
// Plain data, any thread.
#pragma once

#include <cstdint>

class QZ_VstPresetFile
{
public:
    static constexpr int kHeaderSize = 48;
    static constexpr int kListHeaderSize = 8;
    static constexpr int kEntrySize = 20;
    // More entries than a preset file ever has is taken as a broken list.
    static constexpr int kMaxEntries = 128;

    struct Entry
    {
        char id[4];
        std::int64_t offset;
        std::int64_t size;
    };

    // Reads the header and the chunk list of data (not copied; it must outlive the reader).
    // False when the file is no preset file or its list does not lie inside the file.
    // Entries whose data leaves the file are dropped with a trace.
    bool readChunkList(const char* data, std::int64_t size);

    // The entry of that id ("Comp" component state, "Cont" controller state, "Prog", "Info"),
    // null when there is none.
    const Entry* getEntry(const char id[4]) const;
    int getEntryCount() const { return entryCount; }
    const Entry& at(int index) const { return entries[index]; }
    const char* dataOf(const Entry& entry) const { return data + entry.offset; }

    // The plug-in state inside a component state entry: entries that start with "VstW" carry
    // a 176-byte wrapper header, all others a 4-byte one. False (traced) when the entry is
    // not longer than its header.
    bool componentState(const Entry& entry, std::int64_t* offset, std::int64_t* length) const;

private:
    const char* data = nullptr;
    std::int64_t size = 0;
    Entry entries[kMaxEntries] = {};
    int entryCount = 0;
};
