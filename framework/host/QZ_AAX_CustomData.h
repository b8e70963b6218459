// The data blocks that cross the AAX custom-data channel between the editor and the processing
// object: their ids, and the packed little-endian records the two ends exchange (the records'
// in-memory layouts differ on 64-bit builds, so every record is written and read field by
// field at its fixed offset). Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct QZ_ModuleRecord;
struct QZ_ParameterInfo;
struct QZ_ProcessDescription;

namespace QZ_AAX_CustomData
{
// Ids 0 .. N-1 address the parameter of that internal index.
constexpr std::uint32_t kPropertySize = 1000000;
constexpr std::uint32_t kParamInfoList = 1000001;
constexpr std::uint32_t kModuleList = 1000002;
constexpr std::uint32_t kValueString = 1000003;
constexpr std::uint32_t kPluginInfo = 1000004;
constexpr std::uint32_t kState = 1000005;
constexpr std::uint32_t kRegisterView = 1000006;
// Read by the editor's tick: what the processing side marked for the view since the last read,
// taken as it is read. Flags (int32, bit 0: the preset changed), a count, then the internal
// indexes of the marked parameters (int32 each). Its size query answers 8 + 4 x N.
constexpr std::uint32_t kGuiChanges = 1000007;
constexpr std::uint32_t kGuiChangesPresetChanged = 1;
constexpr std::size_t kGuiChangesHeaderSize = 8;

constexpr std::size_t kParameterRecordSize = 132;
constexpr std::size_t kModuleRecordSize = 40;
constexpr std::size_t kValueStringRecordSize = 40;
constexpr std::size_t kValueStringTextSize = 32;
constexpr std::size_t kPluginInfoSize = 840;

// The value-string record: the parameter, the value, and the text the processing side answers.
struct ValueString
{
    std::int32_t index = 0;
    float value = 0.0f;
    char text[kValueStringTextSize] = {};
};

void packParameter(const QZ_ParameterInfo& info, std::uint8_t* out);
void unpackParameter(const std::uint8_t* in, QZ_ParameterInfo& info);
void packModule(const QZ_ModuleRecord& record, std::uint8_t* out);
void unpackModule(const std::uint8_t* in, QZ_ModuleRecord& record);
void packValueString(const ValueString& record, std::uint8_t* out);
// The text always ends inside its field.
void unpackValueString(const std::uint8_t* in, ValueString& record);
void packPluginInfo(const QZ_ProcessDescription& description, std::uint8_t* out);
// Names always end inside their fields.
void unpackPluginInfo(const std::uint8_t* in, QZ_ProcessDescription& description);
} // namespace QZ_AAX_CustomData
