// The product's editors use every control type: the controls and editors layers register
// theirs with the view manager's registrar before the first editor is built.
#pragma once

// Names their registration to the registrar, which runs it once per process at its first
// question about control classes; every entry that can open an editor calls this first.
void registerZelquorinViewTypes();
