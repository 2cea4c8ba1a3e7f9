// Does nothing: an empty function with no arguments, result or includes.
void probe() {}
