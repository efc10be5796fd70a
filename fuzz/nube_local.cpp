// nube.json: any text is an account state or the reason it is damaged, and a state written out
// reads back the same.
// fuzz-enlaza: kestrun_nube
#include "nube/nube.hpp"
#include "objetivo.hpp"
#include "plataforma/proteccion.hpp"

namespace {

// Sealing that touches no key file: a marked copy of the text.
class ProteccionDePrueba final : public plataforma::Proteccion {
public:
    nucleo::Resultado<std::string> proteger(std::string_view datos) override { return "sellado:" + std::string(datos); }
    std::optional<std::string> desproteger(std::string_view blob) override {
        if (blob.rfind("sellado:", 0) != 0) return std::nullopt;
        return std::string(blob.substr(8));
    }
};

bool mismo_token(const std::optional<supabase::Token>& a, const std::optional<supabase::Token>& b) {
    if (!a || !b) return !a && !b;
    return a->proveedor == b->proveedor && a->acceso == b->acceso && a->renovar == b->renovar && a->caduca == b->caduca;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    static const bool listo = [] {
        plataforma::fijar_proteccion(std::make_shared<ProteccionDePrueba>());
        return true;
    }();
    (void)listo;
    auto l = nube::analizar_local(fuzz::texto(datos, largo));
    if (!l) {
        FUZZ_EXIGIR(!l.mensaje().empty());
        return 0;
    }
    auto texto = nube::texto_local(*l);
    auto otra = nube::analizar_local(texto);
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(mismo_token(otra->token, l->token));
    FUZZ_EXIGIR(mismo_token(otra->token_clips, l->token_clips));
    FUZZ_EXIGIR(otra->equipo_id == l->equipo_id);
    FUZZ_EXIGIR(otra->pendientes.size() == l->pendientes.size());
    FUZZ_EXIGIR(otra->sincronizar == l->sincronizar && otra->clips_subir == l->clips_subir);
    FUZZ_EXIGIR(otra->caducada == l->caducada && otra->caducada_clips == l->caducada_clips);
    FUZZ_EXIGIR(otra->cuenta.has_value() == l->cuenta.has_value());
    return 0;
}
