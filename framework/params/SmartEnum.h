// Named-value enumerations whose values are static objects: SmartEnum (a name and the list of
// its sibling values) and AudioPrefEnum, the allowed values of the audio preferences, each
// with the number the engine receives. The six option classes below hold one static value
// object per allowed value, built at library load and never changed; preference stores keep
// pointers to them and compare or replace pointers, never copy values. Read from any thread.
#pragma once

#include <string>
#include <vector>

class SmartEnum
{
public:
    explicit SmartEnum(std::string name);
    SmartEnum(const SmartEnum&) = delete;
    SmartEnum& operator=(const SmartEnum&) = delete;
    virtual ~SmartEnum() = default;

    // The sibling whose name equals text exactly (case-sensitive), else null.
    virtual SmartEnum* fromString(const std::string& text);
    std::string getName() const { return name; }
    const std::vector<SmartEnum*>& getSiblings() const { return siblings; }

protected:
    std::string name;
    // All values of the enumeration in declared order, this one included. Not owned.
    std::vector<SmartEnum*> siblings;
};

class AudioPrefEnum : public SmartEnum
{
public:
    AudioPrefEnum(std::string name, int value);

    // One of the sibling value objects, or null.
    AudioPrefEnum* fromString(const std::string& text) override;
    // The preference's key (case-sensitive, may hold blanks).
    virtual std::string getKey() const = 0;
    // The audio-manager setting this preference drives, -1 for none.
    virtual int getSettingId() const = 0;

    const int value;
};

// Declares an option class: its key, its setting and its static values.
#define QZ_AUDIO_PREF_CLASS_BEGIN(Class, key, setting)                                                            \
    class Class : public AudioPrefEnum                                                                             \
    {                                                                                                              \
    public:                                                                                                        \
        std::string getKey() const override { return key; }                                                      \
        int getSettingId() const override { return setting; }                                                     \
                                                                                                                   \
    private:                                                                                                       \
        Class(const char* name, int value);                                                                        \
                                                                                                                   \
    public:

QZ_AUDIO_PREF_CLASS_BEGIN(MidiControlSmoothing, "SmoothMidiCtrls", 4)
    static MidiControlSmoothing OFF, LIGHT, SMOOTH;
};

QZ_AUDIO_PREF_CLASS_BEGIN(BaseLatency, "BaseLatencyBuffer16", 1)
    static BaseLatency NO, YES;
};

QZ_AUDIO_PREF_CLASS_BEGIN(NKS_AutoMap, "NKS Auto Map", -1)
    static NKS_AutoMap NO, YES;
};

QZ_AUDIO_PREF_CLASS_BEGIN(NKS_ColourFit, "NKS Colour Fit", -1)
    static NKS_ColourFit NO, YES;
};

QZ_AUDIO_PREF_CLASS_BEGIN(AutoTag_Features, "Auto Tag Features", -1)
    static AutoTag_Features never, onLoad, ifEmpty;
};

QZ_AUDIO_PREF_CLASS_BEGIN(RT_LatencyCompensation, "RT Latency Compensation", -1)
    static RT_LatencyCompensation NO, YES;
};

#undef QZ_AUDIO_PREF_CLASS_BEGIN
