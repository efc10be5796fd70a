#pragma once
// What the recorder needs of other areas. The application object hands each one over in
// replay::conectar.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace hud {
struct Elemento;
}

namespace replay {

// The hardware profile: the processor model names the software encoder on the page.
class Procesador {
public:
    virtual ~Procesador() = default;
    // Nothing when the profile cannot be read.
    virtual std::optional<std::string> cpu_modelo() = 0;
};

// The HUD's layout: its sections, for the recorder's own line, and that line's data keys stored
// (the HUD settings writer's sentence on failure).
class SeccionesHud {
public:
    virtual ~SeccionesHud() = default;
    virtual std::vector<hud::Elemento> secciones_hud() = 0;
    [[nodiscard]] virtual nucleo::Resultado<void> guardar_datos_replay(std::vector<std::string> datos) = 0;
};

// The shell's folder picker; nothing when the user cancels.
class DialogoCarpeta {
public:
    virtual ~DialogoCarpeta() = default;
    virtual nucleo::Resultado<std::optional<std::string>> elegir_carpeta(const std::string& titulo,
                                                                        const std::string& inicio) = 0;
    // The open dialog for one file of those extensions (without the dot), under the filter's name.
    virtual nucleo::Resultado<std::optional<std::string>> elegir_abrir(const std::string& titulo,
                                                                      const std::string& filtro,
                                                                      const std::vector<std::string>& extensiones) = 0;
};

// The cloud account chosen for clips: uploading a clip of the recordings folder, the names
// already in the cloud, removing a clip's copy, and the ".nube" companion that names the copy.
struct ClipSubido {
    std::string nube;                   // the provider's display name
    std::optional<std::string> enlace;  // the share link, when the provider gives one
};
class NubeClips {
public:
    virtual ~NubeClips() = default;
    virtual nucleo::Resultado<ClipSubido> subir_clip(const std::filesystem::path& grabaciones,
                                                     const std::filesystem::path& clip) = 0;
    virtual nucleo::Resultado<std::vector<std::string>> clips_en_nube() = 0;
    virtual nucleo::Resultado<void> borrar_clip(const std::filesystem::path& clip) = 0;
    // The copy's name: the companion's when it holds one, else the clip's file name.
    virtual std::optional<std::string> leer_subido(const std::filesystem::path& clip) = 0;
    virtual nucleo::Resultado<void> marcar_subido(const std::filesystem::path& clip, std::string_view nombre) = 0;
};

// One line of the stream's chat box as the scene drawing receives it.
struct MensajeCapa {
    std::string plataforma;  // "twitch", "kick"
    std::string etiqueta;    // shown before the author; empty for none
    std::string autor;
    std::string texto;
    std::chrono::steady_clock::time_point instante{};  // when the message arrived
    std::uint32_t color = 0;                           // the author's colour as 0xRRGGBB; 0 for none
    bool operator==(const MensajeCapa&) const = default;
};
using ListaCapaChat = std::shared_ptr<const std::vector<MensajeCapa>>;

// The live chat: the lines the chat box of a scene shows, oldest first, already filtered as the
// user set. Asked for every composed frame, so it answers the same shared list until messages or
// filters change.
class CapaChat {
public:
    virtual ~CapaChat() = default;
    virtual ListaCapaChat capa_chat() = 0;
};

}  // namespace replay
