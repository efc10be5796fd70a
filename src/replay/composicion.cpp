/*
 * Paints one picture from a list of layers into the BGRA buffer held by the Lienzo, each layer
 * over the ones before it. componer first refreshes the stored pictures, then rebuilds the drawing
 * target if the size changed, and last hands every layer to its drawing function; the first error
 * ends the picture. Layer rectangles are fractions of the canvas and become pixels in caja_de.
 * Text formats and chat line layouts are cached in the Lienzo between calls, so a pointer to one
 * is good only until its cache is emptied.
 */
#include "replay/composicion.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

namespace replay::escena {

namespace {

using nucleo::Resultado;

constexpr std::uint32_t kFondoCartel = 0x0D0B1A;
// Shared by the alert's background and the card's central panel, so a change here shows in both.
constexpr std::uint32_t kPanel = 0x07060F;

// What the drawing functions share during one componer call. It holds references, so it must not
// outlive that call; ahora is fixed once so that all messages are aged against the same instant.
struct Contexto {
    Lienzo& l;
    Dibujo& rt;
    float W, H;
    std::chrono::steady_clock::time_point ahora;
};

// Fractions to pixel edges: x 0.25, y 0.5, width 0.5 and height 0.25 on 1920x1080 give the box
// 480, 540 to 1440, 810.
Caja caja_de(const Rectangulo& r, float W, float H) {
    return {W * r.x, H * r.y, W * (r.x + r.ancho), H * (r.y + r.alto)};
}

// Shifts a box right and down by the same distance without resizing it; the text shadows are drawn
// in such a box.
Caja mover(const Caja& c, float d) { return {c.x0 + d, c.y0 + d, c.x1 + d, c.y1 + d}; }

void dibujar_imagen(Contexto& cx, const Pixeles& p, const Caja& caja, const Recorte& recorte, bool cubrir, bool redonda,
                    std::optional<std::uint32_t> marco) {
    if (caja.ancho() < 1 || caja.alto() < 1) return;
    const auto c = colocar_imagen(p.ancho, p.alto, caja, recorte, cubrir);
    if (!c) return;
    // The radius follows the shape really drawn, not the layer's box, which may be larger when the
    // picture is fitted inside: a 400x300 shape gets 0.12 * 300 = 36.
    const float radio = redonda ? 0.12f * std::min(c->forma.ancho(), c->forma.alto()) : 0.f;
    cx.rt.imagen(p, c->forma, radio, c->escala, c->dx, c->dy);
    // Drawn after the picture so that it lies on top. The line is 0.5% of the canvas height but at
    // least 2: 5.4 at 1080, and 2 instead of 1.8 at 360.
    if (marco) cx.rt.contorno(c->forma, radio, {*marco, 1}, std::max(0.005f * cx.H, 2.f));
}

Resultado<void> sin_formato() { return nucleo::fallo("no se pudo preparar el tipo de letra"); }

Resultado<void> dibujar_texto_capa(Contexto& cx, const Capa::Texto& t) {
    if (en_blanco(t.texto)) return {};
    // The size is a fraction of the canvas height, so text keeps its proportion at any resolution:
    // 0.05 at 1080 gives 54. The floor of 6 holds for tiny canvases.
    const float S = std::max(cx.H * t.tam, 6.f);
    const Formato* f = formato_texto(cx.l, S, t.negrita, t.alinear);
    if (!f) return sin_formato();
    const Caja caja = caja_de(t.rect, cx.W, cx.H);
    // The shadow goes first, offset by 6% of the text size; drawn second, it would darken the text
    // itself.
    cx.rt.texto(*f, t.texto, mover(caja, 0.06f * S), {0, 0.6f}, true);
    cx.rt.texto(*f, t.texto, caja, {t.color, 1}, true);
    return {};
}

// Finds or makes the layout of one chat line. The pointer belongs to the cache and a later call
// may empty it, so the caller must finish with one line before asking for the next. alto_max is
// not part of the key: it is the canvas height, and componer empties this cache whenever the
// canvas size changes.
const Maqueta* maqueta_chat(Lienzo& l, std::string linea, std::size_t prefijo, std::size_t negrita, float ancho,
                            float tam, float alto_max) {
    // Width and size enter the key as their exact bits, so two widths that differ only in the last
    // bit count as different lines.
    ClaveMaqueta k{std::move(linea), prefijo, negrita, std::bit_cast<std::uint32_t>(ancho),
                   std::bit_cast<std::uint32_t>(tam)};
    if (auto it = l.maqueta.find(k); it != l.maqueta.end()) {
        ++l.aciertos_maqueta;
        return it->second.get();
    }
    ++l.fallos_maqueta;
    if (l.maqueta.size() >= kMaxMaquetas) l.maqueta.clear();
    // Uses k.linea, so it has to run before k is moved into the map. A failed layout is not
    // stored, and the next call tries again.
    auto m = l.motor->maqueta(k.linea, prefijo, negrita, ancho, tam, alto_max);
    if (!m) return nullptr;
    return l.maqueta.emplace(std::move(k), std::move(m)).first->second.get();
}

// Draws the messages from the newest at the bottom upwards until the box is full or the messages
// have faded. Each message's opacity comes from its own age, the panel's from the newest one.
Resultado<void> dibujar_chat(Contexto& cx, const Capa::Chat& c) {
    const float S = std::max(cx.H * c.tam, 6.f);
    const float P = 0.5f * S;
    const bool burbujas = c.fondo && c.burbujas;
    // Stands in when the layer has no list; being static, it can be bound to the reference below
    // without dangling.
    static const std::vector<MensajeCapa> kNinguno;
    const auto& mensajes = c.mensajes ? *c.mensajes : kNinguno;
    const auto edad = [&](const MensajeCapa& m) { return std::chrono::duration<double>(cx.ahora - m.instante).count(); };
    const Caja caja = caja_de(c.rect, cx.W, cx.H);
    float panel = 1;
    // With segundos at 0 the panel is permanent, even with no messages. Otherwise it fades
    // together with the newest message and is absent when the list is empty.
    if (c.segundos != 0) panel = mensajes.empty() ? 0.f : opacidad_chat(c.segundos, edad(mensajes.back()));
    if (panel > 0 && c.fondo && !burbujas) cx.rt.rellenar(caja, 0.012f * cx.H, {0, panel * c.opacidad});
    const Formato* texto = formato_texto(cx.l, S, false, 0);
    const Formato* insignia = formato_texto(cx.l, 0.8f * S, true, 1);
    if (!texto || !insignia) return sin_formato();
    // Every way out from here on must call sin_recorte, or the layers that follow would be cut to
    // the chat's box.
    cx.rt.recortar(caja);
    float y = caja.y1 - P;
    for (auto it = mensajes.rbegin(); it != mensajes.rend(); ++it) {
        const MensajeCapa& m = *it;
        const float a = c.segundos == 0 ? 1.f : opacidad_chat(c.segundos, edad(m));
        // Stops instead of skipping: the list runs from oldest to newest, so once one message has
        // faded, those before it have too.
        if (a <= 0 || y <= caja.y0 + P) break;
        const Insignia ins = insignia_plataforma(m.plataforma);
        const bool cuadro = c.logo && m.etiqueta.empty();
        // With logo on, a message that has a label gets it as text before the name, and one
        // without a label gets the drawn square instead; never both. The escape is a middle dot,
        // two bytes in UTF-8.
        const std::string prefijo = c.logo && !m.etiqueta.empty() ? m.etiqueta + " \xC2\xB7 " : std::string();
        std::string linea = prefijo + m.autor + ": " + m.texto;
        // Counted in bytes, up to and including the colon: label "AB" makes a prefix of 6 bytes,
        // so author "Ana" gives 6 + 3 + 1 = 10.
        const std::size_t negrita = prefijo.size() + m.autor.size() + 1;
        // Leaves room for the square: with S = 20 it spans 10 to 34 from the box's edge and the
        // text starts at 42. The width below never drops under S, so a very narrow box still gets
        // a usable layout.
        const float x0 = caja.x0 + P + (cuadro ? 1.6f * S : 0.f);
        const float ancho = std::max(caja.x1 - P - x0, S);
        const Maqueta* maq = maqueta_chat(cx.l, std::move(linea), prefijo.size(), negrita, ancho, S, cx.H);
        if (!maq) {
            cx.rt.sin_recorte();
            return nucleo::fallo("no se pudo preparar una línea del chat");
        }
        // y is the bottom of the line, so its top is known only after the layout. A long message
        // may reach above the box, where the clip cuts it.
        const float arriba = y - maq->alto;
        if (burbujas)
            cx.rt.rellenar({caja.x0 + 0.2f * S, arriba - 0.12f * S, std::min(x0 + maq->ancho + 0.45f * S, caja.x1 - 0.2f * S),
                            arriba + maq->alto + 0.12f * S},
                           0.4f * S, {0, a * c.opacidad});
        // A message colour of 0 means it has none, and the platform's colour takes its place.
        const std::uint32_t autor = c.color_nombres ? (m.color != 0 ? m.color : ins.color) : c.color;
        // The shadow pass gives one ink for the whole line; the next pass gives none and colours
        // prefix, name and text separately.
        cx.rt.linea(*maq, x0 + 0.06f * S, arriba + 0.06f * S, Tinta{0, 0.6f * a}, {}, {}, {});
        cx.rt.linea(*maq, x0, arriba, std::nullopt, {ins.color, a}, {autor, a}, {c.color, a});
        if (cuadro) {
            const Caja q{caja.x0 + P, arriba + 0.1f * S, caja.x0 + P + 1.2f * S, arriba + 1.3f * S};
            cx.rt.rellenar(q, 0.264f * S, {ins.color, a});
            cx.rt.texto(*insignia, ins.glifo, q, {ins.color_glifo, a}, false);
        }
        // Bubbles reach 0.12 S beyond their text above and below, so their larger step leaves 0.31
        // S between them, close to the 0.35 S of plain lines.
        y = arriba - (burbujas ? 0.55f : 0.35f) * S;
    }
    cx.rt.sin_recorte();
    return {};
}

Resultado<void> dibujar_alerta(Contexto& cx, const Capa::Alerta& a) {
    const Caja caja = caja_de(a.rect, cx.W, cx.H);
    // Written as a negated comparison so that a NaN opacity is also turned away.
    if (caja.ancho() < 2 || caja.alto() < 2 || !(a.opacidad > 0)) return {};
    const float op = std::min(a.opacidad, 1.f);
    const float S = std::max(cx.H * a.tam, 6.f);
    const float s = std::max(0.003f * cx.H, 2.f);
    const Insignia ins = insignia_plataforma(a.plataforma);
    cx.rt.recortar(caja);
    if (a.fondo) {
        // Drawn in by the outline's thickness, so that the clip to the box doesn't shave the
        // outline.
        const Caja dentro{caja.x0 + s, caja.y0 + s, caja.x1 - s, caja.y1 - s};
        const float radio = 0.16f * std::min(caja.ancho(), caja.alto());
        cx.rt.rellenar(dentro, radio, {kPanel, 0.86f * op});
        cx.rt.contorno(dentro, radio, {ins.color, op}, s);
    }
    // The tightest of three limits sets the icon's side. For a 600x150 box and S = 40 they are 93,
    // 80 and 180, so q = 80 and d = 35, and d is then the space left of, above and below the icon.
    const float q = std::min({0.62f * caja.alto(), 2 * S, 0.3f * caja.ancho()});
    const float d = (caja.alto() - q) / 2;
    const Caja icono{caja.x0 + d, caja.y0 + d, caja.x0 + d + q, caja.y0 + d + q};
    cx.rt.rellenar(icono, 0.22f * q, {ins.color, op});
    const Formato* glifo = formato_texto(cx.l, 0.6f * q, true, 1);
    if (!glifo) {
        cx.rt.sin_recorte();
        return sin_formato();
    }
    cx.rt.texto(*glifo, ins.glifo, icono, {ins.color_glifo, op}, false);
    struct Linea {
        const std::string* texto;
        float tam;
        std::uint32_t color;
    };
    std::vector<Linea> lineas;
    // Without a text the title takes over the large size and the text colour. The lines only point
    // at the strings in a, which outlives them.
    if (!a.texto.empty()) lineas = {{&a.titulo, 0.62f * S, ins.color}, {&a.texto, S, a.color}};
    else lineas = {{&a.titulo, S, a.color}};
    float total = 0;
    for (const auto& l : lineas) total += 1.3f * l.tam;
    // Centres the block: with S = 40 the two lines take 32.24 + 52 = 84.24, so in a box 150 high
    // they start 32.88 below its top.
    float y = caja.y0 + (caja.alto() - total) / 2;
    const float izquierda = icono.x1 + 0.8f * d;
    const float derecha = caja.x1 - std::min(d, 0.04f * caja.ancho());
    for (const auto& l : lineas) {
        const Caja c{izquierda, y, derecha, y + 1.3f * l.tam};
        const Formato* f = formato_texto(cx.l, l.tam, true, 0);
        if (!f) {
            cx.rt.sin_recorte();
            return sin_formato();
        }
        cx.rt.texto(*f, *l.texto, mover(c, 0.06f * l.tam), {0, 0.6f * op}, true);
        cx.rt.texto(*f, *l.texto, c, {l.color, op}, true);
        y = c.y1;
    }
    cx.rt.sin_recorte();
    return {};
}

Resultado<void> dibujar_cartel(Contexto& cx, const Capa::Cartel& c) {
    const Caja caja = caja_de(c.rect, cx.W, cx.H);
    const float w = caja.ancho(), h = caja.alto();
    if (w < 2 || h < 2) return {};
    cx.rt.recortar(caja);
    cx.rt.rellenar(caja, 0, {kFondoCartel, 1});
    // Sizes follow the largest 16:9 area that fits, so a tall narrow card doesn't get oversized
    // text: 1920x1080 gives 1080, 800x1080 gives 450.
    const float E = std::min(h, 0.5625f * w);
    const float g = E / 6;
    // Rows are half a rhombus apart, with spare rows and columns so the pattern runs past the
    // edges and the clip trims it. At 1920x1080, g = 180, n = 14 and columnas = 12.
    const int n = static_cast<int>(h / (g / 2)) + 2;
    const int columnas = static_cast<int>(w / g) + 2;
    for (int i = -1; i <= n - 1; ++i) {
        const float y = caja.y0 + 0.5f * g * static_cast<float>(i);
        for (int j = 0; j <= columnas; ++j) {
            // Odd rows move half a rhombus sideways so that the rows interlock. The test is
            // against 0 because -1 % 2 is -1 in C++, and a test for 1 would miss the first row.
            const float x = caja.x0 + g * static_cast<float>(j - 1) + (i % 2 != 0 ? g / 2 : 0.f);
            cx.rt.rombo(x, y, g, {color_rombo(i, j), 0.2f});
        }
    }
    cx.rt.rellenar({caja.x0 + 0.14f * w, caja.y0 + 0.3f * h, caja.x0 + 0.86f * w, caja.y0 + 0.7f * h}, 0.04f * E,
                   {kPanel, 0.82f});
    struct Linea {
        const std::string* texto;
        float tam;
        std::uint32_t color;
        bool negrita;
        float parte;
    };
    std::vector<Linea> lineas{{&c.titulo, 0.1f * E, 0xFFFFFF, true, 1.6f}};
    if (c.cuenta) lineas.push_back({&*c.cuenta, 0.075f * E, 0xFACC15, true, 1});
    if (c.mensaje && !c.mensaje->empty()) lineas.push_back({&*c.mensaje, 0.042f * E, 0xC9C6E0, false, 1});
    float partes = 0;
    for (const auto& l : lineas) partes += l.parte;
    float y = caja.y0 + 0.31f * h;
    for (const auto& l : lineas) {
        // The lines present share 38% of the height by weight. At h = 1080 with all three, the
        // title gets 410.4 * 1.6 / 3.6 = 182.4 and the others 114 each; when one is missing, the
        // rest grow.
        const float alto = l.parte * 0.38f * h / partes;
        const Formato* f = formato_texto(cx.l, l.tam, l.negrita, 1);
        if (!f) {
            cx.rt.sin_recorte();
            return sin_formato();
        }
        cx.rt.texto(*f, *l.texto, {caja.x0 + 0.16f * w, y, caja.x0 + 0.84f * w, y + alto}, {l.color, 1}, false);
        y += alto;
    }
    if (c.pie) {
        const float tam = 0.022f * E;
        // The footer's bottom edge, measured up from the card's own bottom and not from the panel.
        const float b = caja.y0 + h - 0.03f * E;
        const Formato* f = formato_texto(cx.l, tam, false, 2);
        if (!f) {
            cx.rt.sin_recorte();
            return sin_formato();
        }
        cx.rt.texto(*f, *c.pie, {caja.x0 + 0.4f * w, b - 2 * tam, caja.x0 + w - 0.03f * E, b}, {0xFFFFFF, 0.55f}, false);
    }
    cx.rt.sin_recorte();
    return {};
}

// Mixes v into what h already holds, so the order of the calls matters and swapping two values
// normally gives another hash.
void combinar(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

}  // namespace

// Size, weight and alignment sit in separate bits where size_t has 64: tam4 = 216, bold, alignment
// 1 gives 216 * 65536 + 256 + 1 = 14156033.
std::size_t HashFormato::operator()(const ClaveFormato& c) const {
    return (std::size_t{c.tam4} << 16) ^ (std::size_t{c.negrita} << 8) ^ c.alinear;
}

std::size_t HashMaqueta::operator()(const ClaveMaqueta& c) const {
    std::size_t h = std::hash<std::string>{}(c.linea);
    combinar(h, c.prefijo);
    combinar(h, c.negrita);
    combinar(h, c.ancho_bits);
    combinar(h, c.tam_bits);
    return h;
}

// The comparison is exact and case-sensitive; any other name, the empty one included, gets the
// violet bullet, so callers always have something to draw.
Insignia insignia_plataforma(std::string_view p) {
    if (p == "youtube") return {0xFF0033, "\xE2\x96\xB6", 0xFFFFFF};
    if (p == "twitch") return {0x9146FF, "T", 0xFFFFFF};
    if (p == "tiktok") return {0x25F4EE, "\xE2\x99\xAA", 0x07080F};
    if (p == "kick") return {0x53FC18, "K", 0x07080F};
    return {0x8B5CF6, "\xE2\x80\xA2", 0xFFFFFF};
}

// Returns a format owned by the cache, or null if the engine can't make one. A later call may
// empty the cache, so the pointer should be used before another format is requested.
const Formato* formato_texto(Lienzo& l, float tam, bool negrita, std::uint8_t alinear) {
    // Sizes are keyed in quarters of a unit, so near-equal sizes share the first format made:
    // 54.05 and 54.1 both become 216. The limits below come before the cast because converting an
    // out-of-range double is undefined.
    const double cuatro = std::round(4.0 * static_cast<double>(tam));
    const ClaveFormato k{cuatro <= 0 ? 0u : cuatro >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(cuatro),
                         negrita, alinear};
    if (auto it = l.formatos.find(k); it != l.formatos.end()) {
        ++l.aciertos_formato;
        return it->second.get();
    }
    ++l.fallos_formato;
    if (l.formatos.size() > kMaxFormatos) l.formatos.clear();
    auto f = l.motor->formato(std::max(tam, 4.f), negrita, alinear);
    if (!f) return nullptr;
    return l.formatos.emplace(k, std::move(f)).first->second.get();
}

// Works out the scale and offset that put the cropped picture into the box. r holds the fractions
// cut from left, top, right and bottom; dx and dy place the corner of the whole picture, cropped
// part included, which is why the scaled crop is subtracted.
std::optional<Encaje> colocar_imagen(std::uint32_t w, std::uint32_t h, const Caja& caja, const Recorte& r,
                                         bool cubrir) {
    const float A = (1 - r[0] - r[2]) * static_cast<float>(w);
    const float C = (1 - r[1] - r[3]) * static_cast<float>(h);
    // A crop that leaves nothing, or a NaN, ends here, before the divisions by A and C.
    if (!(A > 0) || !(C > 0)) return std::nullopt;
    const float izquierda = r[0] * static_cast<float>(w), arriba = r[1] * static_cast<float>(h);
    Encaje c;
    if (cubrir) {
        // Covering takes the larger scale and lets the shape cut the surplus: 1920x1080 into
        // 500x500 scales by 0.463 to about 889 wide, so some 194 hang over on each side.
        c.escala = std::max(caja.ancho() / A, caja.alto() / C);
        c.forma = caja;
        c.dx = caja.x0 - izquierda * c.escala - (A * c.escala - caja.ancho()) / 2;
        c.dy = caja.y0 - arriba * c.escala - (C * c.escala - caja.alto()) / 2;
    } else {
        // Fitting takes the smaller scale and shrinks the shape to the picture: 1920x1080 into
        // 500x500 becomes 500x281.25, starting 109.375 below the box's top.
        c.escala = std::min(caja.ancho() / A, caja.alto() / C);
        const float fw = A * c.escala, fh = C * c.escala;
        const float x0 = caja.x0 + (caja.ancho() - fw) / 2, y0 = caja.y0 + (caja.alto() - fh) / 2;
        c.forma = {x0, y0, x0 + fw, y0 + fh};
        c.dx = x0 - izquierda * c.escala;
        c.dy = y0 - arriba * c.escala;
    }
    return c;
}

std::uint32_t color_rombo(int i, int j) {
    static constexpr std::array<std::uint32_t, 7> kColores{0x8B5CF6, 0x3B82F6, 0xEC4899, 0xFACC15,
                                                           0x22C55E, 0xEF4444, 0x06B6D4};
    // The second remainder brings negative values back into range: i = -1, j = 0 gives -4, then 3.
    return kColores[static_cast<std::size_t>(((3 * i - 1 + j) % 7 + 7) % 7)];
}

float opacidad_chat(std::uint32_t segundos, double edad) {
    if (segundos == 0) return 1;
    // Full until half a second before the end, then a straight fade: with 10 seconds, age 9.5
    // gives 1, 9.75 gives 0.5 and 10 gives 0.
    return static_cast<float>(std::clamp((static_cast<double>(segundos) - edad) * 2, 0.0, 1.0));
}

Resultado<void> componer(Lienzo& l, std::uint32_t ancho, std::uint32_t alto, const Pixeles* pantalla,
                         const std::vector<Capa>& capas, std::chrono::steady_clock::time_point ahora) {
    // Checked before anything changes, so a refused size leaves the canvas and its caches as they
    // were.
    if (ancho == 0 || alto == 0 || ancho > kLadoLienzo || alto > kLadoLienzo)
        return nucleo::fallo(fmt::format("tamaño de lienzo no válido: {}x{}", ancho, alto));
    // Upload: a picture is copied again only when its version (or its size) changes.
    std::unordered_set<std::string_view> vistas;
    for (const auto& c : capas) {
        const auto* im = std::get_if<Capa::Imagen>(&c.forma);
        if (!im || im->ancho_px == 0 || im->alto_px == 0 || !im->pixeles) continue;
        const std::uint64_t bytes = std::uint64_t{im->ancho_px} * im->alto_px * 4;
        // A buffer shorter than its stated size is passed over, so the copy below can't read
        // beyond it. Its name isn't noted as seen either, so the layer draws nothing.
        if (im->bytes < bytes) continue;
        vistas.insert(im->nombre);
        auto& t = l.textura[im->nombre];
        const bool nueva = t.ancho != im->ancho_px || t.alto != im->alto_px;
        if (nueva) {
            t.pixeles.assign(static_cast<std::size_t>(bytes), 0);
            t.ancho = im->ancho_px;
            t.alto = im->alto_px;
        }
        // A picture made anew is always filled, whatever version it carries.
        if (nueva || t.version != im->version) {
            std::memcpy(t.pixeles.data(), im->pixeles, static_cast<std::size_t>(bytes));
            t.version = im->version;
        }
    }
    // Pictures that no layer of this call uses are dropped; one that comes back later is copied
    // again.
    std::erase_if(l.textura, [&](const auto& e) { return !vistas.contains(e.first); });
    if (!l.rt || l.ancho != ancho || l.alto != alto) {
        // The target draws straight into bgra's memory, so it has to go before assign, which may
        // move that memory.
        l.rt.reset();
        l.maqueta.clear();
        l.bgra.assign(std::size_t{ancho} * alto * 4, 0);
        l.ancho = ancho;
        l.alto = alto;
        l.rt = l.motor->objetivo(l.bgra.data(), static_cast<int>(ancho * 4), ancho, alto);
        // rt stays null after a failure, so the next call tries again even though the stored size
        // already matches.
        if (!l.rt) return nucleo::fallo(fmt::format("{}: no se pudo preparar el lienzo de {}x{}", l.motor->nombre(), ancho, alto));
    }
    Contexto cx{l, *l.rt, static_cast<float>(ancho), static_cast<float>(alto), ahora};
    cx.rt.limpiar(0);
    for (const auto& c : capas) {
        Resultado<void> r;
        std::visit(
            [&](const auto& k) {
                using T = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<T, Capa::Color>) {
                    // Clears the whole canvas, so this layer hides everything listed before it.
                    cx.rt.limpiar(k.color);
                } else if constexpr (std::is_same_v<T, Capa::Pantalla>) {
                    // Without a captured screen the layer is skipped and what lies beneath stays
                    // visible; this is not an error.
                    if (pantalla && pantalla->datos)
                        dibujar_imagen(cx, {pantalla->datos, pantalla->paso, pantalla->ancho, pantalla->alto, false},
                                       caja_de(k.rect, cx.W, cx.H), k.recorte, k.cubrir, false, std::nullopt);
                } else if constexpr (std::is_same_v<T, Capa::Imagen>) {
                    const auto it = l.textura.find(k.nombre);
                    // A picture passed over in the upload step has no entry, and its layer is left
                    // out quietly.
                    if (it == l.textura.end()) return;
                    const Textura& t = it->second;
                    dibujar_imagen(cx, {t.pixeles.data(), static_cast<int>(t.ancho * 4), t.ancho, t.alto, k.alfa},
                                   caja_de(k.rect, cx.W, cx.H), k.recorte, k.cubrir, k.redonda, k.marco);
                } else if constexpr (std::is_same_v<T, Capa::Texto>) {
                    r = dibujar_texto_capa(cx, k);
                } else if constexpr (std::is_same_v<T, Capa::Chat>) {
                    r = dibujar_chat(cx, k);
                } else if constexpr (std::is_same_v<T, Capa::Alerta>) {
                    r = dibujar_alerta(cx, k);
                } else {
                    r = dibujar_cartel(cx, k);
                }
            },
            c.forma);
        // The buffer is left partly painted when a layer fails, so the caller shouldn't use it
        // after an error.
        if (!r) return r;
    }
    return {};
}

// Fits an ew x eh picture inside sw x sh, keeping its proportions and centring it: 1920x1080 in
// 1280x1024 gives 1280x720 at x 0, y 152. A zero side returns a default Banda before any division.
Banda rectangulo_bandas(std::uint32_t ew, std::uint32_t eh, std::uint32_t sw, std::uint32_t sh) {
    if (ew == 0 || eh == 0 || sw == 0 || sh == 0) return {};
    const double s = std::min(static_cast<double>(sw) / ew, static_cast<double>(sh) / eh);
    const auto limitar = [](double v) {
        return static_cast<std::int32_t>(std::clamp(std::round(v), 0.0, double(std::numeric_limits<std::int32_t>::max())));
    };
    const std::int32_t w = limitar(ew * s), h = limitar(eh * s);
    const std::int64_t x = (static_cast<std::int64_t>(sw) - w) / 2, y = (static_cast<std::int64_t>(sh) - h) / 2;
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), w, h};
}

// NV12 takes a byte per pixel for brightness and half as much again for colour: 1920x1080 needs
// 3110400. The product is made in 64 bits, and multiplying before halving keeps the fraction until
// the end.
std::uint64_t bytes_nv12(std::uint32_t ancho, std::uint32_t alto) { return std::uint64_t{ancho} * alto * 3 / 2; }

// True for empty text as well. Only ASCII spaces count, so a no-break space in UTF-8 is text;
// unsigned char keeps such bytes from comparing as negative.
bool en_blanco(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace replay::escena
