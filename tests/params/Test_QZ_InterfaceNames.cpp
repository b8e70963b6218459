// The numbered names of assignment types and modes and of the InterCom groups.
#include "QZ_InterComGroups.h"
#include "QZ_MidiAssignNames.h"

#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

// Names that assignment files, InterCom texts and the editor's MIDI views use by number.
BOOST_AUTO_TEST_SUITE(InterfaceNames)

template <std::size_t N>
std::vector<std::string> listOf(const char (&table)[N][32], std::size_t count)
{
    // Builds a string from each 32-character row up to its terminator, so the comparisons below
    // look at contents and not at addresses. count must not exceed N.
    return std::vector<std::string>(table, table + count);
}

BOOST_AUTO_TEST_CASE(assignmentTypesAndModes_keepTheirNumbers)
{
    // The position is the number: "none" is 0 and "pageDown" is 14. A name inserted in the middle
    // would shift the meaning of numbers already stored, so this list fixes the order.
    BOOST_TEST(listOf(kMidiAssignTypeNames, 15) ==
               (std::vector<std::string>{"none", "normal", "integer", "fine", "octaves", "semitone", "selected",
                                         "fineSelected", "page", "pageUpDown", "pageLeftRight", "pageLeft",
                                         "pageRight", "pageUp", "pageDown"}));
    BOOST_TEST(listOf(kMidiControllerModeNames, 4) ==
               (std::vector<std::string>{"Encoder127", "Encoder64", "Continuous7bit", "Continuous14bit"}));
}

BOOST_AUTO_TEST_CASE(interComGroups_areTheKindBitsInOrder_endedByAnEmptyName)
{
    // A name's position is also its bit: AudioMan is bit 0, ViewMan bit 8 and ViewSceneObject bit
    // 15.
    BOOST_TEST(listOf(kInterComGroups, kNumInterComGroups) ==
               (std::vector<std::string>{"AudioMan", "AudioObject", "AudioCircuit", "AudioMetaProcess",
                                         "AudioModulator", "AudioMixer", "AudioEffect", "AudioProxy", "ViewMan",
                                         "ViewObject", "ViewControl", "ViewGraphic", "ViewColour", "ViewSurface",
                                         "ViewFilter", "ViewSceneObject"}));
    // The table has one row more than the count, and its empty name lets a loop stop without
    // knowing the count.
    BOOST_TEST(kInterComGroups[kNumInterComGroups][0] == 0);
}

BOOST_AUTO_TEST_SUITE_END()
