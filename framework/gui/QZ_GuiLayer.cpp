// The library needs one source until the GUI objects arrive.
