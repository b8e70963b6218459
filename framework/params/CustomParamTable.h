// Pins chosen parameters to chosen published slots, with display names of their own, from
// the text file "com.<vendor>.<product>.publicparams.txt" in the maker's support folder, so
// that host automation stays where a user's setup expects it. Built once per plug-in ID by
// the audio manager's preference loading (init, then load) and kept in the instance record;
// every instance of that ID applies it to its parameter manager
// (QZ_ParaMan::applyCustomParamTable). Built on the instance-creating thread, then only read.
// The table owns its three arrays.
#pragma once

#include "QZ_Object.h"

#include <cstdint>

class QZ_AudioMan;
class QZ_IParameterProvider;

struct CustomParamEntry
{
    std::int32_t publishedSlot; // -1 until assigned
    std::int32_t baseIndex;     // the published index of the manager's own numbering
    char name[24];
};

class CustomParamTable : public QZ_Object
{
public:
    // Lines of the file are read up to this many characters.
    static constexpr int kMaxLineLength = 63;

    CustomParamTable() = default;
    ~CustomParamTable() override;
    const char* typeName() const override { return "CustomParamTable"; }

    // One entry per published parameter of the provider, under its own long name.
    void init(QZ_IParameterProvider* provider);
    // Reads the file (when there is one) and gives every slot left over the next parameter
    // in the manager's own order. Bad lines are traced and skipped; nothing throws.
    void load(QZ_AudioMan* manager);
    // Slot 0..count-1; others trace and give 0 (respectively null).
    std::int32_t getInternalIDFromPublished(int slot);
    const char* getNameFromPublished(int slot);
    int getCount() const { return count; }

private:
    void assignFromLine(QZ_AudioMan* manager, int slot, const char* token, const char* displayName);
    void fillRemainingSlots();

    int count = 0;
    CustomParamEntry* entries = nullptr;
    std::int32_t* slotToEntry = nullptr;
    std::int32_t* slotToParam = nullptr;
    QZ_IParameterProvider* provider = nullptr;
};
