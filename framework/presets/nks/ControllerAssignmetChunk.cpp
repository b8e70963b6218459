// The NKS controller pages: reading, checking and writing them.
#include "ControllerAssignmetChunk.h"

#include "MsgPackForms.h"
#include "NKS_formatString.h"
#include "QZ_Exception.h"
#include "QZ_STD.h"

#include <string>

namespace
{
// Holds controller pages in one list that is filled by addPage or by parsing, edited through
// getParameter and turned into msgpack by write. Parsing reaches readArray through the base
// class's parseMap, and write reaches validate through doValidateState. Unfilled slots start from
// the same "unassigned" slot, whether a page is added, read or padded on output.
ParameterAssignmetChunk unassignedSlot()
{
    ParameterAssignmetChunk slot;
    slot.setStringValue(&ParameterAssignmetChunkProperty::NAME, "unassigned");
    return slot;
}
} // namespace

void ControllerAssignmetChunk::addPage()
{
    pages.emplace_back();
    for (int i = 0; i < kSlotsPerPage; ++i)
        pages.back().push_back(unassignedSlot());
}

ParameterAssignmetChunk* ControllerAssignmetChunk::getParameter(unsigned page, int index)
{
    // The page is unsigned, so this one comparison covers its whole range.
    if (page >= pages.size())
        throw IndexOutOfBoundsException(formatString("Error: index %d out of bounds, only %d pages exist",
                                                     static_cast<int>(page), static_cast<int>(pages.size())));
    if (index > kSlotsPerPage - 1)
    {
        QZ_STD::trace("Too many param on page %d, param %d", static_cast<int>(page), index);
        throw IndexOutOfBoundsException(formatString("Error: index %d out of bounds, only 8 params exist", index));
    }
    // A page read from a file may be short: with 3 slots, index 5 passes the check above and at()
    // throws std::out_of_range. A negative index becomes a huge value and ends the same way.
    return &pages[page].at(static_cast<std::size_t>(index));
}

int ControllerAssignmetChunk::write(std::stringstream& out)
{
    doValidateState();
    // Header writer and slots append to this one string, so the order of calls is the order in the
    // payload. The stream is touched only at the end, so an exception on the way leaves it
    // unchanged.
    std::string bytes;
    MsgPackForms::Writer writer(bytes);
    writer.mapHeader(1);
    writer.string(ControllerAssignmetChunkProperty::NI8.getKey());
    writer.arrayHeader(pages.size());
    static const ParameterAssignmetChunk padding = unassignedSlot();
    for (const std::vector<ParameterAssignmetChunk>& page : pages)
    {
        writer.arrayHeader(kSlotsPerPage);
        for (const ParameterAssignmetChunk& slot : page)
            slot.append(bytes);
        // A short page read from a file still has eight slots on the controller: the header
        // above promises eight, so the rest are written as unassigned slots.
        for (std::size_t i = page.size(); i < kSlotsPerPage; ++i)
            padding.append(bytes);
    }
    return appendToStream(out, bytes);
}

bool ControllerAssignmetChunk::validate()
{
    if (pages.empty())
        throw ValueNotSetException("no pages!");
    for (std::vector<ParameterAssignmetChunk>& page : pages)
    {
        // Starts empty for each page, so the last section of one page may be repeated at the start
        // of the next.
        std::string section;
        for (ParameterAssignmetChunk& slot : page)
        {
            if (!slot.doValidateState())
                return false;
            // A slot without a section does not separate its neighbours.
            if (!slot.hasValue(&ParameterAssignmetChunkProperty::SECTION))
                continue;
            std::string slotSection = slot.getStringProperty(&ParameterAssignmetChunkProperty::SECTION);
            // Sections A, none, A throw, because the slot without a section leaves A remembered;
            // A, B, A pass. Slots whose section is an empty string never clash with each other.
            if (!section.empty() && section == slotSection)
                throw NotStandardConformException(
                    "Two controllers with same section name next to each other, on the same page. NI really doesn't "
                    "like that.. Death by snu snu!!");
            section = slotSection;
        }
    }
    return true;
}

bool ControllerAssignmetChunk::readArray(std::string key, const msgpack::object& array)
{
    // Arrays under other keys are ignored without an error.
    if (key != ControllerAssignmetChunkProperty::NI8.getKey())
        return true;
    for (const msgpack::object& item : array.as<std::vector<msgpack::object>>())
    {
        if (item.type != msgpack::type::ARRAY)
            throw msgpack::type_error();
        pages.emplace_back();
        // Slots past the eighth are dropped, while a shorter page stays short in memory until
        // write pads it.
        for (std::uint32_t i = 0; i < item.via.array.size && i < kSlotsPerPage; ++i)
        {
            // Starting from the default keeps the name "unassigned" when the slot's map has no
            // name; a name in the map replaces it.
            ParameterAssignmetChunk slot = unassignedSlot();
            slot.parseMap(item.via.array.ptr[i]);
            pages.back().push_back(std::move(slot));
        }
    }
    return true;
}

std::string ControllerAssignmetChunk::toString() const
{
    QZ_STD::trace("number of pages %d:\n", static_cast<int>(pages.size()));
    std::string text;
    for (std::size_t p = 0; p < pages.size(); ++p)
    {
        text += formatString("page %d:\n", static_cast<int>(p));
        for (std::size_t n = 0; n < pages[p].size(); ++n)
            text += formatString("param %d:\n", static_cast<int>(n)) + pages[p][n].toString() + "\n";
    }
    return text;
}
