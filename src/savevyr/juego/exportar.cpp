#include <zip.h>

#include <algorithm>

#include <fmt/core.h>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/rutas.hpp"

namespace savevyr {

namespace {

namespace arch = plataforma::archivos;

constexpr const char* kMoviendo = ".moviendo";

std::string texto(const fs::path& p) { return nucleo::utf8::con_sustitucion(p.string()); }

// Copies one file over whatever has its name, flushes it and checks its size against the source.
Resultado<std::uint64_t> copiar_archivo(const fs::path& origen, const fs::path& destino) {
    std::error_code ec;
    fs::copy_file(origen, destino, fs::copy_options::overwrite_existing, ec);
    if (ec) return nucleo::fallo(ec.message());
    if (auto s = arch::sincronizar_archivo(destino); !s) return s.error();
    const auto a = fs::file_size(origen, ec);
    if (ec) return nucleo::fallo(ec.message());
    const auto b = fs::file_size(destino, ec);
    if (ec) return nucleo::fallo(ec.message());
    if (a != b) return nucleo::fallo("tamaño distinto");
    return b;
}

Resultado<void> renombrar(VecinosJuego& v, const fs::path& de, const fs::path& a) {
    return v.renombrar->renombrar(de, a);
}

fs::path con_moviendo(const fs::path& p) { return p.parent_path() / (p.filename().string() + kMoviendo); }

// A copy file to its place at the new root; it never replaces anything there, and the source goes
// only once the copy is in place.
Resultado<void> mover_copia(VecinosJuego& v, const fs::path& x, const fs::path& y) {
    if (arch::existe(y)) return nucleo::fallo("ya existe");
    if (renombrar(v, x, y)) return nucleo::hecho();
    const fs::path w = con_moviendo(y);
    auto paso = [&]() -> Resultado<void> {
        auto copiado = copiar_archivo(x, w);
        if (!copiado) return copiado.error();
        if (arch::existe(y)) return nucleo::fallo("ya existe");
        return renombrar(v, w, y);
    }();
    if (!paso) {
        std::error_code ec;
        fs::remove(w, ec);
        return paso;
    }
    std::error_code ec;
    fs::remove(x, ec);
    return nucleo::hecho();
}

Resultado<void> mover_carpeta(VecinosJuego& v, const fs::path& x, const fs::path& y) {
    if (arch::existe(y)) return nucleo::fallo("ya existe");
    if (renombrar(v, x, y)) return nucleo::hecho();
    const fs::path w = con_moviendo(y);
    // Leftovers of an earlier try; if they stay, the copy below fails and says so.
    (void)huecos::borrar_ruta(w);
    auto copiado = copiar_carpeta(x, w);
    if (copiado && !arch::existe(y)) {
        if (auto r = renombrar(v, w, y)) {
            // The folder is whole at its new place; an original that stays is a spare, not a loss.
            if (auto b = huecos::borrar_ruta(x); !b)
                nucleo::diag("savevyr", "{} copiada pero no borrada: {}", texto(x), b.mensaje());
            return nucleo::hecho();
        }
    }
    // Only the half-made copy goes; the original is untouched.
    (void)huecos::borrar_ruta(w);
    return nucleo::fallo(copiado ? "no movida" : copiado.mensaje());
}

bool carpeta_de_juego(Estado& e, const fs::path& f, const std::vector<arch::Entrada>& dentro) {
    if (arch::es_archivo(f / huecos::kCarpeta / huecos::kArchivo)) return true;
    return std::any_of(dentro.begin(), dentro.end(), [&](const arch::Entrada& x) { return es_copia(e, f / x.nombre); });
}

}  // namespace

bool es_copia(Estado& e, const fs::path& ruta) {
    if (!ruta.filename().string().ends_with(".zip") || !arch::es_archivo(ruta) || fs::is_symlink(ruta)) return false;
    int codigo = 0;
    zip* z = zip_open(ruta.c_str(), ZIP_RDONLY, &codigo);
    if (!z) return false;
    const bool ok = copias::comprobar_copia(e, z).ok();
    zip_discard(z);
    return ok;
}

Resultado<std::uint64_t> copiar_carpeta(const fs::path& origen, const fs::path& destino) {
    std::error_code ec;
    fs::create_directories(destino, ec);
    if (ec) return nucleo::fallo(ec.message());
    auto lista = arch::listar(origen);
    if (!lista) return lista.error();
    std::uint64_t total = 0;
    for (const auto& ent : *lista) {
        if (ent.tipo == arch::Tipo::carpeta) {
            auto r = copiar_carpeta(origen / ent.nombre, destino / ent.nombre);
            if (!r) return r;
            total += *r;
        } else if (ent.tipo == arch::Tipo::archivo && !fs::is_symlink(origen / ent.nombre)) {
            auto r = copiar_archivo(origen / ent.nombre, destino / ent.nombre);
            if (!r) return r;
            total += *r;
        }
    }
    return total;
}

Resultado<Json> exportar_copias(VecinosJuego& v, const std::vector<biblioteca::Juego>& juegos, std::string_view modo,
                                const std::optional<std::string>& id) {
    auto elegida = v.elegir->elegir_carpeta(idioma::traducir("¿Dónde copio las copias de tus partidas?"), "");
    if (!elegida) return elegida.error();
    if (!*elegida) return Json(nullptr);
    Estado& e = *v.estado;
    const fs::path p(**elegida);

    std::vector<fs::path> carpetas;
    const fs::path raiz = carpeta_copias(e);
    if (modo == "juego") {
        auto it = std::find_if(juegos.begin(), juegos.end(), [&](const biblioteca::Juego& j) { return id && j.id == *id; });
        if (it == juegos.end()) return nucleo::fallo(idioma::traducir("Elige un juego"));
        if (auto c = carpeta_copias_juego(e, *it); arch::es_carpeta(c)) carpetas.push_back(c);
    } else if (modo == "sueltos") {
        for (const auto& j : juegos)
            if (j.id.starts_with("sinlauncher:"))
                if (auto c = carpeta_copias_juego(e, j); arch::es_carpeta(c)) carpetas.push_back(c);
    } else {
        auto lista = arch::listar(raiz);
        if (!lista) return lista.error();
        for (const auto& ent : *lista)
            if (ent.tipo == arch::Tipo::carpeta) carpetas.push_back(raiz / ent.nombre);
    }

    const fs::path destino =
        p / ("Vornelle Kestrun - Copias " + nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d"));
    std::uint64_t n = 0, bytes = 0;
    for (const auto& g : carpetas) {
        const std::string nombre = g.filename().string();
        auto lista = copias::listar_copias(g.parent_path(), nombre);
        if (modo == "ultimas") {
            std::erase_if(lista, [](const Copia& c) { return c.motivo == MotivoCopia::antes_de_restaurar; });
            if (lista.size() > 1) lista.resize(1);
        }
        const fs::path huecos = g / huecos::kCarpeta;
        const bool con_huecos = arch::es_carpeta(huecos);
        if (lista.empty() && !con_huecos) continue;
        const fs::path salida = destino / nombre;
        std::error_code ec;
        fs::create_directories(salida, ec);
        if (ec) return nucleo::fallo(ec.message());
        for (const auto& c : lista) {
            auto r = copiar_archivo(g / c.archivo, salida / c.archivo);
            if (!r) return r.error();
            bytes += *r;
            ++n;
        }
        if (con_huecos) {
            auto r = copiar_carpeta(huecos, salida / huecos::kCarpeta);
            if (!r) return r.error();
            bytes += *r;
            if (auto dentro = arch::listar(huecos))
                n += static_cast<std::uint64_t>(std::count_if(dentro->begin(), dentro->end(),
                                                              [](const arch::Entrada& x) { return x.nombre.ends_with(".zip"); }));
        }
    }
    if (n == 0) return nucleo::fallo(idioma::traducir("No hay copias que llevar"));
    Json r = Json::object();
    r["copias"] = n;
    r["bytes"] = bytes;
    r["carpeta"] = texto(destino);
    return r;
}

Resultado<Traslado> mover_carpeta_copias(VecinosJuego& v, const fs::path& d) {
    Estado& e = *v.estado;
    Traslado t;
    std::lock_guard g(e.candado_copias());
    const fs::path o = carpeta_copias(e);
    t.antes = o;
    // Nothing moves while the settings still name the old root.
    if (auto r = e.cambiar_ajustes([&](Ajustes& a) { a.carpeta = texto(d); }); !r) return r.error();
    if (rutas::normalizar_ruta(o.string()) == rutas::normalizar_ruta(d.string())) return t;

    auto quedar = [&](const fs::path& p, std::string_view por_que) {
        nucleo::diag("savevyr", "{} se queda en la carpeta de antes: {}", texto(p), por_que);
        t.quedan.push_back(texto(p));
    };
    if (auto lista = arch::listar(o)) {
        for (const auto& f : *lista) {
            if (f.tipo != arch::Tipo::carpeta) continue;
            const fs::path carpeta = o / f.nombre;
            if (rutas::dentro_de_alguna(d, {carpeta})) continue;
            auto dentro = arch::listar(carpeta);
            if (!dentro || !carpeta_de_juego(e, carpeta, *dentro)) continue;
            const fs::path destino = d / f.nombre;
            std::error_code ec;
            fs::create_directories(destino, ec);
            if (ec) {
                quedar(carpeta, ec.message());
                continue;
            }
            for (const auto& x : *dentro) {
                const fs::path de = carpeta / x.nombre;
                Resultado<void> r = nucleo::fallo("no es una copia");
                if (x.tipo == arch::Tipo::carpeta) {
                    r = mover_carpeta(v, de, destino / x.nombre);
                } else if (x.tipo == arch::Tipo::archivo && x.nombre.size() >= 4 && x.nombre.ends_with(".zip") &&
                           !fs::is_symlink(de)) {
                    fs::path y = destino / x.nombre;
                    const std::string base = x.nombre.substr(0, x.nombre.size() - 4);
                    for (int k = 2; arch::existe(y); ++k) y = destino / fmt::format("{} ({}).zip", base, k);
                    r = mover_copia(v, de, y);
                }
                if (r) ++t.movidos;
                else quedar(de, r.mensaje());
            }
            fs::remove(carpeta, ec);  // only when empty
        }
        std::error_code ec;
        fs::remove(o, ec);
    }
    // Nothing arrived: the copies are all still at the old root, so that is where new ones go too.
    if (t.movidos == 0 && !t.quedan.empty()) {
        if (auto r = e.cambiar_ajustes([&](Ajustes& a) { a.carpeta = texto(o); }); !r) {
            // The new root stays set and holds nothing yet; the copies at the old one are listed
            // in `quedan`, so the user knows where they are.
            nucleo::diag("savevyr", "la carpeta de copias no volvió a {}: {}", texto(o), r.mensaje());
        } else {
            t.restaurada = true;
        }
    }
    nucleo::emitir("savevyr", Json::object());
    return t;
}

}  // namespace savevyr
