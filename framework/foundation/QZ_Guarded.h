// guarded: how host entry points, exported functions and OS callbacks keep exceptions from
// reaching their caller. The exception is traced as "ALERT! <where> failed: <text>" and the
// entry answers its error value.
#pragma once

#include "QZ_CatchAll.h"
#include "QZ_STD.h"

namespace QZ_STD
{

// Traces one escaped exception; text is null when its type is unknown.
void traceFailure(const char* where, const char* text);

// Runs work and returns its result, or failure when anything is thrown.
template <typename Failure, typename Work>
std::invoke_result_t<Work&> guarded(const char* where, Failure&& failure, Work&& work) noexcept
{
    return QZ_Platform::catchAll(failure, work, [where](const char* text) { traceFailure(where, text); });
}

// For work that answers nothing.
template <typename Work>
void guarded(const char* where, Work&& work) noexcept
{
    QZ_Platform::catchAll(0, work, [where](const char* text) { traceFailure(where, text); });
}

} // namespace QZ_STD
