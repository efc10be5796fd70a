/*
 * Pairs phones with this PC and checks the signature on what they send afterwards. A one-time code
 * becomes pending, vincular spends it when a phone proves it knows it, and the phone's record goes
 * into the settings with a protected key. From then on comprobar_firma looks that key up by id and
 * recomputes the mark of each request. Failed attempts are counted per address and slow the caller
 * down, and a new code wipes those counts. Pending code, attempts, used nonces and notices each
 * have their own mutex in EstadoVinculo.
 */
#include "movil/vinculo.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "idioma/idioma.hpp"
#include "movil/peticion.hpp"
#include "movil/sello.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "supabase/supabase.hpp"
#include "tvvyr/web/red_local.hpp"

namespace movil {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kQrNoVale = "Ese QR ya no vale. Crea uno nuevo en Kestrun.";
constexpr std::string_view kSinGuardarClave = "No se ha podido guardar la clave del móvil en este PC";

// Built through Json, not by joining strings, so quotes in a translated sentence come out escaped.
std::string json_error(std::string_view texto) {
    Json j = Json::object();
    j["error"] = texto;
    return nucleo::json::escribir(j);
}

// A missing field and one that is not a string both read as empty, so callers need no separate
// error path for odd bodies.
std::string campo_texto(const Json& j, const char* clave) {
    auto it = j.find(clave);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string{};
}


// The phone's key for a credential: from the cache, or unprotected once per load of the settings.
std::optional<Clave> clave_de(EstadoVinculo& e, const std::string& id) {
    Ajustes a = leer_ajustes(e.ajustes);
    auto& copia = e.ajustes.copia;
    std::lock_guard cerrojo(copia.cerrojo);
    auto buscar = [&](const std::vector<Movil>& moviles) -> Clave {
        for (const auto& m : moviles)
            if (m.id == id) {
                if (auto llave = supabase::desproteger(m.llave)) return Clave{std::move(*llave), m.app};
                return Clave{};
            }
        return Clave{};
    };
    // With no cached settings there is nothing to tie a cached key to, so the key is looked up in
    // the fresh copy and not remembered.
    if (!copia.ajustes) {
        Clave c = buscar(a.moviles);
        if (!c.llave) return std::nullopt;
        return c;
    }
    if (auto it = copia.claves.find(id); it != copia.claves.end()) {
        if (!it->second.llave) return std::nullopt;
        return it->second;
    }
    Clave c = buscar(copia.ajustes->moviles);
    // Ids nobody paired are remembered only up to a bound, so a flood of made-up ids cannot grow it.
    if (copia.claves.size() >= kMaximoClaves) std::erase_if(copia.claves, [](const auto& p) { return !p.second.llave; });
    // Misses are stored too, with an empty key: a repeated unknown id is answered from the map
    // without unprotecting anything.
    copia.claves.emplace(id, c);
    if (!c.llave) return std::nullopt;
    return c;
}

}  // namespace

std::uint64_t ahora_ms() {
    auto d = nucleo::reloj::ahora().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    // A clock set before 1970 gives a negative count, which the unsigned cast would turn into a
    // huge time.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Replaces whatever code was pending and clears what belonged to it: the failure counts, the
// notice and the last pairing. The three locks are taken one after another, never nested.
std::string nuevo_codigo(EstadoVinculo& e, bool app) {
    std::string codigo = nucleo::hex_aleatorio(16);
    {
        std::lock_guard cerrojo(e.cerrojo_pendiente);
        e.pendiente = Pendiente{codigo, nucleo::reloj::monotono(), app};
    }
    {
        std::lock_guard cerrojo(e.cerrojo_intentos);
        e.intentos.clear();
    }
    {
        std::lock_guard cerrojo(e.cerrojo_aviso);
        e.aviso.reset();
        e.ultima_vinculacion.reset();
    }
    return codigo;
}

void descartar_codigo(EstadoVinculo& e) {
    std::lock_guard cerrojo(e.cerrojo_pendiente);
    e.pendiente.reset();
}

// Control characters are dropped before counting, so they use up none of the 40 code points;
// "Ana\n" becomes "Ana". The cut works on code points, so it never splits a UTF-8 sequence.
// Trimming comes last, and a name with nothing left becomes "Móvil".
std::string limpiar_nombre(std::string_view nombre) {
    std::u32string puntos = nucleo::utf8::a_u32(nombre);
    std::u32string limpio;
    for (char32_t c : puntos) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        if (limpio.size() == 40) break;
        limpio.push_back(c);
    }
    std::string r = nucleo::utf8::a_utf8(limpio);
    r = std::string(nucleo::texto::recortar(r));
    return r.empty() ? std::string("Móvil") : r;
}

bool bloqueado(EstadoVinculo& e, std::string_view ip) {
    std::lock_guard cerrojo(e.cerrojo_intentos);
    auto it = e.intentos.find(std::string(ip));
    // Nine failures are still let through; the tenth makes 10 > 9 and blocks the address until a
    // new code clears the map.
    return it != e.intentos.end() && it->second.fallos > kFallosPermitidos;
}

void anotar_fallo(EstadoVinculo& e, std::string_view ip) {
    {
        std::lock_guard cerrojo(e.cerrojo_intentos);
        std::string clave(ip);
        auto it = e.intentos.find(clave);
        if (it == e.intentos.end()) {
            // At the bound the address with the fewest failures goes, the oldest of those first:
            // many addresses failing once cannot unblock one that failed ten times.
            if (e.intentos.size() >= kMaximoIntentos) {
                auto victima = std::min_element(e.intentos.begin(), e.intentos.end(), [](const auto& a, const auto& b) {
                    return std::pair(a.second.fallos, a.second.orden) < std::pair(b.second.fallos, b.second.orden);
                });
                e.intentos.erase(victima);
            }
            it = e.intentos.emplace(clave, EstadoVinculo::Intento{0, e.siguiente_intento++}).first;
        }
        // Stops at the maximum: wrapping round to 0 would unblock the address.
        if (it->second.fallos < UINT32_MAX) ++it->second.fallos;
    }
    // The wait comes after the lock is released, so one slow caller does not hold up the counts of
    // other addresses.
    nucleo::reloj::dormir(500ms);
}

Respuesta respuesta_demasiados() {
    return {"403 Forbidden", json_error(idioma::traducir("Demasiados intentos. Crea un QR nuevo en Kestrun."))};
}

// Only a bad credential counts against the address. A wrong time or an absent header does not, so
// a phone with its clock off is not blocked for it.
Respuesta respuesta_no_autorizado(EstadoVinculo& e, std::string_view ip, Rechazo motivo) {
    if (motivo == Rechazo::hora) return {"401 Unauthorized", R"({"hora":true})"};
    if (motivo == Rechazo::credencial) anotar_fallo(e, ip);
    return {"401 Unauthorized", R"({"error":""})"};
}

Respuesta vincular(EstadoVinculo& e, std::string_view ip, std::string_view cuerpo) {
    if (bloqueado(e, ip)) return respuesta_demasiados();
    std::string prueba, anterior, nombre_pedido;
    // A body that is not a JSON object leaves the three strings empty and goes on to the proof
    // check, where it fails and counts like a wrong proof.
    if (auto j = nucleo::json::analizar(cuerpo); j && j->is_object()) {
        prueba = campo_texto(*j, "prueba");
        anterior = campo_texto(*j, "anterior");
        nombre_pedido = campo_texto(*j, "nombre");
    }
    // Every wrong proof counts, whatever type it claims: a guesser gains nothing by leaving it out.
    auto fallar = [&] {
        // Runs with cerrojo_pendiente held by the caller below, so anotar_fallo must never take
        // that lock.
        anotar_fallo(e, ip);
        return Respuesta{"401 Unauthorized", json_error(idioma::traducir(kQrNoVale))};
    };

    std::string codigo;
    std::string protegida;
    bool app = false;
    {
        std::lock_guard cerrojo(e.cerrojo_pendiente);
        if (!e.pendiente || e.pendiente->codigo.empty()) return fallar();
        // Measured on the monotonic clock, so changing the PC's time does not stretch a code's
        // life. Seconds are truncated: at 299.9 s the age is 299 and the code still works, at 300
        // it is refused.
        auto edad = std::chrono::duration_cast<std::chrono::seconds>(nucleo::reloj::monotono() - e.pendiente->creado);
        if (!iguales(prueba, prueba_de(e.pendiente->codigo)) || edad.count() >= kVidaCodigoSegundos) return fallar();
        // The key is protected before the code is spent: when this PC cannot keep it, the same QR
        // can still be scanned once the fault is mended.
        auto p = supabase::proteger(llave_de(e.pendiente->codigo));
        if (!p) {
            if (!e.fallo_proteccion_anotado.exchange(true))
                nucleo::diag("remotevyr", "la clave de un móvil no se puede proteger: {}", p.mensaje());
            return Respuesta{"500 Internal Server Error", json_error(idioma::traducir(kSinGuardarClave))};
        }
        protegida = std::move(*p);
        // Code taken and cleared under the same lock that checked it, so two phones scanning one
        // QR cannot both pair.
        codigo = std::move(e.pendiente->codigo);
        app = e.pendiente->app;
        e.pendiente.reset();
    }

    // Held from the read to the save: two pairings at once would otherwise each write a list
    // lacking the other's phone.
    std::lock_guard moviles(e.ajustes.cerrojo_moviles);
    Ajustes a = leer_ajustes(e.ajustes);
    Movil nuevo{id_de(codigo), limpiar_nombre(nombre_pedido), std::move(protegida), ahora_ms(), app, std::string(ip)};
    {
        std::lock_guard cerrojo(e.cerrojo_aviso);
        e.ultima_vinculacion = UltimaVinculacion{nuevo.nombre, nucleo::reloj::ahora()};
    }
    // A phone pairing again replaces its old record, found by the id it sends or by equal address,
    // name and kind. An empty address never matches. This runs before the limit is checked, so
    // re-pairing one of eight phones pushes nobody out.
    std::erase_if(a.moviles, [&](const Movil& m) {
        return (!anterior.empty() && m.id == anterior) ||
               (!nuevo.ip.empty() && m.ip == nuevo.ip && m.nombre == nuevo.nombre && m.app == nuevo.app);
    });
    std::optional<nucleo::Fallo> aviso;
    if (a.moviles.size() >= static_cast<std::size_t>(kMaximoMoviles)) {
        std::string quitado;
        // Goes down to seven, so the push below ends at eight. New phones go to the back, which
        // makes the front the oldest.
        while (a.moviles.size() > static_cast<std::size_t>(kMaximoMoviles - 1)) {
            quitado = a.moviles.front().nombre;
            a.moviles.erase(a.moviles.begin());
        }
        aviso = nucleo::fallo_traducible(
            "Había {max} móviles vinculados y se ha quitado el más antiguo («{nombre}»). Quita tú los que no uses.",
            {{"max", std::to_string(kMaximoMoviles)}, {"nombre", quitado}});
    }
    a.moviles.push_back(std::move(nuevo));
    {
        std::lock_guard cerrojo(e.cerrojo_aviso);
        // Assigned even when empty, so a pairing that removed nobody clears an earlier notice.
        e.aviso = std::move(aviso);
    }
    guardar_ajustes(e.ajustes, a);
    e.ajustes.version_moviles.fetch_add(1);
    return {"200 OK", R"({"ok":true})"};
}

std::variant<Autorizado, Rechazo> comprobar_firma(EstadoVinculo& e, std::string_view cabeza, std::string_view metodo,
                                                  std::string_view objetivo, std::string_view cuerpo) {
    auto valor = tvvyr::web::cabecera(cabeza, "x-vornelle");
    if (!valor) return Rechazo::sin_cabecera;
    auto cred = leer_credencial(*valor);
    if (!cred) return Rechazo::credencial;
    const std::uint64_t* ts = &cred->ts;
    std::uint64_t ahora = ahora_ms();
    // Subtracts the smaller from the larger because both are unsigned. A difference of exactly
    // 60,000 ms is still accepted, in either direction.
    std::uint64_t diferencia = *ts > ahora ? *ts - ahora : ahora - *ts;
    if (*ts < e.arranque.load() || diferencia > static_cast<std::uint64_t>(kVentanaMs)) return Rechazo::hora;

    std::string id(cred->id);
    auto clave = clave_de(e, id);
    if (!clave) return Rechazo::credencial;
    // The mark covers method, target, time, nonce and body, so changing one of them after signing
    // makes the comparison fail.
    std::string esperada = marca_peticion(*clave->llave, metodo, objetivo, cred->ts_texto, cred->nonce, cuerpo);
    if (!iguales(cred->marca, esperada)) return Rechazo::credencial;

    {
        std::lock_guard cerrojo(e.cerrojo_usados);
        if (e.usados.size() > kPodaUsados) {
            // Pruning cannot forget a nonce that could still be replayed. This request's time is
            // at most 60 s from the PC's clock, and a replay must be within 60 s of it too, so
            // anything over 120 s older than this one is already refused by its time.
            std::uint64_t limite = *ts > 120'000 ? *ts - 120'000 : 0;
            std::erase_if(e.usados, [&](const auto& p) { return p.second < limite; });
        }
        // Only signed requests get here; a phone that outran the bound inside two minutes waits.
        if (e.usados.size() >= kMaximoUsados) return Rechazo::credencial;
        // The insertion is itself the replay test: a nonce already in the map is not inserted and
        // the request is refused.
        if (!e.usados.emplace(std::string(cred->nonce), *ts).second) return Rechazo::credencial;
    }
    return Autorizado{std::move(id), std::move(*clave->llave), clave->app, std::string(cred->nonce)};
}

}  // namespace movil
