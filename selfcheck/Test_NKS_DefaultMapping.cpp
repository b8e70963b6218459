// Self-check case of the NKS default mapping.
#include "NKS_DefaultMapping.h"
#include "NKS_PresetConverter.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/test/unit_test.hpp>

#include <random>
#include <string>
#include <vector>

namespace
{

// Feeds a vocabulary of categories, features and characters to NKS_DefaultMapping and checks the
// answers with the validity tests of NKS_PresetConverter. QZ_PresetCategories parses the same
// category and feature texts, and its names and aliases drive the loops in map. Each category pair
// is mapped by name and again by randomly picked aliases, and both runs must yield the same types.
// In the text, a bar parts the groups, a colon opens the subcategories, and a slash joins the
// names of one node.
const char* const kCategories =
    "Basses/Bass: Acoustic, Analogue, Digital, Distorted, Evolving, Formant, FX Bass, Plucked, Sub, Wobble"
    "|Pads: Acoustic, Atonal, Breathy, Chords & 5ths/Chord Pad, Distorted, Drones, Evolving, PWM, Rhythmic, "
    "Soundscape, Strings, Vocal"
    "|Leads: Bowed, Brass, Chords & 5ths/Chords, Distorted, Guitar, Plucked, PWM, Reeds, Rhythmic, Sync Lead, Synth, "
    "Vocal, Winds"
    "|Keys: Bells, Bowed, Chords & 5ths/Chords & Fifth, Classic, Evolving, Layered, Mallets, Distorted/Noisy & Lo-Fi, "
    "Organs, Piano, Pipes, Plucked, Synthetic"
    "|FX: Beeps & Bloops, Glitch & Weird, Hits & Impacts, Nature & Ambient/Nature & Space, Noise & Rumble, Rhythmic, "
    "Sirens & Whistle, Sweeps & Risers, Tension, Vocal, Fly-By & Whoosh/Whooshes & Fly-By"
    "|Drums/Drums & Percussive: Bells, Clicks & Snips, Claps, Hats & Crashes, Kicks, Distorted/Lo-fi Hits, Metal, "
    "Percussion, Scrapes & Brushes, Snares, Big Drums/Timpani & Big Drums, Toms, Wood"
    "|Sequences & Arps: Basslines, Distorted/Distorted & Noise, Drum Loops/Drum Patterns, Effects, Evolving, Layered, "
    "Melodic/Melody & Leadlines, Plucked/Plucks & Stabs"
    "|Plucks & Stabs: Analogue, Brass & Wind, Chords & 5ths/Chords & Fifths, Classic, Digital, "
    "Distorted/Distorted & Lo-fi, Guitars & Harps/Guitar & Strings, Layered"
    "|Other: Initialize, Templates";
// The list is flat, without colons, so map walks its entries as categories and asks for no
// subcategories.
const char* const kFeatures = "Mono|Poly|Duo|Chord|Arpeggiated|Sequenced|Host Synced|Dry|Effects|Glide|Soft Attack| "
                              "Slow Release|Percussive|Sustained|Modulated|Unison|CrossMod|Osc Sync|Ringmodulation";
// This text goes to the mapping's constructor only; the calls in map pass empty character lists.
const char* const kCharacters = "Bright|Dark|Aggressive|Clean|Warm|Cold|Soft|Hard|Wide|Narrow|Rich & Phat|Thin|Static|"
                                "Moving|Constant|Evolving|Dirty|Metallic|Organic|Digital|Analog|Airy";

// Name number k of a node, chosen at random among its names.
template <typename NameAt>
std::string anyName(std::mt19937& random, NameAt nameAt)
{
    // The names end at the first index that yields null. A node must have at least one name, since
    // the distribution below needs a range that is not empty.
    int count = 0;
    while (nameAt(count) != nullptr)
        ++count;
    // Both bounds are inclusive, hence count - 1: with three names the index is 0, 1 or 2.
    return nameAt(std::uniform_int_distribution<int>(0, count - 1)(random));
}

void map()
{
    NKS_DefaultMapping mapping("TestPlugin", kCategories, kFeatures, kCharacters);
    const QZ_PresetCategories categories(kCategories);
    const QZ_PresetCategories features(kFeatures);
    const std::vector<std::string> none;
    // The seed is new in each run, so the aliases tried differ from run to run.
    std::mt19937 random(std::random_device{}());

    // Both lists grow in the same pass, one entry group per subcategory, which keeps them
    // comparable position by position.
    std::vector<NKS_StringPair> canonical, aliased;
    for (int n = 0; n < categories.getNumCategories(); ++n)
        for (int m = 0; m < categories.getNumSubCategories(n); ++m)
        {
            const NKS_StringPair pair(categories.getCategoryName(n), categories.getSubCategoryName(n, m));
            const std::vector<NKS_StringPair> types = mapping.mapCategory(pair, none, none);
            // A category must map to at least one type, because an empty answer would slip through
            // the validity loop below.
            BOOST_CHECK_MESSAGE(!types.empty(), "no type for " << pair.first << ":" << pair.second);
            for (const NKS_StringPair& type : types)
                BOOST_CHECK_MESSAGE(NKS_PresetConverter::isNKSType(type.first, type.second),
                                    "invalid type " << type.first << "/" << type.second);
            canonical.insert(canonical.end(), types.begin(), types.end());

            // Category and subcategory names are drawn independently, so an alias of one may meet
            // the main name of the other.
            const NKS_StringPair alias(anyName(random, [&](int k) { return categories.getCategoryAlias(n, k); }),
                                       anyName(random, [&](int k) { return categories.getSubCategoryAlias(n, m, k); }));
            const std::vector<NKS_StringPair> again = mapping.mapCategory(alias, none, none);
            aliased.insert(aliased.end(), again.begin(), again.end());
        }
    // Vector equality covers length, order and repeats, so an alias that leads to other types, or
    // to the same ones in another order, fails here.
    BOOST_CHECK(canonical == aliased);

    for (int n = 0; n < features.getNumCategories(); ++n)
    {
        const std::string feature = anyName(random, [&](int k) { return features.getCategoryAlias(n, k); });
        // A feature may map to no mode at all, unlike a category; only the modes that do come back
        // must be valid.
        for (const std::string& mode : mapping.mapFeature(feature, {}, none))
            BOOST_CHECK_MESSAGE(NKS_PresetConverter::isNKSMode(mode), "invalid mode " << mode);
    }
}

} // namespace

namespace QZ_SelfCheck
{
void registerTest_NKS_DefaultMapping()
{
    addCase("NKS_DefaultMapping_map", &map);
}
} // namespace QZ_SelfCheck
