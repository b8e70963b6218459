// The built-in functions: arguments from float register B (and int register A for
// "paramTest"), result in F[B]; each goes on with the next instruction.
#include "QZ_PScript.h"
#include "QZ_PScriptHandlers.h"
#include "QZ_STD.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{

// Computes the script's math functions in place on the float registers. A handler passes its
// calculation to unary, which replaces F[B], or to binary, which also reads F[B + 1] and leaves it
// unchanged. Both then move IP on by one and return true, so the handlers built on them don't
// touch IP; inst_paramTest does these steps itself.
template <class Fn>
bool unary(QZ_PScript* m, Fn fn)
{
    float& x = m->F[m->code[m->IP].registerB];
    x = fn(x);
    ++m->IP;
    return true;
}

template <class Fn>
bool binary(QZ_PScript* m, Fn fn)
{
    const int b = m->code[m->IP].registerB;
    m->F[b] = fn(m->F[b], m->F[b + 1]);
    ++m->IP;
    return true;
}

// Computed in double precision, rounded to float.
template <double (*fn)(double)>
bool inDouble(QZ_PScript* m)
{
    return unary(m, [](float x) { return static_cast<float>(fn(static_cast<double>(x))); });
}

double atanD(double x) { return std::atan(x); }
double cosD(double x) { return std::cos(x); }
double logD(double x) { return std::log(x); }
double sinD(double x) { return std::sin(x); }
double tanD(double x) { return std::tan(x); }

// The logarithm is rounded to float before log2 and log10 scale it, so their results are rounded
// twice and log10 of 1000 need not be exactly 3. Zero gives minus infinity, a negative number NaN.
float lnAsFloat(float x)
{
    return static_cast<float>(std::log(static_cast<double>(x)));
}

} // namespace

bool inst_abs(QZ_PScript* m)
{
    // Clearing the sign bit turns -2.5 into 2.5 and -0 into +0, without a comparison.
    return unary(m, [](float x) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu); });
}

bool inst_atan(QZ_PScript* m)
{
    return inDouble<atanD>(m);
}

bool inst_cos(QZ_PScript* m)
{
    return inDouble<cosD>(m);
}

bool inst_clamp(QZ_PScript* m)
{
    // Limits x to the range from -limit to limit: 5 with limit 2 gives 2, -5 gives -2. A NaN x
    // fails both tests and passes through.
    return binary(m, [](float x, float limit) {
        if (x > limit)
            x = limit;
        if (x < -limit)
            x = -limit;
        return x;
    });
}

bool inst_ln(QZ_PScript* m)
{
    return inDouble<logD>(m);
}

bool inst_log2(QZ_PScript* m)
{
    static const float inverseLn2 = static_cast<float>(1.0 / std::log(2.0));
    return unary(m, [](float x) { return lnAsFloat(x) * inverseLn2; });
}

bool inst_log10(QZ_PScript* m)
{
    static const float inverseLn10 = static_cast<float>(1.0 / std::log(10.0));
    return unary(m, [](float x) { return lnAsFloat(x) * inverseLn10; });
}

bool inst_max(QZ_PScript* m)
{
    // A NaN on either side makes the comparison false, so the second argument is returned:
    // max(NaN, 2) is 2, but max(2, NaN) is NaN. inst_min behaves the same way.
    return binary(m, [](float a, float b) { return a > b ? a : b; });
}

bool inst_min(QZ_PScript* m)
{
    return binary(m, [](float a, float b) { return a < b ? a : b; });
}

bool inst_pow(QZ_PScript* m)
{
    return binary(m, [](float a, float b) {
        return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
    });
}

bool inst_pow2(QZ_PScript* m)
{
    return unary(m, [](float x) { return static_cast<float>(std::exp2(static_cast<double>(x))); });
}

bool inst_rand(QZ_PScript* m)
{
    return binary(m, [](float lo, float hi) { return QZ_PScript::randomRange(lo, hi); });
}

bool inst_sin(QZ_PScript* m)
{
    return inDouble<sinD>(m);
}

bool inst_sqrt(QZ_PScript* m)
{
    // Negative input gives 0 instead of NaN; a NaN input fails the test and stays NaN.
    return unary(m, [](float x) { return x < 0.0f ? 0.0f : std::sqrt(x); });
}

bool inst_tan(QZ_PScript* m)
{
    return inDouble<tanD>(m);
}

bool inst_tanh(QZ_PScript* m)
{
    return unary(m, [](float x) { return std::tanh(x); });
}

// Traces its six arguments in signature order (F I F I I F); the result is the first one.
bool inst_paramTest(QZ_PScript* m)
{
    // Floats and ints are counted separately: the floats are F[B] to F[B + 2], the ints I[A] to
    // I[A + 2]. Nothing is written, so F[B] still holds the first argument as the result.
    const QZ_PScriptInstruction& in = m->code[m->IP];
    const float* f = m->F + in.registerB;
    const int* i = m->I + in.registerA;
    QZ_STD::trace("paramTest( %.2f, %d, %.2f, %d, %d, %.2f )", f[0], i[0], f[1], i[1], i[2], f[2]);
    ++m->IP;
    return true;
}
