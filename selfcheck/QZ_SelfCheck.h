// Registration of the built-in self-check cases with Boost.Test's master suite. Each unit
// has one register function; QZ_SelfCheck::registerAll calls them from one ordered list, so
// the cases run in the order the product gives them. Checks inside cases are non-fatal.
#pragma once

namespace QZ_SelfCheck
{
using CaseBody = void (*)();
void addCase(const char* name, CaseBody body);
// Registers every unit once, in order; later calls do nothing.
void registerAll();
} // namespace QZ_SelfCheck
