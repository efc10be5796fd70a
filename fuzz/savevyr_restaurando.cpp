// savevyr_restaurando.json, the mark a restore leaves while it runs, found at start-up: whatever it
// holds, the mark is gone afterwards; a restore is told in one notice, named by the game, exactly
// when a sentence is answered. The copies it names do not exist (nor verify), so nothing of the
// machine is written.
// fuzz-enlaza: kestrun_savevyr_juego
#include <filesystem>
#include <string>
#include <vector>

#include "carpeta.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/juego/juego.hpp"

namespace fs = std::filesystem;

namespace {

struct ReglasNinguna final : savevyr::ReglasGuardado {
    std::vector<savevyr::ReglaExclusion> reglas_guardado() override { return {}; }
};
struct MovidosNinguno final : savevyr::ArchivosMovidos {
    std::optional<std::string> ruta_movida(const std::string&, const std::string&) override { return std::nullopt; }
};
struct AvisosDeRestauracion final : plataforma::Notificaciones {
    std::vector<std::string> cuerpos;
    nucleo::Resultado<void> mostrar(const std::string&, const std::string& cuerpo) override {
        cuerpos.push_back(cuerpo);
        return nucleo::hecho();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    // The mark names paths the restore reads: none of the machine's devices or kernel files, and no
    // escapes that could spell them.
    for (std::string_view prohibido : {"\\", "/dev", "/proc", "/sys", "/run"})
        if (texto.find(prohibido) != std::string_view::npos) return 0;
    static const auto avisos = std::make_shared<AvisosDeRestauracion>();
    static savevyr::Estado* estado = [] {
        const fs::path& raiz = fuzz::carpeta("savevyr_restaurando", {"datos", "local"});
        plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>());
        plataforma::fijar_notificaciones(avisos);
        return new savevyr::Estado(raiz / "datos", raiz / "local",
                                   {std::make_shared<ReglasNinguna>(), std::make_shared<MovidosNinguno>()});
    }();
    const fs::path marca = *estado->carpeta_datos() / "savevyr_restaurando.json";
    fuzz::poner(marca, texto);
    avisos->cuerpos.clear();
    const auto dicho = savevyr::terminar_restauracion_interrumpida(*estado);
    FUZZ_EXIGIR(!fs::exists(marca));
    if (!dicho) {
        FUZZ_EXIGIR(avisos->cuerpos.empty());
        return 0;
    }
    FUZZ_EXIGIR(avisos->cuerpos.size() == 1 && avisos->cuerpos.front() == *dicho);
    const auto j = nucleo::json::analizar(texto);
    FUZZ_EXIGIR(j.ok());
    const std::string nombre = j->is_object() && j->contains("nombre") && (*j)["nombre"].is_string()
                                   ? (*j)["nombre"].get<std::string>()
                                   : std::string();
    if (!nombre.empty()) FUZZ_EXIGIR(dicho->find(nombre) != std::string::npos);
    // A second look finds no restore under way.
    FUZZ_EXIGIR(!savevyr::terminar_restauracion_interrumpida(*estado));
    return 0;
}
