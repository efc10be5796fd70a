/*
 * Reaches HID devices through hidapi and reads their report descriptors straight from sysfs.
 * AccesoLinux lists the interfaces and opens one by its path, which yields an AbiertoLinux that
 * owns the handle until destruction. Set-up, enumeration, opening and closing share one
 * process-wide lock, while reports on an open device travel without it. The free functions at the
 * end hand out or replace the shared Acceso.
 */
#include "plataforma/hid.hpp"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cwchar>
#include <mutex>

#include "nucleo/descriptor.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma::hid {

namespace {

namespace fs = std::filesystem;

// Encodes each wchar_t, 32 bits wide on Linux, as one code point. Surrogates and values past
// 0x10FFFF become U+FFFD, so the result is valid UTF-8; a null pointer gives an empty string.
std::string utf8(const wchar_t* w) {
    std::string r;
    if (!w) return r;
    for (; *w; ++w) {
        auto c = static_cast<std::uint32_t>(*w);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits: U+00E9 becomes C3 A9.
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
            r += static_cast<char>(0xE0 | (c >> 12));
            r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes carry 3 + 6 + 6 + 6 bits: U+1F600 becomes F0 9F 98 80.
            r += static_cast<char>(0xF0 | (c >> 18));
            r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

// hidapi keeps one process-wide state (its set-up and its last error), which hid_init,
// hid_enumerate and hid_open_path write without a lock of their own: the fast and the slow
// battery readings call them from two threads, so every such call goes through this lock.
std::mutex& cerrojo_hidapi() {
    static std::mutex m;
    return m;
}

// The kernel's USB control transfers give up with ETIMEDOUT when the device never answers.
Fallo fallo_de_errno(int e) { return e == ETIMEDOUT ? Fallo::no_contesta : Fallo::falla; }

// Sole owner of d_, which hid_close releases, so the handle must not be closed elsewhere.
class AbiertoLinux final : public Abierto {
public:
    explicit AbiertoLinux(hid_device* d) : d_(d) {}
    ~AbiertoLinux() override {
        std::lock_guard g(cerrojo_hidapi());
        hid_close(d_);
    }

    bool escribir(std::span<const std::uint8_t> informe) override {
        return !informe.empty() && hid_write(d_, informe.data(), informe.size()) >= 0;
    }

    // An empty vector means the wait ran out with no report; nullopt means the read itself failed.
    // A wait of -1 ms blocks until a report arrives.
    std::optional<std::vector<std::uint8_t>> leer(std::size_t maximo, std::chrono::milliseconds espera) override {
        std::vector<std::uint8_t> b(maximo);
        const int n = hid_read_timeout(d_, b.data(), b.size(), static_cast<int>(espera.count()));
        if (n < 0) return std::nullopt;
        b.resize(static_cast<std::size_t>(n));
        return b;
    }

    Transferencia enviar_caracteristica(std::span<const std::uint8_t> informe) override {
        if (informe.empty()) return {{}, Fallo::falla};
        // errno is cleared first so that an ETIMEDOUT left by an earlier call cannot be taken for
        // this one's.
        errno = 0;
        if (hid_send_feature_report(d_, informe.data(), informe.size()) < 0) return {{}, fallo_de_errno(errno)};
        return {};
    }

    Transferencia leer_caracteristica(std::uint8_t id, std::size_t largo) override {
        return pedir(id, largo, &hid_get_feature_report);
    }

    Transferencia leer_entrada(std::uint8_t id, std::size_t largo) override { return pedir(id, largo, &hid_get_input_report); }

private:
    // Shared by feature and input reports, whose hidapi functions have the same signature. hidapi
    // expects the report id in byte 0 and the data after it.
    Transferencia pedir(std::uint8_t id, std::size_t largo, int (*f)(hid_device*, unsigned char*, size_t)) {
        // Room for the id and at least one data byte, so writing b[0] is valid even when largo is
        // 0: 0 gives 2 bytes, 64 stays 64.
        std::vector<std::uint8_t> b(std::max<std::size_t>(largo, 2));
        b[0] = id;
        errno = 0;
        const int n = f(d_, b.data(), b.size());
        if (n < 0) return {{}, fallo_de_errno(errno)};
        // Shortened to what the device returned, which may be less than largo.
        b.resize(static_cast<std::size_t>(n));
        return {std::move(b), std::nullopt};
    }

    hid_device* d_;
};

// raiz_ only moves the sysfs lookup in descriptor; enumeration and opening go through hidapi and
// ignore it.
class AccesoLinux final : public Acceso {
public:
    explicit AccesoLinux(fs::path raiz) : raiz_(std::move(raiz)) {}

    // nullopt means hidapi could not be set up; an empty list means hid_enumerate returned
    // nothing.
    std::optional<std::vector<Interfaz>> enumerar() override {
        std::lock_guard g(cerrojo_hidapi());
        if (!iniciado()) return std::nullopt;
        std::vector<Interfaz> r;
        // Zero for vendor and product matches every device. The list belongs to hidapi, so the
        // strings are copied out before it is freed.
        hid_device_info* lista = hid_enumerate(0, 0);
        for (auto* d = lista; d; d = d->next) {
            Interfaz i;
            i.ruta = d->path ? d->path : "";
            i.vendedor = d->vendor_id;
            i.producto = d->product_id;
            i.interfaz = d->interface_number;
            i.pagina = d->usage_page;
            i.uso = d->usage;
            i.producto_texto = utf8(d->product_string);
            i.fabricante = utf8(d->manufacturer_string);
            i.serie = utf8(d->serial_number);
            r.push_back(std::move(i));
        }
        hid_free_enumeration(lista);
        return r;
    }

    std::unique_ptr<Abierto> abrir(const Interfaz& i) override {
        std::lock_guard g(cerrojo_hidapi());
        // iniciado must run under the lock taken above, and an interface with no path cannot be
        // opened.
        if (!iniciado() || i.ruta.empty()) return nullptr;
        hid_device* d = hid_open_path(i.ruta.c_str());
        if (!d) return nullptr;
        return std::make_unique<AbiertoLinux>(d);
    }

    // Takes no lock because it makes no hidapi call. A path of "/dev/hidraw3" leads to
    // sys/class/hidraw/hidraw3/device/report_descriptor under raiz_.
    std::optional<Descriptor> descriptor(const Interfaz& i) override {
        const auto nodo = fs::path(i.ruta).filename();
        // Only a hidraw node's own name may pick the sysfs folder: never a path with parts of its own.
        if (nodo.empty() || nodo.string().rfind("hidraw", 0) != 0) return std::nullopt;
        auto bytes = nucleo::leer_archivo(raiz_ / "sys/class/hidraw" / nodo / "device/report_descriptor", kMaximoDescriptor);
        if (!bytes) return std::nullopt;
        auto d = leer_descriptor(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
        if (!d) return std::nullopt;
        return std::move(*d);
    }

private:
    // Set up once and kept for the run; called under cerrojo_hidapi.
    static bool iniciado() {
        // The result of the single hid_init is kept, a failure included, so a failed set-up is not
        // tried again.
        static const bool ok = hid_init() == 0;
        return ok;
    }

    fs::path raiz_;
};

// constinit guarantees initialisation before any dynamic initialiser runs, so other static objects
// can already use it.
constinit Instancia<Acceso> instancia_acceso([] { return acceso_linux(); });

}  // namespace

std::shared_ptr<Acceso> acceso_linux(fs::path raiz) { return std::make_shared<AccesoLinux>(std::move(raiz)); }
std::shared_ptr<Acceso> acceso() { return instancia_acceso.obtener(); }
void fijar_acceso(std::shared_ptr<Acceso> a) { instancia_acceso.fijar(std::move(a)); }

}  // namespace plataforma::hid
