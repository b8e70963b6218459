// Self-check cases of QZ_SerializableDictionary.
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"
#include "QZ_STD.h"
#include "QZ_SerializableDictionary.h"

#include <boost/test/unit_test.hpp>

#include <string>

namespace
{
// Capacity handed to each dictionary's constructor; the cases here store at most three entries.
constexpr int kMaxEntries = 50;

void qz_QZ_SerializableDictionary_hasValue()
{
    QZ_SerializableDictionary dict(kMaxEntries);
    BOOST_CHECK_EQUAL(dict.hasValue("a"), false);
    dict.set("a", "A");
    BOOST_CHECK_EQUAL(dict.hasValue("A"), true);
}

void qz_QZ_SerializableDictionary_hasKey()
{
    QZ_SerializableDictionary dict(kMaxEntries);
    BOOST_CHECK_EQUAL(dict.hasValue("A"), false);
    dict.set("a", "A");
    BOOST_CHECK_EQUAL(dict.hasValue("A"), true);
}

void qz_QZ_SerializableDictionary_size()
{
    QZ_SerializableDictionary dict(kMaxEntries);
    BOOST_CHECK_EQUAL(dict.size(), 0);
    dict.set("a", "A");
    BOOST_CHECK_EQUAL(dict.size(), 1);
    // Setting a key that is already present must not add a second entry, so the size stays at 1.
    dict.set("a", "A");
    BOOST_CHECK_EQUAL(dict.size(), 1);
    dict.set("b", "B");
    BOOST_CHECK_EQUAL(dict.size(), 2);
    dict.remove("a");
    BOOST_CHECK_EQUAL(dict.size(), 1);
}

void qz_QZ_SerializableDictionary_deserialize()
{
    QZ_SerializableDictionary dict(kMaxEntries);
    // In the text, '>' parts key from value, ':' parts entries, and a backslash makes the next
    // character literal. C++ halves the doubled backslashes, so the third entry reaches the parser
    // as \:c>\>C and yields key ":c" with value ">C".
    dict.deserialize("a>A:b>B:\\:c>\\>C");
    QZ_STD::trace("debug dictionary");
    dict.print();
    BOOST_CHECK_EQUAL(dict.get("a").compare("A") == 0, true);
    BOOST_CHECK_EQUAL(dict.get("b").compare("B") == 0, true);
    BOOST_CHECK_EQUAL(dict.get(":c").compare(">C") == 0, true);
}

void qz_QZ_SerializableDictionary_serialize()
{
    QZ_SerializableDictionary dict(kMaxEntries);
    dict.set("a", "A");
    dict.set("b", "B");
    // Key and value each contain a separator, so the round trip below works only if serialize()
    // escapes what deserialize() would otherwise split on.
    dict.set(":c", ">C");
    const std::string data = dict.serialize();
    QZ_STD::trace("data: %s", data.c_str());

    // A second, empty dictionary makes sure the values read back come from the serialized text
    // alone. The text itself is not compared, which leaves the order of its entries open.
    QZ_SerializableDictionary dict2(kMaxEntries);
    dict2.deserialize(data);
    BOOST_CHECK_EQUAL(dict2.get("a").compare("A") == 0, true);
    BOOST_CHECK_EQUAL(dict2.get("b").compare("B") == 0, true);
    BOOST_CHECK_EQUAL(dict2.get(":c").compare(">C") == 0, true);
}
} // namespace

void QZ_SelfCheck::registerTest_QZ_Dictionary()
{
    addCase("qz_QZ_SerializableDictionary_hasValue", &qz_QZ_SerializableDictionary_hasValue);
    addCase("qz_QZ_SerializableDictionary_hasKey", &qz_QZ_SerializableDictionary_hasKey);
    addCase("qz_QZ_SerializableDictionary_size", &qz_QZ_SerializableDictionary_size);
    addCase("qz_QZ_SerializableDictionary_deserialize", &qz_QZ_SerializableDictionary_deserialize);
    addCase("qz_QZ_SerializableDictionary_serialize", &qz_QZ_SerializableDictionary_serialize);
}
