#pragma once
// A save location as a value: a folder or file of this machine, or a key of the current user's
// registry. It is made once from the text that names it (what the resolver returns, a copy's
// index, the settings) and carries that text unchanged, so what is stored keeps its form while
// the steps of a command read the kind and the host path instead of parsing the text again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace savevyr {

struct Ubicacion {
    enum class Tipo : std::uint8_t { ruta, registro };
    Tipo tipo = Tipo::ruta;
    std::string texto;                            // as given: stored and shown in this form
    std::optional<std::filesystem::path> ruta;    // Tipo::ruta: the host path, when the text names one here

    // "HKCU\..." in any letter case is a registry key; anything else a path, Windows text going
    // through the drive table and found without regard to letter case.
    static Ubicacion de_texto(std::string_view texto);
    bool es_registro() const { return tipo == Tipo::registro; }
    // The host path, or the text itself as a path when it names none here.
    std::filesystem::path local() const { return ruta ? *ruta : std::filesystem::path(texto); }
    bool operator==(const Ubicacion&) const = default;
};

std::vector<Ubicacion> ubicaciones_de_textos(const std::vector<std::string>& textos);
std::vector<std::string> textos_de_ubicaciones(const std::vector<Ubicacion>& ubicaciones);

}  // namespace savevyr
