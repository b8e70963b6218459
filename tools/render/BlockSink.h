// Where a render hands its blocks as it makes them, in place of keeping the whole take: the
// two channels of each block in turn, on the rendering thread. A message returned stops the
// render with it; an empty one lets it go on.
#pragma once

#include <functional>
#include <string>

using BlockSink = std::function<std::string(const float* left, const float* right, int frames)>;
