// The NKS controller page layout a product may give its hosts: pages with a name, sections
// with a name, items with a name and the parameter record they control (or none). Filled on
// the GUI thread; the records belong to the audio manager.
#pragma once

#include <string>
#include <vector>

struct QZ_ParameterInfo;

struct QZ_ControllerItem
{
    std::string name;
    const QZ_ParameterInfo* parameter = nullptr;
};

struct QZ_ControllerSection
{
    std::string name;
    std::vector<QZ_ControllerItem> items;
};

struct QZ_ControllerPage
{
    std::string name;
    std::vector<QZ_ControllerSection> sections;
};

using QZ_ControllerPageList = std::vector<QZ_ControllerPage>;
