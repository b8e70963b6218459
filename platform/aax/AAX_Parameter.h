// The AAX parameter roles: a parameter with a value type, the taper delegate that maps it to
// the host's normalised 0..1 range, the display delegate that turns it into text, and the
// parameter templates the adapter builds from them. Values are atomic: the host sets them on
// its threads while the audio manager's notifications set them from the audio thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

class AAX_IParameter
{
public:
    virtual ~AAX_IParameter() = default;
    virtual const char* Identifier() const = 0;
    virtual const char* Name() const = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual void SetNormalizedValue(double value) = 0; // any thread
    virtual double GetNormalizedDefaultValue() const = 0;
    // False when the parameter's type cannot give that kind of value.
    virtual bool GetValueAsBool(bool* value) const = 0;
    virtual bool GetValueAsInt32(std::int32_t* value) const = 0;
    virtual bool GetValueAsFloat(float* value) const = 0;
    virtual bool SetValueWithBool(bool value) = 0;      // any thread
    virtual bool SetValueWithInt32(std::int32_t value) = 0; // any thread
    virtual bool SetValueWithFloat(float value) = 0;    // any thread
    virtual std::int32_t GetNumberOfSteps() const = 0;
    virtual void SetNumberOfSteps(std::int32_t steps) = 0;
    virtual bool Automatable() const = 0;
    // The display delegate's text of the current value.
    virtual std::string GetValueString() const = 0;
};

template <typename T>
class AAX_ITaperDelegate
{
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T ConstrainRealValue(T value) const = 0;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T value) const = 0;
};

template <typename T>
class AAX_IDisplayDelegate
{
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual std::string ValueToString(T value) const = 0;
};

// Linear between min and max. RealPrecision 1 rounds real values to whole numbers, 0 keeps them.
template <typename T, int RealPrecision>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CLinearTaperDelegate(T inMin, T inMax) : minValue(inMin), maxValue(inMax) {}
    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T ConstrainRealValue(T value) const override
    {
        const T lo = std::min(minValue, maxValue);
        const T hi = std::max(minValue, maxValue);
        if (!(value >= lo)) // NaN too
            return lo;
        return value > hi ? hi : value;
    }
    T NormalizedToReal(double normalized) const override
    {
        const double n = std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : 0.0;
        double real = static_cast<double>(minValue) + n * (static_cast<double>(maxValue) - static_cast<double>(minValue));
        if (RealPrecision > 0)
            real = std::floor(real / RealPrecision + 0.5) * RealPrecision;
        return ConstrainRealValue(static_cast<T>(real));
    }
    double RealToNormalized(T value) const override
    {
        const double range = static_cast<double>(maxValue) - static_cast<double>(minValue);
        if (range == 0.0)
            return 0.0;
        return std::clamp((static_cast<double>(ConstrainRealValue(value)) - static_cast<double>(minValue)) / range, 0.0, 1.0);
    }
    T getMin() const { return minValue; }
    T getMax() const { return maxValue; }

private:
    T minValue;
    T maxValue;
};

// Two states: false at 0, true at 1.
template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T ConstrainRealValue(T value) const override { return value; }
    T NormalizedToReal(double normalized) const override { return static_cast<T>(normalized >= 0.5); }
    double RealToNormalized(T value) const override { return value ? 1.0 : 0.0; }
};

// Numbers with Precision decimals; SpaceAfter blanks follow the number.
template <typename T, int Precision, int SpaceAfter>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
    std::string ValueToString(T value) const override
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f%*s", Precision, static_cast<double>(value), SpaceAfter, "");
        return text;
    }
};

template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : offText(falseText), onText(trueText) {}
    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    std::string ValueToString(T value) const override { return value ? onText : offText; }

private:
    std::string offText;
    std::string onText;
};

// A parameter of value type T (bool, int32 or float). Takes copies of its delegates.
template <typename T>
class AAX_CParameter : public AAX_IParameter
{
public:
    AAX_CParameter(const char* id, const char* name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                   const AAX_IDisplayDelegate<T>& display, bool automatable)
        : identifier(id ? id : ""), displayName(name ? name : ""), taperDelegate(taper.Clone()),
          displayDelegate(display.Clone()), defaultReal(taper.ConstrainRealValue(defaultValue)),
          value(defaultReal), isAutomatable(automatable)
    {
    }

    const char* Identifier() const override { return identifier.c_str(); }
    const char* Name() const override { return displayName.c_str(); }
    double GetNormalizedValue() const override { return taperDelegate->RealToNormalized(value.load()); }
    void SetNormalizedValue(double normalized) override { value.store(taperDelegate->NormalizedToReal(normalized)); }
    double GetNormalizedDefaultValue() const override { return taperDelegate->RealToNormalized(defaultReal); }
    bool GetValueAsBool(bool* out) const override { return get(out); }
    bool GetValueAsInt32(std::int32_t* out) const override { return get(out); }
    bool GetValueAsFloat(float* out) const override { return get(out); }
    bool SetValueWithBool(bool in) override { return set(in); }
    bool SetValueWithInt32(std::int32_t in) override { return set(in); }
    bool SetValueWithFloat(float in) override { return set(in); }
    std::int32_t GetNumberOfSteps() const override { return steps; }
    void SetNumberOfSteps(std::int32_t inSteps) override { steps = inSteps; }
    bool Automatable() const override { return isAutomatable; }
    std::string GetValueString() const override { return displayDelegate->ValueToString(value.load()); }

    T GetValue() const { return value.load(); }
    const AAX_ITaperDelegate<T>& Taper() const { return *taperDelegate; }

private:
    template <typename U>
    bool get(U* out) const
    {
        if (!out || !std::is_same_v<T, U>)
            return false;
        *out = static_cast<U>(value.load());
        return true;
    }
    template <typename U>
    bool set(U in)
    {
        if (!std::is_same_v<T, U>)
            return false;
        value.store(taperDelegate->ConstrainRealValue(static_cast<T>(in)));
        return true;
    }

    std::string identifier;
    std::string displayName;
    std::unique_ptr<AAX_ITaperDelegate<T>> taperDelegate;
    std::unique_ptr<AAX_IDisplayDelegate<T>> displayDelegate;
    T defaultReal;
    std::atomic<T> value;
    bool isAutomatable;
    std::int32_t steps = 2;
};
