// Every AAX call into the adapter runs its work through aaxGuarded: nothing thrown below
// (framework assertions throw C strings) reaches the host; it is traced and answered with
// kAAX_Failed.
#pragma once

#include "AAX_Roles.h"
#include "QZ_STD.h"

#include <exception>

template <typename Work>
AAX_Result aaxGuarded(const char* where, Work&& work)
{
    try
    {
        return work();
    }
    catch (const char* text)
    {
        QZ_STD::trace("ALERT! %s failed: %s", where, text ? text : "");
    }
    catch (const std::exception& e)
    {
        QZ_STD::trace("ALERT! %s failed: %s", where, e.what());
    }
    catch (...)
    {
        QZ_STD::trace("ALERT! %s failed", where);
    }
    return kAAX_Failed;
}
