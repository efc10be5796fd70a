// graficos_pendientes.json: whatever the file holds, a pass keeps going, every entry it keeps was
// there before, and what it records for a game is an object of `gpu` and `valores`.
// fuzz-enlaza: kestrun_nube_graficos
#include "graficos_compartidos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto leido = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!leido || !leido->is_object()) return 0;
    const Json antes = *leido;
    Json pendientes = *leido;
    Json juegos = Json::object();
    fuzz::JuegosFijos aqui;
    const auto escribir = nube::graficos::poner_pendientes(pendientes, juegos, 1'800'000'000, aqui);
    FUZZ_EXIGIR(pendientes.is_object() && juegos.is_object());
    for (auto it = pendientes.begin(); it != pendientes.end(); ++it) FUZZ_EXIGIR(antes.contains(it.key()));
    for (auto it = juegos.begin(); it != juegos.end(); ++it) {
        FUZZ_EXIGIR(!pendientes.contains(it.key()));
        FUZZ_EXIGIR(it->is_object() && it->size() == 2 && it->contains("gpu") && it->contains("valores"));
    }
    if (escribir == nube::graficos::Escribir::nada) FUZZ_EXIGIR(juegos.empty());
    // A second pass at the same moment has nothing more to record for the games put in.
    Json otra = pendientes;
    Json juegos_otra = juegos;
    (void)nube::graficos::poner_pendientes(otra, juegos_otra, 1'800'000'000, aqui);
    for (auto it = juegos.begin(); it != juegos.end(); ++it) FUZZ_EXIGIR(juegos_otra[it.key()] == *it);
    return 0;
}
