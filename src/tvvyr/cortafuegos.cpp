/*
 * Turns the home adapters and the servers' ports into firewall rules, asks the platform which
 * zones lack them and adds those. `faltan` does the comparing without changing anything, and
 * `abrir_cortafuegos` adds what it reports. `comprobar_cortafuegos` and `panel` build on both: the
 * first drops every failure, the second may open a system panel instead. Names are checked for
 * characters that could alter a rule before they are handed to the firewall.
 */
#include "tvvyr/cortafuegos.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "idioma/idioma.hpp"
#include "plataforma/cortafuegos.hpp"
#include "plataforma/proyeccion.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/proyeccion.hpp"

namespace tvvyr {

namespace {

using nucleo::Resultado;

// The names of the real adapters, each once and in the order first seen; one without a name cannot
// be looked up in a zone and is skipped.
std::vector<std::string> interfaces(const std::vector<Candidato>& red) {
    std::vector<std::string> r;
    for (const auto& c : red) {
        if (c.virtual_ || !c.adaptador || c.adaptador->empty()) continue;
        if (std::find(r.begin(), r.end(), *c.adaptador) == r.end()) r.push_back(*c.adaptador);
    }
    return r;
}

// A rule and the zone that does not have it yet.
struct Falta {
    std::string zona;
    std::string regla;
};

// The zone and rule pairs the firewall lacks; none at all when no firewall runs.
Resultado<std::vector<Falta>> faltan(const std::vector<Abertura>& aberturas) {
    const auto red = adaptadores_red();
    const auto nombres = interfaces(red);
    for (const auto& n : nombres)
        if (es_ruta_rara(n)) return nucleo::fallo(kRutaRara);
    // The rules contain double quotes of their own, so `es_ruta_rara` would reject every one of
    // them; the finished text is only searched for line breaks.
    const auto reglas = reglas_cortafuegos(red, aberturas);
    for (const auto& r : reglas)
        if (r.find('\n') != std::string::npos || r.find('\r') != std::string::npos) return nucleo::fallo(kRutaRara);
    auto cf = plataforma::cortafuegos();
    auto zonas = cf->zonas(nombres);
    // Two levels: a failed result means the firewall could not be asked, while a successful one
    // holding no value means none is running and leaves the list empty.
    if (!zonas) return nucleo::fallo(idioma::motivo(zonas.error()));
    std::vector<Falta> r;
    if (!*zonas) return r;
    for (const auto& z : **zonas) {
        if (es_ruta_rara(z)) return nucleo::fallo(kRutaRara);
        // Each zone is compared with every rule, so two zones and three rules take up to six
        // queries. The first query that fails ends the whole check.
        for (const auto& regla : reglas) {
            auto hay = cf->tiene_regla(z, regla);
            if (!hay) return nucleo::fallo(idioma::motivo(hay.error()));
            if (!*hay) r.push_back({z, regla});
        }
    }
    return r;
}

}  // namespace

bool es_ruta_rara(std::string_view valor) { return valor.find_first_of("\n\r\"%&<>^|") != std::string_view::npos; }

std::vector<std::string> reglas_cortafuegos(const std::vector<Candidato>& red, const std::vector<Abertura>& aberturas) {
    std::vector<std::string> subredes;
    for (const auto& c : red) {
        // A prefix above 32 is no IPv4 prefix and would make the shift below invalid.
        if (c.virtual_ || c.prefijo > 32) continue;
        const std::uint32_t mascara = c.prefijo == 0 ? 0 : ~std::uint32_t{0} << (32 - c.prefijo);
        auto s = fmt::format("{}/{}", texto_ipv4(c.ip & mascara), c.prefijo);
        // A cable and a Wi-Fi adapter on the same subnet yield one entry, hence one set of rules.
        if (std::find(subredes.begin(), subredes.end(), s) == subredes.end()) subredes.push_back(std::move(s));
    }
    std::vector<std::string> r;
    for (const auto& s : subredes)
        for (const auto& a : aberturas) {
            // Any other protocol text is passed over without an error, so nothing but these two
            // words reaches the rule.
            if (a.protocolo != "tcp" && a.protocolo != "udp") continue;
            // One port is written alone, as "8080", and a range as "8080-8090". Two subnets and
            // two openings make four rules.
            const auto puertos = a.desde == a.hasta ? fmt::format("{}", a.desde) : fmt::format("{}-{}", a.desde, a.hasta);
            r.push_back(fmt::format(R"(rule family="ipv4" source address="{}" port port="{}" protocol="{}" accept)", s,
                                    puertos, a.protocolo));
        }
    return r;
}

// This system's firewall has no category of public networks apart: the rule covers the home
// subnets wherever they are, so `publicas` changes nothing in it.
Resultado<void> abrir_cortafuegos(const std::vector<Abertura>& aberturas, bool /*publicas*/) {
    auto f = faltan(aberturas);
    if (!f) return f.error();
    auto cf = plataforma::cortafuegos();
    // Stops at the first failure and leaves the rules already added in place; a later call works
    // out what is missing again and adds only the rest.
    for (const auto& x : *f)
        if (auto r = cf->anadir_regla(x.zona, x.regla); !r) return nucleo::fallo(idioma::motivo(r.error()));
    return nucleo::hecho();
}

void comprobar_cortafuegos(const std::vector<Abertura>& aberturas) {
    const bool publicas = leer_ajustes().abierto_en_publicas;
    auto f = faltan(aberturas);
    // Returns early only when the check succeeded and found nothing missing; a failed check goes
    // on to the attempt below.
    if (f && f->empty()) return;
    // "ruta rara" again, or the firewall's failure: the TV page's buttons are the way on.
    (void)abrir_cortafuegos(aberturas, publicas);
}

bool red_publica() {
    std::vector<std::string> nombres;
    for (const auto& c : adaptadores_red())
        if (c.adaptador && !c.adaptador->empty()) nombres.push_back(*c.adaptador);
    // Without a named adapter there is nothing to ask the firewall about.
    if (nombres.empty()) return false;
    return plataforma::cortafuegos()->red_publica(nombres);
}

Resultado<bool> panel(const std::string& que, const std::vector<Abertura>& aberturas) {
    if (que == "cortafuegos_publicas" || que == "cortafuegos_privadas") {
        const bool publicas = que == "cortafuegos_publicas";
        if (!abrir_cortafuegos(aberturas, publicas)) return false;
        // The lock is taken after the firewall has accepted the rules, so other settings commands
        // do not wait on it, and a choice that could not be applied is not stored.
        std::lock_guard g(cerrojo_ajustes());
        auto a = leer_ajustes();
        a.abierto_en_publicas = publicas;
        guardar_ajustes(a);
        return true;
    }
    if (que == "cortafuegos") {
        auto r = abrir_cortafuegos(aberturas, leer_ajustes().abierto_en_publicas);
        if (r) return true;
        // Where the desktop has no firewall settings, the rule's own failure tells more than a
        // panel that could not be opened.
        if (!abrir_panel(plataforma::PanelSistema::cortafuegos)) {
            // `kRutaRara` is a marker between functions, not wording for the user, so it is
            // replaced here; the other failures already carry their text from `idioma::motivo`.
            if (r.mensaje() == kRutaRara)
                return nucleo::fallo(idioma::traducir("Un nombre de la red no cabe sin riesgo en una regla del cortafuegos"));
            return r.error();
        }
        return false;
    }
    const auto cual = que == "red"    ? plataforma::PanelSistema::estado_red
                      : que == "wifi" ? plataforma::PanelSistema::wifi
                                      : plataforma::PanelSistema::conectar;
    if (auto r = abrir_panel(cual); !r) return r.error();
    return false;
}

}  // namespace tvvyr
