// Self-check cases of the NKS chunk model, the sound-info chunk and the controller-assignment chunk.
#include "ControllerAssignmetChunk.h"
#include "QZ_Exception.h"
#include "QZ_STD.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"
#include "SoundInfoChunk.h"

#include <boost/test/unit_test.hpp>

#include <sstream>
#include <string>

namespace
{

// A payload written byte by byte: single bytes and short strings (at most 31 bytes).
struct Payload
{
    std::string bytes;
    // Keeps the low eight bits of the value and returns the object itself, so a payload can be
    // written as one chain.
    Payload& byte(int value)
    {
        bytes += static_cast<char>(value);
        return *this;
    }
    Payload& str(const std::string& text)
    {
        // In MessagePack a short string starts with one byte, 0xA0 plus its length in bytes: "Zo"
        // becomes 0xA2, 'Z', 'o'. Beyond 31 the sum would run into the codes of other types.
        byte(0xA0 + static_cast<int>(text.size()));
        bytes += text;
        return *this;
    }
};

// Called from the catch blocks of the read and write cases, it turns an exception into a traced,
// failed check.
void failOnUncaught(const char* what)
{
    QZ_STD::traceString("uncaught exception: %s", what);
    BOOST_ERROR("uncaught exception: " << what);
}

void getValueWithWrongType()
{
    SoundInfoChunk chunk;
    // The property gets a string first, so the getter meets a stored value of the wrong type and
    // not a missing one.
    chunk.setStringValue(&SoundInfoChunkProperty::VENDOR, "zavo");
    bool thrown = false;
    try
    {
        chunk.getIntProperty(&SoundInfoChunkProperty::VENDOR);
    }
    catch (const ValueTypeException&)
    {
        // Only this exception type counts; another one would leave the function before the check
        // below.
        thrown = true;
    }
    BOOST_CHECK_MESSAGE(thrown, "getIntProperty of a string property did not throw ValueTypeException");
}

void setValueWithWrongType()
{
    SoundInfoChunk chunk;
    bool thrown = false;
    try
    {
        chunk.setIntValue(&SoundInfoChunkProperty::VENDOR, 12);
    }
    catch (const ValueTypeException&)
    {
        thrown = true;
    }
    BOOST_CHECK_MESSAGE(thrown, "setIntValue of a string property did not throw ValueTypeException");
    // The refused call must leave nothing behind: the property still counts as unset.
    BOOST_CHECK(!chunk.hasValue(&SoundInfoChunkProperty::VENDOR));
}

// Builds the expected bytes of a complete sound-info chunk. The written form is compared with them
// byte for byte, so the order of the keys matters as much as their values.
std::string soundInfoPayload()
{
    Payload p;
    // 0x80 plus the number of pairs opens a map, here nine. Adding or dropping a key below must
    // change this byte too.
    p.byte(0x89);
    p.str("author").str("Zo");
    p.str("name").str("Glass Harp");
    p.str("comment").str("bright pluck");
    // The last two bytes are one letter in UTF-8. The length byte counts bytes and not letters, so
    // it is 0xA7 for these seven.
    p.str("vendor").str("zavo \xC3\xA9");
    p.str("deviceType").str("INST");
    p.str("UUID").str("1234abc");
    p.str("bankchain").byte(0x92).str("bank1").str("bank2");
    // 0x90 plus a count opens an array. The first 0x92 holds two types, and each following 0x92
    // opens one pair of type and subtype.
    p.str("types").byte(0x92).byte(0x92).str("type1").str("type2").byte(0x92).str("type3").str("type4");
    p.str("modes").byte(0x93).str("mode1").str("mode2").str("mode3");
    return p.bytes;
}

std::string written(MsgPackChunk& chunk)
{
    std::stringstream out;
    chunk.write(out);
    return out.str();
}

// Takes the payload through three routes: parsed and written back, its output parsed once more,
// and the same content built by setters. The parsed and the built chunk must both write exactly
// the payload bytes.
void readWriteNKSSoundInfoChunk()
{
    try
    {
        const std::string payload = soundInfoPayload();
        std::stringstream in(payload);
        SoundInfoChunk first;
        BOOST_CHECK(first.parse(in, 0, static_cast<int>(payload.size())));
        const std::string firstBytes = written(first);
        BOOST_CHECK_MESSAGE(firstBytes == payload, "sound info read and written differs from its payload");

        // Reads what the chunk itself wrote, so its output must also be acceptable as input.
        std::stringstream again(firstBytes);
        SoundInfoChunk second;
        BOOST_CHECK(second.parse(again, 0, static_cast<int>(firstBytes.size())));

        SoundInfoChunk third;
        third.setStringValue(&SoundInfoChunkProperty::AUTHOR, "Zo");
        third.setStringValue(&SoundInfoChunkProperty::NAME, "Glass Harp");
        third.setStringValue(&SoundInfoChunkProperty::COMMENT, "bright pluck");
        third.setStringValue(&SoundInfoChunkProperty::VENDOR, "zavo \xC3\xA9");
        third.setStringValue(&SoundInfoChunkProperty::DEVICE_TYPE, "INST");
        third.setStringValue(&SoundInfoChunkProperty::UUID, "1234abc");
        third.addBankChainEntry("bank1");
        third.addBankChainEntry("bank2");
        third.addTypeWithSubtype("type1", "type2");
        third.addTypeWithSubtype("type3", "type4");
        third.addMode("mode1");
        third.addMode("mode2");
        third.addMode("mode3");
        BOOST_CHECK_MESSAGE(written(third) == payload, "sound info built by its operations differs from the payload");

        BOOST_CHECK_EQUAL(third.getStringProperty(&SoundInfoChunkProperty::AUTHOR), "Zo");
        BOOST_CHECK_EQUAL(third.getStringProperty(&SoundInfoChunkProperty::NAME), "Glass Harp");
        BOOST_CHECK_EQUAL(third.getStringProperty(&SoundInfoChunkProperty::COMMENT), "bright pluck");
        // The list getters return pointers, so the contents are compared and not the addresses.
        // The entries must keep the order in which they were added.
        BOOST_CHECK(*third.getBankChain() == (std::vector<std::string>{"bank1", "bank2"}));
        BOOST_CHECK(*third.getTypes() ==
                    (std::vector<std::vector<std::string>>{{"type1", "type2"}, {"type3", "type4"}}));
        BOOST_CHECK(*third.getModes() == (std::vector<std::string>{"mode1", "mode2", "mode3"}));
    }
    catch (const std::exception& e)
    {
        failOnUncaught(e.what());
    }
}

// Two pages of eight slots: id i, name "freq ", a section on the first slot of each page,
// autoname false and vflag true.
std::string controllerPayload()
{
    Payload p;
    // A map of one pair whose value is an array of two pages; each page is in turn an array of
    // eight slots, opened by 0x98.
    p.byte(0x81).str("ni8").byte(0x92);
    for (const char* section : {"section 1", "section 2"})
    {
        p.byte(0x98);
        for (int i = 1; i <= 8; ++i)
        {
            // A slot has four pairs, and five when it carries a section. The count precedes the
            // pairs, so it must agree with the test for i == 1 below.
            p.byte(i == 1 ? 0x85 : 0x84);
            // Numbers from 0 to 127 are their own single-byte encoding, so the ids 1 to 8 need no
            // type byte.
            p.str("id").byte(i);
            p.str("name").str("freq ");
            if (i == 1)
                p.str("section").str(section);
            // 0xC2 is false and 0xC3 is true in MessagePack.
            p.str("autoname").byte(0xC2);
            p.str("vflag").byte(0xC3);
        }
    }
    return p.bytes;
}

// With a section text only slot 0 receives it, as in controllerPayload. With null all eight slots
// receive one and the same text, which breaks the rule on neighbouring sections. The page must
// have been added before.
void fillPage(ControllerAssignmetChunk& chunk, unsigned page, const char* firstSection)
{
    for (int i = 0; i < 8; ++i)
    {
        ParameterAssignmetChunk* slot = chunk.getParameter(page, i);
        slot->setIntValue(&ParameterAssignmetChunkProperty::ID, i + 1);
        slot->setStringValue(&ParameterAssignmetChunkProperty::NAME, "freq ");
        if (i == 0 || firstSection == nullptr)
            slot->setStringValue(&ParameterAssignmetChunkProperty::SECTION,
                                 firstSection != nullptr ? firstSection : "break it section");
        slot->setBoolValue(&ParameterAssignmetChunkProperty::AUTONAME, false);
        slot->setBoolValue(&ParameterAssignmetChunkProperty::VFLAG, true);
    }
}

void readWriteNKSControlAssignChunk()
{
    try
    {
        const std::string payload = controllerPayload();
        std::stringstream in(payload);
        ControllerAssignmetChunk parsed;
        BOOST_CHECK(parsed.parse(in, 0, static_cast<int>(payload.size())));
        BOOST_CHECK_MESSAGE(written(parsed) == payload, "controller pages read and written differ from their payload");

        ParameterAssignmetChunk* slot = parsed.getParameter(0, 0);
        // The value 333 does not fit in one byte, unlike the ids of the payload. It is set after
        // the byte comparison, so it cannot disturb that, and fetching the slot again shows that
        // the pointer leads to the chunk's own slot.
        slot->setIntValue(&ParameterAssignmetChunkProperty::ID, 333);
        BOOST_CHECK_EQUAL(parsed.getParameter(0, 0)->getIntProperty(&ParameterAssignmetChunkProperty::ID), 333);

        ControllerAssignmetChunk built;
        built.addPage();
        built.addPage();
        fillPage(built, 0, "section 1");
        fillPage(built, 1, "section 2");
        BOOST_CHECK_MESSAGE(written(built) == payload, "controller pages built by their operations differ from the payload");
    }
    catch (const std::exception& e)
    {
        failOnUncaught(e.what());
    }
}

void messUpControllerSections()
{
    ControllerAssignmetChunk chunk;
    chunk.addPage();
    chunk.addPage();
    // Filling stands outside the try block: the setters have to accept the repeated section, and
    // the refusal must come from write.
    fillPage(chunk, 1, nullptr);
    bool caught = false;
    try
    {
        std::stringstream out;
        chunk.write(out);
    }
    catch (const NotStandardConformException&)
    {
        caught = true;
    }
    BOOST_CHECK_MESSAGE(caught, "neighbouring slots with one section were written");
}

} // namespace

namespace QZ_SelfCheck
{
void registerTest_NKS_MsgPackChunk()
{
    addCase("MsgPackChunk_getValueWithWrongType", &getValueWithWrongType);
    addCase("MsgPackChunk_setValueWithWrongType", &setValueWithWrongType);
    addCase("MsgPackChunk_readWriteNKSSoundInfoChunk", &readWriteNKSSoundInfoChunk);
    addCase("MsgPackChunk_readWriteNKSControlAssignChunk", &readWriteNKSControlAssignChunk);
    addCase("MsgPackChunk_MessUpControllerSections", &messUpControllerSections);
}
} // namespace QZ_SelfCheck
