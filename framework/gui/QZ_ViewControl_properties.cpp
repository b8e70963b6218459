// Skin output and the properties of the base control. The base writes and reads nothing yet.
#include "QZ_ViewControl.h"

void QZ_ViewControl::writeControl(std::FILE* /*file*/) {}

void QZ_ViewControl::writeProperties(std::FILE* /*file*/) {}

void QZ_ViewControl::setProperty(const char* /*name*/, int /*id*/, const char* /*value*/) {}
