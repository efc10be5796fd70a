/*
 * Keeps the installed rules database current: it asks the configured bases for a manifest, checks
 * its signature and version, downloads the database it names and records the result. The
 * background thread and the diagnostics command both reach actualizar_bd while holding
 * Tablas::actualizar, the lock under which the rules are loaded too. Two small files in the data
 * folder carry state from one check to the next: one holds version, name and check time, the other
 * a version that only rises. The signature and version are settled before the database is
 * requested, and its size, hash and contents before it counts as installed.
 */
#include "savevyr/bd/actualizar.hpp"

#include <charconv>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"
#include "puente/despachador.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/firma.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr_bd_config.hpp"
#include "supabase/supabase.hpp"

namespace savevyr::bd_vornelle {

namespace {

using namespace std::chrono_literals;

// The site and the mirror keep the manifest under "bd/", while a remote base already points at the
// folder that holds it.
constexpr const char* kManifestSitio = "bd/manifest.json";
constexpr const char* kManifestRemoto = "manifest.json";
constexpr std::size_t kTamanoManifest = 256u << 10;
constexpr const char* kSinFirma = "manifest sin firma de Vornelle";
constexpr const char* kNoValido = "manifest no válido";
constexpr const char* kNoCoincide = "la BD descargada no coincide con el manifest";

// The whole text must be a number: "12" gives 12, while "12a", " 12" and "" give nothing, because
// the parse has to end exactly at the end of the text.
std::optional<std::int64_t> numero(std::string_view t) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || p != t.data() + t.size() || t.empty()) return std::nullopt;
    return v;
}

// An empty base stays empty, since empty means "skip this address"; adding the slash would turn it
// into "/" and have it requested.
std::string con_barra(std::string base) {
    if (!base.empty() && base.back() != '/') base.push_back('/');
    return base;
}

// A variable that is set but empty counts as unset, so it cannot be used to switch an address off.
std::string variable_o(const char* nombre, const char* compilada) {
    if (auto v = plataforma::entorno()->variable(nombre); v && !v->empty()) return *v;
    return compilada;
}

// An empty prefix matches nothing. Without that test a missing mirror or site would claim every
// manifest URL as its own.
bool empieza(std::string_view t, std::string_view prefijo) {
    return !prefijo.empty() && t.substr(0, prefijo.size()) == prefijo;
}

void guardar_estado(const fs::path& carpeta, const Estado& e) {
    std::lock_guard g(nucleo::cerrojo_archivo(carpeta / kArchivoEstado));
    // A failed write only means the next check comes sooner.
    (void)nucleo::guardar_registro(carpeta / kArchivoEstado, e, nucleo::json::Formato::compacto);
}

// A clock before 1970 reads as 0; cast directly, the negative value would become an enormous
// unsigned time.
std::uint64_t ahora() {
    auto s = nucleo::reloj::segundos_utc();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// The signature's verdict travels with the manifest instead of discarding it, so the check can
// tell "only unsigned manifests found" from "none found" and log the former.
struct Leido {
    Manifest m;
    bool valida = false;
};

// Gives nothing when the request fails, the status is 400 or above, or the text does not parse. A
// bad signature is not such a failure: the manifest comes back with `valida` false.
std::optional<Leido> pedir_manifest(const std::string& url) {
    nucleo::http::Peticion p;
    p.url = url;
    p.tiempo_total = 15s;
    p.tamano_maximo = kTamanoManifest;
    auto r = nucleo::http::enviar(p);
    if (!r || r->estado >= 400) return std::nullopt;
    auto m = leer_manifest(r->cuerpo);
    if (!m) return std::nullopt;
    Leido l{std::move(*m), false};
    l.valida = firma_valida(mensaje_firmado(l.m), l.m.firma);
    return l;
}

// The installed file, read as a reader would: nothing when it is missing or unusable.
struct Instalada {
    bool existe = false;      // its metadata can be read
    bool legible = false;     // it opens and carries a text version
    std::optional<std::int64_t> version;  // that version, when it is a number
};

// Three outcomes matter to the check: no file, a file that does not open or has no version inside
// (`existe` without `legible`), and a readable one. A readable file whose version is not a number
// leaves `version` empty, and the state file's version then stands alone.
Instalada mirar_instalada(const fs::path& carpeta) {
    Instalada r;
    std::error_code ec;
    auto st = fs::status(carpeta / kArchivoBd, ec);
    r.existe = !ec && fs::exists(st);
    if (!r.existe) return r;
    auto c = abrir_lectura(carpeta / kArchivoBd);
    if (!c) return r;
    auto v = version_interna(c.get());
    if (!v) return r;
    r.legible = true;
    r.version = numero(*v);
    return r;
}

// The probe of a downloaded file: a database whose meta version is the manifest's.
std::optional<std::string> sondear(const fs::path& archivo, std::int64_t esperada) {
    // Opening alone is not enough: the version query must work too, and a version text that is not
    // a number fails the comparison as well.
    std::string error;
    auto c = abrir_lectura(archivo, &error);
    if (!c) return "BD no válida: " + error;
    auto v = version_interna(c.get(), &error);
    if (!v) return "BD no válida: " + error;
    // The version inside the file is what later checks trust when the state file is gone.
    if (numero(*v) != esperada) return std::string("BD no válida: su versión no es la del manifest");
    return std::nullopt;
}

}  // namespace

std::int64_t leer_maxima(const fs::path& carpeta) {
    std::lock_guard g(nucleo::cerrojo_archivo(carpeta / kArchivoMaxima));
    Json j;
    if (nucleo::cargar_json(carpeta / kArchivoMaxima, j) != nucleo::Carga::leido || !j.is_object()) return 0;
    auto it = j.find("version");
    // The type is tested before the value is taken, so a version stored as text or as a fraction
    // reads as 0.
    return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

void subir_maxima(const fs::path& carpeta, std::int64_t version) {
    // The read and the write share one lock; with a gap between them, a slower caller could put a
    // lower version over a higher one just written.
    std::lock_guard g(nucleo::cerrojo_archivo(carpeta / kArchivoMaxima));
    Json j;
    std::int64_t antes = 0;
    if (nucleo::cargar_json(carpeta / kArchivoMaxima, j) == nucleo::Carga::leido && j.is_object())
        if (auto it = j.find("version"); it != j.end() && it->is_number_integer()) antes = it->get<std::int64_t>();
    // An equal version returns here too, so the call made at each check for the installed file
    // normally costs a read and no write.
    if (version <= antes) return;
    if (auto r = nucleo::guardar_json(carpeta / kArchivoMaxima, Json{{"version", version}}, nucleo::json::Formato::compacto);
        !r)
        nucleo::diag("bd_publica", "{}", r.mensaje());
}

// ---- records ----------------------------------------------------------------------------------

void from_json(const Json& j, Manifest& m) {
    // `firma` and `nombre` are not among the required keys: a manifest without a signature still
    // parses and is judged later by the signature check.
    nucleo::json::exigir_claves(j, {"version", "url", "sha256", "size"}, 4);
    nucleo::json::Lector{j}("version", m.version)("url", m.url)("sha256", m.sha256)("size", m.size)("firma", m.firma)(
        "nombre", m.nombre)
        .fin();
}

nucleo::Resultado<Manifest> leer_manifest(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j) return j.error();
    if (!j->is_object()) return nucleo::fallo("el manifest no es un objeto");
    return nucleo::json::a_registro<Manifest>(*j);
}

std::string mensaje_firmado(const Manifest& m) {
    // Field order and line breaks are part of what was signed, so changing either invalidates
    // existing signatures. The hash is lower-cased first, so its letter case in the manifest does
    // not matter. `nombre` is not covered, which is why its form is checked separately before it
    // is stored.
    return fmt::format("{}\n{}\n{}\n{}\n{}", kEtiquetaFirma, m.version, m.url, nucleo::texto::minusculas_ascii(m.sha256),
                       m.size);
}

void to_json(Json& j, const Estado& e) {
    j = Json::object();
    j["version"] = e.version;
    j["nombre"] = e.nombre;
    j["comprobado"] = e.comprobado;
}

void from_json(const Json& j, Estado& e) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("bd_publica.json no es un objeto");
    nucleo::json::Lector{j}("version", e.version)("nombre", e.nombre)("comprobado", e.comprobado).fin();
}

Estado leer_estado(const fs::path& carpeta) {
    std::lock_guard g(nucleo::cerrojo_archivo(carpeta / kArchivoEstado));
    return nucleo::cargar_registro<Estado>(carpeta / kArchivoEstado).valor;
}

bool es_nombre_publicado(std::string_view n) {
    if (n.substr(0, 3) != "BD-") return false;
    n.remove_prefix(3);
    int grupos = 0;
    while (true) {
        std::size_t d = 0;
        while (d < n.size() && n[d] >= '0' && n[d] <= '9') ++d;
        // "BD-1.02.2024" passes with groups of 1, 2 and 4 digits. "BD-1..3" fails here on an empty
        // group and "BD-1.2.30456" on a group of five.
        if (d < 1 || d > 4) return false;
        ++grupos;
        n.remove_prefix(d);
        // The text may end only right after the third group, so "BD-1.2" is refused; a dot after
        // the third group is refused by the next test.
        if (n.empty()) return grupos == 3;
        if (n.front() != '.' || grupos == 3) return false;
        n.remove_prefix(1);
    }
}

std::string nombre_bd(const fs::path& carpeta) {
    Estado e = leer_estado(carpeta);
    if (!e.nombre.empty()) return e.nombre;
    // Version 7 shows as "v007" and version 1234 as "v1234": three digits are a minimum width, not
    // a limit.
    if (e.version != 0) return fmt::format("v{:03}", e.version);
    return "";
}

// ---- addresses --------------------------------------------------------------------------------

std::optional<std::string> direccion_https(const Json& valor) {
    if (!valor.is_string()) return std::nullopt;
    const std::string& t = valor.get_ref<const std::string&>();
    constexpr std::string_view kEsquema = "https://";
    if (t.substr(0, kEsquema.size()) != kEsquema) return std::nullopt;
    // Spaces, control characters and DEL anywhere in the address refuse it. The unsigned type
    // matters: as signed chars, bytes above 0x7F would be negative and be refused too.
    for (unsigned char c : t)
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
    std::string_view resto = std::string_view(t).substr(kEsquema.size());
    auto fin_host = resto.find_first_of("/?#");
    std::string_view autoridad = resto.substr(0, fin_host);
    if (auto arroba = autoridad.rfind('@'); arroba != std::string_view::npos) autoridad.remove_prefix(arroba + 1);
    if (autoridad.empty() || autoridad.front() == ':') return std::nullopt;
    return con_barra(t);
}

namespace {

// The address the backend's remote configuration gives.
class RemotaConfigurada final : public DireccionRemota {
public:
    explicit RemotaConfigurada(std::shared_ptr<supabase::Estado> remoto) : remoto_(std::move(remoto)) {}
    std::optional<std::string> direccion_remota() override {
        // The configuration is read at each call, so an address that changes while the application
        // runs is used from the next check on.
        auto v = supabase::valor_remoto(*remoto_, {"direcciones", "bd"});
        if (!v) return std::nullopt;
        return direccion_https(*v);
    }

private:
    std::shared_ptr<supabase::Estado> remoto_;
};

}  // namespace

Direcciones direcciones(std::shared_ptr<supabase::Estado> remoto) {
    // Fails at once, because RemotaConfigurada dereferences the pointer without testing it.
    if (!remoto) throw std::logic_error("savevyr/bd: falta el estado del servidor");
    Direcciones d;
    d.sitio = con_barra(variable_o("KESTRUN_BD_SITIO", kBdSitio));
    d.espejo = con_barra(variable_o("KESTRUN_BD_ESPEJO", kBdEspejo));
    d.remota = std::make_shared<RemotaConfigurada>(std::move(remoto));
    return d;
}

// ---- the check --------------------------------------------------------------------------------

Novedad actualizar_bd(const fs::path& carpeta, bool forzar, const Direcciones& d) {
    Estado estado = leer_estado(carpeta);
    Instalada instalada = mirar_instalada(carpeta);
    bool existe = instalada.existe;
    if (existe && !instalada.legible) {
        // A file nobody can read is as good as none: forget what it was so it is fetched again.
        existe = false;
        if (estado.version != 0 || !estado.nombre.empty() || estado.comprobado != 0) {
            // The reset goes to disk at once, so the old name and version are not shown for an
            // unusable file even if this check obtains nothing. The test above avoids a write when
            // there is nothing to forget.
            estado = Estado{};
            guardar_estado(carpeta, estado);
        }
    }
    // The file's own version guards against a replayed older manifest when the state was lost.
    std::int64_t version_actual = estado.version;
    // With 12 in the state and 15 in the file, 15 is the version to beat. The stored name belonged
    // to 12, so it is cleared, and once the state is saved the display name becomes "v015".
    if (existe && instalada.version && *instalada.version > version_actual) {
        version_actual = *instalada.version;
        estado.nombre.clear();
    }
    // And the newest version ever installed, when both the state and the file are gone: the same
    // release may come again, an older one never.
    const std::int64_t maxima = leer_maxima(carpeta);
    if (existe && instalada.version) subir_maxima(carpeta, *instalada.version);
    // With version 12 installed, 13 is accepted and 12 is not. With no usable file and 12 as the
    // highest ever installed, 12 and 13 are accepted and 11 is not.
    auto aceptable = [&](std::int64_t v) { return existe ? v > version_actual : v >= maxima; };

    std::uint64_t t = ahora();
    std::uint64_t transcurrido = estado.comprobado > t ? 0 : t - estado.comprobado;
    // An unforced check goes to the network at most every 1800 seconds after the recorded time,
    // though the thread calls once a minute. A missing or unreadable database skips the wait.
    if (!forzar && existe && transcurrido < 1800) return Novedad::nada;

    std::vector<std::string> manifiestos;
    if (!d.sitio.empty()) manifiestos.push_back(d.sitio + kManifestSitio);
    if (!d.espejo.empty()) manifiestos.push_back(d.espejo + kManifestSitio);
    if (auto r = d.remota->direccion_remota(); r && !r->empty()) manifiestos.push_back(con_barra(*r) + kManifestRemoto);

    // Three ranks: a signed manifest with an acceptable version ends the search, the first signed
    // one without it is kept as `actual`, and the first unsigned one is the last resort. An
    // outdated site therefore does not hide a newer release on the mirror.
    std::optional<Leido> elegido, actual, sin_firma;
    for (const auto& url : manifiestos) {
        auto l = pedir_manifest(url);
        if (!l) continue;
        if (l->valida && aceptable(l->m.version)) {
            elegido = std::move(l);
            break;
        }
        if (l->valida) {
            if (!actual) actual = std::move(l);
        } else if (!sin_firma) {
            sin_firma = std::move(l);
        }
    }
    std::optional<Leido> elegida = elegido ? std::move(elegido) : actual ? std::move(actual) : std::move(sin_firma);
    if (!elegida) return Novedad::sin_manifest;
    const Manifest& m = elegida->m;
    const bool valida = elegida->valida;

    // The clock is read again because each manifest request may have taken up to 15 seconds.
    t = ahora();
    if (existe && m.version <= version_actual) {
        // Only a manifest the publisher signed says when the database was last checked.
        if (valida) guardar_estado(carpeta, Estado{version_actual, estado.nombre, t});
        return Novedad::nada;
    }
    if (!existe && m.version < maxima) {
        nucleo::diag("bd_publica", "manifest de la versión {} rechazado: ya se instaló la {}", m.version, maxima);
        return Novedad::nada;
    }

    auto fallar = [&](const std::string& error) {
        nucleo::diag("bd_publica", "{}", error);
        // Backdating the check by 1500 seconds leaves 300 of the 1800 to wait, so a failure is
        // retried after about five minutes. An unsigned manifest changes no state, so it cannot
        // delay the next check.
        if (valida) guardar_estado(carpeta, Estado{version_actual, estado.nombre, t < 1500 ? 0 : t - 1500});
        return Novedad::nada;
    };

    std::vector<std::string> candidatas;
    std::string remota;
    // The manifest's URL must lie under a known base; only the part after that base is kept and
    // tried on the site first, then on the mirror. A URL naming the mirror is therefore still
    // fetched from the site when there is one.
    if (empieza(m.url, d.espejo)) {
        std::string rel = m.url.substr(d.espejo.size());
        if (!d.sitio.empty()) candidatas.push_back(d.sitio + rel);
        candidatas.push_back(d.espejo + rel);
    } else if (empieza(m.url, d.sitio)) {
        std::string rel = m.url.substr(d.sitio.size());
        candidatas.push_back(d.sitio + rel);
        if (!d.espejo.empty()) candidatas.push_back(d.espejo + rel);
    } else if (auto r = d.remota->direccion_remota(); r && empieza(m.url, con_barra(*r))) {
        // A file under the remote base has a single candidate, since its path need not exist on
        // the site or the mirror.
        candidatas.push_back(m.url);
    } else {
        return fallar(valida ? kNoValido : kSinFirma);
    }
    if (m.size > kTamanoMaximo) return fallar(valida ? kNoValido : kSinFirma);
    // Unsigned manifests stop here, before anything is downloaded; they were carried this far so
    // that the reason reaches the log.
    if (!valida) return fallar(kSinFirma);

    std::string error;
    const std::string sha = nucleo::texto::minusculas_ascii(m.sha256);
    for (const auto& url : candidatas) {
        bool detener = false;
        nucleo::http::Descarga des;
        des.url = url;
        des.destino = carpeta / kArchivoBd;
        des.tamano_maximo = kTamanoMaximo;
        des.tiempo_total = 120s;
        des.comprobar = [&](const fs::path& tmp) -> std::optional<std::string> {
            std::error_code ec;
            auto largo = fs::file_size(tmp, ec);
            // A wrong size or hash leaves `detener` false, so the next address is tried: one host
            // may hold a stale or cut file while the other has the right one.
            if (ec || largo != m.size || nucleo::http::sha256_archivo(tmp) != sha) return kNoCoincide;
            // From here the file is the one the manifest names: whatever happens next, no other
            // address is tried.
            detener = true;
            return sondear(tmp, m.version);
        };
        auto r = nucleo::http::descargar(des);
        if (r) {
            // A name of any other form is stored as empty, and the display falls back to the
            // version number.
            std::string nombre = es_nombre_publicado(m.nombre) ? m.nombre : "";
            guardar_estado(carpeta, Estado{m.version, nombre, t});
            subir_maxima(carpeta, m.version);
            return Novedad::nueva;
        }
        // The application is closing: that is nobody's fault and no reason to wait longer.
        if (nucleo::http::es_cancelacion(r.error())) return Novedad::nada;
        error = r.mensaje();
        // The bytes matched the manifest, so another address could only deliver the same file and
        // the same failure.
        if (detener) break;
    }
    return fallar(error);
}

// ---- thread, task and command -----------------------------------------------------------------

namespace {

bool ocupado(const Vecinos& v) { return v.juego->juego_abierto() || v.prueba->prueba_en_curso(); }

Direcciones direcciones_de(const Vecinos& v) { return v.direcciones ? *v.direcciones : direcciones(v.supabase); }

}  // namespace

void hilo_bd(std::stop_token parada, bool potato_plus, const Vecinos& v) {
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta || potato_plus) return;
    {
        // Rules already on disk are loaded before any network work, so they are available even
        // when no manifest can be reached.
        std::lock_guard g(v.tablas->actualizar);
        cargar_reglas(*v.tablas, *carpeta);
    }
    bool primero = true;
    do {
        if (!ocupado(v)) {
            std::lock_guard g(v.tablas->actualizar);
            // `primero` skips the 1800-second wait and stays true while no manifest is obtained,
            // so a PC that starts offline tries again each minute.
            Novedad r = actualizar_bd(*carpeta, primero, direcciones_de(v));
            if (r != Novedad::sin_manifest) {
                if (r == Novedad::nueva && !ocupado(v)) cargar_reglas(*v.tablas, *carpeta);
                primero = false;
            }
        }
    } while (nucleo::reloj::esperar(parada, 60s));
}

nucleo::Resultado<Json> tarea_bd(const Vecinos& v) {
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta) return nucleo::fallo_sin_carpeta_datos(kArchivoBd);
    std::lock_guard g(v.tablas->actualizar);
    Novedad r = actualizar_bd(*carpeta, true, direcciones_de(v));
    // Loads whatever the check returned, so the diagnostics also pick up a file that was already
    // installed. `cambiada` is false both when nothing newer exists and when the update failed;
    // the log tells them apart.
    cargar_reglas(*v.tablas, *carpeta);
    Json j = Json::object();
    j["nombre"] = nombre_bd(*carpeta);
    j["cambiada"] = r == Novedad::nueva;
    return j;
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> v) {
    // The handler captures the shared pointer by value, which keeps the neighbours alive for as
    // long as the command stays registered.
    d.asincrono("test_bd_publica", [v](puente::Llamada&) -> nucleo::Resultado<Json> { return tarea_bd(*v); });
}

}  // namespace savevyr::bd_vornelle
