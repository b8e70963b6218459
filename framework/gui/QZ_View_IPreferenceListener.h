// What the preference store calls back: controls and the view manager list the preference
// items they offer and hear about changed values. GUI thread only.
#pragma once

#include <vector>

struct QZ_PreferenceItem;

using QZ_PreferenceItemList = std::vector<QZ_PreferenceItem*>;

class QZ_View_IPreferenceListener
{
public:
    virtual ~QZ_View_IPreferenceListener() = default;
    // Appends the items this object offers; the base offers none.
    virtual void getPreferenceItems(QZ_PreferenceItemList* /*list*/) {}
    virtual void preferenceChanged(const char* /*key*/, const char* /*value*/) {}
    virtual bool isPreferenceRegistered(const char* /*name*/) { return false; }
};
