// The scene drawing on this host: cairo paints into the canvas's own BGRA bytes and Pango lays
// out the texts. Every text reaches Pango as plain text: chat lines and names come from strangers,
// and markup in them must not change fonts or sizes.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "replay/composicion.hpp"

namespace replay::escena {

namespace {

// Fonts a Windows-made scene names first, then what this host has.
constexpr const char* kFamilia = "Segoe UI,Noto Sans,DejaVu Sans,Sans";

// The mask drops whatever lies above the chosen byte, so the top byte of a 0xRRGGBB value has no
// effect. For 0xFF8000 and a shift of 8 the result is 128 / 255, about 0.502.
double canal(std::uint32_t rgb, int desplazamiento) { return static_cast<double>((rgb >> desplazamiento) & 0xFF) / 255.0; }

// The colour is passed as it is, not multiplied by the opacity, since cairo takes straight alpha
// here. An opacity outside 0…1 is brought to the nearer end.
void poner_tinta(cairo_t* cr, Tinta t) {
    cairo_set_source_rgba(cr, canal(t.rgb, 16), canal(t.rgb, 8), canal(t.rgb, 0), std::clamp(t.alfa, 0.f, 1.f));
}

// Only builds the path; the caller fills or strokes it. The radius is limited to half the shorter
// side, so a 100×40 box asked for a radius of 30 gets 20 and becomes a pill. The corners run
// clockwise from the top right, and cairo joins one arc to the next with the straight sides.
void camino_redondeado(cairo_t* cr, const Caja& c, float radio) {
    const double r = std::clamp<double>(radio, 0, std::min(c.ancho(), c.alto()) / 2.0);
    if (r <= 0) {
        cairo_rectangle(cr, c.x0, c.y0, c.ancho(), c.alto());
        return;
    }
    // Without a new sub-path the first arc would be joined by a line to a current point left by
    // earlier calls.
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x1 - r, c.y0 + r, r, -M_PI / 2, 0);
    cairo_arc(cr, c.x1 - r, c.y1 - r, r, 0, M_PI / 2);
    cairo_arc(cr, c.x0 + r, c.y1 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, c.x0 + r, c.y0 + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Pango takes the length as an int, and a negative one would mean text ended by a zero byte, which
// a string_view does not promise. Hence the cap at INT_MAX before the cast.
int largo_pango(std::string_view t) { return static_cast<int>(std::min<std::size_t>(t.size(), INT_MAX)); }

// Owns one font description. A layout given the description keeps its own copy, so a local Fuente
// may go as soon as the layout has been set up.
struct Fuente {
    ~Fuente() { pango_font_description_free(fd); }
    PangoFontDescription* fd = nullptr;
};

class FormatoCairo final : public Formato {
public:
    FormatoCairo(float tam, bool negrita, std::uint8_t alinear) {
        f_.fd = pango_font_description_from_string(kFamilia);
        pango_font_description_set_weight(f_.fd, negrita ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_SEMIBOLD);
        pango_font_description_set_style(f_.fd, PANGO_STYLE_NORMAL);
        pango_font_description_set_stretch(f_.fd, PANGO_STRETCH_NORMAL);
        // An absolute size is in device units, not points: a size of 24 becomes 24 · 1024 = 24576
        // Pango units and gives 24-pixel text whatever the resolution.
        pango_font_description_set_absolute_size(f_.fd, static_cast<double>(tam) * PANGO_SCALE);
        // 0 is left and 2 is right; 1 and the remaining values fall to centre.
        alineacion = alinear == 0 ? PANGO_ALIGN_LEFT : alinear == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_CENTER;
    }
    const PangoFontDescription* fd() const { return f_.fd; }
    PangoAlignment alineacion;

private:
    Fuente f_;
};

// Takes over the reference that pango_layout_new returns and gives it back at the end. Copying is
// forbidden because two owners would release the same reference twice.
struct Disposicion {
    explicit Disposicion(PangoLayout* l) : p(l) {}
    ~Disposicion() {
        if (p) g_object_unref(p);
    }
    Disposicion(const Disposicion&) = delete;
    Disposicion& operator=(const Disposicion&) = delete;
    PangoLayout* p;
};

// The line laid out twice: in its colours, and in one colour for its shadow. The coloured one
// keeps the colours it was given until other ones are asked for.
class MaquetaCairo final : public Maqueta {
public:
    MaquetaCairo(PangoContext* ctx, std::string_view linea, std::size_t prefijo, std::size_t negrita, float ancho,
                 float tam)
        : color(pango_layout_new(ctx)), sombra(pango_layout_new(ctx)), prefijo_(prefijo), negrita_(negrita) {
        Fuente f;
        f.fd = pango_font_description_from_string(kFamilia);
        pango_font_description_set_weight(f.fd, PANGO_WEIGHT_SEMIBOLD);
        pango_font_description_set_absolute_size(f.fd, static_cast<double>(tam) * PANGO_SCALE);
        for (PangoLayout* l : {color.p, sombra.p}) {
            pango_layout_set_font_description(l, f.fd);
            // The width is a wrapping limit in Pango units, capped so that the conversion to int
            // cannot overflow at the top.
            pango_layout_set_width(l, static_cast<int>(std::min<double>(ancho * PANGO_SCALE, INT_MAX)));
            pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_text(l, linea.data(), largo_pango(linea));
        }
        // The shadow layout gets the bold range and no colours, so it takes whatever tint is the
        // cairo source when it is shown. The layout keeps its own reference to the list, which is
        // why ours is dropped at once.
        PangoAttrList* a = lista_base();
        pango_layout_set_attributes(sombra.p, a);
        pango_attr_list_unref(a);
        PangoRectangle logico;
        // Measuring the shadow layout serves for both: colours do not change the shape of the
        // text, while the bold range, already set here, does. The coloured layout gets its
        // attributes only at the first colorear.
        pango_layout_get_extents(sombra.p, nullptr, &logico);
        this->ancho = static_cast<float>(logico.width) / PANGO_SCALE;
        this->alto = static_cast<float>(logico.height) / PANGO_SCALE;
    }

    // Must run before the coloured layout is shown. It builds a whole new attribute list, bold
    // included, because setting it replaces the earlier one; with the same two colours as last
    // time it returns at once and the layout need not be computed again.
    void colorear(std::uint32_t prefijo, std::uint32_t autor) {
        if (colores_ && colores_->first == prefijo && colores_->second == autor) return;
        PangoAttrList* a = lista_base();
        // Multiplying by 257 stretches 8 bits over 16 exactly: 0xFF gives 0xFFFF and 0x80 gives
        // 0x8080.
        const auto color16 = [](std::uint32_t rgb, int d) { return static_cast<guint16>(((rgb >> d) & 0xFF) * 257); };
        // Offsets are bytes of the UTF-8 text, with the end excluded. An empty range adds nothing,
        // as when the line has no prefix. The list takes ownership of the attribute, so it is not
        // freed here.
        auto tramo = [&](std::uint32_t rgb, std::size_t desde, std::size_t hasta) {
            if (desde >= hasta) return;
            PangoAttribute* at = pango_attr_foreground_new(color16(rgb, 16), color16(rgb, 8), color16(rgb, 0));
            at->start_index = static_cast<guint>(desde);
            at->end_index = static_cast<guint>(hasta);
            pango_attr_list_insert(a, at);
        };
        tramo(prefijo, 0, prefijo_);
        // Text from negrita_ onwards gets no colour attribute and so follows the cairo source,
        // which linea sets to the colour of the rest.
        tramo(autor, prefijo_, negrita_);
        pango_layout_set_attributes(color.p, a);
        pango_attr_list_unref(a);
        colores_ = {prefijo, autor};
    }

    Disposicion color, sombra;

private:
    // Returns a new list that belongs to the caller, who must unref it after handing it to a
    // layout.
    PangoAttrList* lista_base() const {
        PangoAttrList* a = pango_attr_list_new();
        PangoAttribute* b = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
        b->start_index = 0;
        b->end_index = static_cast<guint>(negrita_);
        pango_attr_list_insert(a, b);
        return a;
    }
    std::size_t prefijo_, negrita_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> colores_;
};

// Owns the surface and the context but borrows the Pango context from the engine, and the surface
// paints straight into the caller's bytes. Engine and buffer must therefore outlive it; Lienzo
// declares both before `rt`, so its members are destroyed in the right order.
class DibujoCairo final : public Dibujo {
public:
    DibujoCairo(cairo_surface_t* s, cairo_t* cr, PangoContext* ctx) : s_(s), cr_(cr), ctx_(ctx) {}
    ~DibujoCairo() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(s_);
    }
    DibujoCairo(const DibujoCairo&) = delete;
    DibujoCairo& operator=(const DibujoCairo&) = delete;

    void limpiar(std::uint32_t rgb) override {
        cairo_save(cr_);
        // The clip is lifted so that the whole canvas is painted even between recortar and
        // sin_recorte; the restore below brings it back.
        cairo_reset_clip(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        poner_tinta(cr_, {rgb, 1});
        cairo_paint(cr_);
        cairo_restore(cr_);
    }
    // Saves the state before clipping, so sin_recorte can return to the clip in force before.
    // Nested clips intersect.
    void recortar(const Caja& c) override {
        cairo_save(cr_);
        cairo_rectangle(cr_, c.x0, c.y0, c.ancho(), c.alto());
        cairo_clip(cr_);
        ++recortes_;
    }
    void sin_recorte() override {
        // An unmatched cairo_restore would put the context in an error state, after which it
        // ignores further drawing. The count makes an extra call harmless.
        if (recortes_ == 0) return;
        --recortes_;
        cairo_restore(cr_);
    }
    void rellenar(const Caja& c, float radio, Tinta t) override {
        camino_redondeado(cr_, c, radio);
        poner_tinta(cr_, t);
        cairo_fill(cr_);
    }
    // The stroke is centred on the path, so half of its thickness falls outside the box.
    void contorno(const Caja& c, float radio, Tinta t, float grosor) override {
        camino_redondeado(cr_, c, radio);
        poner_tinta(cr_, t);
        cairo_set_line_width(cr_, grosor);
        cairo_stroke(cr_);
    }
    void rombo(float x, float y, float g, Tinta t) override {
        // Distance from the centre to each corner: with g = 100 the diamond reaches 47 pixels each
        // way, 94 across.
        const double r = 0.47 * g;
        cairo_move_to(cr_, x, y - r);
        cairo_line_to(cr_, x + r, y);
        cairo_line_to(cr_, x, y + r);
        cairo_line_to(cr_, x - r, y);
        cairo_close_path(cr_);
        poner_tinta(cr_, t);
        cairo_fill(cr_);
    }
    void imagen(const Pixeles& p, const Caja& forma, float radio, float escala, float dx, float dy) override {
        // Written as a negation so that a NaN scale is refused along with zero and negative ones.
        if (!p.datos || p.ancho == 0 || p.alto == 0 || !(escala > 0)) return;
        // cairo only reads a source surface; it wants a non-const pointer all the same.
        cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(p.datos),
                                                                 p.alfa ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                                 static_cast<int>(p.ancho), static_cast<int>(p.alto), p.paso);
        cairo_pattern_t* patron = cairo_pattern_create_for_surface(s);
        // Samples beyond the picture repeat its edge pixels. Without this the bilinear filter
        // would mix transparency into the borders.
        cairo_pattern_set_extend(patron, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(patron, CAIRO_FILTER_BILINEAR);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, dx, dy);
        cairo_matrix_scale(&m, escala, escala);
        // The matrix built above takes picture points to the canvas, but a cairo pattern wants the
        // opposite direction. With a scale of 2 and dx = 10, source x = 5 lands on 20, and the
        // inverse takes 20 back to (20 − 10) / 2 = 5.
        if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) {
            cairo_pattern_set_matrix(patron, &m);
            camino_redondeado(cr_, forma, radio);
            cairo_set_source(cr_, patron);
            cairo_fill(cr_);
        }
        cairo_pattern_destroy(patron);
        cairo_surface_destroy(s);
    }
    void texto(const Formato& f, std::string_view texto, const Caja& caja, Tinta t, bool recortar) override {
        // The format must come from this same engine: the cast is not checked.
        const auto& fc = static_cast<const FormatoCairo&>(f);
        Disposicion d(pango_layout_new(ctx_));
        pango_layout_set_font_description(d.p, fc.fd());
        pango_layout_set_alignment(d.p, fc.alineacion);
        pango_layout_set_width(d.p, static_cast<int>(std::clamp<double>(caja.ancho() * PANGO_SCALE, 0, INT_MAX)));
        pango_layout_set_wrap(d.p, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_text(d.p, texto.data(), largo_pango(texto));
        PangoRectangle logico;
        pango_layout_get_extents(d.p, nullptr, &logico);
        const double alto = static_cast<double>(logico.height) / PANGO_SCALE;
        cairo_save(cr_);
        if (recortar) {
            cairo_rectangle(cr_, caja.x0, caja.y0, caja.ancho(), caja.alto());
            cairo_clip(cr_);
        }
        poner_tinta(cr_, t);
        // Half the spare height goes above the text: 40 pixels of text in a box of 100 start 30
        // below its top. Text taller than the box gives a negative offset and sticks out equally
        // at both ends, unless `recortar` cuts it.
        cairo_move_to(cr_, caja.x0, caja.y0 + (caja.alto() - alto) / 2);
        pango_cairo_show_layout(cr_, d.p);
        cairo_restore(cr_);
    }
    void linea(const Maqueta& m, float x, float y, std::optional<Tinta> sombra, Tinta prefijo, Tinta autor,
               Tinta resto) override {
        // The cached layout arrives as const, yet colorear may have to change its colours before
        // it is drawn.
        auto& mc = const_cast<MaquetaCairo&>(static_cast<const MaquetaCairo&>(m));
        cairo_save(cr_);
        cairo_move_to(cr_, x, y);
        if (sombra) {
            poner_tinta(cr_, *sombra);
            pango_cairo_show_layout(cr_, mc.sombra.p);
        } else {
            // A fading line is drawn opaque into a group, then laid on at its opacity, so the
            // layout's colours need not change from frame to frame.
            mc.colorear(prefijo.rgb, autor.rgb);
            // Only the opacity of `resto` counts for a coloured line; the prefix and the author
            // lend just their colours. At full opacity the group, and the temporary surface it
            // costs, is skipped.
            const float a = std::clamp(resto.alfa, 0.f, 1.f);
            const bool grupo = a < 1;
            if (grupo) cairo_push_group(cr_);
            poner_tinta(cr_, {resto.rgb, 1});
            cairo_move_to(cr_, x, y);
            pango_cairo_show_layout(cr_, mc.color.p);
            if (grupo) {
                cairo_pop_group_to_source(cr_);
                cairo_paint_with_alpha(cr_, a);
            }
        }
        cairo_restore(cr_);
    }

private:
    cairo_surface_t* s_;
    cairo_t* cr_;
    PangoContext* ctx_;
    int recortes_ = 0;
};

class MotorCairo final : public Motor2d {
public:
    MotorCairo() : mapa_(pango_cairo_font_map_new()), ctx_(pango_font_map_create_context(mapa_)) {
        // Hinting and rounded metrics are off, so glyph advances are not snapped to whole pixels.
        // The options sit on the context that formats and chat lines share, so both are measured
        // and drawn alike.
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(ctx_, o);
        cairo_font_options_destroy(o);
    }
    ~MotorCairo() override {
        g_object_unref(ctx_);
        g_object_unref(mapa_);
    }
    MotorCairo(const MotorCairo&) = delete;
    MotorCairo& operator=(const MotorCairo&) = delete;

    std::unique_ptr<Dibujo> objetivo(std::uint8_t* bgra, int paso, std::uint32_t ancho, std::uint32_t alto) override {
        // cairo accepts only its own row length, 4 bytes a pixel here: 7680 for a width of 1920.
        // Checking first turns another layout into a null result.
        if (paso != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, static_cast<int>(ancho))) return nullptr;
        cairo_surface_t* s = cairo_image_surface_create_for_data(bgra, CAIRO_FORMAT_RGB24, static_cast<int>(ancho),
                                                                 static_cast<int>(alto), paso);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return nullptr;
        }
        cairo_t* cr = cairo_create(s);
        // cairo_create reports failure through its status rather than a null pointer, and the
        // failed object still has to be destroyed. On success both handles pass to DibujoCairo.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cr);
            cairo_surface_destroy(s);
            return nullptr;
        }
        return std::make_unique<DibujoCairo>(s, cr, ctx_);
    }
    std::unique_ptr<Formato> formato(float tam, bool negrita, std::uint8_t alinear) override {
        return std::make_unique<FormatoCairo>(tam, negrita, alinear);
    }
    std::unique_ptr<Maqueta> maqueta(std::string_view linea, std::size_t prefijo, std::size_t negrita, float ancho,
                                     float tam, float) override {
        return std::make_unique<MaquetaCairo>(ctx_, linea, prefijo, negrita, ancho, tam);
    }
    std::string nombre() const override { return "cairo"; }

private:
    // Declared before the context because members are initialised in this order and the context is
    // created from the map.
    PangoFontMap* mapa_;
    PangoContext* ctx_;
};

}  // namespace

std::shared_ptr<Motor2d> motor_cairo() { return std::make_shared<MotorCairo>(); }

}  // namespace replay::escena
