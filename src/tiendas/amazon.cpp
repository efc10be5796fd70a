/*
 * Turns the installed rows of the launcher's SQLite database into library games. leer_amazon finds
 * the file and juegos_de queries it, dropping rows with unusable columns or a missing folder. A
 * missing or unreadable database yields an empty list, not an error.
 */
#include "tiendas/amazon.hpp"

#include <sqlite3.h>

#include <memory>

#include "nucleo/http.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

namespace amazon {
namespace {

struct CerrarBase {
    void operator()(sqlite3* b) const { sqlite3_close_v2(b); }
};
struct Finalizar {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// The type is checked before the text is fetched, because SQLite would otherwise convert numbers
// to text. A NULL or numeric column returns false and the caller skips the row.
bool texto(sqlite3_stmt* c, int i, std::string& destino) {
    if (sqlite3_column_type(c, i) != SQLITE_TEXT) return false;
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(c, i));
    destino = lanzador::texto_valido(std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(c, i))));
    return true;
}

}  // namespace

std::string enlace(std::string_view id) { return "amazon-games://play/" + nucleo::http::codificar(id); }

std::vector<biblioteca::Juego> juegos_de(const std::filesystem::path& base) {
    std::vector<biblioteca::Juego> v;
    sqlite3* crudo = nullptr;
    int r = sqlite3_open_v2(base.c_str(), &crudo, SQLITE_OPEN_READONLY, nullptr);
    // Takes ownership before the result is checked, since SQLite usually hands out a handle even
    // when opening fails, and it must still be closed.
    std::unique_ptr<sqlite3, CerrarBase> bd(crudo);
    if (r != SQLITE_OK) return v;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(bd.get(), "SELECT Id, ProductTitle, InstallDirectory FROM DbSet WHERE Installed = 1", -1, &s,
                           nullptr) != SQLITE_OK)
        return v;
    // Declared after the connection, so it is destroyed first and the statement is finalised
    // before the close.
    std::unique_ptr<sqlite3_stmt, Finalizar> consulta(s);
    // Any other result ends the loop, an error included; the games read so far are kept.
    while (sqlite3_step(consulta.get()) == SQLITE_ROW) {
        std::string id, titulo, lugar;
        if (!texto(s, 0, id) || !texto(s, 1, titulo) || !texto(s, 2, lugar)) continue;
        auto carpeta = lanzador::ruta_de(lugar);
        // The database may still list a game whose folder is gone.
        if (!carpeta || !lanzador::es_carpeta(*carpeta)) continue;
        biblioteca::Juego j;
        j.id = "amazon:" + id;
        j.tienda = biblioteca::Tienda::amazon;
        j.id_tienda = id;
        j.nombre = titulo;
        j.carpeta = carpeta->string();
        j.instalado = true;
        j.lanzador = biblioteca::Enlace{enlace(id)};
        v.push_back(std::move(j));
    }
    return v;
}

}  // namespace amazon

std::vector<biblioteca::Juego> leer_amazon() {
    auto base = lanzador::bajo_variable("LOCALAPPDATA", "Amazon Games\\Data\\Games\\Sql\\GameInstallInfo.sqlite");
    if (!base || !lanzador::es_archivo(*base)) return {};
    return amazon::juegos_de(*base);
}

}  // namespace tiendas
