/*
 * Finds newer versions, downloads and verifies their packages and hands them to the platform's
 * installer. buscar reads the manifest of the chosen channel and leaves its finding in the
 * pendiente slot; instalar refreshes that slot, fetches the package through descargar_paquete and
 * installs it, while descargada keeps a finished package whose install had to wait. impedimento is
 * the gate: instalar and the vigilar_versiones loop ask it again after their slow steps, because a
 * game may have started meanwhile. conectar ties all of it to the page's commands.
 */
#include "app/actualizar.hpp"

#include <cctype>
#include <future>
#include <mutex>
#include <stdexcept>

#include <fmt/core.h>

#include "app/configuracion_shell.hpp"
#include "app/manifiesto.hpp"
#include "biblioteca/biblioteca.hpp"
#include "configuracion/configuracion.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/minisign.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/instalador.hpp"
#include "puente/despachador.hpp"
#include "supabase/supabase.hpp"

namespace app::actualizar {

// The slots' records: named outside the anonymous namespace, as the state object holds them.
namespace detalle {

// An update as the check found it: the page's record and what the download needs.
struct Encontrada {
    // What the page sees; url and firma stay on this side, except that registro.descarga repeats
    // url when the user must install by hand.
    Actualizacion registro;
    std::string url;
    std::string firma;
};

// A complete, verified download whose install the gate refused.
struct Descargada {
    // Compared with the pending version before reuse, so a package of an older version is not
    // installed in its place.
    std::string version;
    fs::path ruta;
};

}  // namespace detalle

namespace {

using detalle::Descargada;
using detalle::Encontrada;

namespace http = nucleo::http;
using namespace std::chrono_literals;
using nucleo::fallo;
using nucleo::fallo_traducible;

constexpr const char* kManifiestoBeta = "latest.json";
constexpr const char* kManifiestoEstable = "latest-estable.json";
constexpr const char* kSinVersion = "No hay ninguna versión nueva";
constexpr std::size_t kTamanoManifiesto = 1u << 20;
constexpr std::size_t kTamanoPaquete = 1u << 30;

bool es_loopback(std::string_view host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

// The host of an http(s) address; nothing for any other text. Whitespace and control characters
// are never part of an address we hand on.
std::optional<std::pair<std::string, std::string>> esquema_y_host(std::string_view url) {
    // unsigned char keeps bytes from 0x80 up from turning negative and being taken for control
    // characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
    auto sep = url.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    std::string esquema(url.substr(0, sep));
    for (auto& c : esquema) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto resto = url.substr(sep + 3);
    auto fin = resto.find_first_of("/?#");
    auto autoridad = resto.substr(0, fin);
    // In such an address the host is what follows the @, so taking the text up to the colon could
    // name the wrong host; the whole address is refused.
    if (autoridad.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host;
    if (autoridad.starts_with("[")) {
        // An IPv6 host has colons of its own, so it ends at the bracket and not at the first
        // colon: [::1]:8080 gives [::1].
        auto cierre = autoridad.find(']');
        if (cierre == std::string_view::npos) return std::nullopt;
        host = autoridad.substr(0, cierre + 1);
    } else {
        host = autoridad.substr(0, autoridad.find(':'));
    }
    if (host.empty()) return std::nullopt;
    std::string h(host);
    // Scheme and host are case-insensitive; lowering both lets the callers compare with plain
    // text, so LOCALHOST:8080 counts as localhost.
    for (auto& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::pair{esquema, h};
}

// https anywhere; plain http only to this machine (a local mirror, the tests' fake server).
bool direccion_permitida(std::string_view url) {
    auto p = esquema_y_host(url);
    if (!p) return false;
    return p->first == "https" || (p->first == "http" && es_loopback(p->second));
}

// The package's file name from its address: the last path segment when it is plain, otherwise a
// name of our own. The name never climbs out of the packages folder.
std::string nombre_paquete(std::string_view url, std::string_view version) {
    auto sin_consulta = url.substr(0, url.find_first_of("?#"));
    // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken. For
    // dir/app_1.2.zip?x=1 the name is app_1.2.zip.
    auto nombre = sin_consulta.substr(sin_consulta.rfind('/') + 1);
    // A leading dot is refused, which rules out "." and ".."; slashes and backslashes cannot pass
    // the list of allowed characters.
    bool limpio = !nombre.empty() && nombre.size() <= 128 && nombre.front() != '.' &&
                  nombre.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
                      std::string_view::npos;
    if (limpio) return std::string(nombre);
    return fmt::format("vornelle-kestrun-{}", version);
}

void avisar_progreso(std::uint64_t recibido, std::optional<std::uint64_t> total) {
    nucleo::emitir("actualizacion_progreso", Json::array({recibido, total ? Json(*total) : Json(nullptr)}));
}

template <class T>
std::future<Resultado<T>> lanzar_con_respuesta(std::string nombre, std::function<Resultado<T>()> cuerpo) {
    return nucleo::lanzar_con_respuesta<T>(std::move(nombre), std::move(cuerpo), idioma::traducir("La tarea se interrumpió"));
}

void quitar_marca_actualizando() {
    if (auto ruta = nucleo::ruta_datos(kMarcaActualizando)) {
        std::error_code ec;
        fs::remove(*ruta, ec);
    }
}

}  // namespace

void to_json(Json& j, const Actualizacion& a) {
    j = Json::object();
    j["version"] = a.version;
    j["actual"] = a.actual;
    j["notas"] = a.notas;
    if (a.descarga) j["descarga"] = *a.descarga;
}

std::optional<std::string> direccion_remota(supabase::Estado& remoto, std::string_view clave) {
    auto v = supabase::valor_remoto(remoto, {"direcciones", std::string(clave)});
    if (!v || !v->is_string()) return std::nullopt;
    auto texto = v->get<std::string>();
    auto p = esquema_y_host(texto);
    // Stricter than direccion_permitida: a remote value may not point to plain http, not even on
    // this machine.
    if (!p || p->first != "https") return std::nullopt;
    // The parse above proves the text is not empty, so back() is valid; the closing slash lets
    // callers append a file name.
    if (texto.back() != '/') texto.push_back('/');
    return texto;
}

std::optional<fs::path> ruta_solo_estables() { return nucleo::ruta_datos(kMarcaEstables); }

bool canal_estable() {
    auto ruta = ruta_solo_estables();
    std::error_code ec;
    // The file's existence is the setting and its content is not read; without a data folder the
    // answer is false, the beta channel.
    return ruta && fs::exists(*ruta, ec);
}

struct Actualizador::Estado {
    // Each slot has its own lock, and the methods here hold it for one short copy or change, never
    // across the network or an install.
    nucleo::Cerrojo<std::optional<Encontrada>> pendiente;
    nucleo::Cerrojo<std::optional<Descargada>> descargada;
};

Actualizador::Actualizador(Servicios servicios, Vecinos vecinos)
    : servicios_(std::move(servicios)), vecinos_(std::move(vecinos)), e_(std::make_unique<Estado>()) {
    // Checks the members, since the parameters have been moved from. The methods call the
    // neighbours without testing them, so a null one has to fail here; biblioteca may be null and
    // is tested in buscar_novedades.
    const auto& v = vecinos_;
    if (!v.juego || !v.emulador || !v.prueba || !v.grabacion || !v.directo || !v.pantallas || !v.movil || !v.copias ||
        !v.potato || !v.remotas || !v.bd || !v.novedades)
        throw std::logic_error("the updater needs every neighbour");
    if (!servicios_.shell) throw std::logic_error("the updater needs the shell");
    if (!servicios_.configuracion) throw std::logic_error("the updater needs the settings state");
}

Actualizador::~Actualizador() = default;

Resultado<std::vector<std::string>> Actualizador::direcciones(bool estable) const {
    // Replaces what follows the last slash of an endpoint: dir/latest.json becomes
    // dir/latest-estable.json on the stable channel.
    const std::string archivo = estable ? kManifiestoEstable : kManifiestoBeta;
    std::vector<std::string> r;
    // The configured endpoints name the beta manifest; each channel's file sits beside it.
    for (const auto& e : servicios_.shell->ajustes().endpoints) r.push_back(e.substr(0, e.rfind('/') + 1) + archivo);
    if (auto base = vecinos_.remotas->direccion_remota("descargas")) r.push_back(*base + archivo);
    if (r.empty()) return fallo(idioma::traducir("No hay ninguna dirección de actualizaciones configurada"));
    // One bad address fails the whole list, so buscar contacts none of them.
    for (const auto& d : r)
        if (!direccion_permitida(d))
            return fallo(idioma::traducir("La dirección «{direccion}» no es válida", {{"direccion", d}}));
    return r;
}

Resultado<std::optional<Actualizacion>> Actualizador::buscar() {
    // The store build answers nothing, without touching the slot or sending the event.
    if (servicios_.tienda) return std::optional<Actualizacion>{};
    auto lista = direcciones(canal_estable());
    if (!lista) return lista.error();

    // The first address that answers with a manifest wins; the others are mirrors.
    std::optional<Manifiesto> manifiesto;
    // Holds the reason of the last address that failed; direcciones does not answer with an empty
    // list, so it is set whenever manifiesto is not.
    nucleo::Fallo ultimo;
    for (const auto& url : *lista) {
        http::Peticion p;
        p.url = url;
        p.cabeceras = {{"Accept", "application/json"}};
        p.tiempo_conexion = limite_conexion;
        p.tiempo_total = limite_conexion + limite_lectura;
        p.tamano_maximo = kTamanoManifiesto;
        auto r = http::enviar(p);
        if (!r) {
            ultimo = r.error();
            continue;
        }
        if (r->estado < 200 || r->estado >= 300) {
            ultimo = fallo_traducible("El servidor de actualizaciones respondió con el estado {estado}",
                                      {{"estado", std::to_string(r->estado)}});
            continue;
        }
        auto m = leer_manifiesto(r->cuerpo);
        if (!m) {
            ultimo = m.error();
            continue;
        }
        manifiesto = std::move(*m);
        break;
    }
    if (!manifiesto) return ultimo;

    auto nueva = VersionSemantica::analizar(manifiesto->version);
    auto actual = VersionSemantica::analizar(servicios_.version_actual);
    if (!nueva) return fallo_traducible("La información de la versión nueva no es válida", {});
    std::optional<Encontrada> hallada;
    // A current version that cannot be parsed counts as older. With an equal or lower version
    // hallada stays empty, which clears the slot below and sends null to the page.
    if (!actual || *nueva > *actual) {
        auto instalador = plataforma::instalador();
        auto it = manifiesto->plataformas.find(instalador->clave_paquete());
        if (it == manifiesto->plataformas.end())
            return fallo(idioma::traducir("La versión nueva no está publicada para este sistema"));
        // The package address comes from the manifest, so it passes the same check as the
        // manifest's own. The errors up to here return before the slot is touched: an earlier
        // finding survives a failed check.
        if (!direccion_permitida(it->second.url))
            return fallo(idioma::traducir("La dirección «{direccion}» no es válida", {{"direccion", it->second.url}}));
        Encontrada e;
        e.registro.version = manifiesto->version;
        e.registro.actual = servicios_.version_actual;
        e.registro.notas = manifiesto->notas;
        // Without an installer in place the user installs the package by hand.
        if (!instalador->en_sitio()) e.registro.descarga = it->second.url;
        e.url = it->second.url;
        e.firma = it->second.firma;
        hallada = std::move(e);
    }

    {
        // The scope releases the lock before the event goes out, so a listener that asks for
        // pendiente() does not wait on it.
        auto g = e_->pendiente.bloquear();
        *g = hallada;
    }
    std::optional<Actualizacion> registro;
    if (hallada) registro = hallada->registro;
    nucleo::emitir("actualizacion", registro ? Json(*registro) : Json(nullptr));
    return registro;
}

Resultado<std::optional<Actualizacion>> Actualizador::cambiar_canal(bool estables) {
    auto ruta = ruta_solo_estables();
    if (!ruta) return fallo(idioma::traducir("No se pudo guardar el cambio"));
    if (estables) {
        if (auto r = nucleo::escribir_atomico(*ruta, "1"); !r) return r.error();
    } else {
        std::error_code ec;
        fs::remove(*ruta, ec);
        if (ec) return fallo(ec.message());
    }
    // The finding belongs to the channel just left, and it would stay if buscar failed. The guard
    // is a temporary that ends with this statement, so buscar can lock the slot again.
    e_->pendiente.bloquear()->reset();
    return buscar();
}

std::optional<Actualizacion> Actualizador::pendiente() const {
    auto g = e_->pendiente.bloquear();
    if (!*g) return std::nullopt;
    return (*g)->registro;
}

std::optional<std::string> Actualizador::impedimento() const {
    const auto& v = vecinos_;
    if (v.juego->juego_abierto() || v.emulador->sesion_emulador())
        return idioma::traducir("Cierra el juego antes de actualizar Kestrun");
    if (v.prueba->prueba_en_curso())
        return idioma::traducir("Espera a que acabe la prueba de Benchvyr antes de actualizar Kestrun");
    if (v.grabacion->grabando()) return idioma::traducir("Para la grabación de Replayvyr antes de actualizar Kestrun");
    if (v.directo->en_directo()) return idioma::traducir("Para el directo antes de actualizar Kestrun");
    if (v.pantallas->mandando_cast() || v.pantallas->tv_con_clientes())
        return idioma::traducir("Deja de mandar la pantalla a la TV antes de actualizar Kestrun");
    if (v.movil->mandos_movil()) return idioma::traducir("Deja de usar el móvil como mando antes de actualizar Kestrun");
    return std::nullopt;
}

namespace {

// Downloads the package into the data folder's packages folder: progress for every chunk, the
// signature checked on the ".tmp" file, renamed into place only when it verified.
Resultado<fs::path> descargar_paquete(const Encontrada& u, const AjustesActualizador& ajustes) {
    // Key and signature are parsed before the folder is emptied and the network used, so a
    // malformed one costs no earlier package.
    auto clave = nucleo::minisign::leer_clave(ajustes.pubkey);
    if (!clave) return clave.error();
    auto firma = nucleo::minisign::leer_firma(u.firma);
    if (!firma) return firma.error();
    // The comment is checked again as part of the signature below; refusing here saves the download.
    const std::string version = u.registro.version;
    // A genuine signature of another version would still verify, so the version named in the
    // signed comment has to match too.
    if (ajustes.require_signed_version &&
        nucleo::minisign::campo_comentario(firma->comentario_confiable, "version") != version)
        return fallo_traducible("La firma no es de la versión {version}", {{"version", version}});

    auto carpeta = nucleo::ruta_datos(kCarpetaPaquetes);
    if (!carpeta) return nucleo::fallo_sin_carpeta_datos(kCarpetaPaquetes);
    std::error_code ec;
    // Whatever an earlier download left is not what we are about to install.
    fs::remove_all(*carpeta, ec);
    fs::create_directories(*carpeta, ec);

    // comprobar can hand back only a text, so the full Fallo is kept here and returned in place of
    // the download's own error.
    std::optional<nucleo::Fallo> rechazo;
    http::Descarga d;
    d.url = u.url;
    d.destino = *carpeta / nombre_paquete(u.url, version);
    d.tamano_maximo = kTamanoPaquete;
    d.tiempo_conexion = limite_conexion;
    // A long download is never cut while data keeps coming; a silent server is.
    d.tiempo_total = std::chrono::hours(24);
    d.tiempo_sin_datos = limite_lectura;
    d.progreso = [](std::uint64_t recibido, std::uint64_t total) {
        avisar_progreso(recibido, total ? std::optional<std::uint64_t>(total) : std::nullopt);
    };
    d.mensaje_estado = [](int estado, std::string_view razon) {
        return fmt::format("Download request failed with status: {}{}{}", estado, razon.empty() ? "" : " ", razon);
    };
    d.comprobar = [&](const fs::path& tmp) -> std::optional<std::string> {
        auto r = nucleo::minisign::verificar_archivo(*clave, *firma, tmp);
        if (r && ajustes.require_signed_version &&
            nucleo::minisign::campo_comentario(firma->comentario_confiable, "version") != version)
            r = fallo_traducible("La firma no es de la versión {version}", {{"version", version}});
        if (r) return std::nullopt;
        rechazo = r.error();
        return r.mensaje();
    };
    if (auto r = http::descargar(d); !r) {
        nucleo::diag("actualizar", "descarga de {} fallida: {}", version, r.mensaje());
        return rechazo ? *rechazo : r.error();
    }
    return d.destino;
}

}  // namespace

Resultado<Json> Actualizador::instalar() {
    if (auto m = impedimento()) return fallo(*m);
    // A failed check is only logged: the slot may hold a version found earlier, and that one can
    // still be installed.
    if (auto r = buscar(); !r) nucleo::diag("actualizar", "{}", r.mensaje());
    // A copy, so a check running in another thread cannot change what is installed half way
    // through.
    std::optional<Encontrada> u = *e_->pendiente.bloquear();
    if (!u) return fallo(idioma::traducir(kSinVersion));
    if (auto m = impedimento()) return fallo(*m);

    // Taken out of the slot in one step, so two installs cannot both use the kept package.
    std::optional<Descargada> guardada = std::exchange(*e_->descargada.bloquear(), std::nullopt);
    fs::path paquete;
    std::error_code ec;
    if (guardada && guardada->version == u->registro.version && fs::is_regular_file(guardada->ruta, ec)) {
        paquete = guardada->ruta;
        // Nothing is downloaded, so the page is told at once that 1 of 1 is done.
        avisar_progreso(1, 1);
    } else {
        if (guardada) fs::remove(guardada->ruta, ec);
        auto r = descargar_paquete(*u, servicios_.shell->ajustes());
        if (!r) return r.error();
        paquete = *r;
    }

    // The download can last long enough for a game to start; the package is then kept for the next
    // call, which reuses it if the version is still the same.
    if (auto m = impedimento()) {
        *e_->descargada.bloquear() = Descargada{u->registro.version, paquete};
        return fallo(*m);
    }

    servicios_.shell->guardar_ventanas();
    auto instalador = plataforma::instalador();
    const bool en_sitio = instalador->en_sitio();
    // Written before the installer runs; failing to write the mark is logged and does not stop the
    // update.
    if (en_sitio) {
        auto ruta = nucleo::ruta_datos(kMarcaActualizando);
        if (!ruta || !nucleo::escribir_atomico(*ruta, "")) nucleo::diag("actualizar", "sin marca de actualización");
    }

    // The task borrows this, which is valid because get() waits for it to finish.
    auto entregado = lanzar_con_respuesta<std::optional<fs::path>>("actualizar_instalar", [this, instalador, paquete] {
        // Starts as a failure, so the result is still an error if entregar is not run.
        Resultado<std::optional<fs::path>> r = fallo(idioma::traducir("La tarea se interrumpió"));
        auto entregar = [&] { r = instalador->instalar(paquete, {}); };
        // No save copy is cut off by the installer, and none begins during the hand-over.
        vecinos_.copias->con_cerrojo_copias(entregar);
        return r;
    }).get();
    if (!entregado) {
        // The mark must not outlive an attempt that did not go through.
        if (en_sitio) quitar_marca_actualizando();
        return entregado.error();
    }
    // When the installer answers with a path, the page receives it and no restart is asked for.
    if (*entregado) return Json{{"ruta", entregado->value().string()}};
    if (auto r = servicios_.shell->reiniciar(); !r) {
        quitar_marca_actualizando();
        return r.error();
    }
    return Json(nullptr);
}

Resultado<Json> Actualizador::buscar_novedades() {
    std::vector<biblioteca::Juego> juegos;
    if (servicios_.biblioteca) {
        auto copia = servicios_.biblioteca->copia();
        if (!copia) return fallo("poisoned lock: another task failed inside");
        juegos = std::move(*copia);
    }
    // The task owns its copy of the list, as this method returns without waiting for it.
    nucleo::lanzar("novedades", [n = vecinos_.novedades, juegos = std::move(juegos)]() mutable {
        n->enviar_novedades(std::move(juegos));
    });

    // The database check runs beside the version check.
    auto bd = lanzar_con_respuesta<EstadoBd>("novedades_bd", [b = vecinos_.bd] { return b->actualizar_bd(); });

    Json respuesta = Json::object();
    auto v = buscar();
    // version is null both for no news and for a failed check; version_error tells them apart.
    respuesta["version"] = v && *v ? Json(**v) : Json(nullptr);
    respuesta["version_error"] = !v;
    respuesta["envio"] = "";
    respuesta["bd"] = nullptr;
    respuesta["bd_nombre"] = "";
    if (auto r = bd.get()) {
        respuesta["bd"] = r->cambiada ? Json(*r->cambiada) : Json(nullptr);
        respuesta["bd_nombre"] = r->nombre;
    }
    return respuesta;
}

void Actualizador::vigilar_versiones(std::stop_token parada, bool minimizado) {
    using nucleo::reloj::esperar;
    // The version already shown to the user, so the window comes forward once per version and not
    // every half hour.
    std::string anunciada;
    if (!esperar(parada, 3s)) return;
    for (;;) {
        while (vecinos_.potato->potato_quieto())
            if (!esperar(parada, 30s)) return;
        // While something blocks, no check is made and the next look comes in 30 seconds, against
        // 300 after a failed check and 1800 after a good one.
        if (impedimento()) {
            if (!esperar(parada, 30s)) return;
            continue;
        }
        auto r = buscar();
        if (!r) {
            nucleo::diag("actualizar", "{}", r.mensaje());
            if (!esperar(parada, 300s)) return;
            continue;
        }
        // Someone started playing meanwhile: not the moment to bring a window forward.
        if (impedimento()) {
            if (!esperar(parada, 1800s)) return;
            continue;
        }
        if (*r && (*r)->version != anunciada) {
            // The window is brought forward on a minimised start, or when automatic updates are
            // on, the welcome is done and the package can be installed in place. Otherwise
            // anunciada stays as it is, and the settings are read afresh at the next check.
            auto ajustes = configuracion::leer_general(*servicios_.configuracion);
            if (minimizado || (ajustes.actualizar_solo && ajustes.bienvenida && !(*r)->descarga)) {
                if (servicios_.shell->principal_escondida()) servicios_.shell->mostrar_principal();
                anunciada = (*r)->version;
            }
        }
        // Cleared only after a completed check; the continue paths above keep it for the next
        // turn.
        minimizado = false;
        if (!esperar(parada, 1800s)) return;
    }
}

void Actualizador::avisar_potato(std::stop_token parada) {
    using nucleo::reloj::esperar;
    if (!esperar(parada, 20s)) return;
    // A second attempt is made only after a failed check, 300 seconds later; a good one ends the
    // task whether or not there is news.
    for (int intento = 0; intento < 2; ++intento) {
        while (vecinos_.juego->juego_abierto() || vecinos_.prueba->prueba_en_curso())
            if (!esperar(parada, 30s)) return;
        auto r = buscar();
        if (!r) {
            nucleo::diag("actualizar", "{}", r.mensaje());
            if (intento == 1 || !esperar(parada, 300s)) return;
            continue;
        }
        if (*r) vecinos_.potato->avisar_potato((*r)->version);
        return;
    }
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Actualizador> a) {
    auto registro = [](const Resultado<std::optional<Actualizacion>>& r) -> Resultado<Json> {
        if (!r) return r.error();
        return *r ? Json(**r) : Json(nullptr);
    };
    // Each handler holds its own shared pointer, so the Actualizador lives as long as the handlers
    // do. The calls that wait on the network are the asynchronous ones.
    d.asincrono("actualizacion_buscar", [a, registro](puente::Llamada&) { return registro(a->buscar()); });
    d.asincrono("actualizacion_canal_cambiar", [a, registro](puente::Llamada& ll) -> Resultado<Json> {
        auto estables = ll.argumento<bool>("estables");
        if (!estables) return estables.error();
        return registro(a->cambiar_canal(*estables));
    });
    d.asincrono("actualizacion_instalar", [a](puente::Llamada&) { return a->instalar(); });
    d.asincrono("buscar_novedades", [a](puente::Llamada&) { return a->buscar_novedades(); });

    d.sincrono("version_app", [a](puente::Llamada&) -> Resultado<Json> { return Json(a->version_actual()); });
    // The record the event carried, `descarga` included: a page opened later must offer a
    // by-hand download where there is no installer, not an install that will not happen.
    d.sincrono("actualizacion_pendiente", [a](puente::Llamada&) -> Resultado<Json> {
        auto p = a->pendiente();
        return p ? Json(*p) : Json(nullptr);
    });
    // The store build has no channel of its own: the store updates it.
    d.sincrono("actualizacion_canal", [a](puente::Llamada&) -> Resultado<Json> {
        if (a->de_tienda()) return Json(nullptr);
        return Json(canal_estable());
    });
}

std::shared_ptr<Actualizador> conectar(puente::Despachador& d, puente::Conexiones& c, Servicios servicios,
                                       Vecinos vecinos) {
    const auto& v = vecinos;
    // Noted before the call below moves both structures away; v refers to vecinos and would read
    // moved-from members afterwards.
    c.anotar("app", "juego_abierto", v.juego);
    c.anotar("app", "sesion_emulador", v.emulador);
    c.anotar("app", "prueba_en_curso", v.prueba);
    c.anotar("app", "grabando", v.grabacion);
    c.anotar("app", "en_directo", v.directo);
    c.anotar("app", "pantallas", v.pantallas);
    c.anotar("app", "mandos_movil", v.movil);
    c.anotar("app", "cerrojo_copias", v.copias);
    c.anotar("app", "modo_potato", v.potato);
    c.anotar("app", "direcciones_remotas", v.remotas);
    c.anotar("app", "actualizar_bd", v.bd);
    c.anotar("app", "enviar_novedades", v.novedades);
    c.anotar("app", "shell_actualizador", servicios.shell);
    // Throws when a neighbour is missing, so no command is registered for a half-connected
    // updater.
    auto a = std::make_shared<Actualizador>(std::move(servicios), std::move(vecinos));
    registrar_comandos(d, a);
    return a;
}

}  // namespace app::actualizar
