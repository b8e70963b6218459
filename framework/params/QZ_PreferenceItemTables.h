// The value-text tables and the static preference items. Constant data, built at compile
// time; the item names of section "AudioPrefs" are the keys of the option classes of
// SmartEnum.h, their option texts the value names of those classes.
#pragma once

#include "QZ_PreferenceItem.h"

namespace QZ_PreferenceItems
{
// Defines the option texts and the preference items that refer to them. An item keeps a bare
// pointer to its table's rows, which carries no length, so its last argument must repeat the row
// count. Each default text is also a row of the item's own table, and a renamed row needs the same
// change in the defaults that use it.
inline constexpr char kYesNo[2][32] = {"NO", "YES"};
inline constexpr char kSmoothing[3][32] = {"OFF", "LIGHT", "SMOOTH"};
inline constexpr char kTagging[3][32] = {"never", "on load", "if empty"};
inline constexpr char kGamma[5][32] = {"brighter", "bright", "neutral", "dark", "darker"};
// Steps of ten from 70 to 200 make (200 - 70) / 10 + 1 = 14 rows, the count defaultUISize passes.
inline constexpr char kGuiSize[14][32] = {"70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
                                          "140%", "150%", "160%", "170%", "180%", "190%", "200%"};

inline constexpr int kViewPreference = 1;
// AudioPreferenceExtractor drops other kinds than 3, and setPreferenceFromValue passes 3 for
// section "AudioPrefs", so this number has to agree with both.
inline constexpr int kAudioPreference = 3;

inline constexpr QZ_PreferenceItem mouseWheelRaster{"All", "MouseWheel Raster", "YES", 0, kViewPreference, kYesNo, 2};
inline constexpr QZ_PreferenceItem graphicsGamma{"AllViews", "Graphics Gamma", "neutral", 0, kViewPreference, kGamma, 5};
inline constexpr QZ_PreferenceItem defaultUISize{"AllViews", "DefaultUISize", "100%", 0, kViewPreference, kGuiSize, 14};
inline constexpr QZ_PreferenceItem keyControl{"AllViews", "KeyControl", "NO", 0, kViewPreference, kYesNo, 2};
inline constexpr QZ_PreferenceItem textAntialiasing{"AllViews", "Text Antialiasing", "YES", 0, kViewPreference, kYesNo, 2};
inline constexpr QZ_PreferenceItem baseLatencyBuffer16{"AudioPrefs", "BaseLatencyBuffer16", "YES", 0, kAudioPreference,
                                                       kYesNo, 2};
inline constexpr QZ_PreferenceItem smoothMidiCtrls{"AudioPrefs", "SmoothMidiCtrls", "LIGHT", 0, kAudioPreference,
                                                   kSmoothing, 3};
inline constexpr QZ_PreferenceItem nksColourFit{"AudioPrefs", "NKS Colour Fit", "NO", 0, kAudioPreference, kYesNo, 2};
inline constexpr QZ_PreferenceItem nksAutoMap{"AudioPrefs", "NKS Auto Map", "NO", 0, kAudioPreference, kYesNo, 2};
inline constexpr QZ_PreferenceItem autoTagFeatures{"AudioPrefs", "Auto Tag Features", "never", 0, kAudioPreference,
                                                   kTagging, 3};
} // namespace QZ_PreferenceItems
