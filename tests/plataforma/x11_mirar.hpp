#pragma once
// What a test asks a private X server about the windows on it: their attributes, place, class,
// stacking and the pixels the screen shows.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
#include <string>

namespace apoyo_x11 {

class Mirar {
public:
    explicit Mirar(const std::string& pantalla) {
        c_ = xcb_connect(pantalla.c_str(), nullptr);
        if (!xcb_connection_has_error(c_)) raiz_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~Mirar() { xcb_disconnect(c_); }
    Mirar(const Mirar&) = delete;
    Mirar& operator=(const Mirar&) = delete;

    struct Estado {
        bool redirigida = false;  // override-redirect: no window manager touches it
        bool visible = false;
        std::uint8_t profundidad = 0;
        std::int32_t x = 0, y = 0, ancho = 0, alto = 0;  // on the screen
    };
    std::optional<Estado> estado(xcb_window_t w) {
        auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        auto* t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, raiz_, 0, 0), nullptr);
        std::optional<Estado> r;
        if (a && g && t)
            r = Estado{a->override_redirect != 0, a->map_state == XCB_MAP_STATE_VIEWABLE, g->depth, t->dst_x,
                       t->dst_y, g->width, g->height};
        std::free(a);
        std::free(g);
        std::free(t);
        return r;
    }
    // WM_CLASS as it is stored: instance and class, each ended by a zero byte.
    std::string clase(xcb_window_t w) {
        auto* p = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        std::string r;
        if (p)
            r.assign(static_cast<const char*>(xcb_get_property_value(p)),
                     static_cast<std::size_t>(xcb_get_property_value_length(p)));
        std::free(p);
        return r;
    }
    // The topmost mapped child of the root.
    xcb_window_t encima() {
        auto* arbol = xcb_query_tree_reply(c_, xcb_query_tree(c_, raiz_), nullptr);
        xcb_window_t r = XCB_NONE;
        if (arbol) {
            const xcb_window_t* hijas = xcb_query_tree_children(arbol);
            for (int i = xcb_query_tree_children_length(arbol) - 1; i >= 0 && r == XCB_NONE; --i) {
                auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, hijas[i]), nullptr);
                if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) r = hijas[i];
                std::free(a);
            }
        }
        std::free(arbol);
        return r;
    }
    // The children of the root whose WM_CLASS starts with `clase`.
    std::optional<xcb_window_t> buscar_clase(const std::string& clase) {
        auto* arbol = xcb_query_tree_reply(c_, xcb_query_tree(c_, raiz_), nullptr);
        std::optional<xcb_window_t> r;
        if (arbol) {
            const xcb_window_t* hijas = xcb_query_tree_children(arbol);
            for (int i = 0; i < xcb_query_tree_children_length(arbol) && !r; ++i)
                if (this->clase(hijas[i]).rfind(clase + '\0', 0) == 0) r = hijas[i];
        }
        std::free(arbol);
        return r;
    }
    // The colour the screen shows at a point, 0xRRGGBB.
    std::optional<std::uint32_t> pixel(std::int16_t x, std::int16_t y) {
        auto* im = xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, raiz_, x, y, 1, 1, ~0u), nullptr);
        std::optional<std::uint32_t> r;
        if (im && xcb_get_image_data_length(im) >= 4) {
            std::uint32_t v = 0;
            std::memcpy(&v, xcb_get_image_data(im), 4);
            r = v & 0xFFFFFF;
        }
        std::free(im);
        return r;
    }

    // Whether the screen shows `color` (0xRRGGBB) anywhere in the rectangle.
    bool muestra(std::int16_t x, std::int16_t y, std::uint16_t ancho, std::uint16_t alto, std::uint32_t color) {
        auto* im = xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, raiz_, x, y, ancho, alto, ~0u), nullptr);
        bool r = false;
        if (im) {
            const auto n = static_cast<std::size_t>(xcb_get_image_data_length(im)) / 4;
            const auto* d = xcb_get_image_data(im);
            for (std::size_t i = 0; i < n && !r; ++i) {
                std::uint32_t v = 0;
                std::memcpy(&v, d + i * 4, 4);
                r = (v & 0xFFFFFF) == color;
            }
        }
        std::free(im);
        return r;
    }

    // Asks the window manager to make `ventana` full screen, as a game does (_NET_WM_STATE).
    void pantalla_completa(xcb_window_t ventana) {
        auto atomo = [&](const char* n) {
            auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(n)), n), nullptr);
            const xcb_atom_t a = r ? r->atom : XCB_NONE;
            std::free(r);
            return a;
        };
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = ventana;
        m.type = atomo("_NET_WM_STATE");
        m.data.data32[0] = 1;  // add
        m.data.data32[1] = atomo("_NET_WM_STATE_FULLSCREEN");
        m.data.data32[3] = 1;  // from an ordinary program
        xcb_send_event(c_, 0, raiz_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
    }

    // The screen's colours (0xRRGGBB) of a rectangle, rows from the top; empty when it cannot be read.
    std::vector<std::uint32_t> colores(std::int16_t x, std::int16_t y, std::uint16_t ancho, std::uint16_t alto) {
        auto* im = xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, raiz_, x, y, ancho, alto, ~0u), nullptr);
        std::vector<std::uint32_t> r;
        if (im && static_cast<std::size_t>(xcb_get_image_data_length(im)) == std::size_t{ancho} * alto * 4) {
            const auto* d = xcb_get_image_data(im);
            r.resize(std::size_t{ancho} * alto);
            for (std::size_t i = 0; i < r.size(); ++i) {
                std::memcpy(&r[i], d + i * 4, 4);
                r[i] &= 0xFFFFFF;
            }
        }
        std::free(im);
        return r;
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t raiz_ = XCB_NONE;
};

}  // namespace apoyo_x11
