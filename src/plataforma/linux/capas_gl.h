// The overlays' pictures drawn into an OpenGL game's back buffer (capas_gl.c).
#pragma once

// Before the game's glXSwapBuffers: draws the pictures shown for this process over the back
// buffer of `dibujable`, the game's GL state left as it was. Never waits on the application.
void capas_gl_antes_de_intercambiar(void* pantalla, unsigned long dibujable);
