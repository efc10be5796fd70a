// The aim trainer's run list read from any bytes, and any bytes offered as a run: the list is an
// array within its cap, a damaged file is set aside, and a stored run keeps no sent mark and no
// ticket that is not one.
// fuzz-enlaza: kestrun_aimvyr
#include "aimvyr/resultados.hpp"
#include "carpeta.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "supabase/supabase.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("aimvyr_partidas", {"datos"});
    std::error_code ec;
    fs::remove_all(raiz / "datos", ec);
    fs::create_directories(raiz / "datos");
    nucleo::Ambito ambito(nucleo::Contexto::crear(raiz / "datos"));
    const auto texto = fuzz::texto(datos, largo);
    fuzz::poner(raiz / "datos" / "aimvyr.json", texto);
    const Json lista = aimvyr::datos_de_json(raiz / "datos" / "aimvyr.json");
    FUZZ_EXIGIR(lista.is_array() && lista.size() <= aimvyr::kMaxPartidas);
    const auto j = nucleo::json::analizar(texto);
    FUZZ_EXIGIR(fs::exists(raiz / "datos" / "aimvyr.json") == (j && j->is_array()));
    (void)nucleo::tomar_danados();

    if (!j) return 0;
    aimvyr::Estado e;
    auto r = aimvyr::guardar_partida(e, *j);
    if (!r) return 0;
    const Json& guardada = r->back();
    FUZZ_EXIGIR(!guardada.contains("enviada"));
    if (auto t = guardada.find("ticket"); t != guardada.end() && t->is_string())
        FUZZ_EXIGIR(supabase::ticket_valido(t->get_ref<const std::string&>()));
    return 0;
}
