/*
 * Drives the main page through a scripted run: a file's JavaScript leaves a list of steps in the
 * page, and the C++ side walks it by index, one step at a time. A step runs either in the page, as
 * an async call, or natively here (window state, file dialogs, mouse wheel, a wait for a file). It
 * ends in `hecho`, which prints a JSON line and starts the next one, or in `fallar`, which prints
 * one and leaves with code 2. When the window goes while a script runs, the index survives and the
 * script is loaded into the new view.
 */
#include "app/gtk/guion_ventana.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/shell.hpp"
#include "bench/gpu/opciones.hpp"
#include "nucleo/json.hpp"

namespace app {

namespace {

// The helpers every step gets, set once before the file's own script.
constexpr const char* kAyudas = R"JS(
const k = {};
k.hasta = async (f, ms = 60000, que = '') => {
  const fin = performance.now() + ms;
  for (;;) {
    let v = null;
    try { v = await f(); } catch (e) { v = null; }
    if (v) return v;
    if (performance.now() > fin) throw new Error('no llegó a tiempo: ' + (que || String(f)));
    await new Promise(r => setTimeout(r, 50));
  }
};
// The text matches whole when some element's does ("Save" is not "Savevyr"), else in part.
k.el = (selector, texto) => {
  const todos = [...document.querySelectorAll(selector)];
  if (texto === undefined) return todos[0] || null;
  const de = e => (e.innerText || e.textContent || '').trim();
  return todos.find(e => de(e) === texto) || todos.find(e => de(e).includes(texto)) || null;
};
k.clic = async (selector, texto, ms) => {
  const e = await k.hasta(() => { const x = k.el(selector, texto); return x && !x.disabled ? x : null; }, ms,
                          selector + (texto === undefined ? '' : ' «' + texto + '»'));
  e.scrollIntoView({block: 'center'});
  e.click();
  return e;
};
// Types into a field as a user does: the field's own setter, then the events the page listens to.
k.escribir = async (selector, valor, ms) => {
  const e = await k.hasta(() => k.el(selector), ms, selector);
  e.focus();
  Object.getOwnPropertyDescriptor(Object.getPrototypeOf(e), 'value').set.call(e, valor);
  e.dispatchEvent(new Event('input', {bubbles: true}));
  e.dispatchEvent(new Event('change', {bubbles: true}));
  e.blur();
  return e;
};
k.invocar = (cmd, args = {}) => window.webkit.messageHandlers.kestrun.postMessage({cmd, args});
k.ir = async (clave) => {
  await k.clic(`.barra-lateral [data-tour="${clave}"] .entrada-menu-boton`);
  await k.hasta(() => document.querySelector(`.barra-lateral [data-tour="${clave}"].entrada-activa`), 30000, clave);
  for (let i = 0; i < 2; i++) await new Promise(r => requestAnimationFrame(() => r()));
  const t = document.querySelector('.titulo-pagina');
  return t ? t.textContent : null;
};
window.__k = k;
)JS";

// "paso" tells the kind of line: "guion" for a finished step, "guion_hecho" for the end of the
// list, "guion_fallido" for a run that stops.
void linea(const Json& j) { bench_gpu::imprimir_linea(nucleo::json::escribir(j)); }

// Signal handlers, timers and page calls hold a bare pointer to this object, so it has to outlive
// them.
class Guion final : public GuionVentana {
public:
    Guion(Shell& shell, WebKitWebView* vista, std::string texto) : shell_(shell), vista_(vista), texto_(std::move(texto)) {}
    ~Guion() override { g_clear_handle_id(&sin_ventana_, g_source_remove); }

    void empezar() {
        vigilar(vista_);
        cargar([this] { siguiente(); });
    }

    // The pointer alone does not tell a reload from a new window: a new view may get the address
    // of the one destroyed, hence the check of the flag too. `cortado` is read before `vigilar`
    // clears that flag.
    void vista_nueva(WebKitWebView* vista) override {
        // The page it runs in loaded again: still the same view.
        if (vista == vista_ && !vista_destruida_) return;
        // A script still running in the view that went never answers, or answers a failure.
        const bool cortado = vista_destruida_ && en_vuelo_;
        // From here on, `tras_pagina` drops whatever the old view's script still answers.
        ++generacion_;
        en_vuelo_ = false;
        vigilar(vista);
        // Two orders are possible: the old script's failure came first and the run is already
        // waiting, or the new view came first and the script is still marked as in flight. Both
        // resume the same way.
        if (esperando_ventana_ || cortado) seguir_en_ventana_nueva();
    }

    // Each queued path is handed out once, so a "dialogo" step has to come before the step that
    // opens the dialog.
    std::optional<std::string> dialogo() override {
        if (dialogos_.empty()) return std::nullopt;
        std::string r = std::move(dialogos_.front());
        dialogos_.pop_front();
        return r;
    }

private:
    // The script's steps into the page now shown (the same list each time), then `luego`.
    void cargar(std::function<void()> luego) {
        // Helpers, file and return form one function body, so the file can use `k` and `await`
        // directly. `hacer` is a function and cannot travel as JSON; it stays in the page and is
        // called by index. The `|| null` keeps both keys in each entry, because `siguiente` reads
        // them without checking that they exist.
        const std::string guion = std::string(kAyudas) + texto_ +
                                  "\nreturn window.__pasos.map(p => ({nombre: p.nombre, nativo: p.nativo || null, ruta: p.ruta || null}));";
        en_pagina(guion, nullptr, [this, luego = std::move(luego)](Json lista) {
            if (!lista.is_array()) return fallar("guion", "the script set no steps");
            pasos_ = std::move(lista);
            luego();
        });
    }

    // The application may close its main window under a step (while a game runs) and make it
    // anew later: the step then ends when the new window's page has loaded.
    void vigilar(WebKitWebView* vista) {
        vista_ = vista;
        vista_destruida_ = false;
        // An old view may be destroyed after its successor took over; comparing with `vista_`
        // keeps that from marking the new one as gone.
        g_signal_connect(vista, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer p) {
            auto* yo = static_cast<Guion*>(p);
            if (WEBKIT_WEB_VIEW(w) == yo->vista_) yo->vista_destruida_ = true;
        }), this);
    }

    void esperar_ventana_nueva() {
        esperando_ventana_ = true;
        sin_ventana_ = g_timeout_add_seconds(600, [](gpointer p) -> gboolean {
            auto* yo = static_cast<Guion*>(p);
            // The source ends with this call, so its id is cleared first; otherwise a later
            // clean-up would remove an id that no longer exists.
            yo->sin_ventana_ = 0;
            yo->fallar(yo->pasos_[yo->i_].value("nombre", std::string()), "the main window never came back");
            return G_SOURCE_REMOVE;
        }, this);
    }

    // The interrupted step counts as done and is not run again. If step 3 closed the window, the
    // list is loaded anew with `i_` still 3, `hecho` reports step 3 with "ventana_nueva", and step
    // 4 is the first to run in the new page.
    void seguir_en_ventana_nueva() {
        esperando_ventana_ = false;
        g_clear_handle_id(&sin_ventana_, g_source_remove);
        // Copied, since `cargar` replaces `pasos_` before the name is used.
        const std::string nombre = pasos_[i_].value("nombre", std::string());
        cargar([this, nombre] { hecho(nombre, Json{{"ventana_nueva", true}}); });
    }

    void fallar(const std::string& nombre, const std::string& mensaje) {
        linea({{"paso", "guion_fallido"}, {"nombre", nombre}, {"mensaje", mensaje}});
        shell_.salir(2);
    }

    void siguiente() {
        // The end of the list only prints its line; the application stays open.
        if (i_ >= pasos_.size()) return linea({{"paso", "guion_hecho"}});
        const Json& p = pasos_[i_];
        const std::string nombre = p.value("nombre", std::string());
        const std::string nativo = p["nativo"].is_string() ? p["nativo"].get<std::string>() : "";
        if (nativo.empty()) {
            GVariantDict args;
            g_variant_dict_init(&args, nullptr);
            // The dictionary's keys become variables of the script: with `i_` at 2, the page runs
            // `window.__pasos[2].hacer(window.__k)`. The step lasts until its promise settles, and
            // a rejection reaches `tras_pagina` as an error.
            g_variant_dict_insert(&args, "i", "i", static_cast<int>(i_));
            return en_pagina("return await window.__pasos[i].hacer(window.__k);", g_variant_dict_end(&args),
                             [this, nombre](Json r) { hecho(nombre, std::move(r)); });
        }
        if (nativo == "minimizar" || nativo == "restaurar") {
            const bool minimizar = nativo == "minimizar";
            (void)shell_.operar_ventana("main", minimizar ? "minimize" : "unminimize", Json::object());
            if (!minimizar) (void)shell_.operar_ventana("main", "set_focus", Json::object());
            // The window system may apply the change later, so the state is polled instead of
            // relying on the calls above.
            return esperar([this, minimizar] { return puente::consulta_ventana(shell_, "main", "is_minimized") == minimizar; },
                           [this, nombre] { hecho(nombre, Json(nullptr)); });
        }
        if (nativo == "dialogo") {
            if (p["ruta"].is_string()) dialogos_.push_back(p["ruta"].get<std::string>());
            return hecho(nombre, Json(nullptr));
        }
        if (nativo == "esperar") {
            // Something outside the page the user waits for: the test makes `ruta` once it is done.
            const std::string ruta = p["ruta"].is_string() ? p["ruta"].get<std::string>() : "";
            // Without `ruta` this is never true: the step waits its ten minutes and then fails.
            return esperar([ruta] { return !ruta.empty() && std::filesystem::exists(ruta); },
                           [this, nombre, ruta] {
                               // `esperar` does not say whether it ended by success or by time, so
                               // the file is looked for again.
                               if (!std::filesystem::exists(ruta)) return fallar(nombre, "nothing came: " + ruta);
                               hecho(nombre, Json(nullptr));
                           },
                           600);
        }
        if (nativo == "rueda") {
            rueda(GDK_SCROLL_DOWN, 6);
            rueda(GDK_SCROLL_UP, 6);
            // Out of this beat, so the events are handled before the next step starts.
            return esperar([] { return true; }, [this, nombre] { hecho(nombre, Json(nullptr)); });
        }
        fallar(nombre, "unknown native step " + nativo);
    }

    void hecho(const std::string& nombre, Json resultado) {
        linea({{"paso", "guion"}, {"nombre", nombre}, {"resultado", std::move(resultado)}});
        ++i_;
        siguiente();
    }

    // The mouse wheel over the middle of the page, as the window system delivers it.
    void rueda(GdkScrollDirection hacia, int veces) {
        GtkWidget* w = GTK_WIDGET(vista_);
        GdkWindow* ventana = gtk_widget_get_window(w);
        GdkSeat* asiento = gdk_display_get_default_seat(gtk_widget_get_display(w));
        GdkDevice* puntero = asiento ? gdk_seat_get_pointer(asiento) : nullptr;
        // A view with no window yet, or a display with no pointer, gets no events, and the step
        // still counts as done.
        if (!ventana || !puntero) return;
        for (int n = 0; n < veces; ++n) {
            GdkEvent* e = gdk_event_new(GDK_SCROLL);
            // `gdk_event_free` releases the event's window, so the event needs a reference of its
            // own.
            e->scroll.window = GDK_WINDOW(g_object_ref(ventana));
            e->scroll.send_event = TRUE;
            e->scroll.time = GDK_CURRENT_TIME;
            e->scroll.x = gtk_widget_get_allocated_width(w) / 2.0;
            e->scroll.y = gtk_widget_get_allocated_height(w) / 2.0;
            e->scroll.direction = hacia;
            gdk_event_set_device(e, puntero);
            // The queue takes a copy, which is why the event is freed right after.
            gdk_display_put_event(gtk_widget_get_display(w), e);
            gdk_event_free(e);
        }
    }

    struct Pendiente {
        Guion* yo;
        std::function<void(Json)> luego;
        unsigned generacion;  // the view it ran in: a result from a view gone since is dropped
    };

    void en_pagina(const std::string& guion, GVariant* args, std::function<void(Json)> luego) {
        guion_ = guion;
        en_vuelo_ = true;
        // No script world is named, so each call runs in the page's default one and finds the
        // `window.__pasos` and `window.__k` that `cargar` left there. `tras_pagina` takes
        // ownership of the Pendiente.
        webkit_web_view_call_async_javascript_function(vista_, guion_.c_str(), -1, args, nullptr, nullptr, nullptr,
                                                       &Guion::tras_pagina,
                                                       new Pendiente{this, std::move(luego), generacion_});
    }

    static void tras_pagina(GObject* o, GAsyncResult* r, gpointer p) {
        std::unique_ptr<Pendiente> pendiente(static_cast<Pendiente*>(p));
        Guion* yo = pendiente->yo;
        // Checked before touching `en_vuelo_`, which by now may speak for a script in the newer
        // view.
        if (pendiente->generacion != yo->generacion_) return;
        yo->en_vuelo_ = false;
        GError* e = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(o), r, &e);
        if (!v) {
            const std::string mensaje = e && e->message ? e->message : "?";
            g_clear_error(&e);
            // A failure caused by the window going is no failure of the step. During the very
            // first load `pasos_` is still empty, so there is no step to resume and the run fails
            // under the name "guion".
            if (yo->vista_destruida_ && yo->i_ < yo->pasos_.size()) return yo->esperar_ventana_nueva();
            const std::string nombre =
                yo->i_ < yo->pasos_.size() ? yo->pasos_[yo->i_].value("nombre", std::string()) : std::string("guion");
            return yo->fallar(nombre, mensaje);
        }
        char* t = jsc_value_to_json(v, 0);
        // A step that returns nothing has no JSON text; that, like text that does not parse,
        // reaches `luego` as null.
        auto j = nucleo::json::analizar(t ? t : "null");
        g_free(t);
        g_object_unref(v);
        pendiente->luego(j ? *j : Json(nullptr));
    }

    // Checks `listo` each 50 ms, for at most `segundos`, then goes on either way.
    void esperar(std::function<bool()> listo, std::function<void()> luego, int segundos = 60) {
        esperar_en_bucle(std::move(listo), std::move(luego), segundos * 1000, 50);
    }

    Shell& shell_;
    WebKitWebView* vista_;
    std::string texto_;
    std::string guion_;
    Json pasos_ = Json::array();
    // The step now running; equal to the size of `pasos_` once all are done.
    std::size_t i_ = 0;
    std::deque<std::string> dialogos_;  // what the next file dialogs pick, in order
    bool vista_destruida_ = false;      // the main view went under the step now running
    bool en_vuelo_ = false;             // a script runs in the page
    unsigned generacion_ = 0;           // views the script has run in before this one
    // Set between the failure of a script whose view went and the arrival of the next view.
    bool esperando_ventana_ = false;
    guint sin_ventana_ = 0;
};

}  // namespace

// The first check comes after one interval, never inside this call, even when `listo` already
// holds. `luego` runs once, on success or at the limit, and has to check for itself if the
// difference matters.
void esperar_en_bucle(std::function<bool()> listo, std::function<void()> luego, int limite_ms, int cada_ms) {
    struct Espera {
        std::function<bool()> listo;
        std::function<void()> luego;
        gint64 fin;
    };
    // The monotonic clock counts microseconds: 60000 ms become 60,000,000. The 64-bit product also
    // holds limits above 2,147,483 ms, which would overflow an int.
    auto* e = new Espera{std::move(listo), std::move(luego), g_get_monotonic_time() + gint64{limite_ms} * 1000};
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(cada_ms),
        [](gpointer p) -> gboolean {
            auto* e = static_cast<Espera*>(p);
            // `listo` is asked before the clock, so a condition met by the last check still
            // counts.
            if (!e->listo() && g_get_monotonic_time() < e->fin) return G_SOURCE_CONTINUE;
            auto luego = std::move(e->luego);
            luego();
            return G_SOURCE_REMOVE;
        },
        e, [](gpointer p) { delete static_cast<Espera*>(p); });
}

// A file that cannot be opened and an empty one both give an empty text and the same failure, with
// a null result. Otherwise the caller must keep the returned object for the run to go on; the
// steps start later, from the main loop.
std::unique_ptr<GuionVentana> correr_guion(Shell& shell, WebKitWebView* vista, const std::string& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    std::string texto(std::istreambuf_iterator<char>(f), {});
    if (texto.empty()) {
        linea({{"paso", "guion_fallido"}, {"nombre", "guion"}, {"mensaje", "the script cannot be read"}});
        shell.salir(2);
        return nullptr;
    }
    auto guion = std::make_unique<Guion>(shell, vista, std::move(texto));
    guion->empezar();
    return guion;
}

}  // namespace app
