// The tray icon through AppIndicator (StatusNotifierItem): the desktop's panel draws it and opens
// its menu. The protocol has no separate tooltip or left-click signal as the library exposes it:
// the tooltip is the indicator's title, and the secondary activation (middle click) opens the
// application like the "abrir" entry; every other click opens the menu.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <optional>
#include <map>
#include <memory>

#include "app/bandeja.hpp"
#include "app/gtk/bandeja_gtk.hpp"
#include "nucleo/diag.hpp"

namespace app {

namespace {

namespace fs = std::filesystem;

// The application's mark, drawn by the panel from an icon theme folder of our own. A PNG drawn
// here rather than an SVG: where no panel hosts the indicator the status icon is drawn in this
// process, and an SVG would load the SVG renderer (megabytes of relocated code) for one icon.
constexpr const char* kNombreIcono = "vornelle-kestrun-bandeja";
constexpr int kLadoIcono = 64;

bool dibujar_icono(const fs::path& destino) {
    cairo_surface_t* sup = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kLadoIcono, kLadoIcono);
    cairo_t* cr = cairo_create(sup);
    // A dark square with rounded corners (radius 16)...
    const double r = 16, l = kLadoIcono;
    cairo_new_sub_path(cr);
    cairo_arc(cr, l - r, r, r, -G_PI / 2, 0);
    cairo_arc(cr, l - r, l - r, r, 0, G_PI / 2);
    cairo_arc(cr, r, l - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 7 / 255.0, 8 / 255.0, 15 / 255.0);
    cairo_fill(cr);
    // ...and the V, orange to violet corner to corner of its own box.
    cairo_move_to(cr, 14, 16);
    cairo_line_to(cr, 23, 16);
    cairo_line_to(cr, 32, 38);
    cairo_line_to(cr, 41, 16);
    cairo_line_to(cr, 50, 16);
    cairo_line_to(cr, 37, 48);
    cairo_line_to(cr, 27, 48);
    cairo_close_path(cr);
    cairo_pattern_t* degradado = cairo_pattern_create_linear(14, 16, 50, 48);
    cairo_pattern_add_color_stop_rgb(degradado, 0, 1.0, 0x90 / 255.0, 0);
    cairo_pattern_add_color_stop_rgb(degradado, 1, 0xb0 / 255.0, 0x6b / 255.0, 1.0);
    cairo_set_source(cr, degradado);
    cairo_fill(cr);
    cairo_pattern_destroy(degradado);
    cairo_destroy(cr);
    // Written aside and renamed: a panel reading the folder never sees half an image.
    fs::path tmp = destino;
    tmp += ".tmp";
    bool ok = cairo_surface_write_to_png(sup, tmp.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sup);
    std::error_code ec;
    if (ok) fs::rename(tmp, destino, ec);
    if (!ok || ec) fs::remove(tmp, ec);
    return ok && !ec;
}

std::optional<fs::path> carpeta_icono() {
    const char* base = g_get_user_runtime_dir();
    fs::path carpeta = fs::path(base ? base : g_get_tmp_dir()) / "vornelle-kestrun";
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    // An SVG left by an earlier version would be picked before the PNG.
    fs::remove(carpeta / (std::string(kNombreIcono) + ".svg"), ec);
    if (!dibujar_icono(carpeta / (std::string(kNombreIcono) + ".png"))) return std::nullopt;
    return carpeta;
}

void agregar_a_busqueda_de_iconos(const fs::path& carpeta) {
    GtkIconTheme* tema = gtk_icon_theme_get_default();
    if (!tema) return;
    gchar** rutas = nullptr;
    gint n = 0;
    gtk_icon_theme_get_search_path(tema, &rutas, &n);
    bool esta = false;
    for (gint k = 0; k < n && !esta; ++k) esta = g_strcmp0(rutas[k], carpeta.c_str()) == 0;
    g_strfreev(rutas);
    if (!esta) gtk_icon_theme_append_search_path(tema, carpeta.c_str());
}

class IconoGtk final : public bandeja::Icono {
public:
    ~IconoGtk() override {
        for (auto& [id, i] : iconos_) {
            if (i->indicador) g_object_unref(i->indicador);
        }
    }

    nucleo::Resultado<void> crear(Config c) override {
        if (iconos_.count(c.id)) return nucleo::fallo(fmt::format("ya hay un icono «{}» en la bandeja", c.id));
        auto i = std::make_unique<Instancia>();
        i->config = std::move(c);
        auto carpeta = carpeta_icono();
        // Where no panel hosts the indicator, the library falls back to a status icon and looks
        // for our folder in the theme's search path with a loop that runs past the end of that
        // list when the folder is missing from it. With the folder already there it stops at it.
        if (carpeta) gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), carpeta->c_str());
        i->indicador = app_indicator_new(i->config.id.c_str(), carpeta ? kNombreIcono : "applications-games",
                                         APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        if (!i->indicador) return nucleo::fallo("no se ha podido crear el icono de la bandeja");
        if (carpeta) {
            // Without a tray host on the bus the library falls back to a status icon and looks for
            // this folder in the default theme's search path, reading past the end of that list
            // when it is not there: it must be found.
            agregar_a_busqueda_de_iconos(*carpeta);
            app_indicator_set_icon_theme_path(i->indicador, carpeta->c_str());
        }
        app_indicator_set_title(i->indicador, i->config.tooltip.c_str());
        app_indicator_set_status(i->indicador, APP_INDICATOR_STATUS_ACTIVE);
        Instancia* p = i.get();
        iconos_.emplace(p->config.id, std::move(i));
        if (!poner_menu(p->config.id, p->config.menu)) {
            iconos_.erase(p->config.id);
            return nucleo::fallo("no se ha podido crear el menú de la bandeja");
        }
        return nucleo::hecho();
    }

    bool poner_menu(std::string_view id, const std::vector<bandeja::Entrada>& menu) override {
        Instancia* i = buscar(id);
        if (!i) return false;
        GtkWidget* m = gtk_menu_new();
        if (!m) return false;
        i->elementos.clear();
        GtkWidget* abrir = nullptr;
        for (const auto& e : menu) {
            GtkWidget* item = e.separador ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(e.texto.c_str());
            if (!e.separador) {
                auto* datos = new Elegido{i, e.id};  // freed with the item's signal
                g_signal_connect_data(item, "activate", G_CALLBACK(&IconoGtk::al_activar), datos,
                                      [](gpointer d, GClosure*) { delete static_cast<Elegido*>(d); }, GConnectFlags(0));
                i->elementos[e.id] = item;
                if (e.id == "abrir") abrir = item;
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(m), item);
            gtk_widget_show(item);
        }
        g_signal_connect(m, "show", G_CALLBACK(&IconoGtk::al_mostrar), i);
        app_indicator_set_menu(i->indicador, GTK_MENU(m));
        if (abrir) app_indicator_set_secondary_activate_target(i->indicador, abrir);
        i->menu = m;
        return true;
    }

    bool poner_tooltip(std::string_view id, const std::string& texto) override {
        Instancia* i = buscar(id);
        if (!i) return false;
        app_indicator_set_title(i->indicador, texto.c_str());
        return true;
    }

    bool poner_texto(std::string_view id, std::string_view entrada, const std::string& texto) override {
        Instancia* i = buscar(id);
        if (!i) return false;
        auto it = i->elementos.find(std::string(entrada));
        if (it == i->elementos.end()) return false;
        gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), texto.c_str());
        return true;
    }

private:
    struct Instancia {
        Config config;
        AppIndicator* indicador = nullptr;
        GtkWidget* menu = nullptr;  // owned by the indicator
        std::map<std::string, GtkWidget*> elementos;
    };
    struct Elegido {
        Instancia* instancia;
        std::string id;
    };

    Instancia* buscar(std::string_view id) {
        auto it = iconos_.find(std::string(id));
        return it == iconos_.end() ? nullptr : it->second.get();
    }

    static void al_activar(GtkMenuItem*, gpointer datos) {
        auto* e = static_cast<Elegido*>(datos);
        if (e->instancia->config.al_elegir) e->instancia->config.al_elegir(e->id);
    }

    static void al_mostrar(GtkWidget*, gpointer datos) {
        auto* i = static_cast<Instancia*>(datos);
        if (i->config.al_abrir_menu) i->config.al_abrir_menu();
    }

    std::map<std::string, std::unique_ptr<Instancia>> iconos_;
};

}  // namespace

std::shared_ptr<bandeja::Icono> crear_icono_gtk() { return std::make_shared<IconoGtk>(); }

}  // namespace app
