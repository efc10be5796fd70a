// What the potato interface's parent sends it and what it orders back, as lines through a real
// pipe: every line read is text within the cap, and every message or order read, written again
// the way its sender writes it, reads back the same.
// fuzz-enlaza: kestrun_potato_ui
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "potato_ui/canal.hpp"

namespace {

// Small enough for the pipe to hold the whole input, so no second thread is needed to write it.
constexpr std::size_t kMaxEntrada = 48 * 1024;
constexpr std::size_t kTope = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo > kMaxEntrada) return 0;
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return 0;
    const auto texto = fuzz::texto(datos, largo);
    std::size_t hecho = 0;
    while (hecho < texto.size()) {
        const auto n = ::write(tubo[1], texto.data() + hecho, texto.size() - hecho);
        if (n <= 0) break;
        hecho += static_cast<std::size_t>(n);
    }
    ::close(tubo[1]);
    {
        potato_ui::LectorLineas lector(tubo[0], kTope);
        std::string linea;
        while (lector.siguiente(linea) == potato_ui::LectorLineas::Leida::linea) {
            FUZZ_EXIGIR(linea.size() <= kTope);
            FUZZ_EXIGIR(nucleo::utf8::es_valido(linea));
            if (auto m = potato_ui::leer_mensaje(linea)) {
                if (m->juegos) {
                    auto otra = potato_ui::leer_mensaje(potato_ui::linea(potato_ui::mensaje_juegos(*m->juegos)));
                    FUZZ_EXIGIR(otra && otra->juegos && *otra->juegos == *m->juegos);
                }
                if (m->jugando) {
                    auto otra = potato_ui::leer_mensaje(potato_ui::linea(potato_ui::mensaje_jugando(*m->jugando)));
                    FUZZ_EXIGIR(otra && otra->jugando == m->jugando);
                }
                if (m->error) {
                    auto otra = potato_ui::leer_mensaje(potato_ui::linea(potato_ui::mensaje_error(*m->error)));
                    FUZZ_EXIGIR(otra && otra->error == m->error);
                }
            }
            if (auto o = potato_ui::leer_orden(linea); o && o->lanzar) {
                auto otra = potato_ui::leer_orden(potato_ui::linea(potato_ui::orden_lanzar(*o->lanzar)));
                FUZZ_EXIGIR(otra && otra->lanzar == o->lanzar);
            }
        }
    }
    ::close(tubo[0]);
    return 0;
}
