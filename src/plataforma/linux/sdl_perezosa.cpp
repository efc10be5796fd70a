// SDL2's game-controller layer, loaded the first time the program looks for a gamepad, and its
// windows with a Vulkan surface for the GPU benchmark child
// (nucleo/perezosa.hpp). Linked in, SDL2 and the libraries it brings were loaded at every start.
#define DECLSPEC
#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include "nucleo/perezosa.hpp"

namespace {

// The static is initialized on the first call, once even with several threads. Its value is kept
// for the life of the process, so a null handle is not retried.
void* sdl() {
    static void* h = nucleo::perezosa::abrir("libSDL2-2.0.so.0");
    return h;
}

}  // namespace

// Ties the lookup to this library's handle. Each wrapper below relies on it to bring a local
// "real" into scope, then calls through it or returns a fallback when it is null.
#define KESTRUN_REAL(nombre) KESTRUN_REAL_DE(sdl(), nombre)

// The wrappers carry SDL's own names and signatures, so callers use the normal headers; a
// signature must keep matching the header. The empty DECLSPEC above keeps SDL's headers from
// giving these declarations default visibility.
KESTRUN_OCULTA SDL_bool SDL_SetHint(const char* nombre, const char* valor) {
    KESTRUN_REAL(SDL_SetHint);
    return real ? real(nombre, valor) : SDL_FALSE;
}
// Negative is SDL's own failure value, so a missing library looks like a subsystem that would not
// start.
KESTRUN_OCULTA int SDL_InitSubSystem(Uint32 partes) {
    KESTRUN_REAL(SDL_InitSubSystem);
    return real ? real(partes) : -1;
}
KESTRUN_OCULTA void SDL_QuitSubSystem(Uint32 partes) {
    KESTRUN_REAL(SDL_QuitSubSystem);
    if (real) real(partes);
}
// A loop running while the index is below the count does nothing with -1.
KESTRUN_OCULTA int SDL_NumJoysticks(void) {
    KESTRUN_REAL(SDL_NumJoysticks);
    return real ? real() : -1;
}
KESTRUN_OCULTA SDL_bool SDL_IsGameController(int indice) {
    KESTRUN_REAL(SDL_IsGameController);
    return real ? real(indice) : SDL_FALSE;
}
// -1 is the value SDL uses for an invalid instance.
KESTRUN_OCULTA SDL_JoystickID SDL_JoystickGetDeviceInstanceID(int indice) {
    KESTRUN_REAL(SDL_JoystickGetDeviceInstanceID);
    return real ? real(indice) : -1;
}
KESTRUN_OCULTA SDL_GameController* SDL_GameControllerOpen(int indice) {
    KESTRUN_REAL(SDL_GameControllerOpen);
    return real ? real(indice) : nullptr;
}
KESTRUN_OCULTA void SDL_GameControllerClose(SDL_GameController* mando) {
    KESTRUN_REAL(SDL_GameControllerClose);
    if (real) real(mando);
}
// Without the library a controller reads as unplugged.
KESTRUN_OCULTA SDL_bool SDL_GameControllerGetAttached(SDL_GameController* mando) {
    KESTRUN_REAL(SDL_GameControllerGetAttached);
    return real ? real(mando) : SDL_FALSE;
}
KESTRUN_OCULTA void SDL_GameControllerUpdate(void) {
    KESTRUN_REAL(SDL_GameControllerUpdate);
    if (real) real();
}
// SDL itself may return null here, so callers have to allow for it either way.
KESTRUN_OCULTA const char* SDL_GameControllerName(SDL_GameController* mando) {
    KESTRUN_REAL(SDL_GameControllerName);
    return real ? real(mando) : nullptr;
}
// Zero is also SDL's answer when the number is unknown.
KESTRUN_OCULTA Uint16 SDL_GameControllerGetVendor(SDL_GameController* mando) {
    KESTRUN_REAL(SDL_GameControllerGetVendor);
    return real ? real(mando) : 0;
}
KESTRUN_OCULTA Uint16 SDL_GameControllerGetProduct(SDL_GameController* mando) {
    KESTRUN_REAL(SDL_GameControllerGetProduct);
    return real ? real(mando) : 0;
}
KESTRUN_OCULTA Uint8 SDL_GameControllerGetButton(SDL_GameController* mando, SDL_GameControllerButton boton) {
    KESTRUN_REAL(SDL_GameControllerGetButton);
    return real ? real(mando, boton) : 0;
}
// Zero is a centred stick or a released trigger, so the fallback reports no movement.
KESTRUN_OCULTA Sint16 SDL_GameControllerGetAxis(SDL_GameController* mando, SDL_GameControllerAxis eje) {
    KESTRUN_REAL(SDL_GameControllerGetAxis);
    return real ? real(mando, eje) : 0;
}
KESTRUN_OCULTA void SDL_FlushEvents(Uint32 desde, Uint32 hasta) {
    KESTRUN_REAL(SDL_FlushEvents);
    if (real) real(desde, hasta);
}

// The GPU benchmark's window.
KESTRUN_OCULTA const char* SDL_GetError(void) {
    KESTRUN_REAL(SDL_GetError);
    // Gives callers a printable reason after a fallback failure such as the null from
    // SDL_CreateWindow.
    return real ? real() : "libSDL2 no está disponible";
}
KESTRUN_OCULTA SDL_Window* SDL_CreateWindow(const char* titulo, int x, int y, int w, int h, Uint32 banderas) {
    KESTRUN_REAL(SDL_CreateWindow);
    return real ? real(titulo, x, y, w, h, banderas) : nullptr;
}
KESTRUN_OCULTA void SDL_DestroyWindow(SDL_Window* ventana) {
    KESTRUN_REAL(SDL_DestroyWindow);
    if (real) real(ventana);
}
KESTRUN_OCULTA int SDL_PollEvent(SDL_Event* evento) {
    KESTRUN_REAL(SDL_PollEvent);
    // Zero means no event is pending, which ends a polling loop; evento is left unwritten.
    return real ? real(evento) : 0;
}
KESTRUN_OCULTA int SDL_ShowCursor(int mostrar) {
    KESTRUN_REAL(SDL_ShowCursor);
    return real ? real(mostrar) : -1;
}
KESTRUN_OCULTA SDL_bool SDL_Vulkan_GetInstanceExtensions(SDL_Window* ventana, unsigned int* n, const char** nombres) {
    KESTRUN_REAL(SDL_Vulkan_GetInstanceExtensions);
    // On the fallback neither n nor nombres is written, so only the return value may be trusted.
    return real ? real(ventana, n, nombres) : SDL_FALSE;
}
KESTRUN_OCULTA SDL_bool SDL_Vulkan_CreateSurface(SDL_Window* ventana, VkInstance instancia, VkSurfaceKHR* superficie) {
    KESTRUN_REAL(SDL_Vulkan_CreateSurface);
    return real ? real(ventana, instancia, superficie) : SDL_FALSE;
}
KESTRUN_OCULTA void SDL_Vulkan_GetDrawableSize(SDL_Window* ventana, int* w, int* h) {
    KESTRUN_REAL(SDL_Vulkan_GetDrawableSize);
    // There is no result to test: without the library w and h keep what the caller put there, so
    // they should be initialized beforehand.
    if (real) real(ventana, w, h);
}
