// The product's editors use every control type: the controls and editors layers register
// theirs with the view manager's registrar before the first editor is built.
#pragma once

// Registers them once per process; every entry that can open an editor calls it first.
void registerZelquorinViewTypes();
