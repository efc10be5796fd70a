/*
 * Registers the bridge commands of the compatibility-tool page with handlers that do no work.
 * Commands that take an argument check it first, so a malformed call gets the bridge's argument
 * error and not the Linux sentence. After that, the proton_ commands and the cancel command answer
 * null, and the others fail through solo_en_linux.
 */
#include "tiendas/proton.hpp"

#include <optional>
#include <string>

#include "puente/despachador.hpp"

namespace tiendas::proton {

namespace {

// A text that may be null but must be given: a missing key is the bridge's own error.
nucleo::Resultado<std::optional<std::string>> texto_o_nulo(puente::Llamada& ll, const char* clave) {
    // Arguments are looked up by the key's camel-case form. {"nombre": null} holds the key and
    // goes on to opcional, while {} fails here, so a forgotten key is not mistaken for a
    // deliberate null.
    const std::string camel = puente::clave_camel(clave);
    if (!ll.argumentos().is_object() || !ll.argumentos().contains(camel))
        return nucleo::fallo(puente::texto_argumento_invalido(camel, ll.comando(), puente::texto_falta_clave(ll.comando(), camel)));
    return ll.opcional<std::string>(clave);
}

}  // namespace

nucleo::Fallo solo_en_linux() { return nucleo::fallo_traducible("Protonvyr solo está en Linux", {}); }

void registrar_comandos(puente::Despachador& d) {
    d.sincrono("proton_juego", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return Json(nullptr);
    });
    d.sincrono("proton_elegir", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        // The name is read only to validate it; nothing is stored.
        auto nombre = texto_o_nulo(ll, "nombre");
        if (!nombre) return nombre.error();
        return Json(nullptr);
    });
    auto fallar = [](puente::Llamada&) -> nucleo::Resultado<Json> { return solo_en_linux(); };
    for (const char* nombre : {"protonvyr_estado", "protonvyr_releases", "protonvyr_tamanos"}) d.sincrono(nombre, fallar);
    // A null tag is accepted, but the key itself must be present.
    d.sincrono("protonvyr_descargar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto tag = texto_o_nulo(ll, "tag");
        if (!tag) return tag.error();
        return solo_en_linux();
    });
    d.sincrono("protonvyr_cancelar", [](puente::Llamada&) -> nucleo::Resultado<Json> { return Json(nullptr); });
    // These three share one handler because each needs a "ruta" before it can fail with the common
    // sentence.
    for (const char* nombre : {"protonvyr_borrar", "protonvyr_borrar_prefijo", "protonvyr_abrir"}) {
        d.sincrono(nombre, [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
            auto ruta = ll.argumento<std::string>("ruta");
            if (!ruta) return ruta.error();
            return solo_en_linux();
        });
    }
}

}  // namespace tiendas::proton
