/*
 * Finds the video encoders this machine offers, on its graphics cards through VAAPI and in
 * software through libavcodec. One table ties a format to its encoder names and VA profiles, and
 * both searches walk it, so results keep its order: av1, hevc, h264. The hardware search goes from
 * the render nodes in sysfs to their PCI addresses, then opens the device of the same name under
 * /dev/dri. A card is known by its packed PCI address, which nodo_de_grafica() turns back into a
 * device path.
 */
#include "plataforma/codificadores.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <va/va.h>
#include <va/va_drm.h>
}

#include "nucleo/descriptor.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

namespace fs = std::filesystem;

struct Formato {
    const char* formato;
    const char* software;  // libavcodec's name of the software encoder
    const char* vaapi;     // and of its VAAPI encoder
    // One encodable profile is enough: a driver that encodes just Constrained Baseline still
    // counts for h264.
    std::vector<VAProfile> perfiles;
};

const std::vector<Formato>& formatos() {
    static const std::vector<Formato> f = {
        {"av1", "libsvtav1", "av1_vaapi", {VAProfileAV1Profile0}},
        {"hevc", "libx265", "hevc_vaapi", {VAProfileHEVCMain}},
        {"h264", "libx264", "h264_vaapi", {VAProfileH264Main, VAProfileH264High, VAProfileH264ConstrainedBaseline}},
    };
    return f;
}

std::string leer_linea(const fs::path& p) {
    std::ifstream f(p);
    std::string l;
    std::getline(f, l);
    return std::string(nucleo::texto::recortar(l));
}

// Whether the driver behind an open display encodes one of the profiles.
bool codifica(VADisplay pantalla, const std::vector<VAProfile>& perfiles) {
    int n = vaMaxNumProfiles(pantalla);
    if (n <= 0) return false;
    std::vector<VAProfile> lista(static_cast<std::size_t>(n));
    int leidos = 0;
    if (vaQueryConfigProfiles(pantalla, lista.data(), &leidos) != VA_STATUS_SUCCESS) return false;
    // Drops the slots the driver did not fill, whose zeros are a profile value too and could
    // match.
    lista.resize(static_cast<std::size_t>(std::max(leidos, 0)));
    const int max_entradas = std::max(vaMaxNumEntrypoints(pantalla), 1);
    for (VAProfile p : perfiles) {
        if (std::find(lista.begin(), lista.end(), p) == lista.end()) continue;
        std::vector<VAEntrypoint> entradas(static_cast<std::size_t>(max_entradas));
        int m = 0;
        if (vaQueryConfigEntrypoints(pantalla, p, entradas.data(), &m) != VA_STATUS_SUCCESS) continue;
        // A listed profile may be for decoding alone; the entry points tell. EncSliceLP is the
        // low-power encoder and counts as well.
        for (int i = 0; i < m; ++i)
            if (entradas[static_cast<std::size_t>(i)] == VAEntrypointEncSlice ||
                entradas[static_cast<std::size_t>(i)] == VAEntrypointEncSliceLP)
                return true;
    }
    return false;
}

// Empty when the node can't be opened or initialised. `nombre` is written just when the driver
// gives a vendor string, so the caller passes it in empty.
std::vector<CodificadorVideo> codificadores_del_nodo(const fs::path& nodo, std::string& nombre) {
    std::vector<CodificadorVideo> r;
    // Declared before the display, which works through this descriptor until vaTerminate.
    nucleo::Descriptor fd(::open(nodo.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.valido()) return r;
    VADisplay pantalla = vaGetDisplayDRM(fd.get());
    if (!pantalla) return r;
    // The library reports through these; the program's standard error is not theirs.
    vaSetErrorCallback(pantalla, nullptr, nullptr);
    vaSetInfoCallback(pantalla, nullptr, nullptr);
    int mayor = 0, menor = 0;
    if (vaInitialize(pantalla, &mayor, &menor) == VA_STATUS_SUCCESS) {
        if (const char* v = vaQueryVendorString(pantalla)) nombre = v;
        for (const auto& f : formatos())
            if (codifica(pantalla, f.perfiles)) r.push_back({f.formato, f.vaapi});
    }
    // Needed after a failed vaInitialize too, since it frees what vaGetDisplayDRM allocated.
    vaTerminate(pantalla);
    return r;
}

class CodificadoresLinux final : public Codificadores {
public:
    std::vector<GraficaCodificadora> graficas() override {
        std::vector<GraficaCodificadora> r;
        std::error_code ec;
        std::vector<fs::path> nodos;
        // With `ec` a missing or unreadable directory ends the walk instead of throwing, and the
        // list stays empty.
        for (fs::directory_iterator it("/sys/class/drm", ec), fin; !ec && it != fin; it.increment(ec))
            if (it->path().filename().string().rfind("renderD", 0) == 0) nodos.push_back(it->path());
        // Directory order is unspecified; sorting keeps the cards in the same order between calls.
        std::sort(nodos.begin(), nodos.end());
        for (const auto& n : nodos) {
            // `device` is a link; resolved, its last component is the PCI address, such as
            // 0000:01:00.0. A device on another bus fails numero_pci() and is skipped.
            auto dispositivo = fs::canonical(n / "device", ec);
            if (ec) continue;
            auto numero = numero_pci(dispositivo.filename().string());
            if (!numero) continue;
            std::string nombre;
            auto lista = codificadores_del_nodo(fs::path("/dev/dri") / n.filename(), nombre);
            if (lista.empty()) continue;
            GraficaCodificadora g;
            g.id = *numero;
            g.nombre = nombre.empty() ? dispositivo.filename().string() : nombre;
            // A missing boot_vga reads as an empty line, so the card is not the main one.
            g.principal = leer_linea(dispositivo / "boot_vga") == "1";
            g.codificadores = std::move(lista);
            r.push_back(std::move(g));
        }
        return r;
    }

    std::vector<CodificadorVideo> software() override {
        std::vector<CodificadorVideo> r;
        for (const auto& f : formatos())
            if (avcodec_find_encoder_by_name(f.software)) r.push_back({f.formato, f.software});
        return r;
    }
};

constinit Instancia<Codificadores> instancia_codificadores(
    [] { return std::shared_ptr<Codificadores>(std::make_shared<CodificadoresLinux>()); });

}  // namespace

// Packs a PCI address into one number: 0000:03:00.1 gives 3 << 8 | 0 << 3 | 1 = 769.
std::optional<std::uint64_t> numero_pci(std::string_view d) {
    // dddd:bb:dd.f, hexadecimal
    auto hex = [](std::string_view s, std::size_t largo) -> std::optional<std::uint64_t> {
        if (s.size() != largo) return std::nullopt;
        std::uint64_t v = 0;
        for (char c : s) {
            int x = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (x < 0) return std::nullopt;
            v = v * 16 + static_cast<std::uint64_t>(x);
        }
        return v;
    };
    // The length is tested first, so the indexing and the substr calls below stay in range.
    if (d.size() != 12 || d[4] != ':' || d[7] != ':' || d[10] != '.') return std::nullopt;
    auto dominio = hex(d.substr(0, 4), 4);
    auto bus = hex(d.substr(5, 2), 2);
    auto disp = hex(d.substr(8, 2), 2);
    auto funcion = hex(d.substr(11, 1), 1);
    // Device has five bits and function three; a larger value would spill into its neighbour and
    // make two addresses collide.
    if (!dominio || !bus || !disp || !funcion || *disp > 0x1f || *funcion > 7) return std::nullopt;
    return *dominio << 16 | *bus << 8 | *disp << 3 | *funcion;
}

std::optional<std::string> nodo_de_grafica(std::uint64_t id) {
    std::error_code ec;
    for (fs::directory_iterator it("/sys/class/drm", ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        if (nombre.rfind("renderD", 0) != 0) continue;
        // Kept apart from `ec`, which the loop condition reads: one node without a device must not
        // end the walk.
        std::error_code ec2;
        const auto dispositivo = fs::canonical(it->path() / "device", ec2);
        if (ec2) continue;
        // An address that doesn't parse gives an empty optional, which equals no id.
        if (numero_pci(dispositivo.filename().string()) == id) return (fs::path("/dev/dri") / nombre).string();
    }
    return std::nullopt;
}

std::shared_ptr<Codificadores> codificadores() { return instancia_codificadores.obtener(); }

void fijar_codificadores(std::shared_ptr<Codificadores> c) { instancia_codificadores.fijar(std::move(c)); }

}  // namespace plataforma
