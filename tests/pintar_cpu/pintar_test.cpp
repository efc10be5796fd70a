// The processor painter: its blend and packing, the coverage rule of the rasteriser, the texture
// store's updates, the pacing of frames and the loop that runs them only when something asks.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "pintar_cpu/pintar.hpp"
#include "pintar_cpu/pintor.hpp"
#include "pintar_cpu/ritmo.hpp"

namespace {

using namespace pintar_cpu;
using namespace std::chrono_literals;

// A texture of one opaque white texel: what untextured shapes sample.
AlmacenTexturas blanca() {
    AlmacenTexturas a;
    a.actualizar({1, std::nullopt, Textura{1, 1, {0xFFFFFFFF}}});
    return a;
}

Malla rectangulo(float x0, float y0, float x1, float y1, Color c, Rect recorte = {0, 0, 1000, 1000}) {
    Malla m;
    m.recorte = recorte;
    m.textura = 1;
    m.vertices = {{x0, y0, 0, 0, c}, {x1, y0, 0, 0, c}, {x1, y1, 0, 0, c}, {x0, y1, 0, 0, c}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

struct Buffer {
    int ancho, alto;
    std::vector<std::uint32_t> p;
    Buffer(int w, int h, std::uint32_t fondo = 0) : ancho(w), alto(h), p(static_cast<std::size_t>(w * h), fondo) {}
    Lienzo lienzo() { return {ancho, alto, p.data()}; }
    std::uint32_t en(int x, int y) const { return p[static_cast<std::size_t>(y * ancho + x)]; }
};

TEST(Pintar, mezcla_y_empaquetado) {
    // 128 alpha over white: 128 + 255 × (1 − 128/255) = 255 for red, 127 for the others.
    EXPECT_EQ(mezclar({128, 0, 0, 128}, 0x00FFFFFF), 0x00FF7F7Fu);
    EXPECT_EQ(mezclar({0, 0, 0, 0}, 0x00123456), 0x00123456u) << "nothing over a pixel leaves it";
    EXPECT_EQ(mezclar({255, 255, 255, 255}, 0x00000000), 0x00FFFFFFu);
    EXPECT_EQ(empaquetar({0.5f, 254.5f, 300, 0}), 0x0001FFFFu) << "halves away from zero, clamped";
    EXPECT_EQ(empaquetar({-3, 12.49f, 7.5f, 0}), 0x00000C08u);
}

TEST(Pintar, un_borde_compartido_se_pinta_una_vez) {
    // Two triangles of a square through pixel centres on every edge, half transparent: a pixel
    // painted twice would be darker than its neighbours.
    for (float d : {0.0f, 0.5f, 0.25f}) {
        SCOPED_TRACE(d);
        Buffer b(8, 8, 0x00FFFFFF);
        auto l = b.lienzo();
        Malla m = rectangulo(1 + d, 1 + d, 6 + d, 6 + d, {0, 0, 128, 128});
        rasterizar(l, m, 1, blanca());
        const std::uint32_t una = mezclar({0, 0, 128, 128}, 0x00FFFFFF);
        int pintados = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const std::uint32_t v = b.en(x, y);
                EXPECT_TRUE(v == 0x00FFFFFF || v == una) << x << "," << y << ": " << std::hex << v;
                pintados += v == una;
            }
        EXPECT_EQ(pintados, 25) << "a 5 × 5 square covers 25 pixel centres";
    }
}

TEST(Pintar, recorte_opacidad_y_triangulos_vacios) {
    Buffer b(10, 10);
    auto l = b.lienzo();
    // Clipped to 2..5 in x: an opaque solid writes its colour exactly.
    rasterizar(l, rectangulo(0, 0, 10, 1, {10, 20, 30, 255}, {2, 0, 5, 10}), 1, blanca());
    for (int x = 0; x < 10; ++x) EXPECT_EQ(b.en(x, 0), x >= 2 && x < 5 ? 0x000A141Eu : 0u) << x;
    // Degenerate: nothing.
    Malla linea;
    linea.recorte = {0, 0, 10, 10};
    linea.textura = 1;
    linea.vertices = {{0, 5, 0, 0, {255, 255, 255, 255}}, {9, 5, 0, 0, {255, 255, 255, 255}}, {9, 5.0000001f, 0, 0, {255, 255, 255, 255}}};
    linea.indices = {0, 1, 2};
    rasterizar(l, linea, 1, blanca());
    for (int x = 0; x < 10; ++x) EXPECT_EQ(b.en(x, 5), 0u);
    // A texture that is not stored draws nothing; neither does a store that is empty.
    Malla otra = rectangulo(0, 0, 10, 10, {255, 255, 255, 255});
    otra.textura = 7;
    rasterizar(l, otra, 1, blanca());
    rasterizar(l, rectangulo(0, 0, 10, 10, {255, 255, 255, 255}), 1, AlmacenTexturas{});
    EXPECT_EQ(b.en(7, 7), 0u);
    // Points times the scale factor are pixels.
    Buffer d(8, 8);
    auto ld = d.lienzo();
    rasterizar(ld, rectangulo(1, 1, 2, 2, {255, 0, 0, 255}), 2, blanca());
    int rojos = 0;
    for (auto v : d.p) rojos += v == 0x00FF0000;
    EXPECT_EQ(rojos, 4);
    EXPECT_EQ(d.en(2, 2), 0x00FF0000u);
}

TEST(Pintar, las_coordenadas_fuera_de_la_textura_toman_el_borde) {
    // 2 × 1: red at the left, green at the right; u from −1 to 2 across 6 pixels.
    AlmacenTexturas t;
    t.actualizar({1, std::nullopt, Textura{2, 1, {0xFF0000FF, 0xFF00FF00}}});
    Buffer b(6, 1);
    auto l = b.lienzo();
    Malla m;
    m.recorte = {0, 0, 6, 1};
    m.textura = 1;
    const Color c{255, 255, 255, 255};
    m.vertices = {{0, 0, -1, 0.5f, c}, {6, 0, 2, 0.5f, c}, {6, 1, 2, 0.5f, c}, {0, 1, -1, 0.5f, c}};
    m.indices = {0, 1, 2, 0, 2, 3};
    rasterizar(l, m, 1, t);
    EXPECT_EQ(b.en(0, 0), 0x00FF0000u);
    EXPECT_EQ(b.en(1, 0), 0x00FF0000u);
    EXPECT_EQ(b.en(5, 0), 0x0000FF00u);
    EXPECT_EQ(b.en(4, 0), 0x0000FF00u);
}

TEST(Pintar, actualizaciones_de_textura_enteras_y_en_su_sitio) {
    AlmacenTexturas a;
    a.actualizar({5, std::pair{0, 0}, Textura{1, 1, {1}}});
    EXPECT_FALSE(a.buscar(5)) << "a positioned update of a texture not stored is dropped";
    a.actualizar({5, std::nullopt, Textura{3, 2, {0, 0, 0, 0, 0, 0}}});
    // 2 × 2 at (2, 1): only its top-left texel lies inside the 3 × 2 texture.
    a.actualizar({5, std::pair{2, 1}, Textura{2, 2, {7, 8, 9, 10}}});
    EXPECT_EQ(a.buscar(5)->texeles, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 7}));
    a.actualizar({5, std::pair{0, 0}, Textura{2, 1, {3, 4}}});
    EXPECT_EQ(a.buscar(5)->texeles, (std::vector<std::uint32_t>{3, 4, 0, 0, 0, 7}));
    a.actualizar({5, std::nullopt, Textura{1, 1, {9}}});
    EXPECT_EQ(a.buscar(5)->ancho, 1) << "a whole update replaces it";
    a.quitar(5);
    EXPECT_TRUE(a.vacio());
}

// ---- pacing --------------------------------------------------------------------------------------

TEST(Ritmo, un_cuadro_cada_16667_us_como_mucho_y_nunca_mas_tarde_de_lo_pedido) {
    const Instante t0{};
    Ritmo r;
    r.programar(0ns, t0);
    EXPECT_EQ(r.plazo(), t0) << "nothing painted yet: at once";
    EXPECT_TRUE(r.vencido(t0));
    EXPECT_FALSE(r.plazo());
    r.pintado(t0);
    // A request 5 ms after a frame: due 16.667 ms after it; a second one then changes nothing.
    r.programar(0ns, t0 + 5ms);
    EXPECT_EQ(r.plazo(), t0 + kEntreCuadros);
    r.programar(0ns, t0 + 8ms);
    EXPECT_EQ(r.plazo(), t0 + kEntreCuadros);
    EXPECT_FALSE(r.vencido(t0 + 16ms));
    EXPECT_TRUE(r.vencido(t0 + kEntreCuadros));
    // A deadline 40 ms ahead: a request at once brings it to the earliest allowed; one 100 ms
    // ahead leaves it.
    const Instante t1 = t0 + 1s;
    r.pintado(t1);
    r.programar(40ms, t1);
    EXPECT_EQ(r.plazo(), t1 + 40ms);
    r.programar(100ms, t1);
    EXPECT_EQ(r.plazo(), t1 + 40ms);
    r.programar(0ns, t1);
    EXPECT_EQ(r.plazo(), t1 + kEntreCuadros);
}

// ---- the loop --------------------------------------------------------------------------------------

using plataforma::EventoPixeles;
using Tipo = EventoPixeles::Tipo;

// A window whose waits follow a script on a clock of its own: each wait takes the next step (the
// events it answers), or, when the script has none left for now, lets the asked time pass.
class VentanaGuion final : public plataforma::VentanaPixeles {
public:
    Instante ahora{};
    std::deque<std::pair<std::chrono::nanoseconds, std::vector<EventoPixeles>>> pasos;  // after that long, those events
    int presentados = 0;
    std::vector<Instante> esperas_sin_limite;
    std::pair<int, int> medida{200, 100};
    std::vector<std::uint32_t> buffer;

    float escala() override { return 1; }
    std::pair<int, int> tamano() override { return medida; }
    std::vector<EventoPixeles> esperar(std::optional<std::chrono::nanoseconds> limite) override {
        if (pasos.empty()) {
            // Nothing more will ever come: end the loop the way the window's button would.
            return {evento(Tipo::cerrar)};
        }
        auto& [tras, eventos] = pasos.front();
        if (limite && *limite < tras) {
            ahora += *limite;
            tras -= *limite;
            return {};
        }
        if (!limite) esperas_sin_limite.push_back(ahora);
        ahora += tras;
        auto r = std::move(eventos);
        pasos.pop_front();
        return r;
    }
    void despertar() override {}
    std::uint32_t* lienzo(int ancho, int alto) override {
        buffer.assign(static_cast<std::size_t>(ancho * alto), 0xFFFFFFFF);
        return buffer.data();
    }
    void presentar() override { ++presentados; }
    void poner_cursor(plataforma::CursorVentana) override {}
    static EventoPixeles evento(Tipo t) {
        EventoPixeles e;
        e.tipo = t;
        return e;
    }
};

class InterfazContada final : public Interfaz {
public:
    std::vector<Instante> cuadros;
    std::vector<std::size_t> eventos;
    std::function<Instante()> reloj;
    std::optional<std::chrono::nanoseconds> repintar;
    int cerrar_en = -1;
    Salida cuadro(const Entrada& e) override {
        cuadros.push_back(reloj());
        eventos.push_back(e.eventos.size());
        Salida s;
        s.repintar = std::exchange(repintar, std::nullopt);
        s.cerrar = cerrar_en >= 0 && static_cast<int>(cuadros.size()) > cerrar_en;
        return s;
    }
};

TEST(Pintor, solo_hay_cuadros_con_entrada_o_un_aviso_y_a_su_ritmo) {
    VentanaGuion v;
    InterfazContada i;
    i.reloj = [&] { return v.ahora; };
    // The first frame at once; then a long idle; a wake-up; a pointer move 5 ms later and another
    // 3 ms after it; idle again.
    v.pasos.push_back({10s, {VentanaGuion::evento(Tipo::despertado)}});
    v.pasos.push_back({5ms, {VentanaGuion::evento(Tipo::puntero)}});
    v.pasos.push_back({3ms, {VentanaGuion::evento(Tipo::puntero)}});
    v.pasos.push_back({30s, {}});
    Pintor p(v, i, [&] { return v.ahora; });
    p.ejecutar();
    ASSERT_EQ(i.cuadros.size(), 3u) << "the first, the wake-up's, one for both moves";
    EXPECT_EQ(i.cuadros[0], Instante{});
    EXPECT_EQ(i.cuadros[1], Instante{} + 10s);
    EXPECT_EQ(i.cuadros[2], Instante{} + 10s + kEntreCuadros) << "paced after the wake-up's frame";
    EXPECT_EQ(i.eventos[2], 2u) << "both moves reach that frame";
    EXPECT_EQ(v.presentados, 3);
    EXPECT_GE(v.esperas_sin_limite.size(), 2u) << "between them the loop sleeps without a time-out";
}

TEST(Pintor, un_repintado_pedido_llega_a_su_hora_y_3600_s_es_ninguno) {
    VentanaGuion v;
    InterfazContada i;
    i.reloj = [&] { return v.ahora; };
    i.repintar = 3100ms;
    v.pasos.push_back({1h, {}});
    Pintor p(v, i, [&] { return v.ahora; });
    p.ejecutar();
    ASSERT_EQ(i.cuadros.size(), 2u);
    EXPECT_EQ(i.cuadros[1], Instante{} + 3100ms);

    VentanaGuion v2;
    InterfazContada i2;
    i2.reloj = [&] { return v2.ahora; };
    i2.repintar = kSinRepintado;
    v2.pasos.push_back({2h, {}});
    Pintor p2(v2, i2, [&] { return v2.ahora; });
    p2.ejecutar();
    EXPECT_EQ(i2.cuadros.size(), 1u);
}

TEST(Pintor, una_orden_de_cerrar_acaba_sin_pintar_y_sin_area_no_se_muestra) {
    VentanaGuion v;
    InterfazContada i;
    i.reloj = [&] { return v.ahora; };
    i.cerrar_en = 1;
    v.pasos.push_back({1s, {VentanaGuion::evento(Tipo::redibujar)}});
    v.pasos.push_back({1s, {VentanaGuion::evento(Tipo::redibujar)}});
    Pintor p(v, i, [&] { return v.ahora; });
    p.ejecutar();
    EXPECT_EQ(i.cuadros.size(), 2u) << "the second frame asked to close";
    EXPECT_EQ(v.presentados, 1) << "and was not painted";
    EXPECT_EQ(v.pasos.size(), 1u) << "the loop ended there";

    VentanaGuion cero;
    cero.medida = {0, 50};
    cero.pasos.push_back({1s, {}});
    InterfazContada ic;
    ic.reloj = [&] { return cero.ahora; };
    Pintor pc(cero, ic, [&] { return cero.ahora; });
    pc.ejecutar();
    EXPECT_EQ(ic.cuadros.size(), 1u) << "the GUI frame still runs";
    EXPECT_EQ(cero.presentados, 0);
}

}  // namespace
