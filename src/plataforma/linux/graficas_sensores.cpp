/*
 * Gathers what Linux exposes about graphics cards: identity and memory size from sysfs, images
 * published in POSIX shared memory, and the NVIDIA management library. The sysfs path runs through
 * tarjetas, which lists the card folders, reads their files with texto and atributo, and turns the
 * strings into numbers with strict parsers that reject trailing characters. A failed read or load
 * comes back as an empty optional or a null pointer, so callers must check before use.
 */
#include "plataforma/graficas_sensores.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>

namespace plataforma::graficas_sensores {

namespace {

// pp_dpm_* lists and uevent files are a few hundred bytes; anything past this is not theirs.
constexpr std::size_t kMaximoTexto = 64 * 1024;
// The largest shared memory read: a maximal HWiNFO image is about 6.5 MiB.
constexpr std::size_t kMaximoMapeo = 64u << 20;

// Parses the whole text or nothing: from_chars stops at the first character it cannot use, so its
// end pointer is checked as well. "0x1F" gives 31, while "1G", a bare "0x" and values over 32 bits
// give nullopt.
std::optional<std::uint32_t> hexa(std::string_view t) {
    if (t.starts_with("0x")) t.remove_prefix(2);
    std::uint32_t v = 0;
    auto [fin, e] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
    if (e != std::errc() || fin != t.data() + t.size() || t.empty()) return std::nullopt;
    return v;
}

// "0000:03:00.0" → domain, bus, device, function.
bool partir_pci(const std::string& t, Tarjeta& k) {
    // In "0000:03:00.0" the colons are at 4 and 7 and the dot at 10. A third colon would land in
    // the bus part, where hexa rejects it.
    auto dos = t.find(':'), tres = t.rfind(':'), punto = t.rfind('.');
    if (dos == std::string::npos || tres == dos || punto == std::string::npos || punto < tres) return false;
    auto d = hexa(std::string_view(t).substr(0, dos));
    auto b = hexa(std::string_view(t).substr(dos + 1, tres - dos - 1));
    auto v = hexa(std::string_view(t).substr(tres + 1, punto - tres - 1));
    auto f = hexa(std::string_view(t).substr(punto + 1));
    // PCI gives the bus 8 bits, the device 5 and the function 3. k is written only once all four
    // parts pass, and t may be k.pci itself, so that field must stay untouched here.
    if (!d || !b || !v || !f || *b > 0xFF || *v > 0x1F || *f > 7) return false;
    k.dominio = *d;
    k.bus = *b;
    k.dispositivo = *v;
    k.funcion = *f;
    return true;
}

// Only digits may follow the prefix: "card1" gives 1, while "card" and a connector such as
// "card1-DP-1" give nullopt.
std::optional<unsigned> numero_tras(const std::string& nombre, std::string_view prefijo) {
    if (!nombre.starts_with(prefijo) || nombre.size() == prefijo.size()) return std::nullopt;
    unsigned n = 0;
    auto [fin, e] = std::from_chars(nombre.data() + prefijo.size(), nombre.data() + nombre.size(), n);
    if (e != std::errc() || fin != nombre.data() + nombre.size()) return std::nullopt;
    return n;
}

// Destroying it does not call dlclose, so pointers obtained from simbolo stay valid afterwards.
// simbolo gives null for a name the library lacks.
class Nvml final : public Biblioteca {
public:
    explicit Nvml(void* h) : h_(h) {}
    void* simbolo(const char* nombre) override { return ::dlsym(h_, nombre); }

private:
    void* h_;
};

}  // namespace

std::optional<std::string> texto(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::string t(kMaximoTexto, '\0');
    f.read(t.data(), static_cast<std::streamsize>(t.size()));
    // Reaching the end before the buffer is full sets eofbit and failbit, which is the usual case,
    // so only badbit counts as a failure. A file longer than the buffer is cut without an error.
    if (f.bad()) return std::nullopt;
    t.resize(static_cast<std::size_t>(f.gcount()));
    return t;
}

// Keeps the first line without its trailing blanks, so the strict parsers get the bare value. An
// empty file gives an empty string, not nullopt.
std::optional<std::string> atributo(const fs::path& ruta) {
    auto t = texto(ruta);
    if (!t) return std::nullopt;
    if (auto n = t->find('\n'); n != std::string::npos) t->resize(n);
    while (!t->empty() && (t->back() == ' ' || t->back() == '\r' || t->back() == '\0' || t->back() == '\t'))
        t->pop_back();
    return t;
}

// A card without a readable uevent or a valid PCI address is left out; one lacking its vendor,
// memory or hwmon entry is still returned.
std::vector<Tarjeta> tarjetas(const fs::path& raiz) {
    std::vector<std::pair<unsigned, fs::path>> nombres;
    std::error_code e;
    // The error_code forms keep a missing folder from throwing: the loop just ends and the list
    // stays empty.
    for (fs::directory_iterator it(raiz / "sys/class/drm", e), fin; !e && it != fin; it.increment(e)) {
        auto n = numero_tras(it->path().filename().string(), "card");
        if (n) nombres.emplace_back(*n, it->path());
    }
    // Sorted by number, so card2 comes before card10; sorting by name would swap them.
    std::sort(nombres.begin(), nombres.end());
    std::vector<Tarjeta> r;
    for (const auto& [n, carpeta] : nombres) {
        Tarjeta k;
        k.carpeta = carpeta / "device";
        auto uevent = texto(k.carpeta / "uevent");
        if (!uevent) continue;
        std::string_view u = *uevent;
        while (!u.empty()) {
            auto fin = u.find('\n');
            std::string_view linea = u.substr(0, fin);
            // A last line without a newline leaves u empty, which ends the loop.
            u = fin == std::string_view::npos ? std::string_view{} : u.substr(fin + 1);
            if (linea.starts_with("DRIVER=")) k.controlador = linea.substr(7);
            if (linea.starts_with("PCI_SLOT_NAME=")) k.pci = linea.substr(14);
        }
        if (k.pci.empty() || !partir_pci(k.pci, k)) continue;
        if (auto v = atributo(k.carpeta / "vendor")) k.fabricante = hexa(*v).value_or(0);
        if (auto m = atributo(k.carpeta / "mem_info_vram_total")) {
            std::uint64_t b = 0;
            auto [p, err] = std::from_chars(m->data(), m->data() + m->size(), b);
            if (err == std::errc() && p == m->data() + m->size()) k.vram = b;
        }
        std::vector<std::pair<unsigned, fs::path>> hw;
        for (fs::directory_iterator it(k.carpeta / "hwmon", e), fin; !e && it != fin; it.increment(e))
            if (auto h = numero_tras(it->path().filename().string(), "hwmon")) hw.emplace_back(*h, it->path());
        e.clear();
        // The lowest number wins, whatever order the directory was listed in: hwmon2 before
        // hwmon10.
        if (!hw.empty()) k.hwmon = std::min_element(hw.begin(), hw.end())->second;
        r.push_back(std::move(k));
    }
    return r;
}

// Takes the name without its leading slash, which is added here, and refuses one containing a
// slash.
std::unique_ptr<Mapeo> abrir_mapeo(std::string_view nombre) {
    if (nombre.empty() || nombre.find('/') != std::string_view::npos) return nullptr;
    const std::string n = "/" + std::string(nombre);
    int fd = ::shm_open(n.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > kMaximoMapeo) {
        ::close(fd);
        return nullptr;
    }
    // Copied rather than mapped: a fresh mapping per reading costs more in page faults and the
    // unmapping than the copy, and the copy cannot change under the reader halfway through.
    std::vector<std::uint8_t> b(static_cast<std::size_t>(st.st_size));
    std::size_t hecho = 0;
    // pread may deliver less than asked, so each pass resumes at hecho. An interrupted call is
    // repeated; end of data or another error stops the loop and keeps what was already copied.
    while (hecho < b.size()) {
        const ssize_t r = ::pread(fd, b.data() + hecho, b.size() - hecho, static_cast<off_t>(hecho));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        hecho += static_cast<std::size_t>(r);
    }
    ::close(fd);
    b.resize(hecho);
    if (b.empty()) return nullptr;
    return std::make_unique<Mapeo>(std::move(b));
}

std::shared_ptr<Biblioteca> cargar_nvml() {
    // A bare soname: the system loader's own search, never a path anyone outside could choose.
    // Loaded for the rest of the process: the caller keeps what it resolved.
    void* h = ::dlopen("libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    return std::make_shared<Nvml>(h);
}

}  // namespace plataforma::graficas_sensores
