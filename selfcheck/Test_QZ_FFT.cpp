// Self-check case of the FFT tables: registered, checks nothing.
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

namespace
{
void fft() {}
} // namespace

void QZ_SelfCheck::registerTest_QZ_FFT()
{
    addCase("fft", fft);
}
