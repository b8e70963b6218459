// A header of the upper layer of the layer check's own test tree.
#pragma once

int highThing();
