#include "app/gtk/shell_gtk.hpp"

#include "app/aplicacion.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <string_view>
#include <thread>

#include "app/gtk/instancia.hpp"
#include "app/gtk/prueba_ventana.hpp"
#include "app/gtk/respuestas_gtk.hpp"
#include "app/proxy_externo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/conexiones_x.hpp"
#include "plataforma/idioma.hpp"

// Xlib's own header is left out: its macros (None, Status, Bool...) would reach every line below.
struct _XDisplay;
extern "C" int (*XSetIOErrorHandler(int (*)(_XDisplay*)))(_XDisplay*);

namespace app {

namespace {

// The application's views keep the engine's own user agent, with the application's name after
// it. The page learns the system and what this build offers from the native side
// (`sistema_info`), so the agent never poses as another system.
constexpr const char* kAplicacionAgente = "VornelleKestrun";

// The application page's web process: above half of this it starts dropping caches, above
// three quarters it collects everything it can: a page that keeps growing all day in the tray is
// trimmed by the engine itself. The main view with a library of 500 games stays under the limit
// (perf/arranque.sh). The engine measures the process by reading its whole memory map, which for
// this page takes a few milliseconds of a processor each time. Every 30 s that was still a fifth
// of what the application spends at rest in the tray; the page grows only while the user browses
// it, and two minutes is soon enough to notice.
constexpr guint kLimiteMemoriaWebMiB = 200;
constexpr double kUmbralConservador = 0.5;
constexpr double kUmbralEstricto = 0.75;
constexpr double kSondeoMemoriaSegundos = 120;
constexpr const char* kDatoVista = "kestrun-vista";  // an embedded view's own record, on its widget

template <class T>
struct Liberar {
    void operator()(T* p) const { g_object_unref(p); }
};

// A file part (esquemas::Tramo) as a GIO stream: the web engine pulls a clip from the custom
// scheme a piece at a time instead of the shell holding all of it. GIO runs the reads on its
// own worker thread, one at a time.
struct FlujoTramo {
    GInputStream padre;
    std::shared_ptr<esquemas::Tramo>* tramo;
};
struct FlujoTramoClass {
    GInputStreamClass padre;
};
G_DEFINE_TYPE(FlujoTramo, flujo_tramo, G_TYPE_INPUT_STREAM)

gssize flujo_tramo_leer(GInputStream* flujo, void* destino, gsize n, GCancellable*, GError** error) {
    auto& tramo = *reinterpret_cast<FlujoTramo*>(flujo)->tramo;
    auto leidos = tramo ? tramo->leer(static_cast<char*>(destino), n) : std::optional<std::size_t>(0);
    if (!leidos) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the file stopped being readable");
        return -1;
    }
    return static_cast<gssize>(*leidos);
}

gboolean flujo_tramo_cerrar(GInputStream* flujo, GCancellable*, GError**) {
    reinterpret_cast<FlujoTramo*>(flujo)->tramo->reset();
    return TRUE;
}

void flujo_tramo_finalizar(GObject* o) {
    delete reinterpret_cast<FlujoTramo*>(o)->tramo;
    G_OBJECT_CLASS(flujo_tramo_parent_class)->finalize(o);
}

void flujo_tramo_class_init(FlujoTramoClass* clase) {
    G_OBJECT_CLASS(clase)->finalize = flujo_tramo_finalizar;
    G_INPUT_STREAM_CLASS(clase)->read_fn = flujo_tramo_leer;
    G_INPUT_STREAM_CLASS(clase)->close_fn = flujo_tramo_cerrar;
}

void flujo_tramo_init(FlujoTramo* f) { f->tramo = new std::shared_ptr<esquemas::Tramo>(); }

GInputStream* flujo_de_tramo(std::shared_ptr<esquemas::Tramo> tramo) {
    auto* f = static_cast<FlujoTramo*>(g_object_new(flujo_tramo_get_type(), nullptr));
    *f->tramo = std::move(tramo);
    return G_INPUT_STREAM(f);
}

class ShellGtk;

// The application the X server's loss is reported to: Xlib's handler carries no context, and
// there is one GTK display per process.
std::atomic<Aplicacion*> aplicacion_de_la_pantalla{nullptr};

// Xlib ends the process once this returns, and GTK cannot go on without its display: what must be
// kept is kept first, the user is told, and the process ends.
std::atomic<bool> pantalla_ya_perdida{false};

int al_perder_pantalla(_XDisplay*) {
    // A thread may meet the loss while it closes or sets up a connection of its own, under the
    // lock the others need to close theirs while the recording is finished.
    plataforma::soltar_apertura_x();
    // Every Xlib connection of the process meets the loss, each on its own thread: the first one
    // keeps what must be kept, and the others wait for it (bounded) instead of ending the process
    // in the middle of that.
    if (pantalla_ya_perdida.exchange(true)) {
        for (int i = 0; i < 300; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        _exit(1);
    }
    if (auto* a = aplicacion_de_la_pantalla.exchange(nullptr)) a->pantalla_perdida();
    std::fflush(nullptr);
    _exit(1);
}

struct VentanaGtk {
    ShellGtk* shell = nullptr;
    std::string etiqueta;
    ConfigVentana config;
    GtkWidget* ventana = nullptr;
    WebKitWebView* vista = nullptr;
    bool propia = true;  // shows the application's own pages (bridge and events)
    std::string documento;  // the address of the document the view last committed
    GdkWindowState estado{};
    OyenteVentana oyente;
    int ancho = 0, alto = 0;  // last size reported, to tell a resize from a move
    GtkWidget* capa = nullptr;  // the overlay the window's views sit in
    bool vista_dormida = false;  // the view was hidden because the window was minimised
    bool sala_3d = false;  // the aim trainer's room is shown: GPU compositing, pointer lock allowed
    // A view made with crear_vista: the window it is in, and its filters when third-party.
    std::string padre;
    ConfigVista config_vista;
};

// The page reads the desktop's languages from the locale variables, as the native side does: the
// engine would take them from the C library's active locale instead, which falls back to "C"
// when the user's locale is not generated, and the two sides would then speak different languages.
void poner_idiomas(WebKitWebContext* contexto) {
    std::vector<std::string> idiomas = plataforma::idiomas_preferidos();
    if (idiomas.empty()) return;
    std::vector<const gchar*> lista;
    for (const auto& i : idiomas) lista.push_back(i.c_str());
    lista.push_back(nullptr);
    webkit_web_context_set_preferred_languages(contexto, lista.data());
}

class ShellGtk final : public Shell {
public:
    ShellGtk() {
        // While the aim trainer's room is shown the view paints on the GPU. The engine's painting
        // threads share the GL driver with WebGL, which software drivers (Mesa's, on machines
        // without a GPU driver) do not survive: painting stays on the web process's own thread,
        // unless the user chose otherwise. The rest of the application paints on the processor.
        setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", 0);
        contexto_ = contexto_propio();
        poner_idiomas(contexto_);
        webkit_web_context_register_uri_scheme(contexto_, kEsquemaApp, &ShellGtk::al_pedir_recurso, this, nullptr);
        auto* seguridad = webkit_web_context_get_security_manager(contexto_);
        webkit_security_manager_register_uri_scheme_as_secure(seguridad, kEsquemaApp);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(seguridad, kEsquemaApp);
        prueba_ = crear_prueba_ventana(*this, [this] { return remoto_ != nullptr; }, [this] { return app_; });
    }

    ~ShellGtk() override {
        aplicacion_de_la_pantalla = nullptr;
        vistas_.clear();  // their widgets go with their windows
        for (auto& [k, v] : ventanas_)
            if (v->ventana) gtk_widget_destroy(v->ventana);
        ventanas_.clear();
        g_clear_handle_id(&soltar_remoto_, g_source_remove);
        g_object_unref(contexto_);
        if (remoto_) g_object_unref(remoto_);
        proxy_.reset();
    }

    // The dark theme's styles take some forty milliseconds to parse. The first window's page starts
    // loading before they are: its web process boots meanwhile. Every window and dialog is built
    // after it.
    void preferir_tema_oscuro() {
        if (tema_oscuro_) return;
        tema_oscuro_ = true;
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    }

    // The application's pages are one document that lives all day in the tray: no page cache, the
    // engine's smallest caches, and a web process that gives memory back by itself once it grows
    // past what that page needs. It is never killed for its size: the page would be lost.
    static WebKitWebContext* contexto_propio() {
        WebKitMemoryPressureSettings* presion = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_memory_limit(presion, kLimiteMemoriaWebMiB);
        // Each threshold is checked against the other as it is set: the higher one goes first.
        webkit_memory_pressure_settings_set_strict_threshold(presion, kUmbralEstricto);
        webkit_memory_pressure_settings_set_conservative_threshold(presion, kUmbralConservador);
        webkit_memory_pressure_settings_set_kill_threshold(presion, 0);
        webkit_memory_pressure_settings_set_poll_interval(presion, kSondeoMemoriaSegundos);
        auto* c = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", presion, nullptr));
        webkit_memory_pressure_settings_free(presion);
        webkit_web_context_set_cache_model(c, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        // The pages' processes hand their freed heap back (extension_web.c). Without the folder
        // the pages work the same, only larger.
        std::error_code error;
        const auto programa = std::filesystem::read_symlink("/proc/self/exe", error);
        const auto extensiones = programa.parent_path() / "extensiones_web";
        if (!error && std::filesystem::is_directory(extensiones, error))
            webkit_web_context_set_web_extensions_directory(c, extensiones.c_str());
        return c;
    }

    // Outside pages (the chat services) get their context, and with it their own network process,
    // only when the first one is shown; the context goes when the last one closes. The services
    // keep their sign-in between runs in a folder of their own; the context never sees the
    // application's schemes, scripts or bridge.
    WebKitWebContext* contexto_remoto() {
        g_clear_handle_id(&soltar_remoto_, g_source_remove);
        if (remoto_) return remoto_;
        // Every request of an outside page leaves through the proxy, which keeps them off this
        // machine and the local network; without it no outside page is shown at all.
        if (!proxy_) {
            auto proxy = proxy_externo::Proxy::abrir();
            if (!proxy) {
                nucleo::diag("shell", "{}", proxy.mensaje());
                return nullptr;
            }
            proxy_ = std::move(*proxy);
        }
        if (auto datos = nucleo::carpeta_datos()) {
            const std::string base = (*datos / "chats-web").string();
            const std::string cache = (*datos / "chats-web" / "cache").string();
            WebKitWebsiteDataManager* gestor = webkit_website_data_manager_new(
                "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
            remoto_ = webkit_web_context_new_with_website_data_manager(gestor);
            g_object_unref(gestor);
        } else {
            remoto_ = webkit_web_context_new_ephemeral();
        }
        WebKitNetworkProxySettings* red = webkit_network_proxy_settings_new(proxy_->direccion().c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(remoto_),
                                                               WEBKIT_NETWORK_PROXY_MODE_CUSTOM, red);
        webkit_network_proxy_settings_free(red);
        if (prueba_) {
            prueba_->preparar_contexto_externo(remoto_);
            prueba_->contexto_externo(true);
        }
        return remoto_;
    }

    static void al_destruir_remota(GtkWidget*, gpointer datos) {
        auto* yo = static_cast<ShellGtk*>(datos);
        if (yo->remotas_ > 0) --yo->remotas_;
        if (yo->remotas_ > 0 || !yo->remoto_ || yo->soltar_remoto_) return;
        // Out of the view's own destruction: the engine lets go of the view first.
        yo->soltar_remoto_ = g_idle_add(
            [](gpointer p) -> gboolean {
                auto* yo = static_cast<ShellGtk*>(p);
                yo->soltar_remoto_ = 0;
                if (yo->remotas_ == 0 && yo->remoto_) {
                    g_clear_object(&yo->remoto_);
                    yo->proxy_.reset();
                    if (yo->prueba_) yo->prueba_->contexto_externo(false);
                }
                return G_SOURCE_REMOVE;
            },
            yo);
    }

    void vincular(Aplicacion* a) override {
        app_ = a;
        aplicacion_de_la_pantalla = a;
    }
    bool motor_web_presente() override { return true; }

    bool preguntar(const std::string& titulo, const std::string& texto) override {
        preferir_tema_oscuro();
        GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_YES_NO,
                                              "%s", texto.c_str());
        gtk_window_set_title(GTK_WINDOW(d), titulo.c_str());
        int r = gtk_dialog_run(GTK_DIALOG(d));
        gtk_widget_destroy(d);
        return r == GTK_RESPONSE_YES;
    }

    nucleo::Resultado<std::optional<std::string>> elegir_archivo(const DialogoArchivo& pedido) override {
        using Respuesta = nucleo::Resultado<std::optional<std::string>>;
        const DialogoArchivo d = carpetas_.con_inicio(pedido);
        auto promesa = std::make_shared<std::promise<Respuesta>>();
        auto futuro = promesa->get_future();
        en_hilo_principal([this, d, promesa] {
            if (auto guion = prueba_ ? prueba_->dialogo(d.titulo, d.filtro) : std::nullopt)
                return promesa->set_value(dialogo_guionizado(d, *guion));
            GtkFileChooserNative* dialogo = gtk_file_chooser_native_new(
                d.titulo.c_str(), nullptr,
                d.carpeta  ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                : d.guardar ? GTK_FILE_CHOOSER_ACTION_SAVE
                            : GTK_FILE_CHOOSER_ACTION_OPEN,
                nullptr, nullptr);
            GtkFileChooser* selector = GTK_FILE_CHOOSER(dialogo);
            if (!d.inicio.empty()) gtk_file_chooser_set_current_folder(selector, d.inicio.c_str());
            if (d.guardar && !d.carpeta) {
                gtk_file_chooser_set_do_overwrite_confirmation(selector, TRUE);
                if (!d.nombre.empty()) gtk_file_chooser_set_current_name(selector, d.nombre.c_str());
            }
            if (!d.carpeta && !d.extensiones.empty()) {
                GtkFileFilter* filtro = gtk_file_filter_new();
                gtk_file_filter_set_name(filtro, d.filtro.c_str());
                for (const auto& e : d.extensiones) gtk_file_filter_add_pattern(filtro, ("*." + e).c_str());
                gtk_file_chooser_add_filter(selector, filtro);  // takes the filter
            }
            Respuesta r = std::optional<std::string>{};
            if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialogo)) == GTK_RESPONSE_ACCEPT) {
                if (char* ruta = gtk_file_chooser_get_filename(selector)) {
                    r = std::optional<std::string>(ruta);
                    g_free(ruta);
                } else {
                    r = nucleo::fallo("the selected location is not a file path");
                }
            }
            g_object_unref(dialogo);
            promesa->set_value(std::move(r));
        });
        // The user may take their time; a loop that ends meanwhile drops the request.
        if (futuro.wait_for(std::chrono::hours(1)) != std::future_status::ready)
            return nucleo::fallo("the file dialog did not answer");
        try {
            auto r = futuro.get();
            if (r && *r) carpetas_.elegida(d, **r);
            return r;
        } catch (const std::future_error&) {
            return std::optional<std::string>{};
        }
    }

    // The window test's dialog: the toolkit's own chooser with the same action and filter, which
    // selects the scripted file and accepts once it is on screen.
    static nucleo::Resultado<std::optional<std::string>> dialogo_guionizado(const DialogoArchivo& d,
                                                                           const std::string& ruta) {
        GtkWidget* w = gtk_file_chooser_dialog_new(
            d.titulo.c_str(), nullptr,
            d.carpeta  ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
            : d.guardar ? GTK_FILE_CHOOSER_ACTION_SAVE
                        : GTK_FILE_CHOOSER_ACTION_OPEN,
            "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* selector = GTK_FILE_CHOOSER(w);
        if (!d.carpeta && !d.extensiones.empty()) {
            GtkFileFilter* filtro = gtk_file_filter_new();
            gtk_file_filter_set_name(filtro, d.filtro.c_str());
            for (const auto& e : d.extensiones) gtk_file_filter_add_pattern(filtro, ("*." + e).c_str());
            gtk_file_chooser_add_filter(selector, filtro);
        }
        gtk_file_chooser_set_filename(selector, ruta.c_str());
        // The chooser swallows an accept while it is still reading the folder that holds the file
        // (it has nothing selected yet), which a loaded machine makes likely: so it is asked again
        // until it takes it, as a user would click again.
        guint aceptar = 0;
        g_signal_connect(w, "map", G_CALLBACK(+[](GtkWidget* v, gpointer fuente) {
                             auto* id = static_cast<guint*>(fuente);
                             if (*id) return;
                             *id = g_timeout_add(50, +[](gpointer v) -> gboolean {
                                 gtk_dialog_response(GTK_DIALOG(v), GTK_RESPONSE_ACCEPT);
                                 return G_SOURCE_CONTINUE;
                             }, v);
                         }),
                         &aceptar);
        nucleo::Resultado<std::optional<std::string>> r = std::optional<std::string>{};
        const int respuesta = gtk_dialog_run(GTK_DIALOG(w));
        if (aceptar) g_source_remove(aceptar);
        if (respuesta == GTK_RESPONSE_ACCEPT) {
            if (char* elegida = gtk_file_chooser_get_filename(selector)) {
                r = std::optional<std::string>(elegida);
                g_free(elegida);
            } else {
                r = nucleo::fallo("the selected location is not a file path");
            }
        }
        gtk_widget_destroy(w);
        return r;
    }

    void abrir_direccion(const std::string& url) override {
        // The opener may take a moment to say it failed: never on the main thread.
        nucleo::lanzar_bloqueante("abrir_direccion", [url] {
            if (auto r = plataforma::acciones()->abrir(url); !r) nucleo::diag("shell", "{}", r.mensaje());
        });
    }

    bool reclamar_instancia(std::function<void()> al_repetir) override {
        if (prueba_) al_repetir = prueba_->envolver_repeticion(std::move(al_repetir));
        return reclamar_instancia_gtk(std::move(al_repetir));
    }

    nucleo::Resultado<void> crear_ventana(const ConfigVentana& c) override {
        if (ventanas_.count(c.etiqueta))
            return nucleo::fallo(fmt::format("a window with label `{}` already exists", c.etiqueta));
        auto v = std::make_unique<VentanaGtk>();
        v->shell = this;
        v->etiqueta = c.etiqueta;
        v->config = c;
        v->propia = !c.url_remota;
        if (!v->propia && !c.sin_pagina && !contexto_remoto())
            return nucleo::fallo("outside pages cannot be shown: their proxy did not start");

        // The page's load starts before the window is built around its view: the web process
        // boots while this thread builds the window and the rest of the start-up goes on.
        v->config_vista.navegacion_permitida = c.navegacion_permitida;
        if (!c.sin_pagina) {
            crear_web(v.get(), c.vista, c.etiqueta);
            cargar(v.get(), c.url_remota, c.pagina);
        }
        preferir_tema_oscuro();

        // An overlay is a popup: on X11 the window manager leaves it alone (override-redirect),
        // so it keeps its place over a full-screen game and never gets a frame or the focus.
        v->ventana = gtk_window_new(c.superpuesta ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
        GtkWindow* w = GTK_WINDOW(v->ventana);
        if (c.superpuesta) preparar_superpuesta(v.get());
        gtk_window_set_title(w, c.titulo.c_str());
        gtk_window_set_decorated(w, c.decorada);
        gtk_window_set_default_size(w, c.ancho, c.alto);
        if (c.ancho_minimo > 0 || c.alto_minimo > 0) {
            GdkGeometry g{};
            g.min_width = c.ancho_minimo;
            g.min_height = c.alto_minimo;
            gtk_window_set_geometry_hints(w, nullptr, &g, GDK_HINT_MIN_SIZE);
        }
        if (c.x && c.y) gtk_window_move(w, *c.x, *c.y);
        else gtk_window_set_position(w, GTK_WIN_POS_CENTER);
        if (c.maximizada) gtk_window_maximize(w);
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            css, c.superpuesta ? "window { background-color: rgba(0,0,0,0); }" : "window { background-color: rgb(7,8,15); }", -1,
            nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(v->ventana), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        v->capa = gtk_overlay_new();
        g_signal_connect(v->capa, "get-child-position", G_CALLBACK(&ShellGtk::sitio_de_vista), nullptr);
        if (v->vista) gtk_container_add(GTK_CONTAINER(v->capa), GTK_WIDGET(v->vista));
        gtk_container_add(GTK_CONTAINER(w), v->capa);
        gtk_widget_show(v->capa);

        g_signal_connect(v->ventana, "delete-event", G_CALLBACK(&ShellGtk::al_cerrar), v.get());
        g_signal_connect(v->ventana, "window-state-event", G_CALLBACK(&ShellGtk::al_cambiar_estado), v.get());
        g_signal_connect(v->ventana, "configure-event", G_CALLBACK(&ShellGtk::al_configurar), v.get());
        g_signal_connect(v->ventana, "focus-in-event", G_CALLBACK(&ShellGtk::al_enfocar), v.get());
        if (v->vista) gtk_widget_show(GTK_WIDGET(v->vista));
        if (c.superpuesta) {
            gtk_widget_realize(v->ventana);
            sin_clics(v->ventana);
        }
        if (c.visible) gtk_widget_show(v->ventana);
        else gtk_widget_realize(v->ventana);
        ventanas_.emplace(c.etiqueta, std::move(v));
        return nucleo::hecho();
    }

    // Transparent where the page draws nothing when the screen composites windows; otherwise the
    // window shows the page's own background, and being only the box's size, covers nothing more.
    static void preparar_superpuesta(VentanaGtk* v) {
        GtkWindow* w = GTK_WINDOW(v->ventana);
        GdkScreen* pantalla = gtk_widget_get_screen(v->ventana);
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(pantalla); rgba && gdk_screen_is_composited(pantalla)) {
            gtk_widget_set_visual(v->ventana, rgba);
            gtk_widget_set_app_paintable(v->ventana, TRUE);
            if (v->vista) {
                GdkRGBA nada{0, 0, 0, 0};
                webkit_web_view_set_background_color(v->vista, &nada);
            }
        }
        gtk_window_set_accept_focus(w, FALSE);
        gtk_window_set_keep_above(w, TRUE);
        gtk_window_set_skip_taskbar_hint(w, TRUE);
        gtk_window_set_skip_pager_hint(w, TRUE);
    }

    // An empty input shape: every click goes through to the game under it.
    static void sin_clics(GtkWidget* ventana) {
        GdkWindow* g = gtk_widget_get_window(ventana);
        if (!g) return;
        cairo_region_t* vacia = cairo_region_create();
        gdk_window_input_shape_combine_region(g, vacia, 0, 0);
        cairo_region_destroy(vacia);
    }

    // An application page's document goes with its load. Asked of the scheme, it would be answered
    // on this thread, which the engine keeps busy for the first hundred milliseconds or so of the
    // navigation, and the brand the document draws by itself would paint that much later. Such a
    // load has no response headers, so the document carries its policy. The page's other files,
    // and a reload, come through the scheme.
    void cargar(VentanaGtk* v, const std::optional<std::string>& url_remota, const std::string& pagina) {
        const std::string url = url_remota ? *url_remota : std::string(kOrigenApp) + "/" + pagina;
        if (v->propia && app_ && pagina.find_first_of("?#") == std::string::npos) {
            RecursoServido s = app_->servir("/" + pagina);
            std::optional<std::string> documento;
            if (s.estado == 200 && s.politica) documento = documento_con_politica(s.cuerpo, *s.politica);
            if (documento) {
                GBytes* bytes = g_bytes_new(documento->data(), documento->size());
                webkit_web_view_load_bytes(v->vista, bytes, "text/html", "UTF-8", url.c_str());
                g_bytes_unref(bytes);
                return;
            }
        }
        webkit_web_view_load_uri(v->vista, url.c_str());
    }

    // The web view of a window or of a view inside one: the application's context with the
    // bridge, the start script and the navigation guard, or the remote pages' context with none
    // of them.
    void crear_web(VentanaGtk* v, const std::optional<std::string>& vista, const std::string& etiqueta) {
        if (v->propia) {
            WebKitUserContentManager* contenido = webkit_user_content_manager_new();
            std::string guion = app_ ? app_->guion_inicial(vista, etiqueta) : std::string();
            // Only documents of the application's origin get the script; the script checks too.
            const std::string patron = std::string(kOrigenApp) + "/*";
            const char* permitidos[] = {patron.c_str(), nullptr};
            WebKitUserScript* s = webkit_user_script_new(guion.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, permitidos,
                                                         nullptr);
            webkit_user_content_manager_add_script(contenido, s);
            webkit_user_script_unref(s);
            webkit_user_content_manager_register_script_message_handler_with_reply(contenido, "kestrun", nullptr);
            webkit_user_content_manager_register_script_message_handler_with_reply(contenido, "kestrun_ventana", nullptr);
            g_signal_connect(contenido, "script-message-with-reply-received::kestrun", G_CALLBACK(&ShellGtk::al_mensaje),
                             v);
            g_signal_connect(contenido, "script-message-with-reply-received::kestrun_ventana",
                             G_CALLBACK(&ShellGtk::al_mensaje_ventana), v);
            v->vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_,
                                                    "user-content-manager", contenido, nullptr));
            g_object_unref(contenido);
        } else {
            v->vista = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(contexto_remoto()));
            ++remotas_;
            g_signal_connect(v->vista, "destroy", G_CALLBACK(&ShellGtk::al_destruir_remota), this);
        }

        WebKitSettings* ajustes = webkit_web_view_get_settings(v->vista);
        if (v->propia) {
            webkit_settings_set_user_agent_with_application_details(ajustes, kAplicacionAgente, nullptr);
            // One page that never navigates: nothing to go back to.
            webkit_settings_set_enable_page_cache(ajustes, FALSE);
            // A page of plain boxes and text: painted by the processor, no GPU compositing of layers.
            webkit_settings_set_hardware_acceleration_policy(ajustes, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        }
        webkit_settings_set_enable_developer_extras(ajustes, std::getenv("KESTRUN_DEPURAR_WEB") != nullptr);
        GdkRGBA fondo{7 / 255.0, 8 / 255.0, 15 / 255.0, 1.0};
        webkit_web_view_set_background_color(v->vista, &fondo);
        g_signal_connect(v->vista, "load-changed", G_CALLBACK(&ShellGtk::al_cargar), v);
        g_signal_connect(v->vista, "permission-request", G_CALLBACK(&ShellGtk::al_pedir_permiso), v);
        g_signal_connect(v->vista, "decide-policy",
                         G_CALLBACK(v->propia ? &ShellGtk::al_decidir : &ShellGtk::al_decidir_remota), v);
    }

    nucleo::Resultado<void> crear_vista(std::string_view ventana, const ConfigVista& c) override {
        VentanaGtk* w = buscar(ventana);
        if (!w || !w->capa) return nucleo::fallo(fmt::format("window not found: {}", ventana));
        if (ventanas_.count(c.etiqueta) || vistas_.count(c.etiqueta))
            return nucleo::fallo(fmt::format("a webview with label `{}` already exists", c.etiqueta));
        auto v = std::make_unique<VentanaGtk>();
        v->shell = this;
        v->etiqueta = c.etiqueta;
        v->padre = std::string(ventana);
        v->config_vista = c;
        v->propia = !c.url_remota;
        if (!v->propia && !contexto_remoto())
            return nucleo::fallo("outside pages cannot be shown: their proxy did not start");
        crear_web(v.get(), c.vista, c.etiqueta);
        GtkWidget* wv = GTK_WIDGET(v->vista);
        gtk_widget_set_halign(wv, GTK_ALIGN_START);
        gtk_widget_set_valign(wv, GTK_ALIGN_START);
        g_object_set_data(G_OBJECT(wv), kDatoVista, v.get());
        gtk_overlay_add_overlay(GTK_OVERLAY(w->capa), wv);
        colocar_vista(v.get());
        cargar(v.get(), c.url_remota, c.pagina);
        gtk_widget_show(wv);
        vistas_.emplace(c.etiqueta, std::move(v));
        return nucleo::hecho();
    }

    std::vector<std::string> vistas() override {
        std::vector<std::string> r;
        for (const auto& [k, v] : vistas_) r.push_back(k);
        return r;
    }

    nucleo::Resultado<void> operar_vista(std::string_view etiqueta, std::string_view op, const Json& a) override {
        auto it = vistas_.find(std::string(etiqueta));
        if (it == vistas_.end()) return nucleo::fallo(fmt::format("webview not found: {}", etiqueta));
        VentanaGtk* v = it->second.get();
        GtkWidget* wv = GTK_WIDGET(v->vista);
        auto numero = [&](const char* k) { return a.is_object() && a.contains(k) && a[k].is_number() ? a[k].get<double>() : 0.0; };
        if (op == "set_position") {
            v->config_vista.x = numero("x");
            v->config_vista.y = numero("y");
            colocar_vista(v);
        } else if (op == "set_size") {
            v->config_vista.ancho = std::max(1.0, numero("width"));
            v->config_vista.alto = std::max(1.0, numero("height"));
            colocar_vista(v);
        } else if (op == "show") gtk_widget_show(wv);
        else if (op == "hide") gtk_widget_hide(wv);
        else if (op == "focus") gtk_widget_grab_focus(wv);
        else if (op == "mute") webkit_web_view_set_is_muted(v->vista, a.value("silencio", false));
        else if (op == "navigate") {
            // Through the engine, so the view's own navigation filter decides as for any other.
            if (a.is_object() && a.contains("url") && a["url"].is_string())
                webkit_web_view_load_uri(v->vista, a["url"].get<std::string>().c_str());
        } else if (op == "clear_data") {
            if (auto* datos = webkit_web_view_get_website_data_manager(v->vista))
                webkit_website_data_manager_clear(datos, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, nullptr, nullptr);
        } else if (op == "close") {
            gtk_widget_destroy(wv);
            vistas_.erase(it);
        } else {
            return nucleo::fallo(puente::texto_no_encontrado(fmt::format("plugin:webview|{}", op)));
        }
        return nucleo::hecho();
    }

    // ---- one origin's data out of the outside pages' context ----

    struct Borrado {
        AlBorrar fin;
        std::string host;
        WebKitWebsiteDataManager* gestor = nullptr;  // a reference of our own
        GList* todos = nullptr;
        GList* elegidos = nullptr;
        ~Borrado() {
            g_list_free(elegidos);
            g_list_free_full(todos, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
            if (gestor) g_object_unref(gestor);
        }
    };

    // The sites the engine groups data under are host names or the registrable domain above them.
    static bool del_host(std::string_view nombre, std::string_view host) {
        if (nombre.empty()) return false;
        if (nombre == host) return true;
        return host.size() > nombre.size() && host.ends_with(nombre) && host[host.size() - nombre.size() - 1] == '.';
    }

    static void al_quitar(GObject* o, GAsyncResult* r, gpointer d) {
        std::unique_ptr<Borrado> b(static_cast<Borrado*>(d));
        GError* e = nullptr;
        webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(o), r, &e);
        if (e) {
            std::string t = e->message ? e->message : "";
            g_error_free(e);
            return b->fin(nucleo::fallo(t));
        }
        b->fin(nucleo::hecho());
    }

    static void al_obtener(GObject* o, GAsyncResult* r, gpointer d) {
        std::unique_ptr<Borrado> b(static_cast<Borrado*>(d));
        GError* e = nullptr;
        b->todos = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(o), r, &e);
        if (e) {
            std::string t = e->message ? e->message : "";
            g_error_free(e);
            return b->fin(nucleo::fallo(t));
        }
        for (GList* l = b->todos; l; l = l->next) {
            const char* nombre = webkit_website_data_get_name(static_cast<WebKitWebsiteData*>(l->data));
            if (nombre && del_host(nombre, b->host)) b->elegidos = g_list_prepend(b->elegidos, l->data);
        }
        if (!b->elegidos) return b->fin(nucleo::hecho());
        WebKitWebsiteDataManager* gestor = b->gestor;
        GList* elegidos = b->elegidos;
        webkit_website_data_manager_remove(gestor, WEBKIT_WEBSITE_DATA_ALL, elegidos, nullptr, &ShellGtk::al_quitar, b.release());
    }

    // The services' sign-ins live in the outside pages' context whichever view asks. While no
    // outside page is shown that context is closed, and its folder is opened for the clearing.
    void borrar_datos_origen(std::string_view, const std::string& origen, AlBorrar fin) override {
        auto b = std::make_unique<Borrado>();
        b->fin = std::move(fin);
        // The engine keeps data under host names alone: an origin's port (and an IPv6 address's
        // brackets) are not part of them.
        if (GUri* u = g_uri_parse(origen.c_str(), G_URI_FLAGS_NONE, nullptr)) {
            if (const char* h = g_uri_get_host(u)) b->host = h;
            g_uri_unref(u);
        }
        if (b->host.empty()) return b->fin(nucleo::fallo(fmt::format("not an origin: {}", origen)));
        if (remoto_) {
            b->gestor = webkit_web_context_get_website_data_manager(remoto_);
            g_object_ref(b->gestor);
        } else if (auto datos = nucleo::carpeta_datos()) {
            const std::string base = (*datos / "chats-web").string();
            const std::string cache = (*datos / "chats-web" / "cache").string();
            b->gestor = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                                        cache.c_str(), nullptr);
        }
        // Without a folder the outside pages keep nothing between runs.
        if (!b->gestor) return b->fin(nucleo::hecho());
        WebKitWebsiteDataManager* gestor = b->gestor;
        webkit_website_data_manager_fetch(gestor, WEBKIT_WEBSITE_DATA_ALL, nullptr, &ShellGtk::al_obtener, b.release());
    }

    // An embedded view gets exactly the rectangle it was given. Left to the overlay, it would get
    // its natural size, which a page wider than the area (while it lays itself out) makes larger
    // than the area: a docked chat bar then covers the main page.
    static gboolean sitio_de_vista(GtkOverlay*, GtkWidget* hijo, GdkRectangle* sitio, gpointer) {
        auto* v = static_cast<VentanaGtk*>(g_object_get_data(G_OBJECT(hijo), kDatoVista));
        if (!v) return FALSE;
        // The margins place it: the widget takes them off what it is given.
        sitio->x = 0;
        sitio->y = 0;
        sitio->width = gtk_widget_get_margin_start(hijo) + std::max(1, static_cast<int>(std::lround(v->config_vista.ancho)));
        sitio->height = gtk_widget_get_margin_top(hijo) + std::max(1, static_cast<int>(std::lround(v->config_vista.alto)));
        return TRUE;
    }

    // The engine leaves compositing off for good when this is set to anything but "0" (even
    // empty), whatever a view's policy asks.
    static bool composicion_posible() {
        const char* e = std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE");
        return !e || std::string_view(e) == "0";
    }

    // Position through the margins of an overlay child aligned to the top left, size as its request.
    static void colocar_vista(VentanaGtk* v) {
        GtkWidget* wv = GTK_WIDGET(v->vista);
        const auto& c = v->config_vista;
        gtk_widget_set_margin_start(wv, std::max(0, static_cast<int>(std::lround(c.x))));
        gtk_widget_set_margin_top(wv, std::max(0, static_cast<int>(std::lround(c.y))));
        gtk_widget_set_size_request(wv, std::max(1, static_cast<int>(std::lround(c.ancho))),
                                    std::max(1, static_cast<int>(std::lround(c.alto))));
    }

    bool existe_ventana(std::string_view etiqueta) override { return buscar(etiqueta) != nullptr; }

    std::vector<std::string> ventanas() override {
        std::vector<std::string> r;
        for (const auto& [k, v] : ventanas_) r.push_back(k);
        return r;
    }

    nucleo::Resultado<Json> operar_ventana(std::string_view etiqueta, std::string_view op, const Json& a) override {
        VentanaGtk* v = buscar(etiqueta);
        if (!v) return nucleo::fallo(fmt::format("window not found: {}", etiqueta));
        GtkWindow* w = GTK_WINDOW(v->ventana);
        auto bandera = [&](GdkWindowState s) { return Json((v->estado & s) != 0); };
        auto valor_bool = [&](std::initializer_list<const char*> claves) {
            for (const char* k : claves)
                if (a.is_object() && a.contains(k) && a[k].is_boolean()) return a[k].get<bool>();
            return false;
        };
        if (op == "close") gtk_window_close(w);
        else if (op == "destroy") {
            // Taken down without asking its listener, and without ending the application: the
            // web view and its memory go with it.
            oir_destruccion(v);
            gtk_widget_destroy(v->ventana);
            return Json(nullptr);
        } else if (op == "minimize") gtk_window_iconify(w);
        else if (op == "unminimize") gtk_window_deiconify(w);
        else if (op == "set_title") {
            if (a.is_object() && a.contains("title") && a["title"].is_string())
                gtk_window_set_title(w, a["title"].get<std::string>().c_str());
        } else if (op == "navigate") {
            // Through the engine, so a third-party window's own filter decides as for any other.
            if (!v->propia && v->vista && a.is_object() && a.contains("url") && a["url"].is_string())
                webkit_web_view_load_uri(v->vista, a["url"].get<std::string>().c_str());
        } else if (op == "show") gtk_widget_show(v->ventana);
        else if (op == "hide") gtk_widget_hide(v->ventana);
        else if (op == "set_focus") gtk_window_present(w);
        else if (op == "set_position") {
            int f = gtk_widget_get_scale_factor(v->ventana);
            gtk_window_move(w, entero(a, "x") / f, entero(a, "y") / f);
        } else if (op == "set_size") {
            int f = a.value("logical", false) ? 1 : gtk_widget_get_scale_factor(v->ventana);
            gtk_window_resize(w, std::max(1, entero(a, "width") / f), std::max(1, entero(a, "height") / f));
        } else if (op == "set_min_size") {
            GdkGeometry g{};
            g.min_width = std::max(0, entero(a, "width"));
            g.min_height = std::max(0, entero(a, "height"));
            gtk_window_set_geometry_hints(w, nullptr, &g, GDK_HINT_MIN_SIZE);
        } else if (op == "set_corners") {
            poner_esquinas(v, a.contains("diametro") && a["diametro"].is_number_integer() ? a["diametro"].get<int>() : 0);
        } else if (op == "webview_level") {
            // The web engine has no per-view memory target. The low level drops what the engine
            // keeps only to be quick (the memory cache of every application page, its decoded
            // images and scripts) and hands this process's freed heap back to the system; hiding
            // the view stops its painting and timers and lets the engine drop its backing store.
            int visibilidad = entero(a, "visibilidad");
            if (!v->vista) {
            } else if (visibilidad == 1) {
                v->vista_dormida = false;
                gtk_widget_show(GTK_WIDGET(v->vista));
            }
            if (v->vista && entero(a, "nivel") == 1) soltar_memoria();
            if (v->vista && visibilidad == 0) {
                v->vista_dormida = false;
                gtk_widget_hide(GTK_WIDGET(v->vista));
            }
        }
        else if (op == "toggle_maximize" || op == "internal_toggle_maximize") {
            if (v->estado & GDK_WINDOW_STATE_MAXIMIZED) gtk_window_unmaximize(w);
            else gtk_window_maximize(w);
        } else if (op == "set_fullscreen") {
            if (valor_bool({"value", "activa"})) gtk_window_fullscreen(w);
            else gtk_window_unfullscreen(w);
        } else if (op == "set_room_3d") {
            // A view the engine may not composite on the GPU (a PC drawing in software, or the
            // engine told so) reads every WebGL frame back through the processor: the room then
            // freezes the window while its run goes on unseen. It is refused, so the page says so.
            if (valor_bool({"value"}) && !composicion_posible())
                return nucleo::fallo("Esta vista no se compone en la GPU: la sala 3D no puede dibujarse aquí");
            v->sala_3d = valor_bool({"value"});
            // Painting on the GPU stays once the room asked for it: each switch of the policy
            // makes the engine's compositor anew and the web process never gives back what the
            // last one held, so a switch back at every visit to the room grew it for good; and a
            // switch back left the window showing the room's last picture until it was resized.
            // On demand, the engine stops compositing by itself once no page needs it.
            WebKitSettings* ajustes = v->vista ? webkit_web_view_get_settings(v->vista) : nullptr;
            if (ajustes && v->propia && v->sala_3d &&
                webkit_settings_get_hardware_acceleration_policy(ajustes) == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) {
                webkit_settings_set_hardware_acceleration_policy(ajustes, WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);
                // What the view paints with shows in the log: a support question about the
                // processor or the GPU after the aim trainer starts here.
                nucleo::diag("shell", "{}: pintado en la GPU (sala 3D)", v->etiqueta);
            }
        } else if (op == "is_room_3d") {
            return Json(v->vista && v->sala_3d);
        } else if (op == "start_dragging" || op == "start_resize_dragging") {
            arrastrar(w, op == "start_dragging", a);
        } else if (op == "is_maximized") return bandera(GDK_WINDOW_STATE_MAXIMIZED);
        else if (op == "is_minimized") return bandera(GDK_WINDOW_STATE_ICONIFIED);
        else if (op == "is_fullscreen") return bandera(GDK_WINDOW_STATE_FULLSCREEN);
        else if (op == "is_focused") return Json(gtk_window_is_active(w) == TRUE);
        else if (op == "is_visible") return Json(gtk_widget_get_visible(v->ventana) == TRUE);
        else if (op == "is_decorated") return Json(gtk_window_get_decorated(w) == TRUE);
        else if (op == "is_resizable") return Json(gtk_window_get_resizable(w) == TRUE);
        else if (op == "title") return Json(gtk_window_get_title(w) ? gtk_window_get_title(w) : "");
        else if (op == "scale_factor") return Json(static_cast<double>(gtk_widget_get_scale_factor(v->ventana)));
        else if (op == "inner_size" || op == "outer_size") {
            int an = 0, al = 0;
            gtk_window_get_size(w, &an, &al);
            int f = gtk_widget_get_scale_factor(v->ventana);
            return Json{{"width", an * f}, {"height", al * f}};
        } else if (op == "inner_position" || op == "outer_position") {
            int x = 0, y = 0;
            gtk_window_get_position(w, &x, &y);
            int f = gtk_widget_get_scale_factor(v->ventana);
            return Json{{"x", x * f}, {"y", y * f}};
        } else
            return nucleo::fallo(puente::texto_no_encontrado(fmt::format("plugin:window|{}", op)));
        return Json(nullptr);
    }

    std::optional<EstadoVentana> estado_ventana(std::string_view etiqueta) override {
        VentanaGtk* v = buscar(etiqueta);
        if (!v) return std::nullopt;
        EstadoVentana e;
        gtk_window_get_size(GTK_WINDOW(v->ventana), &e.ancho, &e.alto);
        gtk_window_get_position(GTK_WINDOW(v->ventana), &e.x, &e.y);
        e.maximizada = (v->estado & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        return e;
    }

    void evaluar(std::string_view etiqueta, const std::string& script) override {
        VentanaGtk* v = buscar(etiqueta);
        if (!v || !documento_propio(*v)) return;
        webkit_web_view_evaluate_javascript(v->vista, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void entregar_evento(std::string_view etiqueta, const std::string& nombre, const Json& carga) override {
        std::string texto = nucleo::json::escribir(carga);
        std::vector<VentanaGtk*> destinos;
        for (auto& [k, v] : ventanas_) destinos.push_back(v.get());
        for (auto& [k, v] : vistas_) destinos.push_back(v.get());
        for (VentanaGtk* v : destinos) {
            const std::string& k = v->etiqueta;
            if (!etiqueta.empty() && k != etiqueta) continue;
            // Third-party pages hear nothing, and neither does a document of another origin that
            // got into an application view.
            if (!documento_propio(*v)) continue;
            // Name and payload travel as arguments, never spliced into the script's text.
            GVariantDict args;
            g_variant_dict_init(&args, nullptr);
            g_variant_dict_insert(&args, "n", "s", nombre.c_str());
            g_variant_dict_insert(&args, "c", "s", texto.c_str());
            // The page checks its own origin again: the view's address moves ahead of its document
            // while a new page loads.
            const std::string guion = fmt::format(
                "if (({}) && typeof window.__kestrunEvento === 'function') window.__kestrunEvento(n, JSON.parse(c));",
                kDocumentoPropioJs);
            webkit_web_view_call_async_javascript_function(v->vista, guion.c_str(), -1, g_variant_dict_end(&args),
                                                           nullptr, nullptr, nullptr, nullptr, nullptr);
        }
    }

    void en_hilo_principal(std::function<void()> f) override {
        // The closure runs for the application of whoever posted it.
        f = [f = std::move(f), c = nucleo::contexto_compartido()] {
            nucleo::Ambito ambito(c);
            f();
        };
        auto* caja = new std::function<void()>(std::move(f));  // owned by the idle source
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer p) -> gboolean {
                (*static_cast<std::function<void()>*>(p))();
                return G_SOURCE_REMOVE;
            },
            caja, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
    }

    int ejecutar() override {
        preferir_tema_oscuro();
        nucleo::MarcaHiloInterfaz marca;
        // An end request from the session (log-out, a service manager) quits like "Salir", so
        // the background threads are joined and the window placement is saved.
        auto al_terminar = [](gpointer p) -> gboolean {
            static_cast<ShellGtk*>(p)->salir(0);
            return G_SOURCE_CONTINUE;
        };
        guint terminar = g_unix_signal_add(SIGTERM, al_terminar, this);
        guint interrumpir = g_unix_signal_add(SIGINT, al_terminar, this);
        if (!salida_) gtk_main();
        g_source_remove(terminar);
        g_source_remove(interrumpir);
        return salida_.value_or(0);
    }

    void salir(int codigo) override {
        if (salida_) return;
        salida_ = codigo;
        if (gtk_main_level() > 0) gtk_main_quit();
    }

    void registrar_esquema(const std::string& nombre,
                           std::function<void(esquemas::Peticion, esquemas::Responder)> manejador) override {
        auto* caja = new Esquema{this, std::move(manejador)};  // lives as long as the context
        webkit_web_context_register_uri_scheme(contexto_, nombre.c_str(), &ShellGtk::al_pedir_esquema, caja,
                                               [](gpointer p) { delete static_cast<Esquema*>(p); });
        auto* seguridad = webkit_web_context_get_security_manager(contexto_);
        webkit_security_manager_register_uri_scheme_as_secure(seguridad, nombre.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(seguridad, nombre.c_str());
    }

    void escuchar_ventana(std::string_view etiqueta, OyenteVentana oyente) override {
        if (VentanaGtk* v = buscar(etiqueta)) v->oyente = std::move(oyente);
    }

    // An application view showing the application's page: the one labelled so when it does, else any.
    WebKitWebView* vista_propia(const std::string& etiqueta) {
        if (VentanaGtk* v = buscar(etiqueta); v && documento_propio(*v)) return v->vista;
        if (auto it = vistas_.find(etiqueta); it != vistas_.end() && documento_propio(*it->second)) return it->second->vista;
        for (auto* lista : {&ventanas_, &vistas_})
            for (auto& [k, v] : *lista)
                if (documento_propio(*v)) return v->vista;
        return nullptr;
    }

    // For the test drive.
    WebKitWebView* vista(std::string_view etiqueta) {
        VentanaGtk* v = buscar(etiqueta);
        return v ? v->vista : nullptr;
    }

private:
    void soltar_memoria() {
        WebKitWebsiteDataManager* datos = webkit_web_context_get_website_data_manager(contexto_);
        webkit_website_data_manager_clear(datos, WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr, nullptr, nullptr);
        webkit_web_context_send_message_to_all_extensions(contexto_,
                                                          webkit_user_message_new("kestrun:soltar_memoria", nullptr));
        malloc_trim(0);
    }

    // Whether the view shows one of the application's pages now: an application view whose
    // committed document and current address are both the application's.
    // The pointer is locked only by the application's own page while it shows the aim trainer's
    // room; any other page asking is refused. Other requests keep the engine's own answer.
    static gboolean al_pedir_permiso(WebKitWebView*, WebKitPermissionRequest* pedido, gpointer datos) {
        if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(pedido)) return FALSE;
        auto* v = static_cast<VentanaGtk*>(datos);
        if (v->sala_3d && documento_propio(*v)) webkit_permission_request_allow(pedido);
        else webkit_permission_request_deny(pedido);
        return TRUE;
    }

    static bool documento_propio(const VentanaGtk& v) {
        if (!v.vista || !v.propia || !Aplicacion::pagina_propia(v.documento)) return false;
        const char* uri = webkit_web_view_get_uri(v.vista);
        return uri && Aplicacion::pagina_propia(uri);
    }

    static bool direccion_web(std::string_view u) { return u.starts_with("https://") || u.starts_with("http://"); }

    // Application views stay on the application's pages: any other navigation, and every new
    // window, is refused. A link to a web address opens in the user's browser instead.
    static gboolean al_decidir(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType tipo,
                               gpointer datos) {
        if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && tipo != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;  // answers to navigations already allowed: the engine's own rules
        auto* v = static_cast<VentanaGtk*>(datos);
        ShellGtk* yo = v->shell;
        WebKitNavigationAction* accion =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
        const std::string destino = uri ? uri : "";
        if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            (Aplicacion::pagina_propia(destino) ||
             (yo->prueba_ && yo->prueba_->forzar_navegacion(v->etiqueta, destino)))) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        // A followed link, or a new window the user asked for, goes to the browser; a script
        // moving the page itself elsewhere is only refused.
        const bool enlace = webkit_navigation_action_get_navigation_type(accion) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        const bool pedida = tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
                            webkit_navigation_action_is_user_gesture(accion);
        const bool fuera = (enlace || pedida) && direccion_web(destino);
        if (fuera) yo->abrir_direccion(destino);
        // The scheme alone: an address may carry what is not ours to write down.
        nucleo::diag("shell", "{}: navegación rechazada a una dirección {}{}", v->etiqueta,
                     destino.substr(0, destino.find(':')), fuera ? ", abierta en el navegador" : "");
        if (yo->prueba_) yo->prueba_->navegacion_rechazada(v->etiqueta, destino, fuera);
        return TRUE;
    }

    // Third-party pages: a navigation goes ahead only where the view's filter lets it; a request
    // for a new window never opens one, its address goes to the view's handler.
    static gboolean al_decidir_remota(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType tipo,
                                      gpointer datos) {
        if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && tipo != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        auto* v = static_cast<VentanaGtk*>(datos);
        WebKitNavigationAction* accion =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
        const std::string destino = uri ? uri : "";
        const auto& c = v->config_vista;
        if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            if (c.nueva_ventana) c.nueva_ventana(destino);
            return TRUE;
        }
        if (c.navegacion_permitida && !c.navegacion_permitida(destino) &&
            !(v->shell->prueba_ && v->shell->prueba_->forzar_navegacion(v->etiqueta, destino))) {
            webkit_policy_decision_ignore(decision);
            nucleo::diag("chats", "{}: navegación rechazada a una dirección {}", v->etiqueta,
                         destino.substr(0, destino.find(':')));
            if (v->shell->prueba_) v->shell->prueba_->navegacion_rechazada(v->etiqueta, destino, false);
            return TRUE;
        }
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    struct Esquema {
        ShellGtk* shell;
        std::function<void(esquemas::Peticion, esquemas::Responder)> manejador;
    };

    static int entero(const Json& a, const char* clave) {
        if (a.is_object() && a.contains(clave) && a[clave].is_number()) return static_cast<int>(a[clave].get<double>());
        return 0;
    }

    // Rounded corners through the window's shape; 0 gives square corners.
    static void poner_esquinas(VentanaGtk* v, int diametro) {
        GdkWindow* g = gtk_widget_get_window(v->ventana);
        if (!g) return;
        if (diametro <= 0) {
            gdk_window_shape_combine_region(g, nullptr, 0, 0);
            return;
        }
        int f = gtk_widget_get_scale_factor(v->ventana);
        int an = gdk_window_get_width(g), al = gdk_window_get_height(g);
        double r = diametro / 2.0 / f;
        cairo_surface_t* sup = cairo_image_surface_create(CAIRO_FORMAT_A1, an, al);
        cairo_t* cr = cairo_create(sup);
        cairo_new_sub_path(cr);
        cairo_arc(cr, an - r, r, r, -G_PI / 2, 0);
        cairo_arc(cr, an - r, al - r, r, 0, G_PI / 2);
        cairo_arc(cr, r, al - r, r, G_PI / 2, G_PI);
        cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_region_t* region = gdk_cairo_region_create_from_surface(sup);
        gdk_window_shape_combine_region(g, region, 0, 0);
        cairo_region_destroy(region);
        cairo_surface_destroy(sup);
    }

    static void al_pedir_esquema(WebKitURISchemeRequest* peticion, gpointer datos) {
        auto* e = static_cast<Esquema*>(datos);
        esquemas::Peticion p;
        if (WebKitWebView* vista = webkit_uri_scheme_request_get_web_view(peticion)) {
            for (auto& [k, v] : e->shell->ventanas_)
                if (v->vista == vista) p.webview = k;
        }
        if (const char* m = webkit_uri_scheme_request_get_http_method(peticion)) p.metodo = m;
        if (const char* ruta = webkit_uri_scheme_request_get_path(peticion)) p.ruta = ruta;
        if (const char* uri = webkit_uri_scheme_request_get_uri(peticion)) {
            std::string_view u = uri;
            if (auto q = u.find('?'); q != std::string_view::npos) p.consulta = std::string(u.substr(q + 1));
        }
        if (SoupMessageHeaders* cab = webkit_uri_scheme_request_get_http_headers(peticion)) {
            SoupMessageHeadersIter it;
            soup_message_headers_iter_init(&it, cab);
            const char *n = nullptr, *v = nullptr;
            while (soup_message_headers_iter_next(&it, &n, &v)) p.cabeceras.emplace_back(n, v);
        }
        g_object_ref(peticion);
        ShellGtk* yo = e->shell;
        // The request is finished on the main thread whichever thread answers.
        e->manejador(std::move(p), esquemas::una_vez([yo, peticion](esquemas::RespuestaEsquema r) {
            yo->en_hilo_principal([peticion, r = std::move(r)] {
                GInputStream* flujo = nullptr;
                gint64 tam = 0;
                if (r.tramo) {
                    tam = static_cast<gint64>(r.tramo->largo());
                    flujo = flujo_de_tramo(r.tramo);
                } else {
                    tam = static_cast<gint64>(r.cuerpo.size());
                    GBytes* bytes = g_bytes_new(r.cuerpo.data(), r.cuerpo.size());
                    flujo = g_memory_input_stream_new_from_bytes(bytes);
                    g_bytes_unref(bytes);
                }
                WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(flujo, tam);
                g_object_unref(flujo);
                webkit_uri_scheme_response_set_status(resp, static_cast<guint>(r.estado), nullptr);
                SoupMessageHeaders* cab = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
                for (const auto& [k, v] : r.cabeceras) {
                    soup_message_headers_append(cab, k.c_str(), v.c_str());
                    if (g_ascii_strcasecmp(k.c_str(), "Content-Type") == 0)
                        webkit_uri_scheme_response_set_content_type(resp, v.c_str());
                }
                webkit_uri_scheme_response_set_http_headers(resp, cab);  // takes ownership
                webkit_uri_scheme_request_finish_with_response(peticion, resp);
                g_object_unref(resp);
                g_object_unref(peticion);
            });
        }));
    }

    static gboolean al_configurar(GtkWidget*, GdkEventConfigure* e, gpointer datos) {
        auto* v = static_cast<VentanaGtk*>(datos);
        if (e->width != v->ancho || e->height != v->alto) {
            v->ancho = e->width;
            v->alto = e->height;
            if (v->oyente) v->oyente(EventoVentana::redimensionada);
        }
        return FALSE;
    }

    static gboolean al_enfocar(GtkWidget*, GdkEvent*, gpointer datos) {
        auto* v = static_cast<VentanaGtk*>(datos);
        if (v->oyente) v->oyente(EventoVentana::enfocada);
        return FALSE;
    }

    VentanaGtk* buscar(std::string_view etiqueta) {
        auto it = ventanas_.find(std::string(etiqueta));
        return it == ventanas_.end() ? nullptr : it->second.get();
    }

    static void arrastrar(GtkWindow* w, bool mover, const Json& a) {
        GdkDisplay* pantalla = gtk_widget_get_display(GTK_WIDGET(w));
        GdkSeat* asiento = gdk_display_get_default_seat(pantalla);
        GdkDevice* puntero = asiento ? gdk_seat_get_pointer(asiento) : nullptr;
        if (!puntero) return;
        int x = 0, y = 0;
        gdk_device_get_position(puntero, nullptr, &x, &y);
        if (mover) {
            gtk_window_begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
            return;
        }
        std::string borde;
        for (const char* k : {"borde", "value"})
            if (a.is_object() && a.contains(k) && a[k].is_string()) borde = a[k].get<std::string>();
        static const std::map<std::string, GdkWindowEdge> kBordes = {
            {"n", GDK_WINDOW_EDGE_NORTH},       {"s", GDK_WINDOW_EDGE_SOUTH},
            {"e", GDK_WINDOW_EDGE_EAST},        {"o", GDK_WINDOW_EDGE_WEST},
            {"ne", GDK_WINDOW_EDGE_NORTH_EAST}, {"no", GDK_WINDOW_EDGE_NORTH_WEST},
            {"se", GDK_WINDOW_EDGE_SOUTH_EAST}, {"so", GDK_WINDOW_EDGE_SOUTH_WEST},
            {"North", GDK_WINDOW_EDGE_NORTH},   {"South", GDK_WINDOW_EDGE_SOUTH},
            {"East", GDK_WINDOW_EDGE_EAST},     {"West", GDK_WINDOW_EDGE_WEST},
            {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST}, {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
            {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST}, {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
        };
        auto it = kBordes.find(borde);
        if (it != kBordes.end()) gtk_window_begin_resize_drag(w, it->second, 1, x, y, GDK_CURRENT_TIME);
    }

    static void al_pedir_recurso(WebKitURISchemeRequest* peticion, gpointer datos) {
        auto* yo = static_cast<ShellGtk*>(datos);
        const char* ruta = webkit_uri_scheme_request_get_path(peticion);
        if (!yo->app_) {
            GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no application");
            webkit_uri_scheme_request_finish_error(peticion, e);
            g_error_free(e);
            return;
        }
        RecursoServido s = yo->app_->servir(ruta ? ruta : "/");
        if (s.estado != 200) {
            GError* e = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", ruta ? ruta : "");
            webkit_uri_scheme_request_finish_error(peticion, e);
            g_error_free(e);
            return;
        }
        const gsize tam = s.cuerpo.size();
        GBytes* bytes = g_bytes_new(s.cuerpo.data(), tam);
        GInputStream* flujo = g_memory_input_stream_new_from_bytes(bytes);
        g_bytes_unref(bytes);
        WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(flujo, static_cast<gint64>(tam));
        g_object_unref(flujo);
        webkit_uri_scheme_response_set_content_type(resp, s.tipo.c_str());
        SoupMessageHeaders* cab = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(cab, "Content-Type", s.tipo.c_str());
        if (s.politica) soup_message_headers_append(cab, "Content-Security-Policy", s.politica->c_str());
        webkit_uri_scheme_response_set_http_headers(resp, cab);  // takes ownership
        webkit_uri_scheme_request_finish_with_response(peticion, resp);
        g_object_unref(resp);
    }

    static gboolean al_mensaje(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* respuesta,
                               gpointer datos) {
        return recibir(static_cast<VentanaGtk*>(datos), valor, respuesta, false);
    }

    static gboolean al_mensaje_ventana(WebKitUserContentManager*, JSCValue* valor,
                                       WebKitScriptMessageReply* respuesta, gpointer datos) {
        return recibir(static_cast<VentanaGtk*>(datos), valor, respuesta, true);
    }

    static gboolean recibir(VentanaGtk* v, JSCValue* valor, WebKitScriptMessageReply* respuesta, bool de_ventana) {
        ShellGtk* yo = v->shell;
        char* texto = jsc_value_to_json(valor, 0);
        std::string mensaje = texto ? texto : "null";
        g_free(texto);
        webkit_script_message_reply_ref(respuesta);
        yo->respuestas_.visto(valor);
        // The page's bridge asks for its answers as JSON text ({cmd, args, texto: true}).
        bool como_texto = false;
        if (jsc_value_is_object(valor)) {
            JSCValue* t = jsc_value_object_get_property(valor, "texto");
            como_texto = t && jsc_value_is_boolean(t) && jsc_value_to_boolean(t);
            if (t) g_object_unref(t);
        }
        puente::Contestar contestar = [yo, respuesta, etiqueta = v->etiqueta, como_texto](puente::Respuesta r) {
            yo->en_hilo_principal([yo, respuesta, etiqueta, como_texto, r = std::move(r)] {
                yo->respuestas_.contestar(etiqueta, respuesta, r, como_texto);
            });
        };
        if (!yo->app_) {
            contestar(puente::Respuesta{false, "\"no application\"", "no application"});
            return TRUE;
        }
        // The engine does not say which document sent a message. The view's committed document
        // stands for it: a message from a document of another origin carries that origin and is
        // refused like any call from outside the application.
        std::string url = v->documento;
        if (!documento_propio(*v) && Aplicacion::pagina_propia(url)) url.clear();
        OrigenMensaje origen{v->etiqueta, v->padre.empty() ? v->etiqueta : v->padre, url};
        if (de_ventana)
            yo->app_->atender_ventana(origen, mensaje, std::move(contestar));
        else
            yo->app_->atender(origen, mensaje, std::move(contestar));
        return TRUE;
    }

    static gboolean al_cerrar(GtkWidget*, GdkEvent*, gpointer datos) {
        auto* v = static_cast<VentanaGtk*>(datos);
        ShellGtk* yo = v->shell;
        if (v->oyente && v->oyente(EventoVentana::cierre_pedido)) return TRUE;
        if (v->etiqueta == "main") {
            // Without a listener that keeps it, closing the main window ends the application.
            yo->salir(0);
            return TRUE;
        }
        oir_destruccion(v);
        return FALSE;
    }

    // Once the widget is gone its records go, then its listener hears of it.
    static void oir_destruccion(VentanaGtk* v) {
        g_signal_connect(v->ventana, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
            auto* v = static_cast<VentanaGtk*>(d);
            ShellGtk* yo = v->shell;
            std::string etiqueta = v->etiqueta;
            // Out of the widget's own signal: the records go, then the listener hears of it.
            yo->en_hilo_principal([yo, etiqueta] {
                for (auto it = yo->vistas_.begin(); it != yo->vistas_.end();) {
                    if (it->second->padre == etiqueta) it = yo->vistas_.erase(it);
                    else ++it;
                }
                auto w = yo->ventanas_.find(etiqueta);
                if (w == yo->ventanas_.end()) return;
                OyenteVentana oyente = std::move(w->second->oyente);
                yo->ventanas_.erase(w);
                if (oyente) oyente(EventoVentana::destruida);
            });
        }), v);
    }

    // Some window managers keep a minimised window mapped, and the engine then goes on painting
    // and running the page's timers for nobody; an unmapped view tells the page it is hidden.
    // Only a view this hid is shown again, so the low-memory level's own hiding holds.
    static void dormir_vista(VentanaGtk* v, bool dormir) {
        if (!v->vista) return;
        GtkWidget* vista = GTK_WIDGET(v->vista);
        if (dormir && gtk_widget_get_visible(vista)) {
            gtk_widget_hide(vista);
            v->vista_dormida = true;
        } else if (!dormir && v->vista_dormida) {
            v->vista_dormida = false;
            gtk_widget_show(vista);
        }
    }

    static gboolean al_cambiar_estado(GtkWidget*, GdkEventWindowState* e, gpointer datos) {
        auto* v = static_cast<VentanaGtk*>(datos);
        bool antes = v->estado & GDK_WINDOW_STATE_MAXIMIZED;
        bool minimizada_antes = v->estado & GDK_WINDOW_STATE_ICONIFIED;
        v->estado = e->new_window_state;
        const bool minimizada = (v->estado & GDK_WINDOW_STATE_ICONIFIED) != 0;
        if (minimizada_antes != minimizada) dormir_vista(v, minimizada);
        if (minimizada_antes != minimizada && v->oyente) v->oyente(EventoVentana::redimensionada);
        bool ahora = v->estado & GDK_WINDOW_STATE_MAXIMIZED;
        if (antes != ahora && v->propia)
            v->shell->entregar_evento(v->etiqueta, "ventana:tamano", Json{{"maximizada", ahora}});
        return FALSE;
    }

    static void al_cargar(WebKitWebView* vista, WebKitLoadEvent evento, gpointer datos) {
        auto* v = static_cast<VentanaGtk*>(datos);
        if (evento == WEBKIT_LOAD_COMMITTED) {
            const char* uri = webkit_web_view_get_uri(vista);
            v->documento = uri ? uri : "";
            if (v->shell->prueba_) v->shell->prueba_->documento(v->etiqueta, v->documento);
        }
        if (evento == WEBKIT_LOAD_FINISHED && v->propia) {
            // A page's start is this process's busiest moment (the library read and sent, the
            // first answers built); malloc keeps what that freed unless asked. The web process
            // gives its own back at the same time.
            for (guint s : {kPrimerRecorteS, kSegundoRecorteS}) g_timeout_add_seconds(s, &ShellGtk::recortar_memoria, nullptr);
        }
        if (evento == WEBKIT_LOAD_FINISHED && v->shell->prueba_) v->shell->prueba_->pagina_cargada(v->etiqueta, vista);
    }

    static gboolean recortar_memoria(gpointer) {
        malloc_trim(0);
        return G_SOURCE_REMOVE;
    }
    static constexpr guint kPrimerRecorteS = 4;
    static constexpr guint kSegundoRecorteS = 15;

    Aplicacion* app_ = nullptr;
    WebKitWebContext* contexto_ = nullptr;
    WebKitWebContext* remoto_ = nullptr;  // while an outside page is open
    int remotas_ = 0;                      // outside pages open
    RespuestasPagina respuestas_{[this](const std::string& etiqueta) { return vista_propia(etiqueta); }};
    guint soltar_remoto_ = 0;              // the pending release of remoto_
    std::unique_ptr<proxy_externo::Proxy> proxy_;  // remoto_'s way out, while remoto_ lives
    std::map<std::string, std::unique_ptr<VentanaGtk>> ventanas_;
    std::map<std::string, std::unique_ptr<VentanaGtk>> vistas_;  // views inside windows
    std::optional<int> salida_;
    bool tema_oscuro_ = false;
    std::unique_ptr<PruebaVentana> prueba_;
    puente::CarpetasDialogo carpetas_;
};

constexpr int kArenasMemoria = 4;

}  // namespace

std::unique_ptr<Shell> crear_shell_gtk() {
    // Some seventy threads live here, nearly all asleep; malloc would give most of them an arena
    // of its own, each keeping its freed pages. A few arenas hold the same work in about 2 MiB
    // less, and no thread here allocates fast enough to queue on them.
    mallopt(M_ARENA_MAX, kArenasMemoria);
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    if (std::string_view(G_OBJECT_TYPE_NAME(gdk_display_get_default())) == "GdkX11Display")
        XSetIOErrorHandler(&al_perder_pantalla);
    // The page reads gamepads, and the engine's gamepad library then watches its mappings folder
    // in the user's configuration. While that folder does not exist, GLib looks for it again every
    // four seconds for as long as the program runs, hidden or not; once it exists, the watch is an
    // event. An empty folder is what the library expects there.
    g_mkdir_with_parents((std::filesystem::path(g_get_user_config_dir()) / "libmanette").c_str(), 0700);
    return std::make_unique<ShellGtk>();
}

}  // namespace app
