// The scene drawing's rules through a back end that records its calls, the same calls the cairo
// back end paints.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "replay/composicion.hpp"

namespace {

using namespace replay::escena;
using replay::MensajeCapa;
using reloj = std::chrono::steady_clock;

// One recorded call. The op string says which drawing method made it, and fields that method does
// not set keep their defaults. The recorder fills this with designated initialisers, which C++
// accepts only in declaration order, so a member moved or inserted here must match the order used
// in DibujoGrabado.
struct Llamada {
    std::string op;
    Caja caja;
    float radio = 0;
    // For "linea" this holds the colour of the rest of the line; the prefix and author colours go
    // in their own fields below.
    Tinta tinta;
    std::string texto;
    float tam = 0;
    float escala = 0, dx = 0, dy = 0;
    std::uint32_t ancho = 0, alto = 0;
    bool alfa = false;
    std::optional<Tinta> sombra;
    Tinta prefijo, autor;
};

// Keeps what the layer code asked for, so that texto() can later read the size back out of the
// format it is handed.
struct FormatoGrabado : Formato {
    float tam;
    bool negrita;
    std::uint8_t alinear;
    FormatoGrabado(float t, bool n, std::uint8_t a) : tam(t), negrita(n), alinear(a) {}
};
// Stands for a measured chat line. The whole string is kept so that linea() can report what was
// drawn; ancho and alto are inherited and filled in by MotorGrabado::maqueta.
struct MaquetaGrabada : Maqueta {
    std::string linea;
    std::size_t prefijo, negrita;
};

// Appends to a log it does not own. A canvas keeps its target between frames of the same size, so
// the vector must stay the same object: Banco::dibujar clears it and never replaces it.
class DibujoGrabado : public Dibujo {
public:
    explicit DibujoGrabado(std::vector<Llamada>& l) : log(l) {}
    // The colour comes without alpha and is recorded with alpha 1, which is why tests compare
    // against Tinta{rgb, 1}.
    void limpiar(std::uint32_t rgb) override { log.push_back({.op = "limpiar", .tinta = {rgb, 1}}); }
    void recortar(const Caja& c) override { log.push_back({.op = "recortar", .caja = c}); }
    void sin_recorte() override { log.push_back({.op = "sin_recorte"}); }
    void rellenar(const Caja& c, float r, Tinta t) override { log.push_back({.op = "rellenar", .caja = c, .radio = r, .tinta = t}); }
    // The stroke width has no name and is not recorded, so the log cannot tell two widths apart.
    void contorno(const Caja& c, float r, Tinta t, float) override {
        log.push_back({.op = "contorno", .caja = c, .radio = r, .tinta = t});
    }
    // Position and side become a box: a tile at (-50, -50) with g = 100 is logged as {-50, -50,
    // 50, 50}.
    void rombo(float x, float y, float g, Tinta t) override {
        log.push_back({.op = "rombo", .caja = {x, y, x + g, y + g}, .tinta = t});
    }
    // Copies sizes and the alpha flag but not the pixel pointer, so a record stays valid after the
    // caller's buffer is gone.
    void imagen(const Pixeles& p, const Caja& forma, float radio, float escala, float dx, float dy) override {
        log.push_back({.op = "imagen", .caja = forma, .radio = radio, .escala = escala, .dx = dx, .dy = dy,
                       .ancho = p.ancho, .alto = p.alto, .alfa = p.alfa});
    }
    // The cast is unchecked. It holds because the formats reaching this object come from
    // MotorGrabado::formato; another Formato type here would be undefined behaviour.
    void texto(const Formato& f, std::string_view t, const Caja& c, Tinta tinta, bool) override {
        log.push_back({.op = "texto", .caja = c, .tinta = tinta, .texto = std::string(t),
                       .tam = static_cast<const FormatoGrabado&>(f).tam});
    }
    // A line has a position but no size of its own here, so it is stored as an empty box and tests
    // read its left edge from caja.x0. The cast relies on the layout coming from
    // MotorGrabado::maqueta.
    void linea(const Maqueta& m, float x, float y, std::optional<Tinta> sombra, Tinta prefijo, Tinta autor,
               Tinta resto) override {
        log.push_back({.op = "linea", .caja = {x, y, x, y}, .tinta = resto,
                       .texto = static_cast<const MaquetaGrabada&>(m).linea, .sombra = sombra, .prefijo = prefijo,
                       .autor = autor});
    }
    std::vector<Llamada>& log;
};

// Owns the log and counts the objects it hands out. Tests read the counters to tell a cache hit,
// which creates nothing, from a rebuild.
class MotorGrabado : public Motor2d {
public:
    // Ignores the pixel buffer and size. A target made after a resize writes to the same log as
    // the one before it.
    std::unique_ptr<Dibujo> objetivo(std::uint8_t*, int, std::uint32_t, std::uint32_t) override {
        ++objetivos;
        return std::make_unique<DibujoGrabado>(log);
    }
    std::unique_ptr<Formato> formato(float tam, bool negrita, std::uint8_t alinear) override {
        ++formatos;
        return std::make_unique<FormatoGrabado>(tam, negrita, alinear);
    }
    std::unique_ptr<Maqueta> maqueta(std::string_view linea, std::size_t prefijo, std::size_t negrita, float,
                                     float tam, float) override {
        auto m = std::make_unique<MaquetaGrabada>();
        m->linea = std::string(linea);
        m->prefijo = prefijo;
        m->negrita = negrita;
        // Fixed metrics make positions predictable: 8 pixels per byte, not per character, and a
        // height of 1.25 × the size, so 25 pixels at size 20. The available width is ignored, so a
        // long line never becomes taller.
        m->ancho = 8.f * static_cast<float>(linea.size());
        m->alto = 1.25f * tam;
        return m;
    }
    std::string nombre() const override { return "grabado"; }
    std::vector<Llamada> log;
    int objetivos = 0, formatos = 0;
};

struct Banco {
    // Must stay declared before lienzo, whose initialiser uses it; members are built in
    // declaration order.
    std::shared_ptr<MotorGrabado> motor = std::make_shared<MotorGrabado>();
    Lienzo lienzo{motor};
    // A fixed instant instead of the real clock, so a message's age is exact in each run. Ten
    // hours leaves room to subtract ages without going below zero.
    reloj::time_point ahora{std::chrono::hours(10)};
    // Composes one frame and returns a copy of that frame's calls alone. The canvas survives
    // between calls, so its picture, format and layout caches carry over, and several tests depend
    // on that.
    std::vector<Llamada> dibujar(std::vector<Capa> capas, std::uint32_t w = 1000, std::uint32_t h = 500,
                                 const Pixeles* pantalla = nullptr) {
        motor->log.clear();
        auto r = componer(lienzo, w, h, pantalla, capas, ahora);
        // EXPECT and not ASSERT, because a fatal assertion cannot return from a function that
        // returns a value.
        EXPECT_TRUE(r) << r.mensaje();
        return motor->log;
    }
};

// Keeps the order of the calls. Tests index into the result, for example [0] for a shadow and [1]
// for the text painted over it.
std::vector<Llamada> de(const std::vector<Llamada>& log, std::string_view op) {
    std::vector<Llamada> r;
    for (const auto& l : log)
        if (l.op == op) r.push_back(l);
    return r;
}

// Four bytes per pixel, all with the same value. Widening w first makes the whole product a
// size_t.
std::vector<std::uint8_t> pixeles(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
    return std::vector<std::uint8_t>(std::size_t{w} * h * 4, v);
}

// The layer points into px without copying it, so the vector must outlive the draw. The rectangle
// is the top left half in each direction: 500×250 on the default 1000×500 frame.
Capa imagen(std::string nombre, const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t h,
            std::uint64_t version = 1) {
    Capa::Imagen im;
    im.nombre = std::move(nombre);
    im.pixeles = px.data();
    im.bytes = px.size();
    im.version = version;
    im.ancho_px = w;
    im.alto_px = h;
    im.rect = {0, 0, 0.5f, 0.5f};
    return {im};
}

// ---- frame, pictures and their cache -------------------------------------------------------

TEST(Componer, una_capa_de_color_pinta_el_cuadro_y_sin_capas_queda_negro) {
    Banco b;
    auto log = b.dibujar({});
    // With no layers the frame is still cleared once, to opaque black.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].op, "limpiar");
    EXPECT_EQ(log[0].tinta, (Tinta{0, 1}));
    log = b.dibujar({{Capa::Color{0x336699}}});
    // The colour layer is a second clear after the black one, not a filled rectangle.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].op, "limpiar");
    EXPECT_EQ(log[1].tinta, (Tinta{0x336699, 1}));
}

TEST(Componer, una_imagen_que_falta_en_la_subida_no_se_pinta_y_se_suelta) {
    Banco b;
    const auto px = pixeles(4, 2, 200);
    auto log = b.dibujar({imagen("a", px, 4, 2)});
    EXPECT_EQ(de(log, "imagen").size(), 1u);
    // The canvas keeps its copy under the layer's name, so a name missing from a later frame can
    // be noticed and released.
    ASSERT_TRUE(b.lienzo.textura.contains("a"));
    // The same name with no size: not uploaded, so neither drawn nor kept.
    log = b.dibujar({imagen("a", px, 0, 0)});
    EXPECT_TRUE(de(log, "imagen").empty());
    EXPECT_FALSE(b.lienzo.textura.contains("a"));
    // Too few bytes for its size counts the same.
    Capa corta = imagen("b", px, 4, 2);
    // A 4×2 picture needs 4 × 2 × 4 = 32 bytes; 31 is one short.
    std::get<Capa::Imagen>(corta.forma).bytes = 31;
    log = b.dibujar({corta});
    EXPECT_TRUE(de(log, "imagen").empty());
    // Both names are gone: "b" was refused and "a" was not part of this frame.
    EXPECT_TRUE(b.lienzo.textura.empty());
}

TEST(Componer, la_misma_imagen_con_otro_tamano_se_rehace_aunque_no_cambie_su_version) {
    Banco b;
    const auto chica = pixeles(2, 2, 10), grande = pixeles(4, 4, 90);
    // Both uploads use version 7, so the change of size alone must trigger the new copy.
    b.dibujar({imagen("a", chica, 2, 2, 7)});
    EXPECT_EQ(b.lienzo.textura["a"].pixeles, chica);
    auto log = b.dibujar({imagen("a", grande, 4, 4, 7)});
    const auto& t = b.lienzo.textura["a"];
    EXPECT_EQ(std::tie(t.ancho, t.alto), std::make_tuple(4u, 4u));
    EXPECT_EQ(t.pixeles, grande);
    ASSERT_EQ(de(log, "imagen").size(), 1u);
    EXPECT_EQ(de(log, "imagen")[0].ancho, 4u);
    // Same size, same version: the old pixels stay; a new version copies again.
    const auto otra = pixeles(4, 4, 1);
    // Different bytes under an unchanged size and version are not noticed: a caller that changes
    // pixels must also change the version.
    b.dibujar({imagen("a", otra, 4, 4, 7)});
    EXPECT_EQ(b.lienzo.textura["a"].pixeles, grande);
    b.dibujar({imagen("a", otra, 4, 4, 8)});
    EXPECT_EQ(b.lienzo.textura["a"].pixeles, otra);
}

TEST(Componer, cubrir_y_encajar_una_imagen_16_9_en_un_cuadrado) {
    struct Caso {
        bool cubrir;
        Caja forma;
        float escala, dx, dy;
    };
    // Fitting 160×90 into 100×100 takes the smaller scale, 100 / 160 = 0.625. The height becomes
    // 56.25, leaving 43.75, so 21.875 above and below: 50 + 21.875 = 71.875. Covering takes the
    // larger scale, 100 / 90, and a width of 177.78; half of the 77.78 excess puts dx at 50 -
    // 38.89 = 11.11.
    const Caso casos[] = {
        // Fit: bands above and below.
        {false, {50, 71.875f, 150, 128.125f}, 0.625f, 50, 71.875f},
        // Cover: the square filled, the sides cut equally.
        {true, {50, 50, 150, 150}, 100.f / 90.f, 50 - (160 * 100.f / 90.f - 100) / 2, 50},
    };
    for (const auto& c : casos) {
        // The result carries both the visible shape and where the scaled source's origin lands.
        // When covering, that origin lies outside the shape.
        const auto r = colocar_imagen(160, 90, {50, 50, 150, 150}, {0, 0, 0, 0}, c.cubrir);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->forma.x0, c.forma.x0, 1e-3) << c.cubrir;
        EXPECT_NEAR(r->forma.y0, c.forma.y0, 1e-3) << c.cubrir;
        EXPECT_NEAR(r->forma.x1, c.forma.x1, 1e-3) << c.cubrir;
        EXPECT_NEAR(r->forma.y1, c.forma.y1, 1e-3) << c.cubrir;
        EXPECT_NEAR(r->escala, c.escala, 1e-4) << c.cubrir;
        EXPECT_NEAR(r->dx, c.dx, 1e-3) << c.cubrir;
        EXPECT_NEAR(r->dy, c.dy, 1e-3) << c.cubrir;
    }
    // A crop moves the visible part's corner onto the shape's corner.
    const auto r = colocar_imagen(100, 100, {0, 0, 50, 50}, {0.5f, 0, 0, 0.5f}, false);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->escala, 1.f, 1e-5);
    // The visible part is 50×50, so the scale is 1. The 50 source columns cut from the left push
    // the origin to x = -50.
    EXPECT_NEAR(r->dx, -50.f, 1e-4);
    // Everything cropped away: nothing to place.
    EXPECT_FALSE(colocar_imagen(100, 100, {0, 0, 50, 50}, {0.5f, 0, 0.5f, 0}, false));
}

TEST(Componer, imagen_redonda_con_marco_y_la_pantalla_sin_alfa) {
    Banco b;
    const auto px = pixeles(8, 8, 255);
    Capa c = imagen("a", px, 8, 8);
    auto& im = std::get<Capa::Imagen>(c.forma);
    im.redonda = true;
    im.marco = 0xFF0000;
    im.alfa = true;
    const auto pantalla_px = pixeles(16, 9, 50);
    // Each row is 16 × 4 = 64 bytes. The flag passed here is true, yet the recorded screen call
    // below must have alfa false.
    const Pixeles pantalla{pantalla_px.data(), 64, 16, 9, true};
    auto log = b.dibujar({c, {Capa::Pantalla{{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}, true}}}, 1000, 500, &pantalla);
    const auto imagenes = de(log, "imagen");
    ASSERT_EQ(imagenes.size(), 2u);
    EXPECT_TRUE(imagenes[0].alfa);
    // The box is 500×250 and the picture square, so it fits as 250×250 and the radius is 0.12 ×
    // 250 = 30.
    EXPECT_NEAR(imagenes[0].radio, 0.12f * 250, 1e-3);  // the fitted 250×250 square
    const auto marcos = de(log, "contorno");
    ASSERT_EQ(marcos.size(), 1u);
    EXPECT_EQ(marcos[0].tinta, (Tinta{0xFF0000, 1}));
    EXPECT_FALSE(imagenes[1].alfa);
    EXPECT_EQ(imagenes[1].radio, 0);
    // A 16:9 screen would fit a 2:1 box at only 444 pixels wide; the full 500×250 shows that it is
    // drawn to cover.
    EXPECT_EQ(imagenes[1].caja, (Caja{500, 250, 1000, 500}));
    // Without a captured screen a screen layer draws nothing.
    log = b.dibujar({{Capa::Pantalla{{0, 0, 1, 1}, {0, 0, 0, 0}, false}}});
    EXPECT_TRUE(de(log, "imagen").empty());
}

TEST(Componer, un_lienzo_de_tamano_imposible_falla_sin_reservar_y_otro_sigue) {
    struct Caso {
        std::uint32_t w, h;
    };
    // A zero in either direction, and sizes past the limit of 8192, which the last check below
    // still accepts.
    for (const Caso c : {Caso{0, 1080}, Caso{1920, 0}, Caso{8193, 1080}, Caso{1920, 100000}}) {
        Banco b;
        auto r = componer(b.lienzo, c.w, c.h, nullptr, {{Capa::Color{1}}});
        EXPECT_FALSE(r) << c.w << "x" << c.h;
        // An empty buffer and no target show that the size is rejected before anything is
        // allocated.
        EXPECT_TRUE(b.lienzo.bgra.empty());
        EXPECT_EQ(b.motor->objetivos, 0);
    }
    Banco b;
    EXPECT_TRUE(componer(b.lienzo, 8192, 2, nullptr, {{Capa::Color{1}}}));
}

TEST(Componer, el_objetivo_se_rehace_con_otro_tamano_y_vacia_las_lineas) {
    Banco b;
    // The same shared list serves all three frames, so differences in the counters come from the
    // canvas and not from new messages.
    auto m = std::make_shared<const std::vector<MensajeCapa>>(
        std::vector<MensajeCapa>{{"twitch", "", "ana", "hola", b.ahora, 0}});
    Capa::Chat chat;
    chat.rect = {0, 0, 1, 1};
    chat.mensajes = m;
    b.dibujar({{chat}});
    b.dibujar({{chat}});
    EXPECT_EQ(b.motor->objetivos, 1);
    // The first frame missed and the second found its line already laid out.
    EXPECT_EQ(b.lienzo.aciertos_maqueta, 1u);
    b.dibujar({{chat}}, 800, 600);
    EXPECT_EQ(b.motor->objetivos, 2);
    // The resize emptied the layouts, so the same line misses again: one miss from the first frame
    // and one from this.
    EXPECT_EQ(b.lienzo.fallos_maqueta, 2u);
}

// ---- texts --------------------------------------------------------------------------------

TEST(Texto, la_cache_de_formatos_se_vacia_antes_del_66) {
    Banco b;
    // Sizes 1 to 65 give the keys 4, 8 … 260, all different, so the cache grows to exactly its
    // limit.
    for (int i = 1; i <= 65; ++i) ASSERT_TRUE(formato_texto(b.lienzo, static_cast<float>(i), false, 0));
    EXPECT_EQ(b.lienzo.formatos.size(), 65u);
    ASSERT_TRUE(formato_texto(b.lienzo, 10.f, false, 0));  // a hit changes nothing
    EXPECT_EQ(b.lienzo.formatos.size(), 65u);
    ASSERT_TRUE(formato_texto(b.lienzo, 66.f, false, 0));
    // The 66th key finds the cache full. All of it is dropped and the new format is then the only
    // entry.
    EXPECT_EQ(b.lienzo.formatos.size(), 1u);
    // One creation per distinct size; the lookup of size 10 created nothing.
    EXPECT_EQ(b.motor->formatos, 66);
    // The key is the size × 4 rounded, the weight and the alignment.
    ASSERT_TRUE(formato_texto(b.lienzo, 66.1f, false, 0));
    // 66.1 × 4 = 264.4 rounds to 264, the key that 66 already has.
    EXPECT_EQ(b.lienzo.formatos.size(), 1u);
    ASSERT_TRUE(formato_texto(b.lienzo, 66.f, true, 0));
    ASSERT_TRUE(formato_texto(b.lienzo, 66.f, false, 2));
    EXPECT_EQ(b.lienzo.formatos.size(), 3u);
}

TEST(Texto, sombra_y_texto_en_su_caja_y_nada_para_un_texto_en_blanco) {
    Banco b;
    // On 1000×500 the rectangle becomes x 100 to 600 and y 50 to 150, and the size is 0.1 × 500 =
    // 50, measured against the height.
    auto log = b.dibujar({{Capa::Texto{{0.1f, 0.1f, 0.5f, 0.2f}, "Hola", 0x00FF00, 0.1f, 1, true}}});
    const auto textos = de(log, "texto");
    // The shadow comes first so that the text covers it.
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_EQ(textos[0].tinta, (Tinta{0, 0.6f}));
    // The shadow is shifted by 0.06 of the text size, 3 pixels here.
    EXPECT_NEAR(textos[0].caja.x0, 100 + 0.06f * 50, 1e-3);
    EXPECT_EQ(textos[1].tinta, (Tinta{0x00FF00, 1}));
    EXPECT_EQ(textos[1].caja, (Caja{100, 50, 600, 150}));
    EXPECT_EQ(textos[1].tam, 50.f);
    // Tiny sizes are raised to 6 pixels.
    log = b.dibujar({{Capa::Texto{{0, 0, 1, 1}, "x", 0, 0.0001f, 0, false}}});
    // 0.0001 × 500 would be 0.05 pixels.
    EXPECT_EQ(de(log, "texto")[1].tam, 6.f);
    log = b.dibujar({{Capa::Texto{{0, 0, 1, 1}, " \t\n", 0, 0.1f, 0, false}}});
    EXPECT_TRUE(de(log, "texto").empty());
}

// ---- chat ---------------------------------------------------------------------------------

struct BancoChat : Banco {
    Capa::Chat chat;
    BancoChat() {
        chat.rect = {0, 0, 0.5f, 1};  // 500×500 on a 1000×500 frame
        chat.tam = 0.04f;             // S = 20, P = 10
        chat.color = 0xEEEEEE;
        chat.opacidad = 0.5f;
    }
    // Wraps the messages in a new shared list and draws with the current chat settings, so a test
    // can change b.chat between two calls.
    std::vector<Llamada> con(std::vector<MensajeCapa> m) {
        chat.mensajes = std::make_shared<const std::vector<MensajeCapa>>(std::move(m));
        return dibujar({{chat}});
    }
    // The age is in seconds before the bench's fixed now. The final 0 means no colour of its own,
    // so the platform's colour is used for the name.
    MensajeCapa mensaje(double edad, std::string plataforma = "twitch", std::string etiqueta = "") {
        return {std::move(plataforma), std::move(etiqueta), "ana", "hola",
                ahora - std::chrono::duration_cast<reloj::duration>(std::chrono::duration<double>(edad)), 0};
    }
};

TEST(Chat, las_lineas_se_desvanecen_con_segundos) {
    BancoChat b;
    b.chat.segundos = 6;
    // With 0.25 s left out of 6, the line is at half strength, and panel, shadow and text are all
    // scaled by it.
    auto log = b.con({b.mensaje(5.75)});
    const auto paneles = de(log, "rellenar");
    ASSERT_FALSE(paneles.empty());
    EXPECT_NEAR(paneles[0].tinta.alfa, 0.5f * 0.5f, 1e-5);  // panel 0.5 × opacidad
    const auto lineas = de(log, "linea");
    // A message is drawn in two passes, the first with the shadow and the second with the colours,
    // so the number of lines is twice the number of messages.
    ASSERT_EQ(lineas.size(), 2u);
    ASSERT_TRUE(lineas[0].sombra);
    EXPECT_NEAR(lineas[0].sombra->alfa, 0.3f, 1e-5);
    EXPECT_NEAR(lineas[1].tinta.alfa, 0.5f, 1e-5);
    // At exactly 6 s the line is already gone, and the panel goes with it.
    for (double edad : {6.0, 7.5}) {
        log = b.con({b.mensaje(edad)});
        EXPECT_TRUE(de(log, "rellenar").empty()) << edad;
        EXPECT_TRUE(de(log, "linea").empty()) << edad;
    }
    // An older line fades before a newer one, and the loop stops at the first faded line.
    log = b.con({b.mensaje(9), b.mensaje(1), b.mensaje(0)});
    // The 9 s message is dropped and the other two give two calls each. The list runs from oldest
    // to newest but is walked from its end, so one faded line means that those before it have
    // faded too.
    EXPECT_EQ(de(log, "linea").size(), 4u);
}

TEST(Chat, sin_segundos_y_sin_mensajes_el_panel_sigue) {
    BancoChat b;
    auto log = b.con({});
    const auto paneles = de(log, "rellenar");
    ASSERT_EQ(paneles.size(), 1u);
    EXPECT_EQ(paneles[0].caja, (Caja{0, 0, 500, 500}));
    // The corner radius follows the box: 0.012 × 500 = 6.
    EXPECT_NEAR(paneles[0].radio, 0.012f * 500, 1e-4);
    EXPECT_NEAR(paneles[0].tinta.alfa, 0.5f, 1e-6);
    // With bubbles there is no panel; without background neither.
    b.chat.burbujas = true;
    EXPECT_TRUE(de(b.con({}), "rellenar").empty());
    b.chat.burbujas = false;
    b.chat.fondo = false;
    EXPECT_TRUE(de(b.con({}), "rellenar").empty());
}

TEST(Chat, etiquetas_insignias_y_colores) {
    struct Caso {
        const char* nombre;
        bool logo;
        std::string etiqueta;
        std::string linea;
        float x;
        bool insignia;
    };
    // Text starts at the margin of 10. A badge is 1.2 × 20 = 24 wide and moves it to 10 + 1.6 × 20
    // = 42, leaving a gap of 8. A label takes the badge's place, and with logo off neither
    // appears. C2 B7 is the UTF-8 middle dot; the space after it also ends the hex escape, which
    // would otherwise swallow the letter a.
    const Caso casos[] = {
        {"etiqueta", true, "Mod", "Mod \xC2\xB7 ana: hola", 10, false},
        {"insignia", true, "", "ana: hola", 10 + 1.6f * 20, true},
        {"sin logo", false, "Mod", "ana: hola", 10, false},
    };
    for (const auto& c : casos) {
        BancoChat b;
        b.chat.logo = c.logo;
        auto log = b.con({b.mensaje(0, "twitch", c.etiqueta)});
        const auto lineas = de(log, "linea");
        ASSERT_EQ(lineas.size(), 2u) << c.nombre;
        EXPECT_EQ(lineas[1].texto, c.linea) << c.nombre;
        EXPECT_NEAR(lineas[1].caja.x0, c.x, 1e-4) << c.nombre;
        EXPECT_EQ(lineas[1].prefijo.rgb, 0x9146FFu) << c.nombre;
        EXPECT_EQ(lineas[1].autor.rgb, 0x9146FFu) << c.nombre;  // no colour of its own: the platform's
        EXPECT_EQ(lineas[1].tinta.rgb, 0xEEEEEEu) << c.nombre;
        const auto cuadros = de(log, "rellenar");
        // The badge is recognised by a fill in the platform's colour, since the background panel
        // is logged as "rellenar" too.
        const bool hay = std::any_of(cuadros.begin(), cuadros.end(), [](const Llamada& l) { return l.tinta.rgb == 0x9146FF; });
        EXPECT_EQ(hay, c.insignia) << c.nombre;
        const auto glifos = de(log, "texto");
        EXPECT_EQ(!glifos.empty(), c.insignia) << c.nombre;
        if (c.insignia) {
            EXPECT_EQ(glifos[0].texto, "T");
            EXPECT_NEAR(glifos[0].caja.x0, 10, 1e-4);
            EXPECT_NEAR(glifos[0].caja.ancho(), 24, 1e-4);
        }
    }
    // The author's own colour, or the layer's when names are not coloured.
    BancoChat b;
    auto m = b.mensaje(0);
    m.color = 0x123456;
    EXPECT_EQ(de(b.con({m}), "linea")[1].autor.rgb, 0x123456u);
    b.chat.color_nombres = false;
    // The message still has its own colour, so this shows that the layer's setting wins over it.
    EXPECT_EQ(de(b.con({m}), "linea")[1].autor.rgb, 0xEEEEEEu);
}

TEST(Chat, un_mensaje_con_marcado_llega_como_texto_tal_cual) {
    BancoChat b;
    auto m = b.mensaje(0);
    m.autor = "<b>x</b>";
    m.texto = "<span size='99999999'>grande</span>";
    // Cairo text is often laid out with Pango, where such tags could be read as markup; the line
    // must arrive character for character.
    const auto lineas = de(b.con({m}), "linea");
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(lineas[1].texto, "<b>x</b>: <span size='99999999'>grande</span>");
}

TEST(Chat, burbujas_y_lineas_hasta_arriba) {
    BancoChat b;
    b.chat.burbujas = true;
    auto log = b.con({b.mensaje(0)});
    const auto burbujas = de(log, "rellenar");
    ASSERT_EQ(burbujas.size(), 2u);  // the bubble, then the badge
    // The line height that MotorGrabado::maqueta reports for size 20.
    const float alto = 1.25f * 20;
    // The bubble extends 0.12 × 20 = 2.4 pixels beyond the line both ways: from 462.6 to 492.4.
    EXPECT_NEAR(burbujas[0].caja.y1, 500 - 10 + 0.12f * 20, 1e-3);
    EXPECT_NEAR(burbujas[0].caja.y0, 500 - 10 - alto - 0.12f * 20, 1e-3);
    EXPECT_NEAR(burbujas[0].radio, 8, 1e-4);
    EXPECT_NEAR(burbujas[0].tinta.alfa, 0.5f, 1e-6);
    // Lines stop once the cursor reaches the top of the box.
    std::vector<MensajeCapa> muchos(100, b.mensaje(0));
    const auto lineas = de(b.con(muchos), "linea");
    // Drawing all 100 messages would take 200 calls and 2500 pixels of height in a box of 500.
    EXPECT_LT(lineas.size(), 200u);
    EXPECT_GT(lineas.size(), 2u);
}

// ---- alert and pause card -------------------------------------------------------------------

TEST(Alerta, opacidad_cero_no_pinta_nada_ni_el_panel) {
    Banco b;
    Capa::Alerta a{"kick", "Nuevo seguidor", "ana", {0, 0, 0.5f, 0.2f}, 0.05f, 0xFFFFFF, 0, true};
    auto log = b.dibujar({{a}});
    // The one call left is the clearing of the frame.
    EXPECT_EQ(log.size(), 1u);
    a.opacidad = 1;
    log = b.dibujar({{a}});
    const auto rellenos = de(log, "rellenar");
    // The panel first, then the badge in the platform's colour.
    ASSERT_EQ(rellenos.size(), 2u);
    EXPECT_EQ(rellenos[0].tinta, (Tinta{0x07060F, 0.86f}));
    EXPECT_EQ(rellenos[1].tinta.rgb, 0x53FC18u);
    const auto textos = de(log, "texto");
    ASSERT_EQ(textos.size(), 5u);  // glyph, then shadow and text of two lines
    EXPECT_EQ(textos[0].texto, "K");
    EXPECT_EQ(textos[2].texto, "Nuevo seguidor");
    // With a second line present the title takes the platform's colour; alone, as checked below,
    // it keeps the layer's.
    EXPECT_EQ(textos[2].tinta.rgb, 0x53FC18u);
    EXPECT_EQ(textos[4].texto, "ana");
    // A title alone is written at the full size in the layer's colour.
    a.texto.clear();
    const auto solo = de(b.dibujar({{a}}), "texto");
    ASSERT_EQ(solo.size(), 3u);
    // 0.05 × 500 = 25.
    EXPECT_EQ(solo[2].tam, 25.f);
    EXPECT_EQ(solo[2].tinta.rgb, 0xFFFFFFu);
}

TEST(Cartel, demasiado_pequeno_no_pinta_y_el_titulo_solo_llena_0_38) {
    Banco b;
    Capa::Cartel c;
    c.titulo = "Ahora vuelvo";
    c.rect = {0, 0, 0.1f, 0.002f};  // 100×1
    EXPECT_EQ(b.dibujar({{c}}).size(), 1u);
    c.rect = {0, 0, 1, 1};
    auto log = b.dibujar({{c}});
    auto textos = de(log, "texto");
    // One call for the title: unlike a text layer, the card draws no shadow.
    ASSERT_EQ(textos.size(), 1u);
    EXPECT_NEAR(textos[0].caja.alto(), 0.38f * 500, 1e-3);
    // The block takes 0.38 of the height and is centred, so (1 - 0.38) / 2 = 0.31 remains above
    // it.
    EXPECT_NEAR(textos[0].caja.y0, 0.31f * 500, 1e-3);
    EXPECT_NEAR(textos[0].tam, 0.1f * 500, 1e-3);  // E = min(500, 0.5625·1000)
    // With a countdown, a message and the footer: shares 1.6, 1, 1.
    c.cuenta = "4:59";
    c.mensaje = "Un momento";
    c.pie = "Directo hecho con Vornelle Kestrun";
    textos = de(b.dibujar({{c}}), "texto");
    ASSERT_EQ(textos.size(), 4u);
    // The 190 pixel block is divided by the sum of the shares, 3.6, so the title gets 1.6 × 190 /
    // 3.6 = 84.4 pixels.
    EXPECT_NEAR(textos[0].caja.alto(), 1.6f * 190 / 3.6f, 1e-3);
    EXPECT_EQ(textos[1].tinta.rgb, 0xFACC15u);
    EXPECT_EQ(textos[2].tinta.rgb, 0xC9C6E0u);
    EXPECT_NEAR(textos[3].tinta.alfa, 0.55f, 1e-6);
    EXPECT_NEAR(textos[3].caja.y1, 500 - 0.03f * 500, 1e-3);
    // An empty message takes no line.
    c.mensaje = "";
    // Title, countdown and footer remain.
    EXPECT_EQ(de(b.dibujar({{c}}), "texto").size(), 3u);
}

TEST(Cartel, la_secuencia_de_colores_del_patron) {
    const std::uint32_t paleta[] = {0x8B5CF6, 0x3B82F6, 0xEC4899, 0xFACC15, 0x22C55E, 0xEF4444, 0x06B6D4};
    // A colour outside the palette gives 7, which no remainder modulo 7 equals, so it fails the
    // comparisons below.
    auto indice = [&](std::uint32_t c) { return std::find(std::begin(paleta), std::end(paleta), c) - std::begin(paleta); };
    // Starts at -1 because the drawing begins one row above the card; a plain % on a negative row
    // would give a negative index.
    for (int i = -1; i < 6; ++i)
        for (int j = 0; j < 10; ++j) {
            // One column to the right moves one colour on and one row down moves three, wrapping
            // after seven.
            EXPECT_EQ(indice(color_rombo(i, j + 1)), (indice(color_rombo(i, j)) + 1) % 7) << i << "," << j;
            EXPECT_EQ(indice(color_rombo(i + 1, j)), (indice(color_rombo(i, j)) + 3) % 7) << i << "," << j;
        }
    EXPECT_EQ(color_rombo(0, 1), 0x8B5CF6u);
    // Cell (0, 1) is index 0, so (0, 0) is 6, and one row up is 6 - 3 = 3, the fourth colour.
    EXPECT_EQ(color_rombo(-1, 0), 0xFACC15u);
    // The drawn cells follow it, at 20 %, odd rows shifted half a tile.
    Banco b;
    Capa::Cartel c;
    c.titulo = "x";
    c.rect = {0, 0, 1, 1};
    const auto rombos = de(b.dibujar({{c}}, 1600, 600), "rombo");
    ASSERT_FALSE(rombos.empty());
    EXPECT_EQ(rombos[0].tinta, (Tinta{color_rombo(-1, 0), 0.2f}));
    // Row -1 is odd, so its first tile starts half a tile to the right of -100.
    EXPECT_NEAR(rombos[0].caja.x0, -100 + 50, 1e-3);  // g = 100
    EXPECT_NEAR(rombos[0].caja.y0, -50, 1e-3);
    EXPECT_EQ(rombos[1].tinta.rgb, color_rombo(-1, 1));
}

// ---- scaling into the encoders -----------------------------------------------------------------

TEST(Bandas, la_imagen_cabe_con_su_forma_y_bandas_iguales) {
    struct Caso {
        std::uint32_t ew, eh, sw, sh;
        Banda esperada;
    };
    // 1920×1200 at height 1080 is 1728 wide, leaving 192, so 96 on each side. 1080×1920 would be
    // 607.5 wide and becomes 608, an even number as NV12's half-resolution chroma needs, with
    // (1920 - 608) / 2 = 656 beside it. A zero size gives an empty band.
    const Caso casos[] = {
        {2560, 1440, 1920, 1080, {0, 0, 1920, 1080}},
        {1920, 1200, 1920, 1080, {96, 0, 1728, 1080}},
        {1080, 1920, 1920, 1080, {656, 0, 608, 1080}},
        {1920, 1080, 1080, 1920, {0, 656, 1080, 608}},
        {0, 1080, 1920, 1080, {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(rectangulo_bandas(c.ew, c.eh, c.sw, c.sh), c.esperada) << c.ew << "x" << c.eh << " → " << c.sw << "x" << c.sh;
    // NV12 takes one byte of luma per pixel and half as much chroma: 1920 × 1080 × 3 / 2.
    EXPECT_EQ(bytes_nv12(1920, 1080), 3'110'400u);
    EXPECT_EQ(bytes_nv12(1280, 720), 1'382'400u);
}

}  // namespace
