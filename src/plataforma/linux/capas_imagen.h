// The overlays' pictures as the application shares them with games: one memfd per overlay, a
// header then the pixels. The application writes it; the Vulkan layer and the OpenGL preload
// read it inside the game's present, so a read never waits: the header's sequence number is odd
// while a write is under way, and a read that saw it change is thrown away.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CAPAS_MARCA 0x3143564bu  // "KVC1" in host order
#define CAPAS_CABECERA 64u       // pixels start here
#define CAPAS_LADO_MAXIMO 4096u
#define CAPAS_MAXIMO 4u          // pictures a game takes at most (HUD, crosshair, stress)
// Room for the largest picture: the mapping is this long and sealed so, unused pages cost nothing.
#define CAPAS_LARGO ((size_t)CAPAS_CABECERA + (size_t)CAPAS_LADO_MAXIMO * CAPAS_LADO_MAXIMO * 4u)

struct capas_cabecera {
    uint32_t marca;
    uint32_t secuencia;  // odd while being written
    uint32_t visible;
    uint32_t pid;  // the process meant to draw it
    int32_t x, y;  // the picture's top-left corner on the game's surface
    uint32_t ancho, alto;
    // The size of the surface (x, y) are measured on: the game's window as the desktop sees it.
    // A swapchain of another size gets the picture scaled to it.
    uint32_t ancho_superficie, alto_superficie;
    uint32_t reservado[6];
};

// What a read found, the pixels aside (premultiplied 0xAARRGGBB, `ancho` per row).
struct capas_vista {
    uint32_t secuencia;
    uint32_t visible;
    uint32_t pid;
    int32_t x, y;
    uint32_t ancho, alto, ancho_superficie, alto_superficie;
};

enum {
    CAPAS_INVALIDA = -1,  // no picture: wrong mark, sizes past the mapping or zero while shown
    CAPAS_OCUPADA = 0,    // being written, or changed while read: try at the next frame
    CAPAS_LEIDA = 1,
    CAPAS_IGUAL = 2,  // the sequence is `ultima`: nothing new
};

// Reads the header of the `largo` bytes at `mapa`. On CAPAS_LEIDA the pixels at
// `capas_pixeles(mapa)` are to be taken and then `capas_terminar` asked whether they held.
int capas_empezar(const void* mapa, size_t largo, uint32_t ultima, struct capas_vista* vista);
const uint32_t* capas_pixeles(const void* mapa);
// Whether nothing was written since `capas_empezar` gave `vista`.
int capas_terminar(const void* mapa, const struct capas_vista* vista);
// Both steps, the pixels copied into `destino` (room for `capacidad` pixels; a picture larger
// than that is CAPAS_INVALIDA).
int capas_leer(const void* mapa, size_t largo, uint32_t ultima, struct capas_vista* vista, uint32_t* destino,
               size_t capacidad);

// The game's side of the socket the application hands the pictures over: connects at most once a
// second, takes the pictures that came, and forgets them all when the application goes away.
// Never blocks. Called from the game's present only.
struct capas_mapa {
    const void* mapa;
    size_t largo;
};
// The pictures mapped now (at most CAPAS_MAXIMO); 0 when none, or when another thread is in
// the middle of its present. When it is not 0, `capas_fin` is called once the mappings have been
// read: until then they stay.
unsigned capas_atender(uint64_t ahora_ns, struct capas_mapa mapas[CAPAS_MAXIMO]);
void capas_fin(void);

// One line in the capture's log (standard error of the game): "[capas] ..."
void capas_decir(const char* texto);

#ifdef __cplusplus
}
#endif
