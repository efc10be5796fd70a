#include "savevyr/bd/candidatos.hpp"

#include <sodium.h>

#include <algorithm>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/copias.hpp"

namespace savevyr::bd {

namespace {

// The label line the producer of the rejected digests hashes too.
constexpr std::string_view kEtiquetaRechazo = "vornelle-rechazada";
static_assert(kEtiquetaRechazo.size() == 18);

std::string barras(std::string_view t) {
    std::string r(t);
    std::replace(r.begin(), r.end(), '\\', '/');
    while (!r.empty() && r.back() == '/') r.pop_back();
    return r;
}

bool solo_digitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool hexadecimal(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool es_id(std::string_view c) {
    if (solo_digitos(c) && c.size() >= 8 && c.size() <= 20) return true;
    std::string sin;
    if (c.find('-') == std::string_view::npos && c.size() >= 16 && c.size() <= 64) {
        sin = c;
    } else if (c.size() == 36 && c[8] == '-' && c[13] == '-' && c[18] == '-' && c[23] == '-') {
        for (char x : c)
            if (x != '-') sin += x;
    } else {
        return false;
    }
    return std::all_of(sin.begin(), sin.end(), hexadecimal) &&
           std::any_of(sin.begin(), sin.end(), [](char x) { return x >= '0' && x <= '9'; });
}

bool permitida(std::string_view ruta, const std::vector<std::string>& permitidas) {
    for (const auto& p : permitidas)
        if (nucleo::texto::iguales_sin_mayusculas_ascii(p, ruta)) return true;
    return false;
}

}  // namespace

std::optional<std::string> ruta_a_plantilla(const TablaMarcadores& tabla, std::string_view ruta,
                                            std::string_view carpeta_juego) {
    const std::string p = barras(ruta);
    std::vector<std::pair<std::string, std::string>> raices = tabla.pares;
    if (std::string base = barras(carpeta_juego); base.size() >= 4) raices.emplace_back("<base>", base);
    std::stable_sort(raices.begin(), raices.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    const std::string pm = nucleo::texto::minusculas(p);
    std::optional<std::string> plantilla;
    for (const auto& [marcador, raiz] : raices) {
        const std::string rm = nucleo::texto::minusculas(raiz);
        if (rm.empty() || pm.size() < rm.size() || pm.compare(0, rm.size(), rm) != 0) continue;
        if (pm.size() != rm.size() && pm[rm.size()] != '/') continue;
        // The cut is made on the lower-cased text; the rest keeps its own case when the lengths agree.
        std::string resto = pm.size() == p.size() ? p.substr(rm.size()) : pm.substr(rm.size());
        plantilla = marcador + resto;
        break;
    }
    if (!plantilla) return std::nullopt;
    std::vector<std::string> partes;
    std::size_t i = 0;
    while (i <= plantilla->size()) {
        auto fin = plantilla->find('/', i);
        if (fin == std::string::npos) fin = plantilla->size();
        partes.push_back(plantilla->substr(i, fin - i));
        i = fin + 1;
    }
    std::string r;
    for (std::size_t k = 0; k < partes.size(); ++k) {
        std::string c = partes[k];
        if (k > 0) {
            if (es_id(c) || (tabla.usuario_tienda && c == *tabla.usuario_tienda)) c = "<storeUserId>";
            else if (tabla.usuario_so && nucleo::texto::iguales_sin_mayusculas_ascii(c, *tabla.usuario_so)) c = "<osUserName>";
            r += '/';
        }
        r += c;
    }
    if (tabla.usuario_so && nucleo::utf8::caracteres(*tabla.usuario_so) > 2 &&
        nucleo::texto::minusculas(r).find(nucleo::texto::minusculas(*tabla.usuario_so)) != std::string::npos)
        return std::nullopt;
    return r;
}

std::string digesto_rechazo(std::string_view plantilla) {
    std::string texto(kEtiquetaRechazo);
    texto += '\n';
    texto += nucleo::texto::minusculas(plantilla);
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
    return nucleo::a_hex(std::string_view(reinterpret_cast<const char*>(h), 16));
}

bool no_rechazada(std::string_view ruta, const std::vector<std::string>& permitidas, const TablaMarcadores& tabla,
                  const biblioteca::Juego& juego, const std::unordered_set<std::string>& rechazadas) {
    if (permitida(ruta, permitidas)) return true;
    auto p = ruta_a_plantilla(tabla, ruta, juego.carpeta.value_or(""));
    if (!p) return true;
    return !rechazadas.count(digesto_rechazo(*p));
}

bool no_excluida_por_plantilla(const bd_vornelle::Tablas& tablas, std::string_view ruta, const std::vector<std::string>& permitidas,
                               const TablaMarcadores& tabla, const biblioteca::Juego& juego) {
    if (permitida(ruta, permitidas)) return true;
    auto p = ruta_a_plantilla(tabla, ruta, juego.carpeta.value_or(""));
    if (!p) return true;
    return tablas.reglas.leer([&](const bd_vornelle::Reglas* r) {
        if (!r) return true;
        for (std::string patron : r->carpetas_excluidas) {
            while (!patron.empty() && patron.back() == '/') patron.pop_back();
            if (bd_vornelle::coincide_patron(patron, *p) || bd_vornelle::coincide_patron(patron + "/*", *p)) return false;
        }
        return true;
    });
}

bool fuera_de_todas(const std::vector<std::string>& lista, std::string_view ruta) {
    const std::string q = nucleo::texto::minusculas(ruta);
    for (const auto& e : lista) {
        const std::string t = nucleo::texto::minusculas(e);
        if (t == q) continue;
        if (q.size() > t.size() && q.compare(0, t.size(), t) == 0 && q[t.size()] == '\\') return false;
    }
    return true;
}

std::vector<std::string> primera_nueva_de_otro_juego(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& juegos, std::string_view id,
    const std::vector<std::string>& propias) {
    std::vector<std::string> r;
    for (const auto& [otro, variantes] : juegos) {
        if (otro == id) continue;
        for (const auto& v : variantes)
            if (std::find(propias.begin(), propias.end(), v) == propias.end()) r.push_back(v);
    }
    return r;
}

std::vector<std::string> primera_clave_con_valores(const std::vector<std::string>& claves) {
    std::vector<std::string> r;
    for (const auto& c : claves)
        if (tamano_clave_registro(c).second >= 1) r.push_back(c);
    return r;
}

std::optional<plataforma::Clave> abrir_clave_registro(std::string_view ruta) {
    if (!copias::es_ruta_registro(ruta)) return std::nullopt;
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hkcu, ruta.substr(5));
    if (!clave) return std::nullopt;
    return clave;
}

Medida medir_clave_registro(const plataforma::Clave& clave, int profundidad) {
    Medida m;
    for (const auto& v : clave.valores()) {
        m.bytes += v.nombre.size() + v.tamano_datos();
        ++m.valores;
    }
    if (profundidad < 8) {
        for (const auto& s : clave.subclaves()) {
            auto sub = clave.abrir(s);
            if (!sub) continue;
            auto d = medir_clave_registro(sub, profundidad + 1);
            m.bytes += d.bytes;
            m.valores += d.valores;
        }
    }
    return m;
}

std::pair<std::uint64_t, std::uint64_t> tamano_clave_registro(std::string_view ruta) {
    auto c = abrir_clave_registro(ruta);
    if (!c) return {0, 0};
    auto m = medir_clave_registro(*c, 0);
    return {m.bytes, m.valores};
}

}  // namespace savevyr::bd
