// A header of the upper layer in a folder of headers only.
#pragma once

inline constexpr int kHighShared = 2;
