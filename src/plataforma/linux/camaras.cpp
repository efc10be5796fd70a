#include "plataforma/camaras.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include <fmt/core.h>

#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

using nucleo::fallo;
using nucleo::Resultado;

std::optional<std::string> leer_atributo(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) return std::nullopt;
    std::string t = s.str();
    // sysfs ends every attribute with one line feed; it is not part of the value.
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

std::optional<unsigned> numero_de(std::string_view nombre) {
    constexpr std::string_view prefijo = "video";
    if (nombre.substr(0, prefijo.size()) != prefijo || nombre.size() == prefijo.size()) return std::nullopt;
    unsigned n = 0;
    auto resto = nombre.substr(prefijo.size());
    auto [fin, ec] = std::from_chars(resto.data(), resto.data() + resto.size(), n);
    if (ec != std::errc{} || fin != resto.data() + resto.size()) return std::nullopt;
    return n;
}

class CamarasV4l2 final : public Camaras {
public:
    explicit CamarasV4l2(fs::path raiz) : raiz_(std::move(raiz)) {}

    Resultado<std::vector<DispositivoVideo>> listar() override {
        const fs::path clase = raiz_ / "sys/class/video4linux";
        std::error_code ec;
        if (!fs::exists(clase, ec)) {
            if (ec) return fallo(fmt::format("No puedo leer «{}»: {}", clase.string(), ec.message()));
            return std::vector<DispositivoVideo>{};  // no video driver loaded: no cameras
        }
        std::vector<std::pair<unsigned, fs::path>> nodos;
        fs::directory_iterator it(clase, ec), fin;
        if (ec) return fallo(fmt::format("No puedo leer «{}»: {}", clase.string(), ec.message()));
        for (; it != fin; it.increment(ec)) {
            if (ec) return fallo(fmt::format("No puedo leer «{}»: {}", clase.string(), ec.message()));
            auto nombre = it->path().filename().string();
            if (auto n = numero_de(nombre)) nodos.emplace_back(*n, it->path());
        }
        std::sort(nodos.begin(), nodos.end());
        std::vector<DispositivoVideo> lista;
        for (const auto& [n, ruta] : nodos) {
            // A device exposes its capture node first (index 0); further nodes carry metadata.
            if (auto indice = leer_atributo(ruta / "index"); indice && *indice != "0") continue;
            DispositivoVideo d;
            d.enlace = "/dev/" + ruta.filename().string();
            d.nombre = leer_atributo(ruta / "name");
            lista.push_back(std::move(d));
        }
        return lista;
    }

private:
    fs::path raiz_;
};

constinit Instancia<Camaras> instancia_camaras([] { return camaras_v4l2(); });

}  // namespace

std::shared_ptr<Camaras> camaras_v4l2(fs::path raiz) { return std::make_shared<CamarasV4l2>(std::move(raiz)); }

std::shared_ptr<Camaras> camaras() { return instancia_camaras.obtener(); }

void fijar_camaras(std::shared_ptr<Camaras> c) { instancia_camaras.fijar(std::move(c)); }

}  // namespace plataforma
