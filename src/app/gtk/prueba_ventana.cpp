#include "app/gtk/prueba_ventana.hpp"

#include <cairo.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "app/entrada.hpp"
#include "app/esquemas.hpp"
#include "app/shell.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"

namespace app {

namespace {

// Runs in the page: waits for two frames, then reports what the page shows and asks the
// native side through both message handlers.
constexpr const char* kFasePagina = R"JS(
const cuadro = () => new Promise(r => requestAnimationFrame(() => r()));
await cuadro(); await cuadro();
const r = {};
// Paint timing may be off in this engine: two frames after load bound the first paint from above.
r.cuadro_epoca_ms = performance.timeOrigin + performance.now();
r.titulo = document.title;
r.elementos = document.body ? document.body.getElementsByTagName('*').length : 0;
r.texto = document.body ? document.body.innerText.slice(0, 200) : '';
r.tienda = window.__TIENDA_MS__;
r.kestrun = typeof window.__KESTRUN__;
r.vista = window.__VISTA__ === undefined ? null : window.__VISTA__;
r.agente = navigator.userAgent;
const h = window.webkit.messageHandlers;
const fallo = async (m) => { try { await h.kestrun.postMessage(m); return 'sin error'; } catch (e) { return String(e && e.message !== undefined ? e.message : e); } };
r.version = await h.kestrun.postMessage({cmd: 'plugin:app|version', args: {}});
r.inexistente = await fallo({cmd: 'prueba_no_existe', args: {}});
r.acl = await fallo({cmd: 'plugin:opener|open_url', args: {url: 'https://example.org/'}});
r.maximizada = await h.kestrun_ventana.postMessage({op: 'maximizada', args: {}});
const previo = window.__kestrunEvento;
window.__pruebaEvento = new Promise(res => {
  window.__kestrunEvento = (n, c) => { if (n === 'prueba_ventana') res(c); if (typeof previo === 'function') previo(n, c); };
});
const pintura = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint')
  || performance.getEntriesByType('paint')[0];
r.pintura_epoca_ms = pintura ? performance.timeOrigin + pintura.startTime : null;
return r;
)JS";

constexpr const char* kFaseEvento = R"JS(
return await Promise.race([window.__pruebaEvento,
  new Promise((_, no) => setTimeout(() => no('sin evento'), 10000))]);
)JS";

// Plays a short clip where the page finds clips (the loopback server, else the clips scheme),
// muted so no gesture is needed, then seeks it to its last frames: reaching the end needs the
// player to fetch the file's far bytes, which is what the clip server has to get right. Playing it
// through in real time is left out on purpose: under load the engine's pipeline may stall on its
// own clock, which says nothing about the server. It reports the media events seen, where the
// seek landed, and an error if the engine gave one. How the engine fetches the clip (which
// ranges, how many requests) is its own choice and is not reported.
constexpr const char* kFaseClip = R"JS(
const base = window.__KESTRUN__ && window.__KESTRUN__.clips;
const src = base ? base + '/prueba.webm' : url;
const v = document.createElement('video');
v.muted = true; v.preload = 'auto'; v.playsInline = true;
const vistos = []; let hasta = 0;
for (const n of ['loadedmetadata', 'canplay', 'playing', 'timeupdate', 'seeked', 'ended', 'error'])
  v.addEventListener(n, () => { if (!vistos.includes(n)) vistos.push(n); if (n === 'timeupdate') hasta = Math.max(hasta, v.currentTime); });
document.body.appendChild(v);
let buscado = null;
const fin = await new Promise(res => {
  v.addEventListener('ended', () => res('ended'));
  v.addEventListener('error', () => res('error'));
  v.addEventListener('canplay', () => {
    if (buscado === null && isFinite(v.duration)) { buscado = -1; v.currentTime = Math.max(0, v.duration - 0.1); }
  });
  v.addEventListener('seeked', () => {
    buscado = v.currentTime;
    // The end of a clip that was seeked to may or may not be played by a stalled pipeline.
    setTimeout(() => res('buscado'), 15000);
  });
  setTimeout(() => res('tiempo_agotado'), 120000);
  v.src = src;
  v.play().catch(e => vistos.push('play: ' + e.name));
});
const r = {via: new URL(src).protocol, fin, eventos: vistos, hasta, buscado, duracion: isFinite(v.duration) ? v.duration : null,
  error: v.error ? v.error.code + ' ' + v.error.message : null, final: v.currentTime, src};
v.remove();
return r;
)JS";

// Asks the clip's address for byte ranges from the same page, the way a page script would: the
// start, a middle part and the last 64 bytes, and reports each answer's status, Content-Range
// and bytes. It runs in a script world of its own: the page's policy keeps the page's own scripts
// from connecting anywhere but the application.
constexpr const char* kFaseTrozos = R"JS(
const pedir = async (rango) => {
  try {
    const r = await fetch(src, {headers: {Range: rango}, cache: 'no-store'});
    const b = new Uint8Array(await r.arrayBuffer());
    return {rango, estado: r.status, contenido: r.headers.get('Content-Range'), bytes: Array.from(b)};
  } catch (e) {
    return {rango, error: String(e && e.message !== undefined ? e.message : e)};
  }
};
// Explicit ranges only: a page may send those without asking the server first. The middle and
// the end come from the size the first answer gives.
const r = [await pedir('bytes=0-63')];
const total = Number(String(r[0].contenido).split('/')[1]);
if (total > 128) {
  const medio = Math.floor(total / 2);
  r.push(await pedir(`bytes=${medio}-${medio + 63}`));
  r.push(await pedir(`bytes=${total - 64}-${total - 1}`));
}
return r;
)JS";

// Opens a page of the main view from the sidebar, as a click does, and waits until the page
// says it has its data (data-estado="listo"), then two frames so what is kept is what is painted.
constexpr const char* kFaseIrAPagina = R"JS(
const cuadro = () => new Promise(r => requestAnimationFrame(() => r()));
const hasta = async (f, ms) => {
  const fin = performance.now() + ms;
  while (performance.now() < fin) { const v = f(); if (v) return v; await cuadro(); }
  return null;
};
const entrada = await hasta(() => document.querySelector(`[data-tour="${clave}"] .entrada-menu-boton`), 30000);
if (!entrada) return {error: 'sin entrada'};
entrada.click();
const lista = await hasta(() => document.querySelector('main.contenido [data-estado="listo"]'), 60000);
await cuadro(); await cuadro();
const h = window.webkit.messageHandlers;
let resumen = null;
try { resumen = await h.kestrun.postMessage({cmd: 'savevyr_resumen', args: {}}); }
catch (e) { resumen = {error: String(e && e.message !== undefined ? e.message : e)}; }
return {
  titulo: (document.querySelector('.titulo-pagina') || {}).textContent || null,
  lista: !!lista,
  filas: Array.from(document.querySelectorAll('.savevyr-fila')).map(f => f.getAttribute('data-juego')),
  texto: lista ? lista.innerText.slice(0, 400) : '',
  resumen,
};
)JS";

constexpr const char* kMundoPrueba = "kestrun_prueba";

// Ways a page could take its view elsewhere; `u` is where to. Each runs alone and the drive
// waits for the view's decision before the next.
struct Intento {
    const char* destino;  // "archivo": the file named by KESTRUN_PRUEBA_NAVEGACION
    const char* guion;    // null: the view is asked to load it, as a file dropped on it does
};
constexpr const char* kPorGuion = "location.href = u;";
constexpr const char* kPorEnlace =
    "const a = document.createElement('a'); a.href = u; document.body.appendChild(a); a.click(); a.remove();";
constexpr const char* kPorEnlaceNuevo =
    "const a = document.createElement('a'); a.href = u; a.target = '_blank'; document.body.appendChild(a); "
    "a.click(); a.remove();";
// Where each one tries to go: a local file, a loopback address nothing listens on, web
// addresses. None of them is ever fetched.
constexpr Intento kIntentos[] = {
    {"archivo", nullptr},
    {"http://127.0.0.1:65000/guion", kPorGuion},
    {"https://example.org/enlace", kPorEnlace},
    {"https://example.org/ventana", kPorEnlaceNuevo},
};

constexpr const char* kFaseDespues = R"JS(
const previo = window.__kestrunEvento;
window.__sigue = new Promise(res => {
  window.__kestrunEvento = (n, c) => { if (n === 'prueba_sigue') res(c); if (typeof previo === 'function') previo(n, c); };
});
return {url: location.href, marca: window.__marca};
)JS";

constexpr const char* kFaseSigue = R"JS(
return await Promise.race([window.__sigue, new Promise((_, no) => setTimeout(() => no('sin evento'), 10000))]);
)JS";

// A page of another origin forced into the main view: it notes what the start script left it
// and listens for events the way the application's page does.
constexpr const char* kPaginaAjena = R"HTML(<!doctype html><title>ajena</title><script>
window.__visto = {kestrun: typeof window.__KESTRUN__, tienda: typeof window.__TIENDA_MS__,
  texto: JSON.stringify(window.__KESTRUN__ === undefined ? null : window.__KESTRUN__)};
window.__oidos = [];
window.__kestrunEvento = (n, c) => window.__oidos.push([n, c]);
</script>)HTML";

constexpr const char* kFaseAjena = R"JS(
const h = window.webkit && window.webkit.messageHandlers;
const probar = async (nombre, m) => {
  try { return 'respondido: ' + JSON.stringify(await h[nombre].postMessage(m)); }
  catch (e) { return String(e && e.message !== undefined ? e.message : e); }
};
return {url: location.href, visto: window.__visto, oidos: window.__oidos,
  comando: await probar('kestrun', {cmd: 'plugin:app|version', args: {}}),
  ventana: await probar('kestrun_ventana', {op: 'maximizada', args: {}})};
)JS";

void linea(const Json& j) { imprimir_linea(nucleo::json::escribir(j)); }

// What the clips scheme was asked while the drive served its own clip.
struct PedidoClip {
    std::string ruta;
    std::string rango;  // the Range header, "" when absent
    int estado = 0;
};
std::mutex cerrojo_pedidos;
std::vector<PedidoClip> pedidos_clip;

void servir_clip_de_prueba(const std::string& archivo) {
    esquemas::fijar_proveedor_clips([archivo](esquemas::Peticion p, esquemas::Responder r) {
        auto respuesta = p.ruta == "/prueba.webm" ? esquemas::responder_archivo(p, archivo, "video/webm")
                                                  : esquemas::no_encontrado();
        // Only for the drive's own clip: the application's page may read the answer of its fetch.
        if (auto origen = p.cabecera("Origin"); origen && origen->rfind(std::string(kEsquemaApp) + "://", 0) == 0) {
            respuesta.cabeceras.emplace_back("Access-Control-Allow-Origin", *origen);
            respuesta.cabeceras.emplace_back("Access-Control-Expose-Headers", "Content-Range");
            respuesta.cabeceras.emplace_back("Vary", "Origin");
        }
        {
            std::lock_guard g(cerrojo_pedidos);
            pedidos_clip.push_back({p.ruta, p.cabecera("Range").value_or(""), respuesta.estado});
        }
        r(std::move(respuesta));
    });
}

Json pedidos_vistos() {
    std::lock_guard g(cerrojo_pedidos);
    Json a = Json::array();
    for (const auto& p : pedidos_clip) a.push_back({{"ruta", p.ruta}, {"rango", p.rango}, {"estado", p.estado}});
    return a;
}

class Prueba final : public PruebaVentana {
public:
    Prueba(Shell& shell, std::function<bool()> hay_contexto_externo)
        : shell_(shell), hay_contexto_externo_(std::move(hay_contexto_externo)) {
        if (const char* r = std::getenv("KESTRUN_PRUEBA_REPOSO"); r && std::string_view(r) == "1")
            reposo_ = g_unix_signal_add(SIGUSR2, &Prueba::a_la_bandeja, this);
    }
    ~Prueba() override { g_clear_handle_id(&reposo_, g_source_remove); }

    void contexto_externo(bool vivo) override {
        contextos_.push_back(vivo);
        if (!vivo && externa_abierta_) {
            externa_abierta_ = false;
            linea({{"paso", "externa"}, {"contextos", contextos_}, {"al_empezar", al_empezar_},
                   {"abierta", con_la_externa_}, {"al_final", hay_contexto_externo_()}});
            linea({{"paso", "listo"}});
        }
    }

    std::function<void()> envolver_repeticion(std::function<void()> al_repetir) override {
        return [this, al_repetir = std::move(al_repetir)] {
            if (al_repetir) al_repetir();
            linea({{"paso", "repeticion"}});
            shell_.salir(0);
        };
    }

    void documento(const std::string& etiqueta, const std::string& uri) override {
        if (etiqueta == "main") documentos_.push_back(uri);
    }

    void navegacion_rechazada(const std::string& etiqueta, const std::string& uri, bool fuera) override {
        if (etiqueta != "main") return;
        rechazos_.push_back({{"destino", uri}, {"fuera", fuera}});
        if (intento_ < std::size(kIntentos) && uri == destino(intento_)) {
            ++intento_;
            shell_.en_hilo_principal([this] { siguiente_intento(); });  // out of the engine's signal
        }
    }

    bool forzar_navegacion(const std::string& etiqueta, const std::string& uri) override {
        return etiqueta == "main" && !forzada_.empty() && uri == forzada_;
    }

    void pagina_cargada(const std::string& etiqueta, WebKitWebView* vista) override {
        if (etiqueta == "main" && !forzada_.empty() && !ajena_vista_) {
            ajena_vista_ = true;
            return en_la_pagina_ajena();
        }
        if (etiqueta != "main" || empezada_) return;
        empezada_ = true;
        vista_ = vista;
        if (const char* clip = std::getenv("KESTRUN_PRUEBA_CLIP")) servir_clip_de_prueba(clip);
        // Never hang: the whole drive has a bound.
        g_timeout_add_seconds(170, [](gpointer p) -> gboolean {
            auto* yo = static_cast<Prueba*>(p);
            linea({{"paso", "tiempo_agotado"}});
            yo->shell_.salir(3);
            return G_SOURCE_REMOVE;
        }, this);
        webkit_web_view_call_async_javascript_function(vista, kFasePagina, -1, nullptr, nullptr, nullptr, nullptr,
                                                       &Prueba::tras_pagina, this);
    }

private:
    // As the user closing it: the window's own handling decides (to the tray by default).
    static gboolean a_la_bandeja(gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        (void)yo->shell_.operar_ventana("main", "close", Json::object());
        g_timeout_add_seconds(1, [](gpointer p) -> gboolean {
            auto* yo = static_cast<Prueba*>(p);
            auto visible = yo->shell_.operar_ventana("main", "is_visible", Json::object());
            linea({{"paso", "en_reposo"}, {"visible", visible ? *visible : Json(nullptr)}});
            return G_SOURCE_REMOVE;
        }, yo);
        return G_SOURCE_CONTINUE;
    }

    // An outside page in the main window, then closed: its context comes with it and goes with it.
    void abrir_externa() {
        al_empezar_ = hay_contexto_externo_();
        ConfigVista c;
        c.etiqueta = "prueba-externa";
        c.url_remota = "about:blank";
        if (auto r = shell_.crear_vista("main", c); !r) {
            linea({{"paso", "error"}, {"mensaje", r.mensaje()}});
            return shell_.salir(2);
        }
        externa_abierta_ = true;
        con_la_externa_ = hay_contexto_externo_();
        shell_.en_hilo_principal([this] {
            if (auto r = shell_.operar_vista("prueba-externa", "close", Json::object()); !r) {
                linea({{"paso", "error"}, {"mensaje", r.mensaje()}});
                shell_.salir(2);
            }
        });
    }

    static std::optional<Json> resultado(WebKitWebView* vista, GAsyncResult* r, Prueba* yo) {
        GError* e = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(vista, r, &e);
        if (!v) {
            linea({{"paso", "error"}, {"mensaje", e ? e->message : "?"}});
            g_clear_error(&e);
            yo->shell_.salir(2);
            return std::nullopt;
        }
        char* t = jsc_value_to_json(v, 0);
        auto j = nucleo::json::analizar(t ? t : "null");
        g_free(t);
        g_object_unref(v);
        return j ? *j : Json(nullptr);
    }

    static void tras_pagina(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        yo->pagina_ = *j;
        webkit_web_view_get_snapshot(yo->vista_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                     &Prueba::tras_captura, yo);
    }

    static void tras_captura(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        GError* e = nullptr;
        cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(o), r, &e);
        std::size_t colores = 0;
        if (s) {
            cairo_surface_flush(s);
            // For looking at it by hand.
            if (const char* png = std::getenv("KESTRUN_PRUEBA_CAPTURA")) cairo_surface_write_to_png(s, png);
            int an = cairo_image_surface_get_width(s), al = cairo_image_surface_get_height(s);
            int paso = cairo_image_surface_get_stride(s);
            const unsigned char* d = cairo_image_surface_get_data(s);
            std::set<std::uint32_t> vistos;
            for (int y = 0; d && y < al; y += 2)
                for (int x = 0; x < an && vistos.size() < 1000; x += 2)
                    vistos.insert(*reinterpret_cast<const std::uint32_t*>(d + y * paso + x * 4));
            colores = vistos.size();
            cairo_surface_destroy(s);
        }
        g_clear_error(&e);
        linea({{"paso", "pagina"}, {"pagina", yo->pagina_}, {"colores", colores}});
        // A native event with text that would break a script if it were spliced in.
        nucleo::emitir("prueba_ventana", Json{{"dato", 42}, {"texto", "ñ</script>\"'\\`${x}"}});
        webkit_web_view_call_async_javascript_function(yo->vista_, kFaseEvento, -1, nullptr, nullptr, nullptr,
                                                       nullptr, &Prueba::tras_evento, yo);
    }

    static void tras_evento(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        linea({{"paso", "evento"}, {"carga", *j}});
        if (std::getenv("KESTRUN_PRUEBA_NAVEGACION")) return yo->navegar();
        if (std::getenv("KESTRUN_PRUEBA_EXTERNA")) return yo->abrir_externa();
        if (const char* clave = std::getenv("KESTRUN_PRUEBA_PAGINA")) return yo->ir_a_pagina(clave);
        if (!std::getenv("KESTRUN_PRUEBA_CLIP")) {
            linea({{"paso", "listo"}});
            return;
        }
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "url", "s", "clips://localhost/prueba.webm");
        webkit_web_view_call_async_javascript_function(yo->vista_, kFaseClip, -1, g_variant_dict_end(&args), nullptr,
                                                       nullptr, nullptr, &Prueba::tras_clip, yo);
    }

    static void tras_clip(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        // The address carries this run's token: it stays in the drive, not in its output.
        std::string src = j->is_object() && (*j)["src"].is_string() ? (*j)["src"].get<std::string>() : "";
        if (j->is_object()) j->erase("src");
        yo->video_ = *j;
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "src", "s", src.c_str());
        webkit_web_view_call_async_javascript_function(yo->vista_, kFaseTrozos, -1, g_variant_dict_end(&args),
                                                       kMundoPrueba, nullptr, nullptr, &Prueba::tras_trozos, yo);
    }

    static void tras_trozos(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        linea({{"paso", "clip"}, {"video", yo->video_}, {"trozos", *j}, {"pedidos", pedidos_vistos()}});
        linea({{"paso", "listo"}});
    }

    void ir_a_pagina(const char* clave) {
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "clave", "s", clave);
        webkit_web_view_call_async_javascript_function(vista_, kFaseIrAPagina, -1, g_variant_dict_end(&args), nullptr,
                                                       nullptr, nullptr, &Prueba::tras_ir_a_pagina, this);
    }

    static void tras_ir_a_pagina(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        yo->pedida_ = *j;
        webkit_web_view_get_snapshot(yo->vista_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                     &Prueba::tras_captura_pagina, yo);
    }

    // The page as shown, kept where the test asks (a test artifact).
    static void tras_captura_pagina(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        GError* e = nullptr;
        cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(o), r, &e);
        bool guardada = false;
        if (s) {
            if (const char* png = std::getenv("KESTRUN_PRUEBA_CAPTURA_PAGINA"))
                guardada = cairo_surface_write_to_png(s, png) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(s);
        }
        g_clear_error(&e);
        linea({{"paso", "pagina_pedida"}, {"pagina", yo->pedida_}, {"captura", guardada}});
        linea({{"paso", "listo"}});
    }

    std::string destino(std::size_t i) const {
        if (std::string_view(kIntentos[i].destino) == "archivo")
            return std::string("file://") + std::getenv("KESTRUN_PRUEBA_NAVEGACION");
        return kIntentos[i].destino;
    }

    void navegar() {
        intento_ = 0;
        marcar();
    }

    // Marks the document, so that afterwards it shows it is still the same one.
    void marcar() {
        webkit_web_view_call_async_javascript_function(vista_, "window.__marca = 'sigo aquí';", -1, nullptr, nullptr,
                                                       nullptr, nullptr, &Prueba::tras_marcar, this);
    }
    static void tras_marcar(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        if (!resultado(WEBKIT_WEB_VIEW(o), r, yo)) return;
        yo->siguiente_intento();
    }

    // The attempts go in order, each once the view has decided on the one before. One whose
    // decision never comes is left behind after a bound; the report shows it.
    void siguiente_intento() {
        g_clear_handle_id(&espera_intento_, g_source_remove);
        if (intento_ >= std::size(kIntentos)) return tras_intentos();
        if (!kIntentos[intento_].guion) {
            webkit_web_view_load_uri(vista_, destino(intento_).c_str());
            return esperar_decision();
        }
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "u", "s", destino(intento_).c_str());
        webkit_web_view_call_async_javascript_function(vista_, kIntentos[intento_].guion, -1,
                                                       g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                       &Prueba::tras_intento, this);
        esperar_decision();
    }

    void esperar_decision() {
        espera_intento_ = g_timeout_add_seconds(10, [](gpointer p) -> gboolean {
            auto* yo = static_cast<Prueba*>(p);
            yo->espera_intento_ = 0;
            ++yo->intento_;
            yo->siguiente_intento();
            return G_SOURCE_REMOVE;
        }, this);
    }

    // A script that fails instead of navigating is reported: it would not test the view.
    static void tras_intento(GObject* o, GAsyncResult* r, gpointer) {
        GError* e = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(o), r, &e);
        if (!v) linea({{"paso", "intento_fallido"}, {"mensaje", e ? e->message : "?"}});
        g_clear_error(&e);
        if (v) g_object_unref(v);
    }

    // The page afterwards: the same document, still hearing events.
    void tras_intentos() {
        webkit_web_view_call_async_javascript_function(vista_, kFaseDespues, -1, nullptr, nullptr, nullptr, nullptr,
                                                       &Prueba::tras_comprobar, this);
    }
    static void tras_comprobar(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        yo->despues_ = *j;
        nucleo::emitir("prueba_sigue", Json{{"sigue", true}});
        webkit_web_view_call_async_javascript_function(yo->vista_, kFaseSigue, -1, nullptr, nullptr, nullptr, nullptr,
                                                       &Prueba::tras_sigue, yo);
    }
    static void tras_sigue(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        yo->despues_["evento"] = *j;
        linea({{"paso", "navegacion"}, {"rechazos", yo->rechazos_}, {"despues", yo->despues_},
               {"documentos", yo->documentos_}});
        // Now past the view's refusal, as if something had found a way.
        yo->forzada_ = "http://127.0.0.1:9/forzada";
        webkit_web_view_load_html(yo->vista_, kPaginaAjena, yo->forzada_.c_str());
    }

    void en_la_pagina_ajena() {
        // An event carrying what a page of another origin must never see, then the check; both
        // reach the page in this order if they reach it at all.
        nucleo::emitir("prueba_ajena", Json{{"secreto", 42}});
        shell_.en_hilo_principal([this] {
            webkit_web_view_call_async_javascript_function(vista_, kFaseAjena, -1, nullptr, nullptr, nullptr, nullptr,
                                                           &Prueba::tras_ajena, this);
        });
    }
    static void tras_ajena(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        linea({{"paso", "ajena"}, {"pagina", *j}, {"documentos", yo->documentos_}});
        linea({{"paso", "listo"}});
    }

    Shell& shell_;
    guint reposo_ = 0;
    Json contextos_ = Json::array();  // each creation (true) and release (false) of the outside context
    std::function<bool()> hay_contexto_externo_;
    bool al_empezar_ = false;
    bool con_la_externa_ = false;
    bool externa_abierta_ = false;
    bool empezada_ = false;
    std::size_t intento_ = 0;
    guint espera_intento_ = 0;
    Json rechazos_ = Json::array();
    Json documentos_ = Json::array();
    std::string forzada_;
    bool ajena_vista_ = false;
    Json despues_;
    Json pedida_;  // what the page asked for by KESTRUN_PRUEBA_PAGINA shows
    WebKitWebView* vista_ = nullptr;
    Json pagina_;
    Json video_;
};

}  // namespace

std::unique_ptr<PruebaVentana> crear_prueba_ventana(Shell& shell, std::function<bool()> hay_contexto_externo) {
    const char* v = std::getenv("KESTRUN_PRUEBA_VENTANA");
    if (!v || std::string_view(v) != "1") return nullptr;
    return std::make_unique<Prueba>(shell, std::move(hay_contexto_externo));
}

}  // namespace app
