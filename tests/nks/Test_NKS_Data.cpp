// NKS data: the plug-in code, sound info, the bank chain and the plug-in chunk.
#include "NKS_Data.h"
#include "NksTestSupport.h"
#include "QZ_Exception.h"

#include <boost/test/unit_test.hpp>

using NksTest::hex;
using NksTest::messageOf;
using NksTest::Payload;
using NksTest::parseAll;
using NksTest::written;

BOOST_AUTO_TEST_SUITE(nks_data)

BOOST_AUTO_TEST_CASE(freshData_hasOnlyThePluginCode)
{
    NKS_Data data;
    // 81, "VST.magic", CE "diZo"
    BOOST_TEST(hex(written(data.pluginInfo)) == "81 A9 56 53 54 2E 6D 61 67 69 63 CE 64 69 5A 6F");
    BOOST_TEST(messageOf<ValueNotSetException>([&] { written(data.controllerAssignments); }) == "no pages!");
    BOOST_TEST(messageOf<ValueNotSetException>([&] { written(data.soundInfo); }) ==
               "Error! doValidateState missing required property \"name\"\n\n");
    BOOST_TEST(data.pluginChunkData == nullptr);
    BOOST_TEST(data.pluginChunkSize == 0);
}

BOOST_AUTO_TEST_CASE(soundInfoString_setTwiceKeepsTheLaterText)
{
    NKS_Data data;
    data.setSoundInfoString(&SoundInfoChunkProperty::NAME, "first");
    data.setSoundInfoString(&SoundInfoChunkProperty::NAME, "later");
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::NAME) == "later");
    BOOST_TEST(data.soundInfo.MsgPackChunk::toString() == "property: name=\"name\" value=\"later\" type: string\n");
    BOOST_CHECK_THROW(data.setSoundInfoString(&SoundInfoChunkProperty::BANKCHAIN, "x"), ValueTypeException);
}

BOOST_AUTO_TEST_CASE(bankChain_throughTheHolderKeepsThree)
{
    NKS_Data data;
    for (const char* name : {"a", "b", "c", "d"})
        data.addBankChainEntry(name);
    BOOST_TEST(data.soundInfo.getBankChain()->size() == 3u);
    BOOST_TEST(messageOf<IndexOutOfBoundsException>([&] { data.setBankChainEntry("x", 5); }) == "max index is 2");
}

BOOST_AUTO_TEST_CASE(pluginChunkData_isCopiedReplacedAndEndsWithANul)
{
    NKS_Data data;
    data.setPluginChunkData("", 0);
    BOOST_TEST(data.pluginChunkSize == 0);
    BOOST_REQUIRE(data.pluginChunkData != nullptr);
    BOOST_TEST(data.pluginChunkData[0] == 0);

    char state[] = {'#', 'p', 'g', 'm', '='}; // no terminator of its own
    data.setPluginChunkData(state, 5);
    state[0] = 'X';
    BOOST_TEST(std::string(data.pluginChunkData, 5) == "#pgm=");
    // A text reader stops at the added NUL, never past the copy.
    BOOST_TEST(std::string(data.pluginChunkData) == "#pgm=");

    data.setPluginChunkData("ab", 2);
    BOOST_TEST(std::string(data.pluginChunkData) == "ab");
    BOOST_TEST(data.pluginChunkSize == 2);
}

BOOST_AUTO_TEST_CASE(pluginChunkData_refusesANegativeSize)
{
    NKS_Data data;
    data.setPluginChunkData("abc", -3);
    BOOST_TEST(data.pluginChunkSize == 0);
    data.setPluginChunkData(nullptr, 4);
    BOOST_TEST(data.pluginChunkSize == 0);
}

BOOST_AUTO_TEST_CASE(pluginInfoPayload_replacesTheCode)
{
    NKS_Data data;
    BOOST_TEST(parseAll(data.pluginInfo, Payload().byte(0x81).str("VST.magic").byte(7).bytes) == true);
    BOOST_TEST(hex(written(data.pluginInfo)) == "81 A9 56 53 54 2E 6D 61 67 69 63 07");
}

BOOST_AUTO_TEST_SUITE_END()
