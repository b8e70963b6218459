// The NKS controller pages (the NICA payload): each page a row of eight controller slots,
// each slot a ParameterAssignmetChunk. Filled page by page by the view interface, for the
// preset save path and for the VST 2 adapter; or by parse. One thread at a time.
#pragma once

#include "MsgPackChunk.h"
#include "ParameterAssignmetChunk.h"

#include <vector>

class ControllerAssignmetChunk : public MsgPackChunk
{
public:
    static constexpr int kSlotsPerPage = 8;

    ControllerAssignmetChunk() : MsgPackChunk(&ControllerAssignmetChunkProperty::NI8) {}
    ControllerAssignmetChunk(const ControllerAssignmetChunk&) = default;
    ControllerAssignmetChunk& operator=(const ControllerAssignmetChunk&) = default;
    ~ControllerAssignmetChunk() override = default;

    // Validates first; on failure nothing is appended. Every page is written with eight slots.
    int write(std::stringstream& out) override;
    // "no pages!", then the section rule of neighbouring slots.
    bool validate() override;
    MsgPackChunk* getSubChunk(std::string) override { return nullptr; }
    // Takes "ni8": appends one page per item, at most 8 slots each.
    bool readArray(std::string key, const msgpack::object& array) override;

    // Appends a page of 8 slots named "unassigned".
    void addPage();
    // The slot for reading and setting in place; valid until pages are added.
    ParameterAssignmetChunk* getParameter(unsigned page, int index);

    std::size_t getPageCount() const { return pages.size(); }
    // Traces the page count; returns every slot's lines.
    std::string toString() const;

private:
    std::vector<std::vector<ParameterAssignmetChunk>> pages;
};
