/*
 * Reads the community figures from the rules database and publishes them as one list, which
 * comunidad_de searches by key. The loaders share a map from game id to record: the frame rate,
 * processor and memory loaders create records as rows name them, and claves then adds lookup keys
 * to those that exist. That order matters, since keys read first would find no record. Malformed
 * rows are skipped one by one, so a bad row does not stop the load.
 */
#include "savevyr/bd/comunidad.hpp"

#include "savevyr/bd/tablas.hpp"

#include <limits>
#include <map>

#include "savevyr/bd/base.hpp"
#include "savevyr/bd/reglas.hpp"

namespace savevyr::bd_vornelle {

namespace {

using Registros = std::map<std::string, JuegoComunidad>;

// A negative count or one above 4294967295 gives nothing instead of wrapping round in the cast.
std::optional<std::uint32_t> instalaciones(const Consulta& c, int i) {
    auto v = c.entero(i);
    if (!v || *v < 0 || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::optional<float> real32(const Consulta& c, int i) {
    auto v = c.real(i);
    if (!v) return std::nullopt;
    return static_cast<float>(*v);
}

// The game's record, created with its name on the first row that names it; nothing when the
// row's id or name is not text.
JuegoComunidad* registro(Registros& r, const Consulta& c) {
    auto id = c.texto(0);
    auto nombre = c.texto(1);
    if (!id || !nombre) return nullptr;
    // Map entries do not move when others are inserted, so the returned pointer stays good while
    // the loaders add games. The record is created even if the caller then discards the rest of
    // the row.
    auto& j = r[*id];
    j.name = std::move(*nombre);
    return &j;
}

void grupos_fps(sqlite3* bd, Registros& r) {
    // Preparing is enough to learn whether the column exists; no row is read. Without it the query
    // selects a constant 0, so column 10 is present either way and reads as no ray tracing.
    bool con_rt = Consulta(bd, "SELECT ray_tracing FROM fps_groups LIMIT 0").preparada();
    std::string sql = std::string("SELECT g.id, g.name, f.gpu, f.resolution, f.quality, f.frame_generation, f.upscaler, "
                                  "f.installations, f.fps_avg, f.fps_1low, ") +
                      (con_rt ? "f.ray_tracing" : "0") + "\n              FROM fps_groups f JOIN games g ON g.id = f.game_id";
    Consulta c(bd, sql);
    while (c.fila()) {
        JuegoComunidad* j = registro(r, c);
        if (!j) continue;
        GrupoFps g;
        auto gpu = c.texto(2), res = c.texto(3), cal = c.texto(4);
        auto fg = c.entero(5);
        auto inst = instalaciones(c, 7);
        auto avg = real32(c, 8), low = real32(c, 9);
        auto rt = c.entero(10);
        if (!gpu || !res || !cal || !fg || !inst || !avg || !low || !rt) continue;
        // A null upscaler is valid and stays empty; any other value that is not text discards the
        // row.
        if (!c.es_nulo(6)) {
            auto up = c.texto(6);
            if (!up) continue;
            g.upscaler = std::move(*up);
        }
        g.gpu = std::move(*gpu);
        g.resolution = std::move(*res);
        g.quality = std::move(*cal);
        g.frame_generation = *fg != 0;
        g.installations = *inst;
        g.fps_avg = *avg;
        g.fps_1low = *low;
        g.ray_tracing = *rt != 0;
        j->fps.push_back(std::move(g));
    }
}

void topes_cpu(sqlite3* bd, Registros& r) {
    Consulta c(bd, "SELECT g.id, g.name, c.cpu, c.installations, c.fps_avg FROM cpu_caps c JOIN games g ON g.id = c.game_id");
    while (c.fila()) {
        JuegoComunidad* j = registro(r, c);
        if (!j) continue;
        auto cpu = c.texto(2);
        auto inst = instalaciones(c, 3);
        auto avg = real32(c, 4);
        if (!cpu || !inst || !avg) continue;
        // The fields follow the struct's order, average before installations, which is not the
        // order of the query's columns.
        j->cpu.push_back(TopeCpu{std::move(*cpu), *avg, *inst});
    }
}

void memoria(sqlite3* bd, Registros& r) {
    Consulta c(bd,
               "SELECT g.id, g.name, m.ram_used_gb, m.vram_used_gb FROM game_memory m JOIN games g ON g.id = m.game_id");
    while (c.fila()) {
        JuegoComunidad* j = registro(r, c);
        if (!j) continue;
        std::optional<float> ram, vram;
        // Null means the figure is unknown, while a value that is not a number discards the row.
        // Both are read before either is stored, so a bad row leaves the record untouched.
        if (!c.es_nulo(2) && !(ram = real32(c, 2))) continue;
        if (!c.es_nulo(3) && !(vram = real32(c, 3))) continue;
        j->ram_used_gb = ram;
        j->vram_used_gb = vram;
    }
}

void claves(sqlite3* bd, Registros& r, std::string_view sql, bool nombres) {
    Consulta c(bd, sql);
    while (c.fila()) {
        auto id = c.texto(0);
        auto valor = c.texto(1);
        if (!id || !valor) continue;
        auto it = r.find(*id);
        // A game with no figures has no record, and its keys are dropped.
        if (it == r.end()) continue;
        if (!nombres) {
            it->second.claves.push_back(std::move(*valor));
            continue;
        }
        std::string n = normalizar_nombre(*valor);
        // A name that normalises to nothing would leave the bare key "nombre:", shared by
        // unrelated games.
        if (!n.empty()) it->second.claves.push_back("nombre:" + n);
    }
}

}  // namespace

void cargar_comunidad(Tablas& t, const std::optional<fs::path>& carpeta_datos) {
    Conexion c = carpeta_datos ? abrir_bd(*carpeta_datos) : nullptr;
    if (!c) {
        // With no database the table is marked absent, which is different from an empty list.
        t.comunidad.reemplazar(std::nullopt);
        return;
    }
    Registros r;
    grupos_fps(c.get(), r);
    topes_cpu(c.get(), r);
    memoria(c.get(), r);
    // Store "steam" with id "400" gives "steam:400". If either part is null the joined value is
    // null too, and claves skips the row.
    claves(c.get(), r, "SELECT game_id, store || ':' || store_game_id FROM game_store_ids", false);
    claves(c.get(), r, "SELECT id, name FROM games UNION SELECT game_id, value FROM game_hints WHERE kind = 'name'", true);
    c.reset();
    std::vector<JuegoComunidad> lista;
    lista.reserve(r.size());
    // The map yields the games sorted by id, and this order carries over to the list.
    for (auto& [_, j] : r) lista.push_back(std::move(j));
    t.comunidad.reemplazar(std::move(lista));
}

// The scan compares keys exactly, so a name must arrive already normalised behind "nombre:". If
// two games share a key, the one with the lower id wins.
std::optional<JuegoComunidad> comunidad_de(const Tablas& t, std::string_view clave) {
    return t.comunidad.leer([&](const std::vector<JuegoComunidad>* t) -> std::optional<JuegoComunidad> {
        if (!t) return std::nullopt;
        for (const auto& j : *t)
            for (const auto& k : j.claves)
                if (k == clave) return j;
        return std::nullopt;
    });
}

}  // namespace savevyr::bd_vornelle
