#pragma once
// The commands every overlay's page has alike, named after the overlay (`hud_…`, `mirilla_…`):
// its settings, a record saved by name, removed or renamed in one of its lists, and share codes.
// Each overlay registers its own other commands beside these.
#include <cstdint>
#include <string>
#include <string_view>

#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"
#include "puente/despachador.hpp"

namespace superpuesta {

// One overlay's side of those commands. `R` is its record (a layout, a crosshair), `A` its
// settings; `clave` is the argument the record arrives in.
template <class R, class A>
struct Guardables {
    std::string prefijo;
    std::string clave;
    A (*leer)();
    nucleo::Resultado<Json> (*escribir)(const nucleo::Resultado<A>&);
    nucleo::Resultado<A> (*guardar_nombre)(std::string_view nombre, const R& r);
    nucleo::Resultado<A> (*borrar)(std::string_view lista, std::uint64_t indice);
    nucleo::Resultado<A> (*renombrar)(std::string_view lista, std::uint64_t indice, std::string_view nombre);
    std::string (*exportar)(const R& r);
    nucleo::Resultado<R> (*importar)(std::string_view codigo);
};

// Registers `<prefijo>_estado`, `_guardar_nombre`, `_borrar`, `_renombrar`, `_exportar` and
// `_importar`; arguments are read by the bridge's rules, so a missing or wrong one is refused in
// its words.
template <class R, class A>
void registrar_guardables(puente::Despachador& d, const Guardables<R, A>& g) {
    using puente::Llamada;
    using Res = nucleo::Resultado<Json>;
    d.sincrono(g.prefijo + "_estado", [g](Llamada&) -> Res { return g.escribir(g.leer()); });
    d.sincrono(g.prefijo + "_guardar_nombre", [g](Llamada& ll) -> Res {
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto r = ll.argumento<R>(g.clave);
        if (!r) return r.error();
        return g.escribir(g.guardar_nombre(*nombre, *r));
    });
    d.sincrono(g.prefijo + "_borrar", [g](Llamada& ll) -> Res {
        auto lista = ll.argumento<std::string>("lista");
        if (!lista) return lista.error();
        auto indice = ll.argumento<std::uint64_t>("indice");
        if (!indice) return indice.error();
        return g.escribir(g.borrar(*lista, *indice));
    });
    d.sincrono(g.prefijo + "_renombrar", [g](Llamada& ll) -> Res {
        auto lista = ll.argumento<std::string>("lista");
        if (!lista) return lista.error();
        auto indice = ll.argumento<std::uint64_t>("indice");
        if (!indice) return indice.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        return g.escribir(g.renombrar(*lista, *indice, *nombre));
    });
    d.sincrono(g.prefijo + "_exportar", [g](Llamada& ll) -> Res {
        auto r = ll.argumento<R>(g.clave);
        if (!r) return r.error();
        return Json(g.exportar(*r));
    });
    d.sincrono(g.prefijo + "_importar", [g](Llamada& ll) -> Res {
        auto codigo = ll.argumento<std::string>("codigo");
        if (!codigo) return codigo.error();
        auto r = g.importar(*codigo);
        if (!r) return r.error();
        return Json(*r);
    });
}

}  // namespace superpuesta
