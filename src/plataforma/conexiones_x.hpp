#pragma once
// The X connections of the program's own threads, as a lost X server's handler needs them.

namespace plataforma {

// For the handler of a lost X server, which never returns: the lock under which connections are
// opened, set up and closed is let go if this thread holds it (it met the loss while closing or
// setting up one), so the threads that keep what must be kept can still open and close theirs.
void soltar_apertura_x();

}  // namespace plataforma
