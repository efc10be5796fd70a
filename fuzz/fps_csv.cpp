// The capture tool's CSV and the two games' settings texts: any bytes, cut into lines, leave every
// counter table sane (windows within a second, sums that match their counts), and the vcfg and
// ini readers give a finite number or nothing.
// fuzz-enlaza: kestrun_fps
#include <cmath>
#include <string>

#include "fps/csv.hpp"
#include "objetivo.hpp"

namespace {

class EntornoQuieto : public fps::Entorno {
public:
    std::string ruta_ejecutable(std::uint32_t) override { return {}; }
    std::vector<double> limites_menu(std::string_view nombre) override {
        // A menu limit for some names, so the batches run too.
        return nombre.size() % 2 ? std::vector<double>{1000.0 / 60.0} : std::vector<double>{};
    }
    std::optional<fps::DatosPantalla> pantalla(std::uint32_t) override { return std::nullopt; }
    bool emitiendo() override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    fps::TablaContadores tabla;
    EntornoQuieto entorno;
    fps::LectorCsv lector(tabla, entorno);
    std::size_t desde = 0;
    while (desde < texto.size()) {
        auto fin = texto.find('\n', desde);
        if (fin == std::string_view::npos) fin = texto.size() - 1;
        lector.linea(texto.substr(desde, fin + 1 - desde));
        desde = fin + 1;
    }
    for (const auto& [pid, e] : tabla.procesos) {
        FUZZ_EXIGIR(std::isfinite(e.total_ms));
        FUZZ_EXIGIR(e.ventana.size() <= 1 || e.suma_ventana <= fps::kVentanaMs + 1e-6);
        FUZZ_EXIGIR(e.largos <= e.frames && e.tirones <= e.frames);
        FUZZ_EXIGIR(e.generados <= e.frames);
        if (e.frames > 0) {
            FUZZ_EXIGIR(e.histograma);
            std::uint64_t suma = 0;
            for (auto c : *e.histograma) suma += c;
            FUZZ_EXIGIR(suma == e.frames);
        }
    }
    for (const char* clave : {"fps_max", "fps_max_ui", "FrameRateLimit"}) {
        if (auto v = fps::valor_vcfg(texto, clave)) FUZZ_EXIGIR(std::isfinite(*v));
        if (auto v = fps::valor_ini(texto, clave)) FUZZ_EXIGIR(std::isfinite(*v));
    }
    for (double l : fps::limites_ini(texto, {"FrameRateLimitLobby", "FrameRateLimitBackground"}, "FrameRateLimit"))
        FUZZ_EXIGIR(l > 0);
    return 0;
}
