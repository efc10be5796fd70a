#pragma once
// The save folder a written file belongs to: the folder of the game's save data under one of the
// watched folders, by the kind of watched folder (a user folder, a folder of company folders, the
// game's install folder). Pure text apart from the list of standard watched folders.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace savevyr::observar {

namespace fs = std::filesystem;

enum class TipoRaiz { Usuario, Empresa, Instalacion };

struct Raiz {
    fs::path ruta;
    TipoRaiz tipo = TipoRaiz::Usuario;
    bool operator==(const Raiz&) const = default;
};

// `patrones` are the user's exclusion patterns (lower case).
std::optional<fs::path> vigilar_carpeta(const fs::path& archivo, const std::vector<Raiz>& raices,
                                        const std::vector<fs::path>& excluidas, const std::vector<std::string>& patrones);

// The same for many files over the same folders: the folders' texts are prepared once.
class Mapeo {
public:
    Mapeo(std::vector<Raiz> raices, const std::vector<fs::path>& excluidas, std::vector<std::string> patrones);
    std::optional<fs::path> carpeta(const fs::path& archivo) const;

private:
    std::vector<Raiz> raices_;
    std::vector<std::vector<std::string>> componentes_;  // of each root, lower case
    std::vector<std::string> excluidas_;                 // normalised
    std::vector<std::string> patrones_;
};

// Documents, AppData, LocalAppData, Saved Games (user folders) and LocalLow (company folders) of
// this machine, those that exist as folders, in that order.
std::vector<Raiz> raices_vigiladas();

}  // namespace savevyr::observar
