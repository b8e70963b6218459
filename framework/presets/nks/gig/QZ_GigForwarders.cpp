// The libgig functions the NKS file code calls, each forwarding to libgig's own, which is opened
// at the first call: only reading and writing NKS presets uses it, so loading the plug-in does
// not load libgig (or libuuid under it). Debian ships libgig only as a shared library.
//
// They are C++ members and constructors, so each is defined under the name the compiler gives
// the member (the Itanium C++ ABI: the object comes first, then the arguments) and looks the
// same name up in libgig. Anything else the callers use of libgig is reached through the
// objects' own virtual tables, which live in libgig. A missing library reads as the file
// failing to open: the constructors throw what the callers catch.
#include "QZ_Exception.h"
#include "QZ_PlatformLibrary.h"

#include <RIFF.h>

#include <cstdint>

namespace
{
QZ_Platform::LazyLibrary libgig("libgig.so.10");

// The name under which both this file's forwarder and libgig's member are known.
#define QZ_GIG_FILE_FROM_PATH "_ZN4RIFF4FileC1ERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"
#define QZ_GIG_FILE_NEW "_ZN4RIFF4FileC1Ej"
#define QZ_GIG_FILE_DESTROY "_ZN4RIFF4FileD1Ev"
#define QZ_GIG_ADD_SUB_CHUNK "_ZN4RIFF4List11AddSubChunkEjm"
#define QZ_GIG_GET_SUB_CHUNK "_ZN4RIFF4List11GetSubChunkEj"
#define QZ_GIG_LOAD_CHUNK_DATA "_ZN4RIFF5Chunk13LoadChunkDataEv"
#define QZ_GIG_RELEASE_CHUNK_DATA "_ZN4RIFF5Chunk16ReleaseChunkDataEv"
#define QZ_GIG_RESIZE "_ZN4RIFF5Chunk6ResizeEm"
#define QZ_GIG_CURRENT_FILE_SIZE "_ZNK4RIFF4File18GetCurrentFileSizeEv"
#define QZ_GIG_IS_NEW "_ZNK4RIFF4File5IsNewEv"

// libgig's function of that name; throws when the library cannot be had.
template <typename Function> Function* real(const char* name)
{
    auto* found = libgig.function<Function>(name);
    if (!found)
        throw QZ_Exception("libgig cannot be loaded: NKS files are not available");
    return found;
}
} // namespace

extern "C"
{
    void qz_gigFileFromPath(RIFF::File* self, const RIFF::String& path) __asm__(QZ_GIG_FILE_FROM_PATH);
    void qz_gigFileNew(RIFF::File* self, uint32_t fileType) __asm__(QZ_GIG_FILE_NEW);
    void qz_gigFileDestroy(RIFF::File* self) __asm__(QZ_GIG_FILE_DESTROY);
    RIFF::Chunk* qz_gigAddSubChunk(RIFF::List* self, uint32_t id, RIFF::file_offset_t size) __asm__(QZ_GIG_ADD_SUB_CHUNK);
    RIFF::Chunk* qz_gigGetSubChunk(RIFF::List* self, uint32_t id) __asm__(QZ_GIG_GET_SUB_CHUNK);
    void* qz_gigLoadChunkData(RIFF::Chunk* self) __asm__(QZ_GIG_LOAD_CHUNK_DATA);
    void qz_gigReleaseChunkData(RIFF::Chunk* self) __asm__(QZ_GIG_RELEASE_CHUNK_DATA);
    void qz_gigResize(RIFF::Chunk* self, RIFF::file_offset_t size) __asm__(QZ_GIG_RESIZE);
    RIFF::file_offset_t qz_gigCurrentFileSize(const RIFF::File* self) __asm__(QZ_GIG_CURRENT_FILE_SIZE);
    bool qz_gigIsNew(const RIFF::File* self) __asm__(QZ_GIG_IS_NEW);

    void qz_gigFileFromPath(RIFF::File* self, const RIFF::String& path)
    {
        static auto* const f = real<void(RIFF::File*, const RIFF::String&)>(QZ_GIG_FILE_FROM_PATH);
        f(self, path);
    }

    void qz_gigFileNew(RIFF::File* self, uint32_t fileType)
    {
        static auto* const f = real<void(RIFF::File*, uint32_t)>(QZ_GIG_FILE_NEW);
        f(self, fileType);
    }

    // Only ever called on a file a constructor above made, so libgig is open.
    void qz_gigFileDestroy(RIFF::File* self)
    {
        static auto* const f = real<void(RIFF::File*)>(QZ_GIG_FILE_DESTROY);
        f(self);
    }

    RIFF::Chunk* qz_gigAddSubChunk(RIFF::List* self, uint32_t id, RIFF::file_offset_t size)
    {
        static auto* const f = real<RIFF::Chunk*(RIFF::List*, uint32_t, RIFF::file_offset_t)>(QZ_GIG_ADD_SUB_CHUNK);
        return f(self, id, size);
    }

    RIFF::Chunk* qz_gigGetSubChunk(RIFF::List* self, uint32_t id)
    {
        static auto* const f = real<RIFF::Chunk*(RIFF::List*, uint32_t)>(QZ_GIG_GET_SUB_CHUNK);
        return f(self, id);
    }

    void* qz_gigLoadChunkData(RIFF::Chunk* self)
    {
        static auto* const f = real<void*(RIFF::Chunk*)>(QZ_GIG_LOAD_CHUNK_DATA);
        return f(self);
    }

    void qz_gigReleaseChunkData(RIFF::Chunk* self)
    {
        static auto* const f = real<void(RIFF::Chunk*)>(QZ_GIG_RELEASE_CHUNK_DATA);
        f(self);
    }

    void qz_gigResize(RIFF::Chunk* self, RIFF::file_offset_t size)
    {
        static auto* const f = real<void(RIFF::Chunk*, RIFF::file_offset_t)>(QZ_GIG_RESIZE);
        f(self, size);
    }

    RIFF::file_offset_t qz_gigCurrentFileSize(const RIFF::File* self)
    {
        static auto* const f = real<RIFF::file_offset_t(const RIFF::File*)>(QZ_GIG_CURRENT_FILE_SIZE);
        return f(self);
    }

    bool qz_gigIsNew(const RIFF::File* self)
    {
        static auto* const f = real<bool(const RIFF::File*)>(QZ_GIG_IS_NEW);
        return f(self);
    }
}
