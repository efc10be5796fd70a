#pragma once
// A stream scene drawn into one canvas: the layers the video thread builds from the scene in use
// (screen, pictures, texts, the chat box, the alert card and the pause card), drawn in order on a
// CPU BGRA canvas with the canvas's caches. The drawing itself goes through a small back end, so
// the rules here do not depend on the library that paints.
#include <array>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/capacidades.hpp"

namespace replay::escena {

// A canvas larger than this on a side is refused, never allocated.
inline constexpr std::uint32_t kLadoLienzo = 8192;
// The text-format cache is emptied when a new format would make it hold more than this.
inline constexpr std::size_t kMaxFormatos = 64;
// The chat line cache is emptied when it already holds this many.
inline constexpr std::size_t kMaxMaquetas = 201;

// A rectangle relative to the frame: x and width in fractions of W, y and height of H.
struct Rectangulo {
    float x = 0, y = 0, ancho = 0, alto = 0;
    bool operator==(const Rectangulo&) const = default;
};
// Left, top, right, bottom: the fraction of the source cut away on that side.
using Recorte = std::array<float, 4>;

struct Capa {
    struct Imagen {
        std::optional<std::uint32_t> marco;
        std::string nombre;                    // the camera id, the picture's path or "repeticion"
        const std::uint8_t* pixeles = nullptr;  // premultiplied BGRA rows of ancho_px·4 bytes
        std::size_t bytes = 0;
        std::uint64_t version = 0;
        Rectangulo rect;
        Recorte recorte{0, 0, 0, 0};
        std::uint32_t ancho_px = 0, alto_px = 0;
        bool cubrir = false;
        bool alfa = false;
        bool redonda = false;
    };
    struct Color {
        std::uint32_t color = 0;
    };
    struct Pantalla {
        Rectangulo rect;
        Recorte recorte{0, 0, 0, 0};
        bool cubrir = false;
    };
    struct Texto {
        Rectangulo rect;
        std::string texto;
        std::uint32_t color = 0xFFFFFF;
        float tam = 0.06f;
        std::uint8_t alinear = 1;  // 0 left, 1 centre, 2 right
        bool negrita = false;
    };
    struct Chat {
        Rectangulo rect;
        ListaCapaChat mensajes;  // oldest first
        float tam = 0.024f;
        std::uint32_t color = 0xFFFFFF;
        float opacidad = 0.45f;
        std::uint32_t segundos = 0;  // 0: lines never fade
        bool burbujas = false;
        bool logo = true;
        bool color_nombres = true;
        bool fondo = true;
    };
    struct Alerta {
        std::string plataforma;
        std::string titulo;
        std::string texto;
        Rectangulo rect;
        float tam = 0.06f;
        std::uint32_t color = 0xFFFFFF;
        float opacidad = 1;
        bool fondo = true;
    };
    struct Cartel {
        std::optional<std::string> cuenta;
        std::string titulo;
        std::optional<std::string> mensaje;
        std::optional<std::string> pie;
        Rectangulo rect;
    };
    std::variant<Imagen, Color, Pantalla, Texto, Chat, Alerta, Cartel> forma;
};

// ---- the back end --------------------------------------------------------------------------

// Pixel coordinates.
struct Caja {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float ancho() const { return x1 - x0; }
    float alto() const { return y1 - y0; }
    bool operator==(const Caja&) const = default;
};
// 0xRRGGBB (the top byte ignored) and an opacity 0…1.
struct Tinta {
    std::uint32_t rgb = 0;
    float alfa = 1;
    bool operator==(const Tinta&) const = default;
};
// Borrowed BGRA pixels: premultiplied when `alfa`, else the fourth byte is ignored.
struct Pixeles {
    const std::uint8_t* datos = nullptr;
    int paso = 0;
    std::uint32_t ancho = 0, alto = 0;
    bool alfa = false;
};

// A text format: a font at a size, bold or not, with its alignment.
class Formato {
public:
    virtual ~Formato() = default;
};
// One chat line laid out: bold over its first `negrita` bytes, its own colours for the prefix
// (the first `prefijo` bytes) and the author (up to `negrita`), measured.
class Maqueta {
public:
    virtual ~Maqueta() = default;
    float ancho = 0, alto = 0;
};

// The drawing calls on one canvas. Each fill is a rounded rectangle (radius 0 for square corners).
class Dibujo {
public:
    virtual ~Dibujo() = default;
    virtual void limpiar(std::uint32_t rgb) = 0;  // the whole canvas, opaque
    virtual void recortar(const Caja& c) = 0;
    virtual void sin_recorte() = 0;
    virtual void rellenar(const Caja& c, float radio, Tinta t) = 0;
    virtual void contorno(const Caja& c, float radio, Tinta t, float grosor) = 0;
    // The card's diamond at (x, y) scaled by g.
    virtual void rombo(float x, float y, float g, Tinta t) = 0;
    // Fills `forma` with the picture scaled by `escala` and moved so that its source point
    // (0, 0) lands on (dx, dy); the picture's edges are clamped.
    virtual void imagen(const Pixeles& p, const Caja& forma, float radio, float escala, float dx, float dy) = 0;
    // The text as plain text, centred vertically in the box and wrapped to its width.
    virtual void texto(const Formato& f, std::string_view texto, const Caja& caja, Tinta t, bool recortar) = 0;
    // A chat line at (x, y): every part in its colour; `sombra` draws all of it in that one tint.
    virtual void linea(const Maqueta& m, float x, float y, std::optional<Tinta> sombra, Tinta prefijo, Tinta autor,
                       Tinta resto) = 0;
};

// The library that paints: the canvas's target and what its caches keep. A null result is a
// failure of that call.
class Motor2d {
public:
    virtual ~Motor2d() = default;
    virtual std::unique_ptr<Dibujo> objetivo(std::uint8_t* bgra, int paso, std::uint32_t ancho, std::uint32_t alto) = 0;
    virtual std::unique_ptr<Formato> formato(float tam, bool negrita, std::uint8_t alinear) = 0;
    virtual std::unique_ptr<Maqueta> maqueta(std::string_view linea, std::size_t prefijo, std::size_t negrita,
                                             float ancho, float tam, float alto_max) = 0;
    // Short text for a failure, for the log.
    virtual std::string nombre() const = 0;
};

// cairo and Pango on the CPU.
std::shared_ptr<Motor2d> motor_cairo();

// ---- the canvas ----------------------------------------------------------------------------

struct Textura {
    std::vector<std::uint8_t> pixeles;
    std::uint32_t ancho = 0, alto = 0;
    std::uint64_t version = 0;
};

struct ClaveFormato {
    std::uint32_t tam4 = 0;  // the size × 4, rounded
    bool negrita = false;
    std::uint8_t alinear = 0;
    bool operator==(const ClaveFormato&) const = default;
};
struct ClaveMaqueta {
    std::string linea;
    std::size_t prefijo = 0;
    std::size_t negrita = 0;
    std::uint32_t ancho_bits = 0;  // floats by their bits
    std::uint32_t tam_bits = 0;
    bool operator==(const ClaveMaqueta&) const = default;
};
struct HashFormato {
    std::size_t operator()(const ClaveFormato& c) const;
};
struct HashMaqueta {
    std::size_t operator()(const ClaveMaqueta& c) const;
};

// The drawing state of one scene at one size, kept from frame to frame by the video thread.
struct Lienzo {
    explicit Lienzo(std::shared_ptr<Motor2d> m) : motor(std::move(m)) {}
    std::shared_ptr<Motor2d> motor;
    std::vector<std::uint8_t> bgra;  // the composed frame, ancho·4 bytes a row
    std::uint32_t ancho = 0, alto = 0;
    std::unordered_map<std::string, Textura> textura;
    std::unordered_map<ClaveFormato, std::unique_ptr<Formato>, HashFormato> formatos;
    std::unordered_map<ClaveMaqueta, std::unique_ptr<Maqueta>, HashMaqueta> maqueta;
    std::unique_ptr<Dibujo> rt;
    // How often a cache answered, for the benchmark.
    std::uint64_t aciertos_formato = 0, fallos_formato = 0, aciertos_maqueta = 0, fallos_maqueta = 0;
};

// Draws one frame of W×H into the canvas: afterwards `bgra` holds it. `pantalla` is the captured
// screen, or nothing. A size of zero or above kLadoLienzo, or a failing back end, is an error.
nucleo::Resultado<void> componer(Lienzo& l, std::uint32_t ancho, std::uint32_t alto, const Pixeles* pantalla,
                                 const std::vector<Capa>& capas,
                                 std::chrono::steady_clock::time_point ahora = std::chrono::steady_clock::now());

// ---- the drawing rules, shared with the tests ------------------------------------------------

struct Insignia {
    std::uint32_t color = 0;
    std::string_view glifo;
    std::uint32_t color_glifo = 0;
};
Insignia insignia_plataforma(std::string_view plataforma);

// The cached format for (size, bold, alignment); nothing when the back end cannot make it.
const Formato* formato_texto(Lienzo& l, float tam, bool negrita, std::uint8_t alinear);

// Where a picture of w×h lands in the box: the shape filled, the scale and the source origin.
struct Encaje {
    Caja forma;
    float escala = 0, dx = 0, dy = 0;
};
std::optional<Encaje> colocar_imagen(std::uint32_t w, std::uint32_t h, const Caja& caja, const Recorte& recorte,
                                         bool cubrir);

// The pause card's pattern: the colour of cell (row i, column j).
std::uint32_t color_rombo(int i, int j);

// Empty or only white space: a text that shows nothing.
bool en_blanco(std::string_view t);

// The opacity of a chat line (or of the panel for the newest line) `edad` seconds old.
float opacidad_chat(std::uint32_t segundos, double edad);

// ---- the frame's scaling into the encoders -----------------------------------------------------

// The picture of `entrada` fitted inside `salida` with its aspect kept and centred: left, top,
// width, height.
struct Banda {
    std::int32_t x = 0, y = 0, ancho = 0, alto = 0;
    bool operator==(const Banda&) const = default;
};
Banda rectangulo_bandas(std::uint32_t entrada_ancho, std::uint32_t entrada_alto, std::uint32_t salida_ancho,
                        std::uint32_t salida_alto);
// The bytes of an NV12 frame: the luma plane and the half-height interleaved chroma.
std::uint64_t bytes_nv12(std::uint32_t ancho, std::uint32_t alto);

}  // namespace replay::escena
