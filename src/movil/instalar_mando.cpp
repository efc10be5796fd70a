/*
 * Checks a downloaded installer against a digest, writes it into a private folder and turns its
 * exit code into a sentence for the user. The folder object owns both the open file and the
 * directory, so the installer is there only while that object lives. The digest check and the
 * folder step do not call each other; their order is up to the caller.
 */
#include "movil/instalar_mando.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fmt/format.h>
#include <memory>
#include <system_error>

#include "idioma/idioma.hpp"
#include "movil/sello.hpp"

namespace movil::instalar {

namespace fs = std::filesystem;

bool es_lo_esperado(std::string_view cuerpo, std::string_view esperado) {
    return esperado.size() == 64 && iguales(sha256_hex(cuerpo), esperado);
}

Salida salida_de(int codigo) {
    switch (codigo) {
        case 0: return Salida::instalado;
        case kReiniciar:
        case kReiniciando: return Salida::reiniciar;
        case kCancelado: return Salida::cancelado;
        default: return Salida::otro;
    }
}

std::string texto_salida(int codigo) {
    switch (salida_de(codigo)) {
        case Salida::instalado:
        case Salida::reiniciar: return idioma::traducir(kTextoReiniciar);
        case Salida::cancelado: return idioma::traducir(kTextoCancelado);
        case Salida::otro: break;
    }
    // The pattern is known only after translation, hence `runtime`; a translation that names an
    // argument other than `n` makes fmt throw.
    return fmt::format(fmt::runtime(idioma::traducir(kTextoOtro)), fmt::arg("n", codigo));
}

CarpetaPreparada::CarpetaPreparada(fs::path carpeta, fs::path archivo, int fd)
    : carpeta_(std::move(carpeta)), archivo_(std::move(archivo)), fd_(fd) {}

CarpetaPreparada::~CarpetaPreparada() {
    if (fd_ >= 0) ::close(fd_);
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
}

nucleo::Resultado<std::unique_ptr<CarpetaPreparada>> preparar_carpeta(std::string_view cuerpo, std::string_view palabra,
                                                                      std::string_view nombre, std::string_view fallo) {
    const std::string falla(fallo);
    // The name is appended to the folder's path, so it has to be a single plain component to stay
    // inside it.
    if (nombre.empty() || nombre.find('/') != std::string_view::npos || nombre == "." || nombre == "..")
        return nucleo::fallo(falla);
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    fs::path raiz = base && *base ? fs::path(base) : fs::temp_directory_path(ec);
    if (ec) return nucleo::fallo(falla);
    std::string plantilla = (raiz / (std::string(palabra) + "-XXXXXX")).string();
    // Replaces the six X in place, so `plantilla` holds the real folder name afterwards.
    if (!::mkdtemp(plantilla.data())) return nucleo::fallo(falla);
    fs::path carpeta = plantilla;
    fs::path archivo = carpeta / std::string(nombre);
    const int fd = ::open(archivo.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Built before `fd` is tested, so the failures from here on remove the folder through the
    // destructor.
    auto hecho = std::make_unique<CarpetaPreparada>(carpeta, archivo, fd);
    if (fd < 0) return nucleo::fallo(falla);
    std::size_t escrito = 0;
    while (escrito < cuerpo.size()) {
        const ssize_t n = ::write(fd, cuerpo.data() + escrito, cuerpo.size() - escrito);
        // `write` may take only part of the bytes, hence the loop; a result of 0 ends as failure
        // too, or it could spin.
        if (n <= 0) return nucleo::fallo(falla);
        escrito += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return nucleo::fallo(falla);
    return hecho;
}

}  // namespace movil::instalar
