#pragma once
// The capture run as the application drives it: whether a capture may start, the tool started
// with its reader and sampler, the "fps" event, and each finished part handed to the session
// report.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fps/ajustes.hpp"
#include "fps/captura.hpp"
#include "fps/conectar.hpp"
#include "fps/informe.hpp"
#include "fps/medicion.hpp"
#include "fps/permiso.hpp"

namespace fps {

class AnfitrionSistema final : public Anfitrion, public std::enable_shared_from_this<AnfitrionSistema> {
public:
    AnfitrionSistema(Vecinos v, Herramienta h) : v_(std::move(v)), h_(std::move(h)) {}
    bool puede_medir() override;
    std::shared_ptr<Medicion> iniciar() override;
    void midiendo() override;
    void juegos_terminados(std::vector<std::string> ids, std::shared_ptr<Medicion> m) override;
    void terminar(std::shared_ptr<Medicion> m, std::vector<std::string> medidos) override;

    // One download of the tool at a time, in the background; when it lands and `medir_despues`,
    // the games running then are measured.
    void descargar_en_segundo_plano(bool medir_despues);
    // Where the games running after a download are measured; set once by conectar.
    void fijar_capturas(std::weak_ptr<Capturas> c) { capturas_ = std::move(c); }

private:
    Vecinos v_;
    Herramienta h_;
    std::weak_ptr<Capturas> capturas_;
    std::atomic<bool> descargando_{false};
};

// Stops a capture taken out of the slot and hands what it counted to the report.
void terminar_medida(CapturaEnMarcha& c, std::vector<std::string> medidos, Informe& informe, bool anunciar);

// What a program the application starts gets so its OpenGL presents are counted: the preload
// library first in LD_PRELOAD, ahead of what the user preloads already (`actual`), once.
std::vector<std::pair<std::string, std::string>> entorno_precarga(const std::filesystem::path& biblioteca_gl,
                                                                  const std::optional<std::string>& actual);

// The application leaves: a capture still running ends with an unannounced report.
void parar_al_salir(Capturas& capturas, Informe& informe);

}  // namespace fps
