/*
 * Turns host paths into anonymous templates, tests candidates against rejected digests and
 * exclusion rules, and measures registry keys. ruta_a_plantilla is the centre: it swaps the
 * longest matching root for its placeholder, passes each component through anonimizar_componente,
 * and gives nothing if muestra_usuario still finds the user's name. no_rechazada and
 * no_excluida_por_plantilla build on it, after letting permitted paths through. The registry
 * functions open a key below HKCU and add up its values recursively.
 */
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
// The label is part of the hashed text, so changing even one byte would stop every digest from
// matching the stored ones.
static_assert(kEtiquetaRechazo.size() == 18);

bool solo_digitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool hexadecimal(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool es_id_hexadecimal(std::string_view c) {
    const auto guiones = std::count(c.begin(), c.end(), '-');
    if (guiones > 0) {
        // Only the usual 8-4-4-4-12 layout may carry dashes.
        if (c.size() != 36 || guiones != 4 || c[8] != '-' || c[13] != '-' || c[18] != '-' || c[23] != '-') return false;
    }
    std::string sin;
    for (char x : c)
        if (x != '-') sin += x;
    // At least one decimal digit is required, so a folder name made only of the letters a to f is
    // not taken for an id. The dashed layout leaves 36 - 4 = 32 digits, within the range.
    return sin.size() >= 16 && sin.size() <= 64 && std::all_of(sin.begin(), sin.end(), hexadecimal) &&
           std::any_of(sin.begin(), sin.end(), [](char x) { return x >= '0' && x <= '9'; });
}

// The placeholders a template may hold; the user's name is looked for only outside them, so a
// user called "user" or "home" still has templates.
constexpr std::string_view kMarcadores[] = {"<home>", "<winappdata>", "<winlocalappdata>", "<windocuments>",
                                            "<winprogramdata>", "<winpublic>", "<windir>", "<root>",
                                            "<base>", "<osusername>", "<storeuserid>", "<game>"};


// The root's byte length falls between two characters of the path, and what follows is a new
// component (lower-casing may have changed the lengths the match was made on).
bool corte_limpio(std::string_view ruta, std::size_t largo) {
    if (largo > ruta.size()) return false;
    if (largo == ruta.size()) return true;
    return ruta[largo] == '/';
}

bool permitida(std::string_view ruta, const std::vector<std::string>& permitidas) {
    for (const auto& p : permitidas)
        if (nucleo::texto::iguales_sin_mayusculas_ascii(p, ruta)) return true;
    return false;
}

}  // namespace

std::optional<std::string> ruta_a_plantilla(const TablaMarcadores& tabla, std::string_view ruta,
                                            std::string_view carpeta_juego) {
    const std::string p = normalizar_ruta(ruta);
    // A Windows name never holds these; a host path that does would read as a placeholder.
    if (p.find_first_of("<>") != std::string::npos) return std::nullopt;
    // The roots are copied because the game's own folder joins them for this call only.
    std::vector<std::pair<std::string, std::string>> raices = tabla.pares;
    // A bare drive ("D:/") is never a game's own folder.
    if (std::string base = normalizar_ruta(carpeta_juego); base.size() > 3) raices.emplace_back("<base>", base);
    // Longest first, so a folder nested in another root gets the more specific placeholder. The
    // sort is stable and "<base>" was added last, so a table root of equal length wins over it.
    std::stable_sort(raices.begin(), raices.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    const std::string pm = nucleo::texto::minusculas(p);
    for (const auto& [marcador, raiz] : raices) {
        const std::string rm = nucleo::texto::minusculas(raiz);
        if (rm.empty() || pm.size() < rm.size() || pm.compare(0, rm.size(), rm) != 0) continue;
        // A match must end at a component border: root "C:/Games" holds "C:/Games/X" but not
        // "C:/GamesOld".
        if (pm.size() != rm.size() && pm[rm.size()] != '/') continue;
        // The match was made on lower-cased text, but the cut below uses the root's original
        // length, so that position is checked again in the unchanged path.
        if (!corte_limpio(p, raiz.size())) continue;
        const std::string provisional = marcador + p.substr(raiz.size());
        std::string plantilla;
        std::size_t i = 0, indice = 0;
        // The bound is inclusive so that a trailing "/" still yields its empty last component.
        // After the last component i is size + 1, which ends the loop. With root "C:/R" for
        // "<home>", "C:/R/Studio/12345678" becomes "<home>/Studio/<storeUserId>".
        while (i <= provisional.size()) {
            auto fin = provisional.find('/', i);
            if (fin == std::string::npos) fin = provisional.size();
            if (indice > 0) plantilla += '/';
            plantilla += anonimizar_componente(std::string_view(provisional).substr(i, fin - i), indice++, tabla);
            i = fin + 1;
        }
        // The user's name must never leave the machine.
        if (tabla.usuario_so && tabla.usuario_so->size() > 2 && muestra_usuario(plantilla, *tabla.usuario_so))
            return std::nullopt;
        return plantilla;
    }
    return std::nullopt;
}

bool muestra_usuario(std::string_view plantilla, std::string_view usuario) {
    std::string fuera = nucleo::texto::minusculas(plantilla);
    // Each placeholder becomes "/" rather than nothing, so the texts on its two sides cannot join
    // and form the user's name by accident. The list is in lower case because the template already
    // is.
    for (auto m : kMarcadores) fuera = nucleo::texto::reemplazar_todo(fuera, m, "/");
    return fuera.find(nucleo::texto::minusculas(usuario)) != std::string::npos;
}

// Only whole components are replaced. A name inside a longer one, such as "ana-saves" for user
// "ana", passes unchanged here and is left for muestra_usuario to catch.
std::string anonimizar_componente(std::string_view c, std::size_t indice, const TablaMarcadores& tabla) {
    if (indice == 0) return std::string(c);
    // "1234567" has 7 digits and stays, since short numbers may be ordinary folder names;
    // "12345678" is replaced.
    if (solo_digitos(c) && c.size() >= 8 && c.size() <= 20) return "<storeUserId>";
    if (es_id_hexadecimal(c)) return "<storeUserId>";
    if (tabla.usuario_tienda && c == *tabla.usuario_tienda) return "<storeUserId>";
    if (tabla.usuario_so && !tabla.usuario_so->empty() && nucleo::texto::iguales_sin_mayusculas_ascii(c, *tabla.usuario_so))
        return "<osUserName>";
    return std::string(c);
}

std::string digesto_rechazo(std::string_view plantilla) {
    std::string texto(kEtiquetaRechazo);
    texto += '\n';
    texto += nucleo::texto::minusculas(plantilla);
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
    // Only the first 16 of the 32 hash bytes are kept, which gives 32 hexadecimal digits. The
    // stored digests must be cut the same way. Lower-casing above makes letter case irrelevant.
    return nucleo::a_hex(std::string_view(reinterpret_cast<const char*>(h), 16));
}

bool no_rechazada(std::string_view ruta, const std::vector<std::string>& permitidas, const TablaMarcadores& tabla,
                  const biblioteca::Juego& juego, const std::unordered_set<std::string>& rechazadas) {
    if (permitida(ruta, permitidas)) return true;
    auto p = ruta_a_plantilla(tabla, ruta, juego.carpeta.value_or(""));
    // Without a template there is nothing to look up, so the path counts as not rejected.
    if (!p) return true;
    return !rechazadas.count(digesto_rechazo(*p));
}

bool no_excluida_por_plantilla(const bd_vornelle::Tablas& tablas, std::string_view ruta, const std::vector<std::string>& permitidas,
                               const TablaMarcadores& tabla, const biblioteca::Juego& juego) {
    if (permitida(ruta, permitidas)) return true;
    auto p = ruta_a_plantilla(tabla, ruta, juego.carpeta.value_or(""));
    return !p || !bd_vornelle::carpeta_excluida_generica(tablas, *p);
}

// For "c:\a\b", an entry "c:\a" makes this false, while "c:\a\b" itself is skipped and "c:\a\bc"
// is too long to contain it. The separator test keeps "c:\ab" from counting as inside "c:\a".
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
        // The comparison is exact, letter case included, and a variant listed by two other games
        // appears twice in the result.
        for (const auto& v : variantes)
            if (std::find(propias.begin(), propias.end(), v) == propias.end()) r.push_back(v);
    }
    return r;
}

std::vector<std::string> primera_clave_con_valores(const std::vector<std::string>& claves) {
    std::vector<std::string> r;
    // A key that cannot be opened measures {0, 0}, so it is dropped just like one without values.
    for (const auto& c : claves)
        if (tamano_clave_registro(c).second >= 1) r.push_back(c);
    return r;
}

std::optional<plataforma::Clave> abrir_clave_registro(std::string_view ruta) {
    if (!copias::es_ruta_registro(ruta)) return std::nullopt;
    // The 5 skipped characters are the "HKCU\" prefix; the check above must come first, because
    // substr throws when the text is shorter than that.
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
    // Callers start at 0, so keys at depths 1 to 8 are still counted and recursion stops there.
    // This bounds the work on a deep tree, whose lower values are then left out of the totals.
    if (profundidad < 8) {
        for (const auto& s : clave.subclaves()) {
            auto sub = clave.abrir(s);
            // A subkey that does not open is left out, so the measure is a lower bound rather than
            // an error.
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
