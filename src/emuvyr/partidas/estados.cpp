/*
 * Keeps copies of emulator save states, each in its own folder named "auto-" or "antes-" plus a
 * number, with the state files and a meta text holding the date and the original paths.
 * guardar_copia makes a copy, listar_copias shows those whose meta can be read, and podar_estados
 * drops the oldest. poner_estado puts one back under cerrojo_estados: it checks the destinations,
 * saves the present files as an "antes-" copy, and only then overwrites them. The commands at the
 * end find the game in the library and call these functions.
 */
#include "emuvyr/partidas/estados.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <variant>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/movidos.hpp"
#include "emuvyr/partidas/como_guardar.hpp"
#include "emuvyr/partidas/rutas.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "puente/despachador.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/rutas.hpp"
#include "savevyr/seguro.hpp"

namespace emuvyr::partidas {

namespace arch = plataforma::archivos;

void from_json(const Json& j, Meta& m) {
    nucleo::json::exigir_claves(j, {"fecha", "rutas"});
    nucleo::json::Lector{j}("fecha", m.fecha)("rutas", m.rutas).fin();
}

nucleo::Resultado<Meta> leer_meta_texto(std::string_view texto) { return nucleo::json::registro_de_texto<Meta>(texto); }

std::string escribir_meta(const Meta& m) {
    for (const auto& r : m.rutas)
        if (!nucleo::utf8::es_valido(r)) return {};
    std::string s;
    savevyr::copias::escribir_fechas_rutas(m.fecha, m.rutas, s);
    return s;
}

// States from different folders can share a file name, so the first keeps it and later ones go
// into numbered subfolders: /a/x.sav, /b/x.sav and /b/y.sav become x.sav, 2/x.sav and y.sav. The
// result has one entry per path, in the same order. Both guardar_copia and poner_estado rely on
// this scheme, so changing it, or the order of the stored paths, would lose the files of copies
// already made.
std::vector<fs::path> archivos_de_copia(const fs::path& copia, const std::vector<std::string>& rutas) {
    std::map<std::string, std::size_t> vistos;
    std::vector<fs::path> r;
    r.reserve(rutas.size());
    for (const auto& ruta : rutas) {
        const std::string nombre = fs::path(ruta).filename().string();
        const std::size_t k = ++vistos[nombre];
        r.push_back(k == 1 ? copia / nombre : copia / std::to_string(k) / nombre);
    }
    return r;
}

void to_json(Json& j, const EntradaEstado& e) {
    j = Json::object();
    j["nombre"] = e.nombre;
    j["fecha"] = e.fecha;
    j["bytes"] = e.bytes;
    j["antes"] = e.antes;
}

fs::path carpeta_estados(const fs::path& raiz_copias, const biblioteca::Juego& juego) {
    return savevyr::unir_nombre_limpio(raiz_copias, juego.nombre) / fs::u8path(kCarpetaEstados);
}

fs::path carpeta_estados(Estados& e, const biblioteca::Juego& juego) {
    return carpeta_estados(fs::path(e.savevyr->ajustes().carpeta), juego);
}

namespace {

std::string error_sistema(int codigo) { return std::system_category().message(codigo); }

// A small file read whole, with the system's text when it cannot be.
nucleo::Resultado<std::string> leer_texto(const fs::path& ruta) {
    std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(ruta.c_str(), "rb"), &std::fclose);
    if (!f) return nucleo::fallo(error_sistema(errno));
    std::string s;
    char bloque[8192];
    std::size_t n = 0;
    while ((n = std::fread(bloque, 1, sizeof bloque, f.get())) > 0) {
        s.append(bloque, n);
        // Keeps an unexpectedly large file from filling the memory. The limit is 16 MiB, tested
        // after each block; a file of exactly that size still passes.
        if (s.size() > (16u << 20)) return nucleo::fallo(error_sistema(EFBIG));
    }
    // fread gives 0 both at the end and on an error, and without this test a text cut short would
    // pass as whole.
    if (std::ferror(f.get())) return nucleo::fallo(error_sistema(EIO));
    return s;
}

nucleo::Fallo no_guardado() { return nucleo::fallo_traducible("No he podido guardar el estado", {}); }

// The number after the prefix: decimal, one leading "+" allowed, fits in 64 bits.
std::optional<std::uint64_t> numero_de(std::string_view nombre, std::string_view prefijo) {
    // With the prefix "auto-", "auto-1700" gives 1700, while "auto-", "auto-12x" and a number
    // beyond 64 bits give nothing. podar_estados leaves such folders alone.
    if (!nombre.starts_with(prefijo)) return std::nullopt;
    auto resto = nombre.substr(prefijo.size());
    // from_chars does not accept a plus sign, so it is taken off by hand.
    if (resto.starts_with('+')) resto.remove_prefix(1);
    if (resto.empty() || !std::all_of(resto.begin(), resto.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(resto.data(), resto.data() + resto.size(), v);
    if (ec != std::errc() || p != resto.data() + resto.size()) return std::nullopt;
    return v;
}

// Writes one to three bytes, which is enough because nombre_tecla passes a 16-bit code and turns
// surrogates away first. For example, 0xE9 becomes C3 A9.
void anadir_utf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The bare prefix names no copy: it can be neither listed as one nor put back.
bool es_antes(std::string_view n) { return n.size() > 6 && n.starts_with("antes-"); }

// The name comes from the page and is joined to the game's folder, so separators and ".." are
// refused: it has to name a direct child. The bare "auto-" is accepted, the bare "antes-" is not.
bool nombre_aceptable(std::string_view n) {
    if (n.find('/') != std::string_view::npos || n.find('\\') != std::string_view::npos) return false;
    if (n.size() < 5 || n.find("..") != std::string_view::npos) return false;
    return n.starts_with("auto-") || es_antes(n);
}

}  // namespace

// fecha is moved on until the name is free, and the caller stores the moved value: if antes-100
// exists, the answer is antes-101 and fecha becomes 101. The folder is not created here, so a lock
// must be held from this call until guardar_copia has made it.
fs::path copia_libre(const fs::path& carpeta, std::string_view prefijo, std::uint64_t& fecha) {
    // Two copies in one second must not share a folder: the later one would write over the
    // earlier one's files, which may be the only copy of the player's own state.
    for (;; ++fecha) {
        auto p = carpeta / (std::string(prefijo) + std::to_string(fecha));
        if (!arch::existe(p)) return p;
    }
}

nucleo::Resultado<void> guardar_copia(const fs::path& copia, std::uint64_t fecha, const std::vector<std::string>& rutas) {
    std::error_code ec;
    fs::create_directories(copia, ec);
    if (ec) return nucleo::fallo(ec.message());
    const auto destinos = archivos_de_copia(copia, rutas);
    for (std::size_t i = 0; i < rutas.size(); ++i) {
        // Only a repeated name has a parent other than copia, and that numbered subfolder must
        // exist before the file is copied into it.
        if (destinos[i].parent_path() != copia) {
            fs::create_directories(destinos[i].parent_path(), ec);
            if (ec) return nucleo::fallo(ec.message());
        }
        if (auto r = savevyr::copias::copiar_archivo_atomico(fs::path(rutas[i]), destinos[i]); !r) return r.error();
    }
    // The meta goes last. If a file above fails, the folder is left without one, so listar_copias
    // skips it and poner_estado cannot use it; podar_estados still counts it, as it goes by the
    // name alone.
    const std::string texto = escribir_meta(Meta{fecha, rutas});
    if (!nucleo::escribir_atomico(copia / kMetaEstado, texto)) return no_guardado();
    return nucleo::hecho();
}

// Keeps the copies with the highest numbers in their names and does not read their meta. Folders
// with another prefix are not touched, so each kind has its own limit.
void podar_estados(const fs::path& carpeta, std::string_view prefijo, std::size_t guardar) {
    auto entradas = arch::listar_tipos(carpeta);
    if (!entradas) return;
    std::vector<std::pair<std::uint64_t, fs::path>> candidatos;
    for (const auto& e : *entradas)
        if (auto n = numero_de(e.nombre, prefijo)) candidatos.emplace_back(*n, carpeta / e.nombre);
    if (candidatos.size() <= guardar) return;
    // Pairs compare by number first, so 9 comes before 10, which sorting by name would reverse.
    std::sort(candidatos.begin(), candidatos.end());
    // With 7 candidates and 5 to keep, the indexes 0 and 1 are removed. A failed removal is
    // ignored; that folder is a candidate again at the next pruning.
    for (std::size_t i = 0; i + guardar < candidatos.size(); ++i) {
        std::error_code ec;
        fs::remove_all(candidatos[i].second, ec);
    }
}

std::vector<EntradaEstado> listar_copias(const fs::path& carpeta) {
    std::vector<EntradaEstado> r;
    auto entradas = arch::listar_tipos(carpeta);
    if (!entradas) return r;
    for (const auto& e : *entradas) {
        const std::string& n = e.nombre;
        const bool antes = es_antes(n);
        if (!antes && !(n.size() >= 5 && n.starts_with("auto-"))) continue;
        auto texto = leer_texto(carpeta / n / kMetaEstado);
        // An unreadable or malformed meta drops that copy from the list, not the whole list.
        if (!texto) continue;
        auto meta = leer_meta_texto(*texto);
        if (!meta) continue;
        std::uint64_t bytes = 0;
        if (auto hijos = arch::listar(carpeta / n))
            for (const auto& h : *hijos) bytes += h.tamano;
        r.push_back({n, meta->fecha, bytes, antes});
    }
    // The newest comes first, by the date in the meta and not the number in the name; copies with
    // equal dates keep the order of the folder listing.
    std::stable_sort(r.begin(), r.end(), [](const EntradaEstado& a, const EntradaEstado& b) { return a.fecha > b.fecha; });
    return r;
}

std::string nombre_tecla(std::uint16_t vk) {
    switch (vk) {
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 32: return "Espacio";
    default: break;
    }
    // Code 112 gives F1 and 135 gives F24.
    if (vk >= 112 && vk <= 135) return "F" + std::to_string(vk - 111);
    // Surrogate codes are not characters and have no valid UTF-8 form. Other codes are taken as
    // the character itself, so 65 gives "A".
    if (vk >= 0xD800 && vk <= 0xDFFF) return {};
    std::string s;
    anadir_utf8(s, vk);
    return s;
}

// Nothing means that no way to save a state is known for the game. Otherwise the page gets the
// word "red" or the keys in order: the codes 16 and 112 give "Shift + F1".
std::optional<std::string> texto_como(emuvyr::Estado& area, const biblioteca::Juego& juego) {
    auto como = como_guardar_estado(area.identificadores, juego);
    if (!como) return std::nullopt;
    if (std::holds_alternative<Red>(*como)) return std::string("red");
    std::string s;
    for (auto vk : std::get<Teclas>(*como).codigos) {
        if (!s.empty()) s += " + ";
        s += nombre_tecla(vk);
    }
    return s;
}

// Replaces the game's earlier result, so a success, which carries no error, also clears the last
// failure.
void anotar_ultimo(Estados& e, const std::string& id, std::optional<std::string> error) {
    auto g = e.ultimos.bloquear();
    (*g)[id] = UltimoEstado{static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()), std::move(error)};
}

Json estados_de_juego(Estados& e, const biblioteca::Juego& juego) {
    Json r = Json::object();
    auto como = texto_como(*e.emuvyr, juego);
    r["como"] = como ? Json(*como) : Json(nullptr);
    std::optional<UltimoEstado> ultimo;
    {
        // The block releases the lock before the settings and the copies are read from disk. A
        // poisoned lock is treated as no result, and the page then gets null for both the date and
        // the error.
        auto g = e.ultimos.bloquear();
        if (!g.envenenado())
            if (auto it = g->find(juego.id); it != g->end()) ultimo = it->second;
    }
    const auto ajustes = emuvyr::leer_ajustes(*e.emuvyr);
    // A game without a setting of its own is shown with cada 0 and the default maximum.
    Auto a{0, kMaximoDefecto};
    if (auto it = ajustes.auto_.find(juego.id); it != ajustes.auto_.end()) a = it->second;
    r["auto"] = a;
    r["lista"] = listar_copias(carpeta_estados(e, juego));
    r["ultimo"] = ultimo ? Json(ultimo->fecha) : Json(nullptr);
    r["error"] = ultimo && ultimo->error ? Json(*ultimo->error) : Json(nullptr);
    return r;
}

// Fills two lists from the same places: normalizados serves the check in ruta_permitida, and
// carpetas keeps the paths as given for carpeta_de_lugar.
Lugares lugares_permitidos(emuvyr::Estado& area, const biblioteca::Juego& juego) {
    const auto rutas = rutas_partida(area.identificadores, juego);
    Lugares l;
    for (const auto* lista : {&rutas.permitidas, &rutas.propias})
        for (const auto& p : *lista) {
            savevyr::seguro::anadir_raiz(l.normalizados, p.string());
            l.carpetas.push_back(p);
        }
    return l;
}

// A relative path is refused because its meaning would depend on the current directory. Lying
// inside a place is not enough either: a path that archivo_sensible recognises is refused even
// there.
bool ruta_permitida(const Lugares& lugares, const std::string& ruta) {
    return fs::path(ruta).is_absolute() && savevyr::seguro::dentro_de_raices(lugares.normalizados, ruta) &&
           !savevyr::seguro::archivo_sensible(ruta);
}

// Finds the folder that holds the copy within bounds. A place can be the file itself, and then its
// parent is the answer: the place /s/card.mcd with that same path gives /s, while the place /s
// with /s/a/b.sav gives /s. The first matching place wins, and no match gives an empty path.
fs::path carpeta_de_lugar(const Lugares& lugares, const std::string& ruta) {
    for (const auto& c : lugares.carpetas) {
        savevyr::seguro::Raices una;
        savevyr::seguro::anadir_raiz(una, c.string());
        if (!savevyr::seguro::dentro_de_raices(una, ruta)) continue;
        return c.lexically_normal() == fs::path(ruta).lexically_normal() ? c.parent_path() : c;
    }
    return {};
}

nucleo::Resultado<void> poner_estado(Estados& e, const biblioteca::Juego& juego, const std::string& nombre) {
    if (!nombre_aceptable(nombre)) return nucleo::fallo("?");
    // Held to the end, so that nobody else using this lock can prune or add copies between the
    // reading of the meta and the last write.
    auto cerrojo = e.cerrojo_estados.bloquear();
    const fs::path carpeta = carpeta_estados(e, juego);
    const fs::path copia = carpeta / nombre;
    auto texto = leer_texto(copia / kMetaEstado);
    if (!texto) return texto.error();
    auto meta = leer_meta_texto(*texto);
    if (!meta) return meta.error();
    // The stored files keep the names the copy was made with; a moved game's files go back to
    // where they are now.
    const auto fuentes = archivos_de_copia(copia, meta->rutas);
    std::vector<std::string> destinos;
    // Each path gives exactly one destination, so fuentes[i] and destinos[i] stay a pair.
    for (const auto& r : meta->rutas) destinos.push_back(movidos::ruta_movida(*e.emuvyr, juego.id, r).value_or(r));

    const auto lugares = lugares_permitidos(*e.emuvyr, juego);
    // The whole list is checked before anything is written, so one path outside the game's places
    // refuses the copy instead of leaving it half put back.
    for (const auto& d : destinos)
        if (!ruta_permitida(lugares, d))
            return nucleo::fallo_traducible("Este estado no es de las carpetas de estados de este juego: no se pone.", {});

    std::vector<std::string> existentes;
    // A destination that does not exist yet has nothing to lose; when none exists, no "antes-"
    // copy is made.
    for (const auto& d : destinos)
        if (arch::es_archivo(d)) existentes.push_back(d);
    if (!existentes.empty()) {
        auto fecha = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
        const auto antes = copia_libre(carpeta, "antes-", fecha);
        // A failure here stops the work while the player's present files are still untouched.
        if (auto r = guardar_copia(antes, fecha, existentes); !r) return r.error();
    }
    // The folders below the game's places are made, and followed, only where no link leads out.
    for (std::size_t i = 0; i < destinos.size(); ++i)
        if (auto r = savevyr::copias::copiar_archivo_atomico(fuentes[i], fs::path(destinos[i]), std::nullopt,
                                                             carpeta_de_lugar(lugares, destinos[i]));
            !r)
            return r.error();
    // Pruning waits until the files are back, because the copy being put back can itself be the
    // oldest "antes-" one and would otherwise be deleted before it was read.
    podar_estados(carpeta, "antes-", kAntesGuardados);
    return nucleo::hecho();
}

nucleo::Resultado<void> ajustar_estados(emuvyr::Estado& area, const biblioteca::Juego& juego, std::uint32_t cada, std::uint64_t maximo) {
    // cada 0 is accepted for any game, even one with no known way to save a state, while 15, 30,
    // 45 and 60 need such a way. The maximum has to be 3, 5 or 10 in both cases, so cada 0 with 4
    // is refused.
    const bool maximo_valido = maximo == 3 || maximo == 5 || maximo == 10;
    bool valido = false;
    if (maximo_valido && cada == 0) valido = true;
    else if (maximo_valido && (cada == 15 || cada == 30 || cada == 45 || cada == 60))
        valido = como_guardar_estado(area.identificadores, juego).has_value();
    if (!valido) return nucleo::fallo("?");
    (void)cambiar_ajustes(area, [&](Ajustes& a) { a.auto_[juego.id] = Auto{cada, maximo}; });
    return nucleo::hecho();
}

// The two commands that read or copy state folders run asynchronously; the one that only changes a
// setting runs synchronously. Each handler shares ownership of the state area, so it outlives the
// caller's own pointer.
void conectar_estados(puente::Despachador& d, std::shared_ptr<Estados> e) {
    d.asincrono("emuvyr_estados", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto j = savevyr::juego_de_biblioteca(*e->biblioteca, *id);
        if (!j) return j.error();
        return estados_de_juego(*e, *j);
    });
    d.asincrono("emuvyr_estado_poner", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto j = savevyr::juego_de_biblioteca(*e->biblioteca, *id);
        if (!j) return j.error();
        if (auto r = poner_estado(*e, *j, *nombre); !r) return r.error();
        return Json(nullptr);
    });
    d.sincrono("emuvyr_estados_ajustar", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto cada = ll.argumento<std::uint32_t>("cada");
        if (!cada) return cada.error();
        auto maximo = ll.argumento<std::uint64_t>("maximo");
        if (!maximo) return maximo.error();
        auto j = savevyr::juego_de_biblioteca(*e->biblioteca, *id);
        if (!j) return j.error();
        if (auto r = ajustar_estados(*e->emuvyr, *j, *cada, *maximo); !r) return r.error();
        return Json(nullptr);
    });
}

}  // namespace emuvyr::partidas
