// A settings file from the cloud, as another PC (or anyone with the account) wrote it: it is a
// value or the damaged refusal, and its parts, their join, the sections and the three-way merge
// with it never fault and never bring a secret along.
// fuzz-enlaza: kestrun_configuracion_nube
#include "configuracion/nube/ajustes_nube.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto v = configuracion::json_de_nube(std::string(fuzz::texto(datos, largo)));
    if (!v) {
        FUZZ_EXIGIR(v.mensaje() == "La configuración guardada en tu nube está dañada");
        return 0;
    }
    FUZZ_EXIGIR(v->has_value());
    const Json& nube = **v;
    (void)configuracion::sistema_de_copia(nube);
    const std::optional<Json> valor(std::in_place, nube);
    auto partes = configuracion::partes_de_nube(valor, std::nullopt, "linux");
    auto partes_w = configuracion::partes_de_nube(std::nullopt, valor, "windows");
    Json copia = configuracion::juntar_partes(partes.comun ? *partes.comun : Json(nullptr),
                                              partes_w.sistema ? *partes_w.sistema : Json(nullptr));
    FUZZ_EXIGIR(copia["archivos"].is_object());
    if (auto c = copia["archivos"].find("chat.json"); c != copia["archivos"].end() && c->is_object())
        FUZZ_EXIGIR(!c->contains("ts_clave"));
    for (const auto& a : configuracion::tabla_apartados()) (void)configuracion::copia_tiene_apartado(copia, a.nombres);

    Json destino = nube;
    configuracion::juntar_cambios(destino, Json(nullptr), copia, {});
    Json otra = nube;
    configuracion::juntar_cambios(otra, copia, copia, {});
    if (nube.is_object()) FUZZ_EXIGIR(otra == nube);
    return 0;
}
