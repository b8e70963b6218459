// The registry of preset translators for sibling products.
#include "QZ_PresetAdapter.h"

#include <cstring>

// Adapters fill a fixed array from the front and none is taken out singly, so a lookup can stop at
// the first null slot.
PresetAdapter::PresetAdapter(const char* productName)
{
    // Copies at most 31 characters; the zeroed array's last byte stays as the terminator.
    if (productName)
        std::strncpy(name, productName, sizeof name - 1);
}

QZ_PresetAdapterRegistry::~QZ_PresetAdapterRegistry()
{
    for (PresetAdapter* adapter : slots)
        delete adapter;
}

int QZ_PresetAdapterRegistry::add(PresetAdapter* adapter)
{
    for (int i = 0; i < kSlots; ++i)
        if (!slots[i])
        {
            slots[i] = adapter;
            return i;
        }
    // Slot 16 does not exist: the adapter was not stored and remains the caller's to delete.
    return kSlots;
}

PresetAdapter* QZ_PresetAdapterRegistry::find(const char* name) const
{
    if (!name)
        return nullptr;
    for (PresetAdapter* adapter : slots)
    {
        if (!adapter)
            return nullptr;
        if (std::strcmp(adapter->getName(), name) == 0)
            return adapter;
    }
    return nullptr;
}
