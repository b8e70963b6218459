// A zeroed, 16-byte-aligned block that several modules of one instance share, counted by
// reference: the module that allocates it owns the record, others adopt it with
// shareMemory, and the last holder to go frees it. Set up on the initialising thread.
#pragma once

class QZ_AudioObject;

struct QZ_SharedMemoryRecord
{
    void* data;
    int size; // bytes
    QZ_AudioObject* owner;
    int refCount;
};
