// On this host an update is not installed in place: the verified package goes to the user's
// Downloads folder and the user starts it, as with any portable build.
#include "plataforma/instalador.hpp"

#include <sys/utsname.h>

#include <fmt/core.h>

#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

// A free name in `carpeta` for `nombre`: the name itself, else "name (2).ext", "name (3).ext"...
fs::path nombre_libre(const fs::path& carpeta, const fs::path& nombre) {
    std::error_code ec;
    fs::path r = carpeta / nombre;
    for (int i = 2; fs::exists(fs::symlink_status(r, ec)) && i < 1000; ++i)
        r = carpeta / fmt::format("{} ({}){}", nombre.stem().string(), i, nombre.extension().string());
    return r;
}

class InstaladorLinux final : public Instalador {
public:
    std::string clave_paquete() const override {
        utsname u{};
        std::string maquina = ::uname(&u) == 0 ? u.machine : "x86_64";
        return "linux-" + maquina;
    }

    bool en_sitio() const override { return false; }

    nucleo::Resultado<std::optional<fs::path>> instalar(const fs::path& paquete,
                                                        const std::vector<std::string>&) override {
        auto descargas = entorno()->carpeta(Carpeta::descargas);
        std::error_code ec;
        if (!descargas || !fs::is_directory(*descargas, ec)) return std::optional<fs::path>(paquete);
        fs::path destino = nombre_libre(*descargas, paquete.filename());
        fs::rename(paquete, destino, ec);
        if (ec) {
            // Another file system: copy, and only then let the original go.
            ec.clear();
            fs::copy_file(paquete, destino, fs::copy_options::none, ec);
            if (ec) {
                fs::remove(destino, ec);
                return std::optional<fs::path>(paquete);
            }
            fs::remove(paquete, ec);
        }
        return std::optional<fs::path>(destino);
    }
};

constinit Instancia<Instalador> instancia_instalador([]() -> std::shared_ptr<Instalador> {
    return std::make_shared<InstaladorLinux>();
});

}  // namespace

std::shared_ptr<Instalador> instalador() { return instancia_instalador.obtener(); }

void fijar_instalador(std::shared_ptr<Instalador> i) { instancia_instalador.fijar(std::move(i)); }

}  // namespace plataforma
