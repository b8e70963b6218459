// Skin lines carry names and texts between single quotes, and the skin reader toggles quotes
// on every "'" and takes "//" and "/*" as comments even inside them. Names and texts entered
// by users or code go through here so that what is written reads back unchanged.
#pragma once

namespace QZ_SkinText
{
// In place: "'" becomes '`', and the '/' that opens "//" or "/*" becomes '|'. Returns whether
// anything changed. A null text is left alone.
bool makeWritable(char* text);
} // namespace QZ_SkinText
