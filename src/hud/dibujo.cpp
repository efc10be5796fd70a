/*
 * Lays out the HUD's texts and composes them into a picture. `dibujar` first measures on a
 * throwaway surface, recording a `Pieza` for each text and arriving at the picture's size. It then
 * draws the texts into an 8-bit coverage mask while a parallel array notes which colour applies
 * where. Last, each pixel blends box, outline and letter through `Capa`. The pieces hold pointers
 * into the caller's lines, which must stay unchanged during the call.
 */
#include "hud/dibujo.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "mirilla/mirilla.hpp"

namespace hud {

namespace {

// Owns an 8-bit surface and its context; a copy would destroy both twice. On failure cairo hands
// back objects in an error state rather than null, so the destructor works regardless, and `bien`
// must be asked before drawing.
struct Superficie {
    cairo_surface_t* s = nullptr;
    cairo_t* cr = nullptr;
    Superficie(std::int32_t ancho, std::int32_t alto) {
        s = cairo_image_surface_create(CAIRO_FORMAT_A8, ancho, alto);
        cr = cairo_create(s);
    }
    ~Superficie() {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    Superficie(const Superficie&) = delete;
    Superficie& operator=(const Superficie&) = delete;
    bool bien() const {
        return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    }
};

// One text laid out in the layout's font, on the surface it is measured for and drawn on.
class Texto {
public:
    Texto(cairo_t* cr, const PangoFontDescription* fd) : l_(pango_cairo_create_layout(cr)) {
        pango_layout_set_font_description(l_, fd);
        // Grey coverage, the same on every screen: the colours are composed afterwards.
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(pango_layout_get_context(l_), o);
        cairo_font_options_destroy(o);
        // The layout must be told that its context changed, or it may go on using results computed
        // with the earlier font options.
        pango_layout_context_changed(l_);
    }
    ~Texto() { g_object_unref(l_); }
    Texto(const Texto&) = delete;
    Texto& operator=(const Texto&) = delete;

    // The texts arrive as plain text: markup in a reading must not change the drawing.
    PangoLayout* poner(const std::string& t) {
        pango_layout_set_text(l_, t.data(), static_cast<int>(std::min<std::size_t>(t.size(), INT_MAX)));
        return l_;
    }
    // Measuring replaces the layout's text, so whoever draws afterwards has to set the text again.
    std::int32_t ancho(const std::string& t) {
        int w = 0, h = 0;
        pango_layout_get_pixel_size(poner(t), &w, &h);
        return w;
    }
    std::int32_t alto(const std::string& t) {
        int w = 0, h = 0;
        pango_layout_get_pixel_size(poner(t), &w, &h);
        return h;
    }

private:
    PangoLayout* l_;
};

struct Fuente {
    PangoFontDescription* fd = pango_font_description_new();
    ~Fuente() { pango_font_description_free(fd); }
};

struct Pieza {
    const std::string* texto;
    std::int32_t x, y;
    std::uint32_t rgb;
};

struct Capa {
    double r = 0, g = 0, b = 0, a = 0;
    void poner(std::uint32_t rgb, double alfa) {
        if (alfa <= 0) return;
        r = r * (1 - alfa) + static_cast<double>((rgb >> 16) & 0xFF) / 255.0 * alfa;
        g = g * (1 - alfa) + static_cast<double>((rgb >> 8) & 0xFF) / 255.0 * alfa;
        b = b * (1 - alfa) + static_cast<double>(rgb & 0xFF) / 255.0 * alfa;
        a = alfa + (1 - alfa) * a;
    }
    std::uint32_t valor() const {
        // Non-negative: rounding half up is the nearest integer.
        auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
        return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
    }
};

}  // namespace

std::optional<Imagen> dibujar(const Hud& h, const std::vector<Linea>& lineas) {
    if (lineas.empty()) return std::nullopt;
    const std::int32_t t = static_cast<std::int32_t>(std::clamp<std::uint32_t>(h.tam, 8, 48));
    Fuente fuente;
    // An empty face leaves the choice to the host's font configuration, as does a face it lacks.
    if (!h.fuente.empty()) pango_font_description_set_family(fuente.fd, h.fuente.c_str());
    pango_font_description_set_weight(fuente.fd, h.negrita ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, so the letters measure `t` pixels whatever the screen's
    // resolution setting.
    pango_font_description_set_absolute_size(fuente.fd, static_cast<double>(t) * PANGO_SCALE);

    // Margin and row gap grow with the letters and are cut to whole pixels: at size 16, `p` is 8
    // (from 8.8) and `g` is 2 (from 2.4).
    const std::int32_t p = static_cast<std::int32_t>(0.55 * t);
    const std::int32_t g = static_cast<std::int32_t>(0.15 * t);
    std::vector<Pieza> piezas;
    std::int64_t W = 0, H = 0;
    std::int32_t alto_linea = 0;
    {
        // One pixel is enough, as measuring draws nothing; what counts is that `Texto` sets the
        // same font options here as for the drawing.
        Superficie medir(1, 1);
        if (!medir.bien()) return std::nullopt;
        Texto m(medir.cr, fuente.fd);
        // All rows share one height, taken from a sample with both a tall letter and a descender,
        // so rows do not shift as their values change.
        alto_linea = m.alto("Ag");
        const std::uint32_t valor = mirilla::color_rgb(h.color_valor);
        if (!h.horizontal) {
            // Width of the label column, gap included; it stays 0 when no line has a label. With
            // `p` 8 and a widest label of 30, `a` is 38 and the values start at 46; a value 50
            // wide then makes the picture 38 + 16 + 50 = 104 wide.
            std::int32_t a = 0;
            for (const auto& l : lineas)
                if (!l.etiqueta.empty()) a = std::max(a, m.ancho(l.etiqueta) + p);
            for (std::size_t i = 0; i < lineas.size(); ++i) {
                const auto y = static_cast<std::int32_t>(p + static_cast<std::int64_t>(i) * (alto_linea + g));
                const auto& l = lineas[i];
                if (!l.etiqueta.empty()) piezas.push_back({&l.etiqueta, p, y, mirilla::color_rgb(l.color)});
                piezas.push_back({&l.valor, a + p, y, valor});
                W = std::max<std::int64_t>(W, std::int64_t{a} + 2 * p + m.ancho(l.valor));
            }
            const auto n = static_cast<std::int64_t>(lineas.size());
            // There is one gap fewer than rows: three rows of 20 with `p` 8 and `g` 2 give 16 + 60
            // + 4 = 80.
            H = 2 * p + n * alto_linea + (n - 1) * g;
        } else {
            std::int64_t x = p;
            for (std::size_t i = 0; i < lineas.size(); ++i) {
                const auto& l = lineas[i];
                // Twice the margin separates two entries, against a single one between a label and
                // its value, so each pair reads as a unit.
                if (i > 0) x += 2 * p;
                if (!l.etiqueta.empty()) {
                    piezas.push_back({&l.etiqueta, static_cast<std::int32_t>(x), p, mirilla::color_rgb(l.color)});
                    x += m.ancho(l.etiqueta) + p;
                }
                piezas.push_back({&l.valor, static_cast<std::int32_t>(x), p, valor});
                x += m.ancho(l.valor);
            }
            W = x + p;
            H = alto_linea + 2 * p;
        }
    }
    // Far beyond any HUD: a picture the surfaces cannot hold is no picture.
    constexpr std::int64_t kMaximo = 4096;
    W = std::max<std::int64_t>(W, 1);
    H = std::max<std::int64_t>(H, 1);
    // Tested on the 64-bit sums, before they are narrowed, and it holds the arrays below to 4096 *
    // 4096 entries.
    if (W > kMaximo || H > kMaximo) return std::nullopt;
    const auto ancho = static_cast<std::int32_t>(W);
    const auto alto = static_cast<std::int32_t>(H);

    // The letters' coverage, and the colour each strip of text asks for.
    Superficie mascara(ancho, alto);
    if (!mascara.bien()) return std::nullopt;
    std::vector<std::uint32_t> colores(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto), 0xFFFFFF);
    {
        Texto d(mascara.cr, fuente.fd);
        // The surface stores alpha alone, so opaque black leaves plain coverage; the colour comes
        // from `colores`.
        cairo_set_source_rgba(mascara.cr, 0, 0, 0, 1);
        for (const auto& pz : piezas) {
            PangoLayout* l = d.poner(*pz.texto);
            cairo_move_to(mascara.cr, pz.x, pz.y);
            pango_cairo_show_layout(mascara.cr, l);
            int w = 0, alto_texto = 0;
            pango_layout_get_pixel_size(l, &w, &alto_texto);
            // The strip is a pixel wider on both sides, so soft edges that spill over keep their
            // text's colour. `p` is at least 4, at size 8, so this does not reach the neighbouring
            // text.
            const std::int32_t j0 = std::max(pz.y, 0), j1 = std::min(pz.y + alto_linea, alto);
            const std::int32_t i0 = std::max(pz.x - 1, 0), i1 = std::min(pz.x + w + 1, ancho);
            for (std::int32_t j = j0; j < j1; ++j)
                for (std::int32_t i = i0; i < i1; ++i) colores[static_cast<std::size_t>(j) * ancho + i] = pz.rgb;
        }
    }
    // Cairo may still hold pending drawing; the pixels can be read directly only after a flush.
    cairo_surface_flush(mascara.s);
    const unsigned char* datos = cairo_image_surface_get_data(mascara.s);
    // Cairo may pad its rows, so the mask is indexed by its stride, while the arrays made here are
    // indexed by the width.
    const int paso = cairo_image_surface_get_stride(mascara.s);
    const auto n = static_cast<std::size_t>(ancho);
    auto cobertura = [&](std::int32_t i, std::int32_t j) -> std::uint8_t { return datos[static_cast<std::size_t>(j) * paso + i]; };

    // The outline's coverage: the largest of each pixel's 3×3 neighbourhood inside the picture,
    // taken along the rows and then down the columns.
    std::vector<std::uint8_t> contorno;
    if (h.sombra) {
        // The row pass needs its own buffer: in place, a maximum would feed its neighbour and
        // spread along the whole row. One covered pixel at (5, 5) becomes columns 4 to 6 here, and
        // the column pass makes it a 3×3 block.
        std::vector<std::uint8_t> filas(colores.size());
        for (std::int32_t j = 0; j < alto; ++j)
            for (std::int32_t i = 0; i < ancho; ++i) {
                std::uint8_t m = cobertura(i, j);
                if (i > 0) m = std::max(m, cobertura(i - 1, j));
                if (i + 1 < ancho) m = std::max(m, cobertura(i + 1, j));
                filas[j * n + i] = m;
            }
        contorno.resize(colores.size());
        for (std::int32_t j = 0; j < alto; ++j)
            for (std::int32_t i = 0; i < ancho; ++i) {
                std::uint8_t m = filas[j * n + i];
                if (j > 0) m = std::max(m, filas[(j - 1) * n + i]);
                if (j + 1 < alto) m = std::max(m, filas[(j + 1) * n + i]);
                contorno[j * n + i] = m;
            }
    }

    const double a_caja = std::min<double>(h.fondo, 100) / 100.0;
    const std::uint32_t color_caja = mirilla::color_rgb(h.color_fondo);
    const double a_texto = std::clamp<double>(h.opacidad_texto, 10, 100) / 100.0;
    // A negative radius asks for one that follows the letter size: 7.2 at size 16.
    double r = h.radio < 0 ? std::max(0.45 * t, 3.0) : static_cast<double>(h.radio);
    // Half the shorter side is the most a corner can take. It also keeps `r` no greater than `W -
    // r` and `H - r`, which `std::clamp` requires below.
    r = std::min({r, W / 2.0, H / 2.0});
    // Under half a pixel the soft edge would cover every pixel by r + 0.5 at most, drawing a
    // square box at half its opacity: it is a plain rectangle instead, as the page shows it.
    const bool recta = r < 0.5;

    // Most pixels are the box alone, or nothing: composed once.
    Capa caja;
    caja.poner(color_caja, a_caja);
    const std::uint32_t solo_caja = a_caja > 0 ? caja.valor() : 0;

    Imagen im{ancho, alto, std::vector<std::uint32_t>(colores.size())};
    for (std::int32_t j = 0; j < alto; ++j) {
        const double py = j + 0.5;
        // Distance from the pixel's centre to the rectangle inset by `r`, zero between the
        // corners. With `r` 8, the first row gives -7.5; in the first column `d` is then about
        // 10.6 and the coverage 0, while halfway down that column `d` is 7.5 and the coverage 1.
        const double dy = py - std::clamp(py, r, H - r);
        for (std::int32_t i = 0; i < ancho; ++i) {
            double cubre = 1;
            if (a_caja > 0 && !recta) {
                const double px = i + 0.5;
                const double dx = px - std::clamp(px, r, W - r);
                // Away from the corners the distance to the inner rectangle is along one axis.
                const double d = dx == 0 ? std::abs(dy) : dy == 0 ? std::abs(dx) : std::hypot(dx, dy);
                cubre = std::clamp(r - d + 0.5, 0.0, 1.0);
            }
            const std::size_t k = static_cast<std::size_t>(j) * n + i;
            const std::uint8_t letra = cobertura(i, j);
            const std::uint8_t sombra = h.sombra ? contorno[k] : 0;
            // A shortcut with the same result as composing: no letter or outline, and a box that
            // is either whole here or not drawn.
            if (letra == 0 && sombra == 0 && (cubre == 1 || a_caja <= 0)) {
                im.pixeles[k] = solo_caja;
                continue;
            }
            Capa c;
            // The order is the stacking: box, outline, letter. A fully covered letter pixel at
            // full opacity hides the outline beneath it, which thus shows just around the letters.
            if (a_caja > 0) c.poner(color_caja, cubre * a_caja);
            if (h.sombra) c.poner(0x000000, sombra / 255.0 * 0.85 * a_texto);
            c.poner(colores[k], letra / 255.0 * a_texto);
            im.pixeles[k] = c.valor();
        }
    }
    return im;
}

}  // namespace hud
