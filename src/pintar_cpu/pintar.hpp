#pragma once
// Painting a GUI on the processor: the texture store, the triangle rasteriser with its blend, and
// the 0x00RRGGBB pixel buffer it paints into. No graphics device and no colour-space conversion:
// every channel is the 8-bit value as stored, colours and texels premultiplied by their alpha.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pintar_cpu {

// Four channels 0 to 255, premultiplied.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Vertice {
    float x = 0, y = 0;  // points
    float u = 0, v = 0;  // texture coordinates, 0 to 1
    Color color;
};

struct Rect {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// One mesh of a frame: triangles by index, clipped to a rectangle in points, sampling one texture.
struct Malla {
    Rect recorte;
    std::uint64_t textura = 0;
    std::vector<Vertice> vertices;
    std::vector<std::uint32_t> indices;
};

// Texels in rows, each 0xAABBGGRR read as bytes red, green, blue, alpha (premultiplied).
struct Textura {
    int ancho = 0, alto = 0;
    std::vector<std::uint32_t> texeles;
};

// One texture update of a frame: the whole texture, or a part of it at a position.
struct ActualizacionTextura {
    std::uint64_t id = 0;
    std::optional<std::pair<int, int>> posicion;
    Textura datos;
};

class AlmacenTexturas {
public:
    // Whole: replaces or creates. Positioned: copies its rows in, clipped to the stored texture;
    // dropped when the id is not stored.
    void actualizar(const ActualizacionTextura& a);
    void quitar(std::uint64_t id) { texturas_.erase(id); }
    const Textura* buscar(std::uint64_t id) const;
    bool vacio() const { return texturas_.empty(); }

private:
    std::map<std::uint64_t, Textura> texturas_;
};

// Width × height words 0x00RRGGBB, rows without padding.
struct Lienzo {
    int ancho = 0, alto = 0;
    std::uint32_t* pixeles = nullptr;
};

// Each of red, green, blue rounded (halves away from zero), clamped and packed.
std::uint32_t empaquetar(const Color& c);
// A premultiplied colour over a pixel: colour + pixel × (1 − alpha / 255), packed.
std::uint32_t mezclar(const Color& c, std::uint32_t pixel);

// Paints one mesh: points × `ppp` are pixels; the clip rectangle is kept; a pixel centre on an
// edge shared by two triangles is painted once (top-left rule).
void rasterizar(Lienzo& lienzo, const Malla& malla, float ppp, const AlmacenTexturas& texturas);

}  // namespace pintar_cpu
