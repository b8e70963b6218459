// The editor's status line (skin type "InfoDisplay"). For a while after a change it shows
// what the view manager publishes on its two info lines (line 0: module, parameter and value;
// line 1: editing information); otherwise the current preset's name or the product's name.
// A click opens a menu of the current folder's presets, the MIDI-learn settings, and, when
// set up for it, the host channel layout and surround options and the version modes.
// Member of the view manager's display chain, which receives the info-line messages (53) and
// the preset-name message (54). GUI thread only.
#pragma once

#include "QZ_FontControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

struct QZ_ViewInfoLine;

class QZ_View_InfoDisplay : public QZ_FontControl
{
public:
    static constexpr int kProductTextCapacity = 32;
    // A preset name is kept as a copy of at most 127 characters.
    static constexpr int kPresetNameCapacity = 128;
    static constexpr int kNameSize = 32;
    static constexpr int kInfoTicks = 100;
    static constexpr int kHoldOffTicks = 10;
    static constexpr int kPollTicks = 50;
    // Value texts this long or longer are drawn small on the title's line.
    static constexpr int kBigValueLimit = 14;
    // How far below its bounds a display with channel items still takes clicks.
    static constexpr float kChannelHitMargin = 12.0f;
    // Menu commands (low 16 bits) and arguments (high 16 bits).
    static constexpr int kCommandOwn = 5;
    static constexpr int kCommandSetRecord = 25;
    static constexpr int kCommandMode = 23;
    static constexpr int kPresetArgument = 2;
    static constexpr int kChannelArgument = 200;
    static constexpr int kSurroundArgument = 300;
    static constexpr int kChannelInfoArgument = 100;
    static constexpr int kNumChannelLayouts = 9;
    static constexpr int kNumSurroundOptions = 3;
    static const char* const kChannelLayoutNames[kNumChannelLayouts];
    static const char* const kSurroundOptionNames[kNumSurroundOptions];

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_InfoDisplay(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_InfoDisplay() override;

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void mouseWheel(float /*amount*/, int /*modifiers*/) override {}
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void setVisible(bool on, std::uint32_t layers, bool siblings) override;
    QZ_ViewControl* getControlInPoint(const QZ_Point& point, bool trace, QZ_ViewControl* candidate) override;
    void writeProperties(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    // The current mode becomes the "integer" parameter's live value (when visible and bound).
    virtual void updateModeValue();
    // The product's name and version from the view manager's process description.
    virtual void updateProductText();

    const char* getProductText() const { return productText; }
    // Null until the first preset-name message.
    const char* getPresetName() const { return hasPresetName ? presetName : nullptr; }
    std::int32_t getShowCountdown() const { return showCountdown; }
    std::int32_t getHoldOff() const { return holdOff; }
    std::int32_t getTypeMask() const { return typeMask; }
    std::int32_t getInfoLineIndex() const { return infoLineIndex; }
    bool hasChannelInfo() const { return channelInfo != 0; }
    std::int32_t getModeCount() const { return modeCount; }
    std::int32_t getCurrentMode() const { return currentMode; }
    // Name k of a table (0 names the parameter's minimum); null outside the table.
    const char* getModeName(int k) const { return nameAt(modeNames, numModeNames, k); }
    const char* getLearnModeName(int k) const { return nameAt(learnModeNames, numLearnModeNames, k); }
    const char* getLearnTypeName(int k) const { return nameAt(learnTypeNames, numLearnTypeNames, k); }

private:
    using Name = char[kNameSize];
    static const char* nameAt(const Name* table, int count, int k)
    {
        return table && k >= 0 && k < count ? table[k] : nullptr;
    }
    // A new table of the parameter's values from minimum to maximum (replacing `table`).
    void rebuildNames(Name*& table, std::int32_t& count, QZ_ParameterInfo* parameter, bool modeTexts);
    bool isPortBound(int port);
    float liveValue(QZ_ParameterInfo* parameter);
    void addMidiLearnItems(int menu, int modifiers);
    void addPresetItems(int menu);
    int addChannelItems(int menu);
    int addModeItems(int menu, bool separator);
    void drawInfo(QZ_Context* context, const QZ_ViewInfoLine& line);
    void drawIdle(QZ_Context* context);
    void drawLine(QZ_Context* context, const char* text, float y, int hAlign, int vAlign);
    // Where a big line (value or preset name) is placed for that vertical alignment.
    float bigLineTop(int vAlign) const;

    char productText[kProductTextCapacity] = {};
    char presetName[kPresetNameCapacity] = {};
    bool hasPresetName = false;
    std::int32_t showCountdown = 10;
    std::int32_t holdOff = 10;
    std::int32_t typeMask = 0xFFFF;
    std::int32_t infoLineIndex = 1;
    std::int32_t channelInfo = 0;
    std::int32_t modeCount = 0;
    std::int32_t currentMode = 0;
    std::int32_t pollCountdown = 0;
    Name* modeNames = nullptr;
    std::int32_t numModeNames = 0;
    Name* learnModeNames = nullptr;
    std::int32_t numLearnModeNames = 0;
    Name* learnTypeNames = nullptr;
    std::int32_t numLearnTypeNames = 0;
    float bigFontScale = 2.4f;
    float topOffset = 0.05f;
    float bottomOffset = 0.5f;
    float bigOffset = -0.1f;
};
