// Whether aim-trainer results may be shared: the input, cut at NUL bytes, is contribuir.json and
// metricas.json ("-" leaves one out). Results are shared only while sending is on and metricas.json
// is missing or an object whose "aimvyr" is missing or true: a file that cannot be read, or says
// anything else, shares nothing.
// fuzz-enlaza: kestrun_supabase
#include <array>
#include <filesystem>
#include <string>

#include "carpeta.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "supabase/supabase.hpp"
#include "supabase/supabase_interno.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("metricas_aimvyr", {});
    const std::array<const char*, 2> archivos{"contribuir.json", "metricas.json"};
    const auto entrada = fuzz::texto(datos, largo);
    fuzz::repartir(raiz, archivos, entrada);
    const auto corte = entrada.find('\0');
    const std::string_view metricas =
        corte == std::string_view::npos ? std::string_view() : entrada.substr(corte + 1, entrada.find('\0', corte + 1) - corte - 1);

    // A fresh application state per input, so the sending switch is read from this input's file.
    nucleo::Ambito ambito(nucleo::Contexto::crear(raiz));
    supabase::Estado envio;
    const bool activado = supabase::estado_envio(envio).activado;
    const bool comparte = supabase::interno::compartir_aimvyr(envio);
    if (!activado) {
        FUZZ_EXIGIR(!comparte);
        return 0;
    }
    if (metricas == "-") {
        FUZZ_EXIGIR(comparte);
        return 0;
    }
    const auto j = nucleo::json::analizar(metricas);
    const bool permite = j && j->is_object() && (!j->contains("aimvyr") || (*j)["aimvyr"] == Json(true));
    FUZZ_EXIGIR(comparte == permite);
    return 0;
}
