// The cloud providers' answers: a token endpoint's body, the account and quota bodies and an error
// body. The first byte picks the provider and the reader; any rest gives a token or a sentence,
// an account, or a sentence that carries at most 300 characters of the body.
// fuzz-enlaza: kestrun_nube
#include "nube/nube.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    const auto prov = static_cast<supabase::Proveedor>(datos[0] % 3);
    const int lector = (datos[0] / 3) % 3;
    auto resto = fuzz::texto(datos + 1, largo - 1);
    switch (lector) {
        case 0: {
            auto t = nube::proveedores::leer_respuesta_token(prov, resto, "anterior");
            if (!t) {
                FUZZ_EXIGIR(!t.mensaje().empty());
                break;
            }
            FUZZ_EXIGIR(t->proveedor == prov);
            break;
        }
        case 1: {
            // Two answers, split at the first line break.
            auto corte = resto.find('\n');
            auto a = nucleo::json::analizar(resto.substr(0, corte));
            auto b = corte == std::string_view::npos ? nucleo::json::analizar("null")
                                                     : nucleo::json::analizar(resto.substr(corte + 1));
            if (!a || !b) break;
            auto c = nube::cuenta_de(prov, *a, *b);
            FUZZ_EXIGIR(c.nombre.size() <= resto.size());
            break;
        }
        default: {
            int codigo = 400 + static_cast<int>(resto.empty() ? 0 : static_cast<unsigned char>(resto[0]));
            auto nombre = nube::proveedores::nombre(prov);
            auto frase = nube::proveedores::error_de_estado(nombre, codigo, resto);
            FUZZ_EXIGIR(frase.find(nombre) != std::string::npos);
            FUZZ_EXIGIR(nucleo::utf8::caracteres(frase) <= 300 + 200);
            (void)nube::proveedores::tomar_no_autorizado();
            break;
        }
    }
    return 0;
}
