#include "plataforma/capas.hpp"

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/xcb.hpp"

namespace plataforma {

namespace {

// The first TrueColor visual of depth 32 on the screen: the one whose fourth byte is alpha.
xcb_visualid_t visual_argb(const xcb_screen_t* s) {
    for (auto d = xcb_screen_allowed_depths_iterator(s); d.rem > 0; xcb_depth_next(&d)) {
        if (d.data->depth != 32) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                v.data->green_mask == 0x00FF00 && v.data->blue_mask == 0x0000FF)
                return v.data->visual_id;
    }
    return XCB_NONE;
}

xcb_atom_t atomo(xcb_connection_t* c, const char* nombre) {
    xcb_generic_error_t* e = nullptr;
    auto r = xcb::tomar(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(nombre)), nombre), &e), e);
    return r ? r->atom : XCB_NONE;
}

class VentanaCapaX11 final : public VentanaCapa {
public:
    VentanaCapaX11() = default;
    VentanaCapaX11(const VentanaCapaX11&) = delete;
    VentanaCapaX11& operator=(const VentanaCapaX11&) = delete;
    ~VentanaCapaX11() override {
        if (ventana_ != XCB_NONE) xcb_destroy_window(c_, ventana_);
        if (mapa_colores_ != XCB_NONE) xcb_free_colormap(c_, mapa_colores_);
        if (c_) {
            xcb_flush(c_);
            xcb_disconnect(c_);
        }
    }

    // Nothing when the display, its 32-bit visual or the empty input shape is missing: an overlay
    // that would catch the player's clicks is not made at all.
    static std::unique_ptr<VentanaCapaX11> crear(const std::string& pantalla, const std::string& clase) {
        auto v = std::make_unique<VentanaCapaX11>();
        int numero = 0;
        v->c_ = xcb::conectar(pantalla.c_str(), &numero);
        if (xcb_connection_has_error(v->c_)) return nullptr;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(v->c_));
        for (int i = 0; it.rem > 0 && i < numero; ++i) xcb_screen_next(&it);
        if (it.rem <= 0) return nullptr;
        const xcb_screen_t* s = it.data;
        const xcb_visualid_t visual = visual_argb(s);
        if (visual == XCB_NONE) return nullptr;
        auto* c = v->c_;

        const auto* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!fixes || !fixes->present) return nullptr;
        xcb_generic_error_t* e = nullptr;
        auto version = xcb::tomar(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), &e), e);
        // Regions and window shapes came with XFixes 2.
        if (!version || version->major_version < 2) return nullptr;

        v->mapa_colores_ = xcb_generate_id(c);
        if (!xcb::hecho(c, xcb_create_colormap_checked(c, XCB_COLORMAP_ALLOC_NONE, v->mapa_colores_, s->root, visual))) {
            v->mapa_colores_ = XCB_NONE;
            return nullptr;
        }
        // A window of another depth than its parent needs its own border, background and colours.
        const std::uint32_t valores[] = {0, 0, 1, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                                         v->mapa_colores_};
        v->ventana_ = xcb_generate_id(c);
        if (!xcb::hecho(c, xcb_create_window_checked(
                               c, 32, v->ventana_, s->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                               XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                                   XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                               valores))) {
            v->ventana_ = XCB_NONE;
            return nullptr;
        }
        // Clicks pass through: the region the pointer can meet is empty.
        const xcb_xfixes_region_t vacia = xcb_generate_id(c);
        xcb_xfixes_create_region(c, vacia, 0, nullptr);
        const bool sin_entrada =
            xcb::hecho(c, xcb_xfixes_set_window_shape_region_checked(c, v->ventana_, XCB_SHAPE_SK_INPUT, 0, 0, vacia));
        xcb_xfixes_destroy_region(c, vacia);
        if (!sin_entrada) return nullptr;
        v->nombrar(clase);
        xcb_flush(c);
        return v;
    }

    std::uint32_t id() const override { return ventana_; }

    void atender_mensajes() override {
        // The server repaints the window from its background picture by itself: nothing to do
        // with what arrives but take it.
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) std::free(ev);
    }

    void pintar(std::int32_t x, std::int32_t y, std::int32_t ancho, std::int32_t alto,
                std::span<const std::uint32_t> pixeles) override {
        // X sizes are 16-bit; an overlay is a few hundred pixels.
        const std::uint32_t w = static_cast<std::uint32_t>(std::clamp(ancho, 1, 0x7FFF));
        const std::uint32_t h = static_cast<std::uint32_t>(std::clamp(alto, 1, 0x7FFF));
        std::vector<std::uint32_t> imagen(static_cast<std::size_t>(w) * h, 0);
        const std::size_t n = std::min(imagen.size(), pixeles.size());
        if (w == static_cast<std::uint32_t>(std::max(ancho, 1))) std::copy_n(pixeles.begin(), n, imagen.begin());
        else  // the rows were cut to the widest X allows: copy each row's start
            for (std::uint32_t j = 0; j < h; ++j) {
                const std::size_t desde = static_cast<std::size_t>(j) * static_cast<std::size_t>(ancho);
                if (desde >= pixeles.size()) break;
                const std::size_t m = std::min<std::size_t>(w, pixeles.size() - desde);
                std::copy_n(pixeles.begin() + static_cast<std::ptrdiff_t>(desde), m, imagen.begin() + j * w);
            }

        // The picture goes into a pixmap that becomes the window's background: the server then
        // repaints every exposed part without asking us, with or without a compositor.
        const xcb_pixmap_t p = xcb_generate_id(c_);
        if (!xcb::hecho(c_, xcb_create_pixmap_checked(c_, 32, p, ventana_, static_cast<std::uint16_t>(w),
                                                      static_cast<std::uint16_t>(h))))
            return;
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, p, 0, nullptr);
        // Each request carries at most what the server takes: whole rows, a strip at a time.
        const std::size_t maximo = static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4;
        const std::size_t fila = static_cast<std::size_t>(w) * 4;
        const std::size_t filas_por_envio = std::max<std::size_t>(1, (maximo - 64) / fila);
        if (fila + 64 <= maximo)
            for (std::uint32_t j = 0; j < h; j += static_cast<std::uint32_t>(filas_por_envio)) {
                const std::uint32_t k = std::min<std::uint32_t>(static_cast<std::uint32_t>(filas_por_envio), h - j);
                xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, p, gc, static_cast<std::uint16_t>(w),
                              static_cast<std::uint16_t>(k), 0, static_cast<std::int16_t>(j), 0, 32,
                              static_cast<std::uint32_t>(k * fila),
                              reinterpret_cast<const std::uint8_t*>(imagen.data() + static_cast<std::size_t>(j) * w));
            }
        xcb_free_gc(c_, gc);
        const std::uint32_t geometria[] = {static_cast<std::uint32_t>(std::clamp(x, -0x8000, 0x7FFF)),
                                           static_cast<std::uint32_t>(std::clamp(y, -0x8000, 0x7FFF)), w, h};
        xcb_configure_window(c_, ventana_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometria);
        recortar(imagen, w, h, maximo);
        xcb_change_window_attributes(c_, ventana_, XCB_CW_BACK_PIXMAP, &p);
        // The window keeps its own reference to the background.
        xcb_free_pixmap(c_, p);
        xcb_clear_area(c_, 0, ventana_, 0, 0, 0, 0);
        xcb_flush(c_);
    }

    void mostrar() override {
        encima_sin_enviar();
        xcb_map_window(c_, ventana_);
        xcb_flush(c_);
    }
    void ocultar() override {
        xcb_unmap_window(c_, ventana_);
        xcb_flush(c_);
    }
    void encima() override {
        encima_sin_enviar();
        xcb_flush(c_);
    }

private:
    // Without a compositor the server shows a window's pixels as they are, alpha ignored: cut the
    // fully transparent ones out of the window's shape, so rounded corners and the space between
    // letters show what is below with or without one. A picture too ragged for one request
    // keeps its rectangle.
    void recortar(const std::vector<std::uint32_t>& imagen, std::uint32_t w, std::uint32_t h, std::size_t maximo) {
        std::vector<xcb_rectangle_t> trozos;
        const std::size_t tope = (maximo - 64) / sizeof(xcb_rectangle_t);
        for (std::uint32_t j = 0; j < h && trozos.size() <= tope; ++j) {
            const std::uint32_t* fila = imagen.data() + static_cast<std::size_t>(j) * w;
            for (std::uint32_t i = 0; i < w;) {
                if ((fila[i] >> 24) == 0) {
                    ++i;
                    continue;
                }
                std::uint32_t k = i;
                while (k < w && (fila[k] >> 24) != 0) ++k;
                trozos.push_back({static_cast<std::int16_t>(i), static_cast<std::int16_t>(j),
                                  static_cast<std::uint16_t>(k - i), 1});
                i = k;
            }
        }
        if (trozos.size() > tope) {
            xcb_xfixes_set_window_shape_region(c_, ventana_, XCB_SHAPE_SK_BOUNDING, 0, 0, XCB_NONE);
            return;
        }
        const xcb_xfixes_region_t r = xcb_generate_id(c_);
        xcb_xfixes_create_region(c_, r, static_cast<std::uint32_t>(trozos.size()), trozos.data());
        xcb_xfixes_set_window_shape_region(c_, ventana_, XCB_SHAPE_SK_BOUNDING, 0, 0, r);
        xcb_xfixes_destroy_region(c_, r);
    }

    void encima_sin_enviar() {
        const std::uint32_t arriba = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, ventana_, XCB_CONFIG_WINDOW_STACK_MODE, &arriba);
    }

    // Class and title for whoever lists windows; the hints say what the window is to a window
    // manager or compositor that looks at windows it does not manage.
    void nombrar(const std::string& clase) {
        std::string wm_class = clase;
        wm_class.push_back('\0');
        wm_class += clase;
        wm_class.push_back('\0');
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, ventana_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(wm_class.size()), wm_class.data());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, ventana_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(clase.size()), clase.data());
        const xcb_atom_t utf8 = atomo(c_, "UTF8_STRING");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, ventana_, atomo(c_, "_NET_WM_NAME"), utf8, 8,
                            static_cast<std::uint32_t>(clase.size()), clase.data());
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, ventana_, atomo(c_, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        const xcb_atom_t tipo = atomo(c_, "_NET_WM_WINDOW_TYPE_UTILITY");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, ventana_, atomo(c_, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &tipo);
        const xcb_atom_t estado[] = {atomo(c_, "_NET_WM_STATE_ABOVE"), atomo(c_, "_NET_WM_STATE_SKIP_TASKBAR"),
                                     atomo(c_, "_NET_WM_STATE_SKIP_PAGER")};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, ventana_, atomo(c_, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(std::size(estado)), estado);
        // Never given the keyboard.
        const std::uint32_t sugerencias[9] = {1u /* InputHint */, 0u};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, ventana_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                            sugerencias);
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t ventana_ = XCB_NONE;
    xcb_colormap_t mapa_colores_ = XCB_NONE;
};

// What tells whether a compositing manager runs: it owns the selection _NET_WM_CM_S<screen>.
class ConexionCompositor : public xcb::Conexion {
public:
    explicit ConexionCompositor(const std::string& nombre) : xcb::Conexion(nombre) {
        if (rota()) return;
        seleccion_ = atomo(c(), ("_NET_WM_CM_S" + std::to_string(numero())).c_str());
    }
    bool lista() const { return !rota(); }

    std::optional<bool> compositor() {
        if (seleccion_ == XCB_NONE) return std::nullopt;
        xcb_generic_error_t* e = nullptr;
        auto dueno = xcb::tomar(xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), seleccion_), &e), e);
        if (!dueno) return std::nullopt;
        return dueno->owner != XCB_NONE;
    }

private:
    xcb_atom_t seleccion_ = XCB_NONE;
};

class VentanasCapaX11 final : public VentanasCapa {
public:
    explicit VentanasCapaX11(std::string pantalla) : pantalla_(pantalla), x_(std::move(pantalla)) {}
    std::unique_ptr<VentanaCapa> crear(const std::string& clase) override {
        const std::string nombre = xcb::nombre_pantalla(pantalla_);
        // Wayland alone or no desktop at all: no overlay.
        if (nombre.empty()) return nullptr;
        return VentanaCapaX11::crear(nombre, clase);
    }

    // Asked on every pass of the crosshair's overlay while a game runs.
    std::optional<bool> compositor() override {
        return x_.preguntar<std::optional<bool>>([](ConexionCompositor& c) { return c.compositor(); });
    }

private:
    const std::string pantalla_;
    xcb::Retenida<ConexionCompositor> x_;
};

constinit Instancia<VentanasCapa> instancia_ventanas_capa([] { return ventanas_capa_x11(); });

}  // namespace

std::shared_ptr<VentanasCapa> ventanas_capa_x11(std::string pantalla) {
    return std::make_shared<VentanasCapaX11>(std::move(pantalla));
}
std::shared_ptr<VentanasCapa> ventanas_capa() { return instancia_ventanas_capa.obtener(); }
void fijar_ventanas_capa(std::shared_ptr<VentanasCapa> c) { instancia_ventanas_capa.fijar(std::move(c)); }

}  // namespace plataforma
