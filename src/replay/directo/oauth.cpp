/*
 * Does the work of a streaming sign-in that needs no knowledge of the service's account type:
 * reading and writing the account file, protecting and opening the token pair, starting background
 * threads, and giving the page its texts and times. leer_par and proteger_par are opposites and
 * must keep the same two JSON member names. The mutexes and the values they guard belong to the
 * caller; no state is kept here.
 */
#include "replay/directo/oauth.hpp"

#include <sodium.h>

#include <system_error>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "supabase/supabase.hpp"

namespace replay::oauth {

namespace {

using namespace std::chrono_literals;

constexpr auto kClaveReciente = 59s;

}  // namespace

std::optional<Json> leer_objeto(const std::optional<std::filesystem::path>& ruta) {
    if (!ruta) return std::nullopt;
    // An account is a name and a protected token pair: a file past this is none of ours.
    constexpr std::size_t kMaximoCuenta = 64 * 1024;
    const auto texto = nucleo::leer_archivo(*ruta, kMaximoCuenta);
    if (!texto) return std::nullopt;
    auto j = nucleo::json::analizar(*texto);
    if (!j || !j->is_object()) return std::nullopt;
    return std::move(*j);
}

nucleo::Resultado<void> escribir_objeto(const std::optional<std::filesystem::path>& ruta, const Json& j) {
    if (!ruta) return nucleo::fallo_traducible("sin carpeta de datos", {});
    std::error_code ec;
    std::filesystem::create_directories(ruta->parent_path(), ec);
    if (ec) return nucleo::fallo(ec.message());
    return nucleo::escribir_atomico(*ruta, nucleo::json::escribir(j, nucleo::json::Formato::bonito));
}

void borrar_archivo(const std::optional<std::filesystem::path>& ruta) {
    if (!ruta) return;
    std::error_code ec;
    std::filesystem::remove(*ruta, ec);
}

std::optional<Tokens> leer_par(std::string_view protegidos) {
    if (protegidos.empty()) return std::nullopt;
    auto claro = supabase::desproteger(protegidos);
    if (!claro) return std::nullopt;
    auto j = nucleo::json::analizar(*claro);
    // Wiped before the parse is checked, so the clear tokens do not stay in this buffer when the
    // text turns out not to be a pair.
    sodium_memzero(claro->data(), claro->size());
    if (!j || !j->is_object()) return std::nullopt;
    const auto a = j->find("access");
    const auto r = j->find("refresh");
    if (a == j->end() || r == j->end() || !a->is_string() || !r->is_string()) return std::nullopt;
    return Tokens{a->get<std::string>(), r->get<std::string>()};
}

nucleo::Resultado<std::string> proteger_par(const Tokens& t) {
    Json j = Json::object();
    j["access"] = t.access;
    j["refresh"] = t.refresh;
    std::string claro = nucleo::json::escribir(j);
    auto p = supabase::proteger(claro);
    // The clear text is finished with whether or not the protection worked, so it is wiped ahead
    // of the error return.
    sodium_memzero(claro.data(), claro.size());
    if (!p) return p.error();
    return std::move(*p);
}

std::string texto_de(const Json& j, const char* clave) {
    if (!j.is_object()) return {};
    const auto it = j.find(clave);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string texto_guardado(std::mutex& m, const nucleo::Fallo& texto) {
    std::lock_guard g(m);
    return texto.mensaje.empty() ? std::string() : idioma::motivo(texto);
}

// Rounds down: 1.9 s left reads as 1, and the last fraction of a second as 0. Testing for the past
// first keeps a negative difference out of the unsigned result.
std::uint64_t segundos_hasta(nucleo::reloj::Mono::time_point caduca) {
    const auto ahora = nucleo::reloj::monotono();
    if (caduca <= ahora) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(caduca - ahora).count());
}

void lanzar_en(std::mutex& m, std::vector<nucleo::Hilo>& hilos, std::string nombre,
               std::function<void(std::stop_token)> cuerpo) {
    std::lock_guard g(m);
    std::erase_if(hilos, [](const nucleo::Hilo& h) { return !h.en_marcha(); });
    hilos.emplace_back(std::move(nombre), std::move(cuerpo));
}

// Test and store share one lock, so of two callers arriving together one gets true. An empty
// `ultima` is due at once; after a start at 0 s, a call at exactly 59 s is refused and one just
// later passes.
bool toca_pedir(std::mutex& m, std::optional<nucleo::reloj::Mono::time_point>& ultima) {
    std::lock_guard g(m);
    const auto ahora = nucleo::reloj::monotono();
    if (ultima && ahora - *ultima <= kClaveReciente) return false;
    ultima = ahora;
    return true;
}

}  // namespace replay::oauth
