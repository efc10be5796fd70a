#pragma once
// The rules of putting the virtual pad's driver in place where the system needs one: the pinned
// digest of the download, the private folder the installer runs from, and what its exit code
// means. Linux needs no driver; the command says what the pad needs there instead.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}

namespace movil::instalar {

inline constexpr std::size_t kLimiteDescarga = 32u * 1024 * 1024;
inline constexpr std::string_view kPalabraCarpeta = "VornelleViGEm";
inline constexpr std::string_view kNombreInstalador = "ViGEmBus_setup.exe";
inline constexpr int kReiniciar = 3010;
inline constexpr int kReiniciando = 1641;
inline constexpr int kCancelado = 1602;

inline constexpr const char* kSinInstalar = "En Linux el mando virtual no necesita instalar nada: hace falta acceso a /dev/uinput";
inline constexpr const char* kNoEsperado = "Lo descargado no es lo esperado y no se ha instalado. Prueba más tarde.";
inline constexpr const char* kSinCarpeta = "No se ha podido preparar el instalador del driver. Prueba otra vez.";
inline constexpr const char* kTextoCancelado = "Cancelado: Windows necesita tu permiso para instalarlo.";
inline constexpr const char* kTextoReiniciar = "El driver se ha instalado: reinicia el PC para terminar.";
inline constexpr const char* kTextoOtro = "No se ha podido instalar el driver ({n}).";

// The download is the expected one: its SHA-256 equals `esperado` (64 lowercase hex digits).
bool es_lo_esperado(std::string_view cuerpo, std::string_view esperado);

enum class Salida { instalado, reiniciar, cancelado, otro };
Salida salida_de(int codigo);
// The sentence for an exit code that is not a clean install, already translated.
std::string texto_salida(int codigo);

// A fresh private folder holding one written file, removed with everything in it on destruction.
class CarpetaPreparada {
public:
    CarpetaPreparada(std::filesystem::path carpeta, std::filesystem::path archivo, int fd);
    ~CarpetaPreparada();
    CarpetaPreparada(const CarpetaPreparada&) = delete;
    CarpetaPreparada& operator=(const CarpetaPreparada&) = delete;
    const std::filesystem::path& archivo() const { return archivo_; }
    const std::filesystem::path& carpeta() const { return carpeta_; }

private:
    std::filesystem::path carpeta_;
    std::filesystem::path archivo_;
    int fd_;
};

// Writes `cuerpo` as `nombre` in a new folder only this user can enter, under the runtime folder
// ($XDG_RUNTIME_DIR, else the temporary one); on any failure nothing is left and `fallo` is the error.
nucleo::Resultado<std::unique_ptr<CarpetaPreparada>> preparar_carpeta(std::string_view cuerpo, std::string_view palabra,
                                                                      std::string_view nombre, std::string_view fallo);

}  // namespace movil::instalar
