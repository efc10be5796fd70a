/*
 * Turns the text a page posts over the bridge into a reply, and keeps window geometry between
 * runs. Window operations are rewritten as ordinary commands, so both kinds of message meet in
 * `atender`, which parses, checks permission and then routes. Names without the plugin prefix go
 * to the dispatcher along with the reply callback; the rest are answered here, mostly through the
 * shell. Window states live in one JSON file keyed by window label, read when a window is created
 * and merged with the open windows when saved.
 */
#include "app/aplicacion.hpp"

#include "app/comandos_shell.hpp"
#include "puente/permisos.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/entorno.hpp"

namespace app {

namespace {

constexpr const char* kArchivoEstados = ".window-state.json";
// A window with this label is skipped both when states are saved and when they are looked up.
constexpr std::string_view kSinRecordar = "opciones-chat";

puente::Respuesta exito(const Json& valor) { return puente::Respuesta{true, nucleo::json::escribir(valor), {}}; }

// The text is encoded into `json` first and only then moved into `error`; the other order would
// encode a moved-from string.
puente::Respuesta error(std::string texto) {
    puente::Respuesta r;
    r.exito = false;
    r.json = nucleo::json::escribir(Json(texto));
    r.error = std::move(texto);
    return r;
}

puente::Respuesta de_resultado(const nucleo::Resultado<Json>& r) { return r ? exito(*r) : error(r.mensaje()); }

// `argumentos` stays an empty object when the message has no `args` or has null there.
struct Mensaje {
    std::string nombre;  // cmd or op
    Json argumentos = Json::object();
};

// No command takes more than a few KiB from the page (files travel by path); a message far past
// that is refused before it is parsed, so a page cannot keep the window's thread busy with it.
constexpr std::size_t kMaximoMensaje = 4u << 20;

// The command a message names when it begins as the bridge writes it ({"cmd":"name",...}); only
// for the refusal's text.
std::string nombre_al_principio(std::string_view texto, const char* clave) {
    // For key "cmd" the text must start with exactly {"cmd":" and a space or another key first
    // yields "?".
    const std::string inicio = fmt::format("{{\"{}\":\"", clave);
    if (!texto.starts_with(inicio)) return "?";
    texto.remove_prefix(inicio.size());
    const auto fin = texto.find('"');
    // A backslash means the quote found may be an escaped one and the name is still encoded, so it
    // is not quoted back. The 200-byte bound keeps the refusal's text short.
    if (fin == std::string_view::npos || fin > 200 || texto.substr(0, fin).find('\\') != std::string_view::npos) return "?";
    return std::string(texto.substr(0, fin));
}

nucleo::Resultado<Mensaje> leer_mensaje(const std::string& texto, const char* clave) {
    // A text of exactly 4,194,304 bytes still passes.
    if (texto.size() > kMaximoMensaje)
        return nucleo::fallo(puente::texto_argumento_invalido(
            "args", nombre_al_principio(texto, clave),
            fmt::format("the message takes {} bytes, more than the {} any command accepts", texto.size(), kMaximoMensaje)));
    auto j = nucleo::json::analizar(texto);
    if (!j) return nucleo::fallo(fmt::format("invalid message from the page: {}", j.mensaje()));
    // The tests run left to right, so the key is looked up only in an object that holds it.
    if (!j->is_object() || !j->contains(clave) || !(*j)[clave].is_string())
        return nucleo::fallo(fmt::format("invalid message from the page: missing `{}`", clave));
    Mensaje m;
    m.nombre = (*j)[clave].get<std::string>();
    // Any non-null value is accepted, arrays and plain strings included, so code using
    // `argumentos` must check its shape.
    if (j->contains("args") && !(*j)["args"].is_null()) m.argumentos = (*j)["args"];
    return m;
}

std::optional<std::string> texto_arg(const Json& a, const char* clave) {
    if (a.is_object() && a.contains(clave) && a[clave].is_string()) return a[clave].get<std::string>();
    return std::nullopt;
}

}  // namespace

// Maps a page's operation to a full command name: "minimizar" gives "plugin:window|minimize". An
// unlisted name gives nothing.
std::optional<std::string> comando_de_operacion(std::string_view op) {
    static const std::map<std::string_view, std::string_view> kOperaciones = {
        {"minimizar", "minimize"},         {"desminimizar", "unminimize"},
        {"mostrar", "show"},               {"enfocar", "set_focus"},
        {"pantalla_completa", "set_fullscreen"}, {"maximizada", "is_maximized"},
        {"alternar_maximizar", "toggle_maximize"}, {"cerrar", "close"},
        {"arrastrar_borde", "start_resize_dragging"}, {"arrastrar", "start_dragging"},
    };
    auto it = kOperaciones.find(op);
    if (it == kOperaciones.end()) return std::nullopt;
    return "plugin:window|" + std::string(it->second);
}

// Builds the start script as a single `if` block, so a document of another origin runs none of the
// assignments. `__KESTRUN__` has to be created before `sistema` and `clips` are set on it.
std::string Aplicacion::guion_inicial(const std::optional<std::string>& vista, std::string_view etiqueta) const {
    std::string g = fmt::format("if ({}) {{\n", kDocumentoPropioJs);
    g += "window.__KESTRUN__ = window.__KESTRUN__ || {};\n";
    g += fmt::format("window.__TIENDA_MS__ = {};\n", opciones_.tienda_ms ? "true" : "false");
    // The view name goes in as a JSON string literal: no text of it can end the statement.
    if (vista) g += "window.__VISTA__ = " + nucleo::json::escribir(Json(*vista)) + ";\n";
    // `sistema_info`'s answer, there before the first script: the page draws its first view
    // without a round trip to a main loop still busy with the start-up.
    g += "window.__KESTRUN__.sistema = " +
         nucleo::json::escribir(comandos_shell::info_sistema(plataforma::entorno()->sistema(), opciones_.tienda_ms)) +
         ";\n";
    // Clips are for the main window only: no other view learns the server's token.
    if (etiqueta == "main" && !base_clips_.empty())
        g += "window.__KESTRUN__.clips = " + nucleo::json::escribir(Json(base_clips_)) + ";\n";
    g += "}\n";
    return g;
}

bool Aplicacion::pagina_propia(std::string_view url) {
    const std::string_view origen = kOrigenApp;
    return url.substr(0, origen.size()) == origen && (url.size() == origen.size() || url[origen.size()] == '/');
}

void Aplicacion::atender(const OrigenMensaje& origen, const std::string& texto, puente::Contestar contestar) {
    auto m = leer_mensaje(texto, "cmd");
    if (!m) return contestar(error(m.mensaje()));
    // `cmd` refers into `m`, so `m` must outlive its uses and `nombre` must not be moved out; only
    // `argumentos` is.
    const std::string& cmd = m->nombre;
    contestar = puente::contestar_una_vez(std::move(contestar), cmd);

    // Decided before routing, so dispatcher commands and plugin commands pass the same check.
    puente::Origen o{pagina_propia(origen.url), origen.url};
    if (auto permiso = puente::decidir_llamada(cmd, origen.webview, origen.ventana, o); !permiso)
        return contestar(error(permiso.mensaje()));

    constexpr std::string_view kPlugin = "plugin:";
    if (cmd.rfind(kPlugin, 0) != 0) {
        puente::Invocacion inv;
        inv.comando = cmd;
        inv.argumentos = std::move(m->argumentos);
        inv.webview = origen.webview;
        inv.ventana = origen.ventana;
        inv.contestar = std::move(contestar);
        despachador_->despachar(std::move(inv));
        return;
    }

    // "plugin:window|minimize" splits into "window" and "minimize". Without a bar the order is
    // empty and the whole rest is the plugin name.
    auto barra = cmd.find('|');
    std::string plugin = cmd.substr(kPlugin.size(), barra == std::string::npos ? std::string::npos : barra - kPlugin.size());
    std::string orden = barra == std::string::npos ? std::string() : cmd.substr(barra + 1);
    const Json& a = m->argumentos;

    // The window label comes from the message's origin, while the arguments are passed on unread.
    if (plugin == "window") return contestar(de_resultado(shell_->operar_ventana(origen.ventana, orden, a)));
    if (plugin == "event") {
        if (orden == "listen" || orden == "unlisten") return contestar(exito(nullptr));
        auto evento = texto_arg(a, "event");
        // An event name that is absent or not a string drops through to the not-found reply at the
        // end.
        if ((orden == "emit" || orden == "emit_to") && evento) {
            std::string destino = orden == "emit_to" ? texto_arg(a, "target").value_or("") : "";
            // An empty destination is what a plain `emit` passes on, so `emit_to` without a usable
            // target is refused instead of being delivered as one.
            if (orden == "emit_to" && destino.empty())
                return contestar(error(fmt::format("invalid args `target` for command `{}`", orden)));
            Json carga = a.contains("payload") ? a["payload"] : Json(nullptr);
            shell_->entregar_evento(destino, *evento, carga);
            return contestar(exito(nullptr));
        }
    }
    if (plugin == "app") {
        if (orden == "version") return contestar(exito(contexto_.paquete.version.texto()));
        if (orden == "name") return contestar(exito(contexto_.paquete.nombre));
        if (orden == "identifier") return contestar(exito(contexto_.configuracion.identificador));
        if (orden == "supports_multiple_windows") return contestar(exito(true));
    }
    if (plugin == "webview" && orden == "get_all_webviews") return contestar(exito(shell_->ventanas()));
    contestar(error(puente::texto_no_encontrado(cmd)));
}

// Rewrites {"op":"minimizar"} as {"cmd":"plugin:window|minimize","args":{}} and hands it to
// `atender`, so the permission check and the single-reply wrapper apply here too.
void Aplicacion::atender_ventana(const OrigenMensaje& origen, const std::string& texto, puente::Contestar contestar) {
    auto m = leer_mensaje(texto, "op");
    if (!m) return contestar(error(m.mensaje()));
    auto cmd = comando_de_operacion(m->nombre);
    if (!cmd) return contestar(error(puente::texto_no_encontrado(m->nombre)));
    Json mensaje = {{"cmd", *cmd}, {"args", m->argumentos}};
    atender(origen, nucleo::json::escribir(mensaje), std::move(contestar));
}

RecursoServido Aplicacion::servir(std::string_view ruta) const {
    // The `app::` qualifier selects the free function; the bare name would find this member.
    return app::servir(*contexto_.recursos, contexto_.configuracion.politica, ruta);
}

namespace {

// A missing data folder, a failed load or a root that is not an object all give an empty object.
// It must not take the file's mutex, because `guardar_estados` calls it with that mutex held.
Json leer_estados() {
    Json estados = Json::object();
    auto ruta = nucleo::ruta_datos(kArchivoEstados);
    if (!ruta) return estados;
    Json leido;
    if (nucleo::cargar_json(*ruta, leido) == nucleo::Carga::leido && leido.is_object()) estados = std::move(leido);
    return estados;
}

}  // namespace

std::optional<EstadoVentana> Aplicacion::estado_recordado(std::string_view etiqueta) const {
    if (etiqueta == kSinRecordar) return std::nullopt;
    Json estados = leer_estados();
    auto it = estados.find(std::string(etiqueta));
    if (it == estados.end()) return std::nullopt;
    auto e = nucleo::json::a_registro<EstadoVentana>(*it);
    // A record that does not convert, or whose width or height is zero or negative, counts as not
    // remembered.
    if (!e || e->ancho <= 0 || e->alto <= 0) return std::nullopt;
    return *e;
}

nucleo::Resultado<void> Aplicacion::crear_ventana(ConfigVentana c) {
    if (!c.url_remota) {
        if (auto e = estado_recordado(c.etiqueta)) {
            // The remembered size is raised to the configured minimum: a stored width of 300 with
            // a minimum of 400 opens at 400.
            c.ancho = std::max(e->ancho, c.ancho_minimo);
            c.alto = std::max(e->alto, c.alto_minimo);
            c.x = e->x;
            c.y = e->y;
            c.maximizada = e->maximizada;
        }
    }
    return shell_->crear_ventana(c);
}

nucleo::Resultado<void> Aplicacion::guardar_estados() {
    auto ruta = nucleo::ruta_datos(kArchivoEstados);
    if (!ruta) return nucleo::fallo_sin_carpeta_datos(kArchivoEstados);
    // Held from the read to the write, so another holder of this mutex cannot save in between and
    // have its entries overwritten.
    std::lock_guard<std::mutex> l(nucleo::cerrojo_archivo(*ruta));
    Json estados = leer_estados();
    bool cambio = false;
    for (const auto& etiqueta : shell_->ventanas()) {
        if (etiqueta == kSinRecordar) continue;
        auto e = shell_->estado_ventana(etiqueta);
        // A window that reports no state keeps its earlier record, as do windows that are not open
        // now.
        if (!e) continue;
        estados[etiqueta] = *e;
        cambio = true;
    }
    // With nothing collected the file is left untouched, and that counts as success.
    if (!cambio) return nucleo::hecho();
    return nucleo::guardar_json(*ruta, estados);
}

}  // namespace app
