#pragma once
// A recorded video on the TV: the file the user picks, rewritten from Matroska (which TV browsers
// do not play) into a fragmented MP4 copy, then served by the TV server in file mode.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/resultado.hpp"
#include "tvvyr/web/estado_web.hpp"
#include "tvvyr/web/servidor.hpp"

namespace puente {
class Despachador;
class Shell;
}  // namespace puente

namespace tvvyr {

// Shows the open-file dialog and waits for the user: the chosen path, or nothing when cancelled.
nucleo::Resultado<std::optional<std::string>> elegir_video(puente::Shell& shell);

// Stops the server, makes the file ready and starts file mode on it; the error is a sentence.
nucleo::Resultado<web::EstadoWeb> preparar_video(web::Estado& e, const std::filesystem::path& ruta, web::Opciones o);

// The command that asks for a video and sends it to the TV.
void conectar_video(puente::Despachador& d, std::shared_ptr<web::Estado> e, std::shared_ptr<puente::Shell> shell);

}  // namespace tvvyr
