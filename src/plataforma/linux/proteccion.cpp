// Sealing with libsodium's secretbox under a random per-user key kept in a 0600 file of the
// user's local application folder. The blob is the nonce followed by the sealed bytes.
#include "plataforma/proteccion.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include <fmt/core.h>

#include "nucleo/aleatorio.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

namespace fs = std::filesystem;
using nucleo::fallo;
using nucleo::Resultado;

constexpr std::size_t kTamClave = crypto_secretbox_KEYBYTES;
constexpr std::size_t kTamNonce = crypto_secretbox_NONCEBYTES;

// For example, ENOENT gives "No such file or directory (2)".
std::string error_sistema(int codigo) { return fmt::format("{} ({})", std::strerror(codigo), codigo); }

using ClaveSellado = std::array<unsigned char, kTamClave>;

// Reads the key file; refuses one that other accounts could read or that is not ours.
Resultado<ClaveSellado> leer_clave(const fs::path& ruta) {
    // O_NOFOLLOW makes a symbolic link at the key's own name fail. The checks then use fstat on
    // this descriptor, so they describe the same file that is read even if the name is replaced
    // meanwhile.
    nucleo::Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return fallo(error_sistema(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fallo(error_sistema(errno));
    // Mode 0600 passes, while 0640 leaves 040 after the mask and is refused.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return fallo(fmt::format("la clave de protección {} no es privada de este usuario", ruta.string()));
    if (st.st_size != static_cast<off_t>(kTamClave))
        return fallo(fmt::format("la clave de protección {} está dañada", ruta.string()));
    ClaveSellado c{};
    std::size_t leido = 0;
    while (leido < c.size()) {
        auto n = ::read(fd.get(), c.data() + leido, c.size() - leido);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means the file shrank after the size check; a short read just goes round
        // again.
        if (n <= 0) return fallo(n < 0 ? error_sistema(errno) : "la clave de protección está incompleta");
        leido += static_cast<std::size_t>(n);
    }
    return c;
}

// Creates the key file in one step: a private temporary file linked into place, so two
// processes racing here agree on one key and nobody ever reads a half-written one.
Resultado<ClaveSellado> crear_clave(const fs::path& ruta) {
    std::error_code ec;
    // An error is not reported here; if the folder is missing, the open below fails and gives the
    // reason.
    fs::create_directories(ruta.parent_path(), ec);
    ClaveSellado c{};
    ::randombytes_buf(c.data(), c.size());
    // The pid keeps racing processes on separate names. The unlink removes a leftover from an
    // earlier process with the same pid, on which O_EXCL would fail.
    auto tmp = fs::path(ruta.string() + fmt::format(".{}.tmp", ::getpid()));
    ::unlink(tmp.c_str());
    {
        nucleo::Descriptor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) return fallo(error_sistema(errno));
        bool escrito = nucleo::escribir_todo(fd.get(), {reinterpret_cast<const char*>(c.data()), c.size()});
        // The data is flushed before the file gets its final name, so that name does not point to
        // a key still missing from the disk.
        if (!escrito || ::fsync(fd.get()) != 0 || !fd.cerrar()) {
            int e = errno;
            ::unlink(tmp.c_str());
            return fallo(error_sistema(e));
        }
    }
    // link fails if the name exists, where rename would replace it, so the first process to arrive
    // decides the key.
    int r = ::link(tmp.c_str(), ruta.c_str());
    int e = errno;
    ::unlink(tmp.c_str());
    if (r != 0) {
        // Another process won the race: its key is the one to use, and the one generated here is
        // dropped.
        if (e == EEXIST) return leer_clave(ruta);
        return fallo(error_sistema(e));
    }
    return c;
}

// Seals and opens blobs with one key, taken from the path that ruta_ gives at each call. Only
// proteger may create the key file; desproteger and comprobar_clave fail when it is absent.
class PorClave final : public Proteccion {
public:
    explicit PorClave(std::function<std::optional<fs::path>()> ruta) : ruta_(std::move(ruta)) {}
    // A plain memset just before destruction could be optimised away; sodium_memzero is not.
    ~PorClave() override { ::sodium_memzero(clave_.data(), clave_.size()); }

    Resultado<std::string> proteger(std::string_view datos) override {
        auto c = clave(true);
        if (!c) return c.error();
        // With a 24-byte nonce and a 16-byte tag, 10 bytes of data make a blob of 50.
        std::string blob(kTamNonce + crypto_secretbox_MACBYTES + datos.size(), '\0');
        auto* p = reinterpret_cast<unsigned char*>(blob.data());
        ::randombytes_buf(p, kTamNonce);
        if (::crypto_secretbox_easy(p + kTamNonce, reinterpret_cast<const unsigned char*>(datos.data()),
                                    datos.size(), p, c->data()) != 0)
            return fallo("no se ha podido cifrar");
        return blob;
    }

    std::optional<std::string> desproteger(std::string_view blob) override {
        // Also keeps the subtraction below from wrapping round. A blob of exactly 40 bytes is
        // accepted and can open to an empty text.
        if (blob.size() < kTamNonce + crypto_secretbox_MACBYTES) return std::nullopt;
        auto c = clave(false);
        if (!c) return std::nullopt;
        const auto* p = reinterpret_cast<const unsigned char*>(blob.data());
        std::string datos(blob.size() - kTamNonce - crypto_secretbox_MACBYTES, '\0');
        // The tag is verified before decrypting, so an altered blob or another key gives nullopt.
        // Callers cannot tell this from a missing key file.
        if (::crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(datos.data()), p + kTamNonce,
                                         blob.size() - kTamNonce, p, c->data()) != 0)
            return std::nullopt;
        return datos;
    }

    Resultado<void> comprobar_clave() override {
        auto c = clave(false);
        if (!c) return c.error();
        return nucleo::hecho();
    }

private:
    // The key of the current path, loaded once per path; created only when sealing.
    Resultado<ClaveSellado> clave(bool crear) {
        if (!nucleo::iniciar_sodium()) return fallo("la biblioteca de cifrado no arranca");
        auto ruta = ruta_();
        if (!ruta) return fallo("no encuentro la carpeta del usuario para la clave de protección");
        // Covers the cache and also the load or creation, so threads sharing this object do not do
        // that work twice.
        std::lock_guard g(m_);
        if (cargada_ && ruta_cargada_ == *ruta) return clave_;
        auto c = leer_clave(*ruta);
        // A damaged or badly protected key stays an error: replacing it would make the existing
        // blobs impossible to open. symlink_status does not follow links, so even a dangling link
        // counts as existing.
        if (!c && crear && !fs::exists(fs::symlink_status(*ruta))) c = crear_clave(*ruta);
        if (!c) return c.error();
        // The cache changes only after success, so a failed load is tried again at the next call.
        clave_ = *c;
        ruta_cargada_ = *ruta;
        cargada_ = true;
        return clave_;
    }

    std::function<std::optional<fs::path>()> ruta_;
    std::mutex m_;
    bool cargada_ = false;
    fs::path ruta_cargada_;
    ClaveSellado clave_{};
};

constinit Instancia<Proteccion> instancia_proteccion([] { return proteccion_del_sistema(); });

}  // namespace

std::shared_ptr<Proteccion> proteccion_del_sistema() {
    // The folder is looked up at each use, not when the object is built; without one, clave
    // reports the error.
    return std::make_shared<PorClave>([]() -> std::optional<fs::path> {
        auto base = entorno()->carpeta(Carpeta::localappdata);
        if (!base || base->empty()) return std::nullopt;
        return *base / nucleo::kIdentificador / "clave_proteccion";
    });
}

std::shared_ptr<Proteccion> proteccion_con_clave(fs::path archivo_clave) {
    return std::make_shared<PorClave>([archivo_clave]() -> std::optional<fs::path> { return archivo_clave; });
}

std::shared_ptr<Proteccion> proteccion() { return instancia_proteccion.obtener(); }

void fijar_proteccion(std::shared_ptr<Proteccion> p) { instancia_proteccion.fijar(std::move(p)); }

}  // namespace plataforma
