/*
 * Describes the contents of a configuration place without its real names: entries are reduced to
 * name forms, counted by form, sorted and attached to the record as a capped list with totals. The
 * walk covers the folder and one level below, stops after a fixed number of entries, and does not
 * follow links. Any early return leaves the record as it was.
 */
#include "contribuir/resumen.hpp"

#include <algorithm>
#include <map>

#include "contribuir/contenido/contenido.hpp"
#include "contribuir/contenido/listado.hpp"
#include "nucleo/texto.hpp"

namespace contribuir {

namespace {

namespace cc = contribuir_contenido;
namespace fs = std::filesystem;

struct Cuenta {
    std::string nombre;
    std::uint64_t veces = 0;
    std::uint64_t bytes = 0;
    // 1 for entries of the place itself, 2 for those inside one of its folders.
    int nivel = 1;
    bool carpeta = false;
};

std::string texto(const Json& r, const char* clave) {
    auto it = r.find(clave);
    return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
}

struct Recorrido {
    std::map<std::string, Cuenta> cuentas;  // by name while walking
    std::uint64_t archivos = 0;
    std::uint64_t bytes = 0;
    std::size_t vistas = 0;
    bool cortado = false;

    // Names that reduce to the same form share one count, so two files of 300 and 500 bytes become
    // one entry with count 2 and 800 bytes. Folders add to the count but not to the file totals.
    void anotar(const std::string& nombre, int nivel, bool carpeta, std::uint64_t tamano) {
        auto& c = cuentas[nombre];
        c.nombre = nombre;
        c.nivel = nivel;
        c.carpeta = carpeta;
        ++c.veces;
        if (!carpeta) {
            c.bytes += tamano;
            ++archivos;
            bytes += tamano;
        }
    }
};

void recorrer(const fs::path& carpeta, const cc::ContextoPalabras& palabras, Recorrido& r) {
    for (const auto& e : cc::listar_entradas(carpeta)) {
        // Links count towards the limit too, so a folder full of them cannot prolong the walk.
        if (++r.vistas > kMaximoEntradasRecorridas) {
            r.cortado = true;
            return;
        }
        if (e.es_sustituto()) continue;  // counted, never followed nor named
        if (!e.es_carpeta()) {
            r.anotar(cc::forma_nombre(e.nombre, false, palabras), 1, false, e.tamano);
            continue;
        }
        const std::string forma = cc::forma_nombre(e.nombre, true, palabras);
        r.anotar(forma, 1, true, 0);
        for (const auto& d : cc::listar_entradas(e.ruta)) {
            if (r.vistas > kMaximoEntradasRecorridas - 1) {
                r.cortado = true;
                return;
            }
            ++r.vistas;
            if (d.es_sustituto()) continue;
            // The parent's form is part of the key, which keeps equal names in differently shaped
            // folders apart.
            r.anotar(forma + "/" + cc::forma_nombre(d.nombre, d.es_carpeta(), palabras), 2, d.es_carpeta(), d.tamano);
        }
    }
}

}  // namespace

// Rounds down to two significant digits, so exact sizes are not given: for 12,345 the scale grows
// to 1,000, and 12 * 1,000 gives 12,000. Values below 100 stay exact.
std::uint64_t dos_cifras(std::uint64_t v) {
    if (v < 100) return v;
    std::uint64_t escala = 1;
    while (v / escala >= 100) escala *= 10;
    return v / escala * escala;
}

void resumen_contenido(Json& registro, const ValoresResumen& valores) {
    if (!registro.is_object()) return;
    auto ruta_it = registro.find("_ruta");
    if (ruta_it == registro.end() || !ruta_it->is_string()) return;
    // A record without a kind passes; one of another kind, such as a save, gets no summary.
    if (auto tipo = registro.find("tipo"); tipo != registro.end() && tipo->is_string() && tipo->get<std::string>() != "config")
        return;
    const fs::path ruta(ruta_it->get<std::string>());

    cc::ContextoPalabras palabras;
    palabras.usuario = nucleo::texto::minusculas(valores.usuario_so);
    palabras.id_tienda = nucleo::texto::minusculas(valores.usuario_tienda);
    palabras.extra = cc::palabras_del_juego(texto(registro, "juego"), texto(registro, "plantilla"), palabras.usuario);

    // The place itself, as it is: a link or junction is never walked.
    const fs::path limpia = ruta.has_filename() ? ruta : ruta.parent_path();
    // A path ending in a separator has no file name, so its parent, the same path without the
    // separator, is used to look up the entry.
    auto propia = cc::entrada_listado(limpia.parent_path(), limpia.filename().string());
    if (!propia || propia->es_sustituto()) return;
    Recorrido r;
    if (!propia->es_carpeta()) {
        if (propia->nombre.empty()) return;
        r.anotar(cc::forma_nombre(propia->nombre, false, palabras), 1, false, propia->tamano);
    } else {
        recorrer(limpia, palabras, r);
    }
    if (r.cuentas.empty()) return;

    std::vector<Cuenta> orden;
    for (auto& [_, c] : r.cuentas) orden.push_back(std::move(c));
    // The upper level comes first, so the cap drops nested entries before top ones; then larger
    // size, higher count and finally name, which makes the order repeatable.
    std::stable_sort(orden.begin(), orden.end(), [](const Cuenta& a, const Cuenta& b) {
        if (a.nivel != b.nivel) return a.nivel < b.nivel;
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        if (a.veces != b.veces) return a.veces > b.veces;
        return a.nombre < b.nombre;
    });
    Json entradas = Json::array();
    for (std::size_t i = 0; i < orden.size() && i < kMaximoEntradasResumen; ++i) {
        Json e = Json::object();
        e["name"] = orden[i].nombre;
        e["dir"] = orden[i].carpeta;
        e["count"] = orden[i].veces;
        if (!orden[i].carpeta) e["bytes"] = dos_cifras(orden[i].bytes);
        entradas.push_back(std::move(e));
    }
    Json contenido = Json::object();
    contenido["entries"] = std::move(entradas);
    // The totals cover all files walked, including those whose entries fall beyond the cap.
    contenido["files"] = r.archivos;
    contenido["bytes"] = dos_cifras(r.bytes);
    if (orden.size() > kMaximoEntradasResumen) contenido["more"] = orden.size() - kMaximoEntradasResumen;
    if (r.cortado) contenido["truncated"] = true;
    registro["contenido"] = std::move(contenido);
}

}  // namespace contribuir
