#pragma once
// The followed channels: canales.json in the social folder, what a pasted link or a typed name
// names, and the commands that follow, unfollow and switch a channel's notices.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comunidad/socialvyr_canales.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}

namespace socialvyr {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxCanales = 200;
inline constexpr std::size_t kMaxTexto = 300;

// A channel as it is looked up: the platform key and the id or reference the lookup turns into
// the channel's id ("@handle", "video/<id>", "user/<name>", "c/<name>" or a channel id on YouTube).
struct Referencia {
    std::string plataforma;
    std::string id;
    bool operator==(const Referencia&) const = default;
};

// Exactly 11 ASCII letters, digits, "_" and "-": a YouTube video id.
bool id_video_valido(std::string_view s);

// Letters and digits of any script, "_", "-" and ".": a name YouTube accepts as a handle.
bool nombre_youtube_valido(std::string_view nombre);

// What the user pasted or typed, with the platform chosen beside it ("twitch", "youtube", "kick";
// anything else counts as none); none when it names no channel.
std::optional<Referencia> reconocer(std::string_view texto, std::string_view plataforma);

// The list in file order, without the entries whose id breaks its platform's rules; a missing,
// unreadable or damaged file reads as empty (a damaged one is set aside).
std::vector<Canal> leer_canales(const fs::path& carpeta);
// Writes the whole list; the outcome is not the caller's concern.
void guardar_canales(const fs::path& carpeta, const std::vector<Canal>& canales);
// Every read-change-write of canales.json holds this.
std::mutex& cerrojo_canales(const fs::path& carpeta);

// The last poll's instant, which following a channel clears so the next poll looks at once.
struct Revision {
    std::mutex candado;
    std::optional<std::int64_t> ultima;
};

// The outcome of adding a looked-up channel to the list of a folder (under its lock).
nucleo::Resultado<Canal> anadir_canal(const fs::path& carpeta, Canal canal);

// `al_anadir` runs after a channel was added (it asks the poller for one more poll).
void registrar_comandos_canales(puente::Despachador& d, std::shared_ptr<Revision> revision,
                                std::function<void()> al_anadir = {});

}  // namespace socialvyr
