// The named-value enumerations and their values.
#include "SmartEnum.h"

#include <utility>

// Builds the static value objects of the audio preferences and finds one by its name. Each object
// carries its number and pointers to the values of its class, so a lookup can start from whichever
// value a store points to and yields one of the same class. The constructors generated by the
// macro fill that list.
SmartEnum::SmartEnum(std::string inName) : name(std::move(inName)) {}

// Searches the sibling list, not this object's own name, so an object with an empty list finds
// nothing, not even itself. LIGHT.fromString("SMOOTH") gives &SMOOTH, while "smooth" gives null.
SmartEnum* SmartEnum::fromString(const std::string& text)
{
    for (SmartEnum* sibling : siblings)
        if (sibling->name == text)
            return sibling;
    return nullptr;
}

AudioPrefEnum::AudioPrefEnum(std::string inName, int inValue) : SmartEnum(std::move(inName)), value(inValue) {}

AudioPrefEnum* AudioPrefEnum::fromString(const std::string& text)
{
    // The cast holds because each generated constructor lists only objects of its own class, which
    // derives from AudioPrefEnum.
    return static_cast<AudioPrefEnum*>(SmartEnum::fromString(text));
}

// Each constructor lists the static values of its class in table order; only their addresses
// are taken, so the order in which the statics are built does not matter.
#define QZ_AUDIO_PREF_VALUES(Class, ...)                                                                           \
    Class::Class(const char* inName, int inValue) : AudioPrefEnum(inName, inValue)                                 \
    {                                                                                                              \
        siblings = {__VA_ARGS__};                                                                                  \
    }

// A new value needs a declaration in the class, a definition below and its address in this list;
// without the last, fromString cannot find it.
QZ_AUDIO_PREF_VALUES(MidiControlSmoothing, &OFF, &LIGHT, &SMOOTH)
MidiControlSmoothing MidiControlSmoothing::OFF("OFF", 0);
MidiControlSmoothing MidiControlSmoothing::LIGHT("LIGHT", 1);
MidiControlSmoothing MidiControlSmoothing::SMOOTH("SMOOTH", 2);

QZ_AUDIO_PREF_VALUES(BaseLatency, &NO, &YES)
BaseLatency BaseLatency::NO("NO", 0);
BaseLatency BaseLatency::YES("YES", 1);

QZ_AUDIO_PREF_VALUES(NKS_AutoMap, &NO, &YES)
NKS_AutoMap NKS_AutoMap::NO("NO", 0);
NKS_AutoMap NKS_AutoMap::YES("YES", 1);

QZ_AUDIO_PREF_VALUES(NKS_ColourFit, &NO, &YES)
NKS_ColourFit NKS_ColourFit::NO("NO", 0);
NKS_ColourFit NKS_ColourFit::YES("YES", 1);

QZ_AUDIO_PREF_VALUES(AutoTag_Features, &never, &onLoad, &ifEmpty)
AutoTag_Features AutoTag_Features::never("never", 0);
// The lookup compares this text, not the C++ identifier: "on load" finds the object, "onLoad" does
// not.
AutoTag_Features AutoTag_Features::onLoad("on load", 1);
AutoTag_Features AutoTag_Features::ifEmpty("if empty", 2);

QZ_AUDIO_PREF_VALUES(RT_LatencyCompensation, &NO, &YES)
RT_LatencyCompensation RT_LatencyCompensation::NO("NO", 0);
RT_LatencyCompensation RT_LatencyCompensation::YES("YES", 1);
