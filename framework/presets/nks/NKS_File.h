// An NKS preset file (".nksf"): a RIFF file of form "NIKS" whose chunks NISI, NICA, PLID and
// PCHK each hold a 32-bit little-endian version followed by the payload (three msgpack maps
// and the plug-in's raw state bytes). Binds a libgig RIFF::File to an NKS_Data and moves the
// four chunks between them. Owns neither; both must outlive it. Lives for one read or one
// write on one thread.
//
// Errors: NullPointerException, FormatException, the chunks' own exceptions, msgpack's errors
// and RIFF::Exception (which is no std::exception); callers catch them all.
#pragma once

#include "NKS_Data.h"
#include "QZ_FileSaver.h"

#include <RIFF.h>

#include <cstdint>
#include <string>

// A four-character RIFF identifier as libgig's CHUNK_ID codes hold it (little-endian).
constexpr std::uint32_t NKS_chunkId(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

class NKS_File
{
public:
    // Tests in this order: data null, container null, form type not "NIKS".
    NKS_File(RIFF::File* riff, NKS_Data* data);
    virtual ~NKS_File() = default;

    // Appends each of NISI, NICA, PLID, PCHK that the container lacks, with a 1-byte body.
    static void createChunks(RIFF::File* riff);

    // Fills the data from the container; chunks handled before a failure stay filled.
    void read();
    // Writes the data into the container's chunks and saves the container to path, whole or
    // not at all (a FormatException says why); Keep never writes over an existing file.
    void write(std::string path, QZ_FileSaver::Existing existing = QZ_FileSaver::Existing::Replace);

    // Reads the NKS file at diskPath and returns its plug-in state bytes (the PCHK payload);
    // the audio manager's reader for ".nksf" presets. RIFF errors come back as QZ_Exception.
    static std::string readPluginState(const std::string& diskPath);

    static constexpr std::uint32_t kFormType = NKS_chunkId("NIKS");

    // Versions in the order NISI, NICA, PLID, PCHK: 1 for a new file, else as read.
    std::uint32_t versions[4] = {1, 1, 1, 1};

private:
    RIFF::Chunk* findChunk(int slot) const;
    void saveWhole(const std::string& path, QZ_FileSaver::Existing existing);

    RIFF::File* riff;
    NKS_Data* data;
};
