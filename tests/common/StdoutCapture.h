// Captures what the code under test writes to standard output (file descriptor 1).
#pragma once

#include "DescriptorCapture.h"

class StdoutCapture : public DescriptorCapture
{
public:
    StdoutCapture() : DescriptorCapture(1) {}
};
