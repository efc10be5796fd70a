// What the store card reads from the network, any bytes each: a Steam item (at most three
// screenshots, as many languages as the reply lists), a Steam search answer (an id only from a
// listed item), and the price service's game reply (each deal with a usable id and a price text,
// none of the three stores the card shows already).
// fuzz-enlaza: kestrun_shopvyr_ficha
#include <cctype>
#include <string>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "shopvyr/ficha.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto j = nucleo::json::analizar(texto);
    if (!j) return 0;

    const auto p = shopvyr::leer_articulo(*j);
    FUZZ_EXIGIR(p.capturas.size() <= 3);
    for (const auto& c : p.capturas) FUZZ_EXIGIR(shopvyr::miniatura(c).size() <= c.size());
    const auto* idiomas = j->is_object() && j->contains("supported_languages") ? &(*j)["supported_languages"] : nullptr;
    FUZZ_EXIGIR(p.idiomas == 0 || (idiomas && idiomas->is_array() && p.idiomas <= idiomas->size()));
    if (p.idioma) FUZZ_EXIGIR(p.idioma->texto);

    if (auto id = shopvyr::elegir_appid(*j, "Portal 2")) FUZZ_EXIGIR((*j)["items"].is_array());

    const auto o = shopvyr::leer_ofertas(*j, {{"3", "GreenMan Gaming"}});
    for (const auto& t : o.tiendas) {
        FUZZ_EXIGIR(!t.oferta.empty() && t.oferta.size() <= 200);
        for (char c : t.oferta) FUZZ_EXIGIR(std::isalnum(static_cast<unsigned char>(c)) || c == '%');
        FUZZ_EXIGIR(t.precio.ends_with(" $"));
        FUZZ_EXIGIR(t.nombre == "GreenMan Gaming" || t.nombre.starts_with("#"));
        FUZZ_EXIGIR(t.nombre != "#1" && t.nombre != "#7" && t.nombre != "#25");
        FUZZ_EXIGIR(!t.precio_antes || t.descuento >= 1);
    }
    // What is read is written as JSON whatever it held.
    (void)nucleo::json::escribir(shopvyr::escribir_otras(o));
    return 0;
}
