// The play history through the cloud: historial.json converges to the union of every PC's
// history. Several PCs write it, so a write lands only while the file is still at the version
// that was read, and starts over from a fresh download otherwise.
#include <algorithm>

#include "configuracion/nube/ajustes_nube.hpp"
#include "idioma/idioma.hpp"
#include "nube/nube.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/reloj.hpp"

namespace configuracion {

namespace json = nucleo::json;

namespace {

constexpr std::uint64_t kRefresco = 1800;      // seconds a remembered cloud history stays fresh
constexpr std::uint64_t kSoloResultados = 1800;  // seconds between uploads of results alone
constexpr int kIntentos = 5;

// A clock set before 1970 gives a negative count; clamping to 0 keeps the unsigned cast from
// turning it into a huge time.
std::uint64_t ahora_segundos() { return static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc())); }
// If the clock was set back, the difference would wrap to an enormous age; 0 is returned instead,
// so the remembered history counts as fresh until the clock catches up.
std::uint64_t transcurrido(std::uint64_t ahora, std::uint64_t desde) { return ahora > desde ? ahora - desde : 0; }

// An empty string is read as "0" because stoul throws when it finds no digits; the conflict wait
// then loses its random part but still grows with the attempts.
std::uint16_t azar16() {
    auto h = nucleo::hex_aleatorio(2);
    return static_cast<std::uint16_t>(std::stoul(h.empty() ? std::string("0") : h, nullptr, 16));
}

Json archivos_locales() {
    Json h = historial_local();
    if (h.is_object())
        if (auto a = h.find("archivos"); a != h.end()) return *a;
    return Json(nullptr);
}

// The reference points into mapa, so it must not outlive it; a missing name or a mapa that is no
// object gives a shared null, which lets horas_iguales compare both sides without checking first.
const Json& valor_o_nulo(const Json& mapa, const char* nombre) {
    static const Json nulo;
    if (!mapa.is_object()) return nulo;
    auto it = mapa.find(nombre);
    return it == mapa.end() ? nulo : *it;
}

// Play time per game and per character is uploaded at once; results alone can wait.
bool horas_iguales(const Json& a, const Json& b) {
    for (const char* n : {"horas.json", "personajes.json"})
        if (!json::equivalentes(valor_o_nulo(a, n), valor_o_nulo(b, n))) return false;
    return true;
}

}  // namespace

// The random part keeps PCs that collided from retrying in step, and the fixed part grows with the
// attempt: k = 1 and r = 1000 give 200 + 400 = 600 ms, while k = 5 waits from 2000 to 2799 ms.
std::chrono::milliseconds espera_conflicto(int k, std::uint16_t r) {
    return std::chrono::milliseconds((r % 800) + 400 * k);
}

std::optional<Json> mapa_de_historial(std::string_view bytes) {
    auto j = json::analizar(bytes);
    if (!j || !j->is_object()) return std::nullopt;
    auto a = j->find("archivos");
    if (a == j->end() || !a->is_object()) return std::nullopt;
    return std::optional<Json>(std::in_place, std::move(*a));
}

// A failed download is an error, but an absent file is a valid empty history with the default
// version. A damaged file keeps the version that was read and the default map, so the later write
// still depends on nobody having changed it.
Resultado<HistorialNube> bajar_historial_nube(nube::Estado& n) {
    auto bajada = nube::con_sesion(n, nube::Ranura::principal, [](nube::proveedores::Sesion& s) {
        return nube::proveedores::bajar_con_version(s, "historial.json");
    });
    if (!bajada) return bajada.error();
    HistorialNube h;
    if (!*bajada) return h;
    h.version = (*bajada)->version;
    const std::string& bytes = (*bajada)->contenido;
    if (auto mapa = mapa_de_historial(bytes)) {
        h.mapa = std::move(*mapa);
        return h;
    }
    // Set aside as it is, so the next conditional write may replace it without losing it.
    if (auto r = nube::subir_a_nube_conectada(n, "historial.dañado.json", bytes); !r) return r.error();
    return h;
}

// The lock on the remembered state is held to the end, waits between attempts included. The first
// part decides from the remembered copy whether an upload is worthwhile; the loop then works from
// fresh downloads.
Resultado<void> sincronizar_nube(nube::Estado& n, bool forzar, horas::Horas* horas, personajes::Almacen* personajes,
                                 PartidasAimvyr* aimvyr) {
    auto memoria = nube::bloquear_sincronizacion_ajustes(n);
    const std::uint64_t ahora = ahora_segundos();

    if (forzar || !memoria->documento || transcurrido(ahora, memoria->bajado) >= kRefresco) {
        auto h = bajar_historial_nube(n);
        if (!h) return h.error();
        // Applied before archivos_locales() is read below, so the union is built from the local
        // history as it stands after taking in the cloud's.
        aplicar_historial(h->mapa, horas, personajes, aimvyr);
        memoria->documento = h->mapa;
        memoria->bajado = ahora;
    }

    Json unido = unir_historiales(*memoria->documento, archivos_locales());
    if (json::equivalentes(unido, *memoria->documento)) return nucleo::hecho();
    // With the same play time, results uploaded 600 s ago make this call wait, and at 1800 s they
    // go up; a change in hours or characters, or forzar, skips the wait.
    if (!forzar && horas_iguales(unido, *memoria->documento) && transcurrido(ahora, memoria->subido) < kSoloResultados)
        return nucleo::hecho();

    for (int k = 1; k <= kIntentos; ++k) {
        auto h = bajar_historial_nube(n);
        if (!h) return h.error();
        aplicar_historial(h->mapa, horas, personajes, aimvyr);
        Json mapa = unir_historiales(h->mapa, archivos_locales());
        memoria->bajado = ahora;
        // The fresh file may already contain what this PC wanted to add, for instance after
        // another PC's write; nothing is uploaded then, and subido keeps its old time.
        if (json::equivalentes(mapa, h->mapa)) {
            memoria->documento = std::move(mapa);
            return nucleo::hecho();
        }
        Json cuerpo = Json::object();
        cuerpo["archivos"] = mapa;
        const std::string texto = json::escribir(cabecera(cuerpo));
        if (!nube::local(n).token) return nucleo::fallo(idioma::traducir("No hay ninguna nube conectada"));
        auto escrito = nube::con_sesion(n, nube::Ranura::principal, [&](nube::proveedores::Sesion& s) {
            return nube::proveedores::subir_si_no_cambio(s, "historial.json", texto, h->version);
        });
        if (!escrito) return escrito.error();
        // A false value means the version no longer matched and nothing was written, so the loop
        // waits and merges again; a real failure has already returned above.
        if (*escrito) {
            memoria->documento = std::move(mapa);
            memoria->subido = ahora;
            return nucleo::hecho();
        }
        nucleo::reloj::dormir(espera_conflicto(k, azar16()));
    }
    return nucleo::fallo(idioma::traducir("Otro equipo está cambiando tu nube a la vez: se volverá a intentar más tarde."));
}

}  // namespace configuracion
