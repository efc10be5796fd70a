// The serial readers of disc games: GameCube and Wii headers in their containers, UMD_DATA.BIN,
// SYSTEM.CNF, Wii U's meta.xml, cue sheets and playlists. Any bytes give nothing or a serial of the documented shape.
// fuzz-enlaza: kestrun_emuvyr
#include "emuvyr/archivos_datos.hpp"
#include "emuvyr/discos.hpp"
#include "emuvyr/identificadores.hpp"
#include "objetivo.hpp"

namespace {

bool alfanumerico(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::vector<std::uint8_t> bytes(datos, datos + largo);
    auto f = emuvyr::discos::fuente_de_memoria(bytes);
    if (auto c = emuvyr::discos::leer_cabecera_de(*f)) {
        FUZZ_EXIGIR(c->id.size() == 6);
        for (char ch : c->id) FUZZ_EXIGIR(alfanumerico(ch));
    }
    if (auto s = emuvyr::discos::serie_de_umd(bytes)) {
        FUZZ_EXIGIR(s->size() == 9);
        for (char ch : *s) FUZZ_EXIGIR(alfanumerico(ch) && !(ch >= 'a' && ch <= 'z'));
    }
    const auto texto = fuzz::texto(datos, largo);
    if (auto s = emuvyr::partidas::serie_de_cnf(texto)) {
        FUZZ_EXIGIR(s->size() == 10 && (*s)[4] == '-');
    }
    if (auto s = emuvyr::partidas::title_id_de_meta(texto)) FUZZ_EXIGIR(s->size() == 16);
    // Cue sheets and playlists: a name of one line or none.
    if (auto n = emuvyr::partidas::nombre_en_cue(texto)) FUZZ_EXIGIR(!n->empty() && n->find('\n') == std::string::npos);
    if (auto e = emuvyr::partidas::entrada_de_m3u(texto))
        FUZZ_EXIGIR(!e->empty() && (*e)[0] != '#' && e->find('\n') == std::string::npos);
    return 0;
}
