// A header of the lower layer of the layer check's own test tree.
#pragma once

int lowThing();
