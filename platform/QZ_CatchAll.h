// catchAll: the one place where an exception that would reach a host or an OS callback is
// stopped. Every layer's entry guard runs its work through it and says how to report.
#pragma once

#include <exception>
#include <type_traits>

namespace QZ_Platform
{

// Runs work and returns its result. Anything thrown is handed to report (framework
// assertions throw C strings; the text is null for an exception of unknown type), and the
// call answers failure (ignored when work answers nothing). A report that throws is swallowed too: nothing reaches the caller.
template <typename Work, typename Failure, typename Report>
std::invoke_result_t<Work&> catchAll(Failure&& failure, Work&& work, Report&& report) noexcept
{
    using Result = std::invoke_result_t<Work&>;
    try
    {
        return work();
    }
    catch (...)
    {
        try
        {
            try
            {
                throw;
            }
            catch (const char* text)
            {
                report(text ? text : "");
            }
            catch (const std::exception& e)
            {
                report(e.what());
            }
            catch (...)
            {
                report(static_cast<const char*>(nullptr));
            }
        }
        catch (...)
        {
        }
    }
    if constexpr (!std::is_void_v<Result>)
        return static_cast<Result>(failure);
}

} // namespace QZ_Platform
