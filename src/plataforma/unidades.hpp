#pragma once
// Drives and the shell's resource texts, as the features ask Windows for them: the type of a
// drive letter's root, and the text an indirect resource reference ("@{Package?ms-resource://...}")
// stands for.
//
// On this host a drive is a folder of the drive table (plataforma::entorno()->unidades()): a
// mapped letter whose folder exists is a fixed drive, any other has no root. There are no
// packaged applications, so no indirect text resolves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

// Bytes of a drive: its size and what the calling user may still write.
struct Espacio {
    std::uint64_t total = 0;
    std::uint64_t libre = 0;
};

// As GetDriveTypeW answers.
enum class TipoUnidad { desconocida, sin_raiz, extraible, fija, remota, cdrom, ram };

class Unidades {
public:
    virtual ~Unidades() = default;
    virtual TipoUnidad tipo(char letra) const = 0;  // "C" for "C:\\"
    // The resolved text; nothing when the reference cannot be resolved.
    virtual std::optional<std::string> texto_indirecto(std::string_view referencia) const = 0;
    // Nothing when the drive has no root. Here: statvfs of the drive's folder.
    virtual std::optional<Espacio> espacio(char letra) const;
    // The drive is a spinning disk (it incurs a seek penalty). Here: the block device under the
    // drive's folder says "rotational"; false when that cannot be told.
    virtual bool giratorio(char letra) const;
};

// The process-wide instance; tests install their own.
std::shared_ptr<Unidades> unidades();
void fijar_unidades(std::shared_ptr<Unidades> u);  // nullptr: back to the host's

std::shared_ptr<Unidades> unidades_del_sistema();

}  // namespace plataforma
