/*
 * Turns the text of an update manifest into a Manifiesto, or into the same translatable failure
 * whatever is wrong with it. Checks go from cheap to detailed: size, JSON shape, version, notes,
 * then each platform's package. The record is returned only after the last package passes, so a
 * caller never gets a half-filled one.
 */
#include "app/manifiesto.hpp"

#include "nucleo/json.hpp"

namespace app::actualizar {

namespace {

const char* const kInvalido = "La información de la versión nueva no es válida";

// A manifest is a few hundred bytes; anything far bigger is not one.
constexpr std::size_t kTamanoMaximo = 1u << 20;

bool texto_valido(const Json& j, const char* clave) {
    auto it = j.find(clave);
    return it != j.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

// Three dot-separated numbers, optionally "-prerelease" and "+build" of the usual characters:
// the full ordering is the updater's, this only keeps odd text out of the record.
bool version_valida(std::string_view v) {
    if (v.empty() || v.size() > 64) return false;
    // The base ends at the first '-' or '+': "1.2.3-rc.1+5" splits into "1.2.3" and "rc.1+5"; with
    // neither sign, substr takes the whole text.
    auto nucleo_fin = v.find_first_of("-+");
    auto base = v.substr(0, nucleo_fin);
    int puntos = 0;
    bool digito = false;
    for (char c : base) {
        if (c == '.') {
            // A dot must follow a digit, so "1..2" fails here, while "1.2." passes the loop and
            // fails on the check after it.
            if (!digito) return false;
            ++puntos;
            digito = false;
        } else if (c >= '0' && c <= '9') {
            digito = true;
        } else {
            return false;
        }
    }
    if (puntos != 2 || !digito) return false;
    if (nucleo_fin == std::string_view::npos) return true;
    auto resto = v.substr(nucleo_fin + 1);
    if (resto.empty()) return false;
    for (char c : resto)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
              c == '+'))
            return false;
    return true;
}

}  // namespace

nucleo::Resultado<Manifiesto> leer_manifiesto(std::string_view texto) {
    if (texto.size() > kTamanoMaximo) return nucleo::fallo_traducible(kInvalido, {});
    auto j = nucleo::json::analizar(texto);
    if (!j || !j->is_object() || !texto_valido(*j, "version")) return nucleo::fallo_traducible(kInvalido, {});
    Manifiesto m;
    m.version = (*j)["version"].get<std::string>();
    if (!version_valida(m.version)) return nucleo::fallo_traducible(kInvalido, {});
    // Notes are optional: absent or null is accepted, but any other non-string rejects the whole
    // manifest.
    if (auto it = j->find("notes"); it != j->end() && !it->is_null()) {
        if (!it->is_string()) return nucleo::fallo_traducible(kInvalido, {});
        m.notas = it->get<std::string>();
    }
    auto p = j->find("platforms");
    if (p == j->end() || !p->is_object() || p->empty()) return nucleo::fallo_traducible(kInvalido, {});
    // One bad entry rejects every platform, even those already copied into m.
    for (const auto& [clave, valor] : p->items()) {
        if (!valor.is_object() || !texto_valido(valor, "url") || !texto_valido(valor, "signature"))
            return nucleo::fallo_traducible(kInvalido, {});
        m.plataformas[clave] = Paquete{valor["url"].get<std::string>(), valor["signature"].get<std::string>()};
    }
    return m;
}

}  // namespace app::actualizar
