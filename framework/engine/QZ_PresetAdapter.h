// A translator for presets of a sibling product: the preset loader looks one up by the product
// name a preset's "#QZ=" header gives when it differs from this product's, and calls it while
// the text loads (begin, setVersion, acceptsModule per section, translateLine per line of an
// accepted section, hasDefaults, finish). The audio manager's registry owns the adapters it
// holds. Host or GUI thread, like the loader.
#pragma once

class PresetAdapter
{
public:
    // The name is cut to 31 characters.
    explicit PresetAdapter(const char* productName);
    virtual ~PresetAdapter() = default;
    PresetAdapter(const PresetAdapter&) = delete;
    PresetAdapter& operator=(const PresetAdapter&) = delete;

    const char* getName() const { return name; }

    virtual bool acceptsModule(const char* moduleShortName) = 0;
    // line holds the key, a NUL and the value; the adapter may rewrite the value in place
    // (within its length). Returns the key to look the parameter up by.
    virtual const char* translateLine(char* line) = 0;
    virtual void finish() = 0;
    // False: parameters the text does not name keep their values.
    virtual bool hasDefaults() = 0;
    virtual void begin() = 0;
    virtual void setVersion(int version) = 0;

private:
    char name[32] = {};
};

// Sixteen slots; the first empty one ends the list. Deletes the adapters it holds.
class QZ_PresetAdapterRegistry
{
public:
    static constexpr int kSlots = 16;

    QZ_PresetAdapterRegistry() = default;
    ~QZ_PresetAdapterRegistry();
    QZ_PresetAdapterRegistry(const QZ_PresetAdapterRegistry&) = delete;
    QZ_PresetAdapterRegistry& operator=(const QZ_PresetAdapterRegistry&) = delete;

    // The slot taken, kSlots (and nothing kept) when all are taken.
    int add(PresetAdapter* adapter);
    // The first adapter of exactly that name, null when none before the first empty slot.
    PresetAdapter* find(const char* name) const;

private:
    PresetAdapter* slots[kSlots] = {};
};
