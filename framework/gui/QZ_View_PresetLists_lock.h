// The recursive lock of the preset lists: navigation, folder reading and loading take it and
// nest (a navigation step reads a folder and loads a preset). Private to the preset lists.
#pragma once

#include "QZ_View_PresetLists.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/recursive_mutex.hpp>

struct QZ_View_PresetLists::LockState
{
    using Guard = boost::lock_guard<boost::recursive_mutex>;
    boost::recursive_mutex mutex;
};
