// What the preset save path hands the NKS preset converter: the preset's name, vendor,
// device type and bank chain. Copied by value.
#pragma once

#include <string>
#include <vector>

struct NKS_PresetInfo
{
    std::string name;
    std::string vendor;
    std::string deviceType;
    std::vector<std::string> bankChain;
};
