// chat.json: any text is the chat settings or an error, and settings written out read back the
// same, the TeamSpeak key included.
// fuzz-enlaza: kestrun_replay_directo
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "plataforma/proteccion.hpp"
#include "replay/directo/chats.hpp"

namespace {

// Sealing that needs no key file: what the target checks is the settings record, not the seal.
class SelloVisible final : public plataforma::Proteccion {
public:
    nucleo::Resultado<std::string> proteger(std::string_view datos) override { return "sello:" + std::string(datos); }
    std::optional<std::string> desproteger(std::string_view blob) override {
        if (!blob.starts_with("sello:")) return std::nullopt;
        return std::string(blob.substr(6));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    static const bool listo = [] {
        plataforma::fijar_proteccion(std::make_shared<SelloVisible>());
        return true;
    }();
    (void)listo;
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto a = chats::de_archivo(*j);
    if (!a) {
        FUZZ_EXIGIR(!a.mensaje().empty());
        return 0;
    }
    const Json escrito = chats::a_archivo(*a);
    auto otra = chats::de_archivo(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *a);
    FUZZ_EXIGIR(nucleo::json::escribir(chats::a_archivo(*otra)) == nucleo::json::escribir(escrito));
    // What pages see is one JSON object, the key only as "is set".
    auto pagina = nucleo::json::analizar(chats::serializar_ajustes_chat(*a));
    FUZZ_EXIGIR(pagina && pagina->is_object() && (*pagina)["ts_clave"].is_boolean());
    return 0;
}
