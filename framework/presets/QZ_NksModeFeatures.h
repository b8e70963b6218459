// The feature name that corresponds to each of the 18 NKS modes, in mode order; "n/a" where
// no feature does. Data only: kept for the tagger and the NKS mapping.
#pragma once

inline constexpr char kNksModeFeatureNames[18][32] = {
    "Arpeggiated",   // Arpeggiated
    "Chord",         // Chord
    "Dry",           // Dry
    "n/a",           // FM
    "Glide",         // Glide/Pitch Mod
    "n/a",           // Granular
    "Slow Release",  // Long Release
    "Evolving",      // Long/Evolving
    "Mono",          // Monophonic
    "Percussive",    // Percussive
    "n/a",           // Physical Model
    "Effects",       // Processed
    "n/a",           // Sample-based
    "Sequenced",     // Sequence/Loop
    "Soft Attack",   // Slow Attack
    "n/a",           // Surround
    "n/a",           // Synthetic
    "Host Synced",   // Tempo-synced
};
