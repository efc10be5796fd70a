// Failure reports: the queue in fallos_pendientes.json and its sending passes.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <mutex>
#include <thread>

#include "nucleo/campos.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/registro.hpp"
#include "supabase/supabase.hpp"
#include "supabase/supabase_interno.hpp"

namespace supabase {

namespace {

using namespace std::chrono_literals;

constexpr const char* kArchivoCola = "fallos_pendientes.json";
// A failing thread waits at most this long for a queue lock held by another thread.
constexpr auto kEsperaSinBloqueo = 2s;

// The queue lock remembers its holder, so a thread that failed while holding it never waits
// for itself.
class CerrojoCola {
public:
    void bloquear() {
        m_.lock();
        dueno_.store(std::this_thread::get_id());
    }
    bool intentar_durante(std::chrono::milliseconds espera) {
        if (dueno_.load() == std::this_thread::get_id()) return false;
        if (!m_.try_lock_for(espera)) return false;
        dueno_.store(std::this_thread::get_id());
        return true;
    }
    void soltar() {
        dueno_.store(std::thread::id{});
        m_.unlock();
    }

private:
    std::timed_mutex m_;
    std::atomic<std::thread::id> dueno_{};
};

CerrojoCola& cola() {
    // One per application: it lives in the context of the work that asks (nucleo/contexto.hpp);
    // the fault handler, which the system calls with no parameter, writes the queue under it.
    struct PiezaCola : CerrojoCola {};
    return nucleo::contexto().pieza<PiezaCola>();
}

class GuardiaCola {
public:
    GuardiaCola() { cola().bloquear(); }
    ~GuardiaCola() { cola().soltar(); }
    GuardiaCola(const GuardiaCola&) = delete;
    GuardiaCola& operator=(const GuardiaCola&) = delete;
};

fs::path ruta_cola(const fs::path& carpeta) { return carpeta / kArchivoCola; }

// A queue that cannot be written loses what it was given; the report path must never fail.
void escribir_cola(const fs::path& carpeta, const std::vector<Fallo>& lista) {
    if (auto r = nucleo::escribir_atomico(ruta_cola(carpeta), serializar_fallos(lista)); !r)
        nucleo::diag("fallos", "{}", r.mensaje());
}

// Under the queue lock.
void anotar_con_cerrojo(const fs::path& carpeta, const Fallo& f) {
    auto lista = leer_fallos_pendientes(carpeta);
    if (lista.size() >= kMaxPendientes) return;
    bool repetido = std::any_of(lista.begin(), lista.end(), [&](const Fallo& o) {
        return o.mensaje == f.mensaje && o.donde == f.donde && o.version == f.version;
    });
    if (repetido) return;
    lista.push_back(f);
    escribir_cola(carpeta, lista);
}

// The CurrentBuild value of the Windows version key.
std::optional<std::optional<std::string>> leer_build() {
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hklm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    if (!clave) return std::nullopt;
    return clave.texto("CurrentBuild");
}

}  // namespace

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposFallo{
    campo<&Fallo::origen>("origen", requerido),
    campo<&Fallo::mensaje>("mensaje", requerido),
    campo<&Fallo::donde>("donde", requerido),
    campo<&Fallo::detalle>("detalle", requerido),
    campo<&Fallo::fecha>("fecha", requerido),
    campo<&Fallo::version>("version", requerido),
};

}  // namespace

void to_json(Json& j, const Fallo& f) { nucleo::json::escribir_campos(j, f, kCamposFallo); }

void from_json(const Json& j, Fallo& f) { nucleo::json::leer_campos(j, f, kCamposFallo); }

bool operator==(const Fallo& a, const Fallo& b) {
    return a.origen == b.origen && a.mensaje == b.mensaje && a.donde == b.donde && a.detalle == b.detalle &&
           a.fecha == b.fecha && a.version == b.version;
}

std::string serializar_fallos(const std::vector<Fallo>& fallos) {
    Json j = Json::array();
    for (const auto& f : fallos) j.push_back(f);
    return nucleo::json::escribir(j);
}

std::vector<Fallo> leer_fallos_pendientes(const fs::path& carpeta) {
    // A damaged queue is set aside, never written over: the next report starts a new one.
    auto lista = nucleo::cargar_registro<std::vector<Fallo>>(ruta_cola(carpeta)).valor;
    // A longer queue (written by hand or by another build) keeps its oldest reports, as adding does.
    if (lista.size() > kMaxPendientes) lista.resize(kMaxPendientes);
    return lista;
}

void anotar_fallo(const fs::path& carpeta, const Fallo& f) {
    GuardiaCola g;
    anotar_con_cerrojo(carpeta, f);
}

void anotar_fallo_sin_esperar(const fs::path& carpeta, const Fallo& f) {
    if (!cola().intentar_durante(kEsperaSinBloqueo)) return;
    try {
        anotar_con_cerrojo(carpeta, f);
    } catch (...) {
    }
    cola().soltar();
}

std::string anonimizado_y_cortado(std::string_view texto, std::size_t maximo) {
    // Only a prefix is anonymised, so a huge text costs what its first characters cost. The
    // margin keeps a name cut at the prefix's end out of what is kept; a quotation still open
    // there is closed, so it is hidden as the whole text would have hidden it.
    constexpr std::size_t kMargen = 1024;
    std::size_t tomar = maximo + kMargen;
    while (true) {
        std::string prefijo = nucleo::utf8::primeros(texto, tomar);
        const bool entero = prefijo.size() >= texto.size();
        if (entero) return nucleo::utf8::primeros(anonimizar(prefijo), maximo);
        prefijo.push_back('"');
        std::string a = anonimizar(prefijo);
        const bool cerrada = a.ends_with("\"<texto>\"");
        if (!cerrada && a.ends_with('"')) a.pop_back();  // the added quote closed nothing
        // Long enough that a piece cut at the end stays out of what is kept, or ending in a
        // hidden path or quotation (the cut fell inside it): what is kept is what the whole
        // text gives, or its beginning.
        if (cerrada || a.ends_with("<ruta>") || nucleo::utf8::caracteres(a) >= maximo + kMargen)
            return nucleo::utf8::primeros(a, maximo);
        tomar *= 2;  // the anonymiser shortened it a lot: take more
    }
}

bool anotar_reporte(std::string_view origen, std::string_view mensaje, std::string_view donde, std::string_view detalle) {
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta) return false;
    Fallo f;
    f.origen = std::string(origen);
    f.mensaje = anonimizado_y_cortado(mensaje, kMaxMensaje);
    f.donde = anonimizado_y_cortado(donde, kMaxDonde);
    f.detalle = anonimizado_y_cortado(detalle, kMaxDetalle);
    f.fecha = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H:%M");
    f.version = version();
    anotar_fallo(*carpeta, f);
    return true;
}

void reportar_fallo(const std::shared_ptr<Estado>& e, std::string_view origen, std::string_view mensaje,
                    std::string_view donde, std::string_view detalle) {
    if (!anotar_reporte(origen, mensaje, donde, detalle)) return;
    nucleo::lanzar_bloqueante("fallos", [e] { enviar_fallos(*e); });
}

std::string nombre_sistema(std::optional<std::optional<std::string>> build) {
    if (!build) return "windows";
    std::string texto = build->value_or("");
    std::uint32_t numero = 0;
    auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), numero);
    bool nuevo = ec == std::errc() && fin == texto.data() + texto.size() && !texto.empty() && numero > 21999;
    return std::string(nuevo ? "Windows 11" : "Windows 10") + " " + texto;
}

void enviar_fallos(Estado& e) {
    std::unique_lock emisor(e.emisor, std::try_to_lock);
    if (!emisor.owns_lock()) return;
    if (!estado_envio(e).activado) return;
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta) return;
    std::vector<Fallo> lista;
    {
        GuardiaCola g;
        lista = leer_fallos_pendientes(*carpeta);
    }
    if (lista.empty()) return;

    const auto inst = instalacion(e);
    const auto sistema = nombre_sistema(leer_build());
    std::vector<Fallo> enviados;
    for (const auto& f : lista) {
        Json fila = Json::object();
        fila["instalacion"] = inst;
        fila["version"] = f.version;
        fila["sistema"] = sistema;
        fila["origen"] = f.origen;
        fila["mensaje"] = f.mensaje;
        fila["donde"] = f.donde;
        fila["detalle"] = f.detalle;
        fila["fecha"] = f.fecha;
        auto r = insertar("fallos", fila);
        if (r) {
            enviados.push_back(f);
        } else if (r.mensaje().starts_with("respuesta 400")) {
            // Malformed for the backend: retrying would never help.
            nucleo::diag("fallos", "descartado: {}", r.mensaje());
            enviados.push_back(f);
        } else {
            nucleo::diag("fallos", "{}", r.mensaje());
            break;
        }
    }
    if (enviados.empty()) return;

    // Reports queued while this pass was sending stay.
    GuardiaCola g;
    auto actual = leer_fallos_pendientes(*carpeta);
    std::vector<Fallo> quedan;
    for (auto& f : actual)
        if (std::find(enviados.begin(), enviados.end(), f) == enviados.end()) quedan.push_back(std::move(f));
    if (quedan.empty()) {
        std::error_code ec;
        fs::remove(ruta_cola(*carpeta), ec);
    } else {
        escribir_cola(*carpeta, quedan);
    }
}

}  // namespace supabase
