// Virtual pads through uinput: one input device per pad, with the buttons, sticks, triggers and
// d-pad of a wired Xbox 360 pad, and force feedback so the game's rumble can be read back.
#include "plataforma/mando_virtual.hpp"

#include <fcntl.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "plataforma/instancia.hpp"

namespace plataforma {
namespace {

constexpr const char* kDispositivo = "/dev/uinput";
// The effect limit told to the kernel in enchufar; ids then run from 0 to 15, below FF_GAIN, which
// atender relies on to tell effects from settings.
constexpr int kEfectos = 16;

struct Tecla {
    std::uint16_t bit;
    int codigo;
};
// Read both by enchufar, which declares each key to the kernel, and by enviar, which sends its
// state, so an entry added here is covered in both places. The d-pad is absent because it goes out
// as a hat.
constexpr Tecla kTeclas[] = {
    {kBotonA, BTN_SOUTH},      {kBotonB, BTN_EAST},       {kBotonX, BTN_WEST},    {kBotonY, BTN_NORTH},
    {kHombroIzq, BTN_TL},      {kHombroDer, BTN_TR},      {kBack, BTN_SELECT},    {kStart, BTN_START},
    {kGuia, BTN_MODE},         {kPulsarIzq, BTN_THUMBL},  {kPulsarDer, BTN_THUMBR},
};

std::string error_sistema(const char* que) { return std::string(que) + ": " + std::strerror(errno); }

// Must run before UI_DEV_CREATE, which fixes what the device offers; fields not set here stay
// zero.
bool eje(int fd, int codigo, int minimo, int maximo, int plano) {
    uinput_abs_setup a{};
    a.code = static_cast<__u16>(codigo);
    a.absinfo.minimum = minimo;
    a.absinfo.maximum = maximo;
    a.absinfo.flat = plano;
    return ::ioctl(fd, UI_ABS_SETUP, &a) == 0;
}

// The stick's Y grows downwards for input devices and upwards in the report.
std::int32_t invertir(std::int16_t v) { return v == INT16_MIN ? INT16_MAX : -static_cast<std::int32_t>(v); }

// Owns both descriptors and a thread. Callers write input events while the thread reads
// force-feedback requests from the same device, and the resulting strengths cross over through the
// atomic vibracion_, so vibracion takes no lock.
class PadUinput final : public MandoVirtual {
public:
    PadUinput(int fd, int despertar) : fd_(fd), despertar_(despertar), hilo_([this] { atender(); }) {}

    ~PadUinput() override {
        const std::uint64_t uno = 1;
        (void)!::write(despertar_, &uno, sizeof uno);
        // The write above makes the eventfd readable, which ends a poll that has no time limit.
        // Joining before the closes keeps the thread from using a descriptor that is gone.
        hilo_.join();
        ::ioctl(fd_, UI_DEV_DESTROY);
        ::close(fd_);
        ::close(despertar_);
    }

    bool enviar(const InformeMando& r) override {
        // Each report carries the full state: 11 keys, 8 axes and the closing sync, 20 events. The
        // kernel drops values that did not change.
        std::vector<input_event> ev;
        auto poner = [&](int tipo, int codigo, int valor) {
            input_event e{};
            e.type = static_cast<__u16>(tipo);
            e.code = static_cast<__u16>(codigo);
            e.value = valor;
            ev.push_back(e);
        };
        for (const auto& t : kTeclas) poner(EV_KEY, t.codigo, (r.botones & t.bit) ? 1 : 0);
        poner(EV_ABS, ABS_X, r.izq_x);
        poner(EV_ABS, ABS_Y, invertir(r.izq_y));
        poner(EV_ABS, ABS_RX, r.der_x);
        poner(EV_ABS, ABS_RY, invertir(r.der_y));
        poner(EV_ABS, ABS_Z, r.gatillo_izq);
        poner(EV_ABS, ABS_RZ, r.gatillo_der);
        // Opposite directions held together cancel out: right and left give 1 - 1 = 0. On the
        // vertical hat, up is -1.
        poner(EV_ABS, ABS_HAT0X, ((r.botones & kDerecha) ? 1 : 0) - ((r.botones & kIzquierda) ? 1 : 0));
        poner(EV_ABS, ABS_HAT0Y, ((r.botones & kAbajo) ? 1 : 0) - ((r.botones & kArriba) ? 1 : 0));
        poner(EV_SYN, SYN_REPORT, 0);
        // Keeps reports from two callers apart; a short write counts as a failure.
        std::lock_guard g(escritura_);
        const auto largo = static_cast<ssize_t>(ev.size() * sizeof(input_event));
        return ::write(fd_, ev.data(), static_cast<std::size_t>(largo)) == largo;
    }

    Vibracion vibracion() override {
        const auto v = vibracion_.load();
        return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)};
    }

private:
    // Answers the effect uploads and erasures games make, and follows which effect plays.
    void atender() {
        // Local to the thread, so it needs no lock. sonando is the id of the effect being
        // followed, or -1 for none.
        std::map<int, Vibracion> efectos;
        int sonando = -1;
        for (;;) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {despertar_, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[1].revents) return;
            if (p[0].revents & (POLLERR | POLLHUP)) return;
            input_event e{};
            // The descriptor is non-blocking, so an empty queue ends this loop and control returns
            // to poll. A blocking read would wait here and miss the destructor's wake-up.
            while (::read(fd_, &e, sizeof e) == static_cast<ssize_t>(sizeof e)) {
                if (e.type == EV_UINPUT && e.code == UI_FF_UPLOAD) {
                    uinput_ff_upload s{};
                    s.request_id = static_cast<__u32>(e.value);
                    // The event brings just a request id. This call fetches the effect, and the
                    // matching END call hands back retval and releases the game waiting on its
                    // upload.
                    if (::ioctl(fd_, UI_BEGIN_FF_UPLOAD, &s) != 0) continue;
                    if (s.effect.type == FF_RUMBLE) {
                        // The 16-bit strengths keep their high byte: 0xC000 becomes 0xC0, 192 of
                        // 255.
                        efectos[s.effect.id] = {static_cast<std::uint8_t>(s.effect.u.rumble.strong_magnitude >> 8),
                                                static_cast<std::uint8_t>(s.effect.u.rumble.weak_magnitude >> 8)};
                        s.retval = 0;
                    } else {
                        s.retval = -EINVAL;
                    }
                    ::ioctl(fd_, UI_END_FF_UPLOAD, &s);
                    // A game may change an effect while it plays, and no new start event follows,
                    // so the new strength is applied here.
                    if (s.effect.id == sonando) fijar(efectos[sonando]);
                } else if (e.type == EV_UINPUT && e.code == UI_FF_ERASE) {
                    uinput_ff_erase s{};
                    s.request_id = static_cast<__u32>(e.value);
                    if (::ioctl(fd_, UI_BEGIN_FF_ERASE, &s) != 0) continue;
                    efectos.erase(static_cast<int>(s.effect_id));
                    if (static_cast<int>(s.effect_id) == sonando) {
                        sonando = -1;
                        fijar({});
                    }
                    s.retval = 0;
                    ::ioctl(fd_, UI_END_FF_ERASE, &s);
                } else if (e.type == EV_FF && e.code < FF_GAIN) {
                    // The value is a play count, and zero means stop. A new start replaces the
                    // effect being followed; stopping an older one changes nothing.
                    if (e.value > 0) {
                        sonando = e.code;
                        fijar(efectos.contains(sonando) ? efectos[sonando] : Vibracion{});
                    } else if (e.code == sonando) {
                        sonando = -1;
                        fijar({});
                    }
                }
            }
        }
    }

    // Both motors share one atomic value, so a reader never gets one old and one new: 192 and 64
    // are stored as 0xC040.
    void fijar(Vibracion v) { vibracion_.store(static_cast<std::uint16_t>(v.grande << 8 | v.pequeno)); }

    int fd_;
    int despertar_;
    std::mutex escritura_;
    std::atomic<std::uint16_t> vibracion_{0};
    // Declared last because members are built in order: the thread must not start before
    // vibracion_ and the descriptors are set.
    std::thread hilo_;
};

class BusUinput final : public BusMandos {
public:
    bool disponible() override {
        const int fd = ::open(kDispositivo, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }

    nucleo::Resultado<std::unique_ptr<MandoVirtual>> enchufar() override {
        const int fd = ::open(kDispositivo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nucleo::fallo(error_sistema(kDispositivo));
        auto cerrar = [&](const char* que) {
            // The text is built before the close, which could overwrite errno.
            auto texto = error_sistema(que);
            ::close(fd);
            return nucleo::fallo(texto);
        };
        bool bien = ::ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ::ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0 &&
                    ::ioctl(fd, UI_SET_EVBIT, EV_FF) == 0 && ::ioctl(fd, UI_SET_FFBIT, FF_RUMBLE) == 0;
        for (const auto& t : kTeclas) bien = bien && ::ioctl(fd, UI_SET_KEYBIT, t.codigo) == 0;
        for (int c : {ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_Z, ABS_RZ, ABS_HAT0X, ABS_HAT0Y})
            bien = bien && ::ioctl(fd, UI_SET_ABSBIT, c) == 0;
        bien = bien && eje(fd, ABS_X, -32768, 32767, 128) && eje(fd, ABS_Y, -32768, 32767, 128) &&
               eje(fd, ABS_RX, -32768, 32767, 128) && eje(fd, ABS_RY, -32768, 32767, 128) && eje(fd, ABS_Z, 0, 255, 0) &&
               eje(fd, ABS_RZ, 0, 255, 0) && eje(fd, ABS_HAT0X, -1, 1, 0) && eje(fd, ABS_HAT0Y, -1, 1, 0);
        if (!bien) return cerrar("uinput");
        uinput_setup s{};
        s.id.bustype = BUS_USB;
        s.id.vendor = 0x045E;
        s.id.product = 0x028E;
        s.id.version = 0x0114;
        s.ff_effects_max = kEfectos;
        // The structure starts zeroed, so leaving out the last byte keeps the name terminated.
        std::strncpy(s.name, "Microsoft X-Box 360 pad", UINPUT_MAX_NAME_SIZE - 1);
        if (::ioctl(fd, UI_DEV_SETUP, &s) != 0 || ::ioctl(fd, UI_DEV_CREATE) != 0) return cerrar("uinput");
        const int despertar = ::eventfd(0, EFD_CLOEXEC);
        // The device already exists at this point, so it is destroyed before the descriptor is
        // closed.
        if (despertar < 0) {
            ::ioctl(fd, UI_DEV_DESTROY);
            return cerrar("eventfd");
        }
        // From here the pad owns both descriptors, and its destructor releases them.
        return std::unique_ptr<MandoVirtual>(std::make_unique<PadUinput>(fd, despertar));
    }
};

constinit Instancia<BusMandos> instancia_bus([] { return std::shared_ptr<BusMandos>(std::make_shared<BusUinput>()); });

}  // namespace

std::shared_ptr<BusMandos> bus_mandos() { return instancia_bus.obtener(); }
void fijar_bus_mandos(std::shared_ptr<BusMandos> b) { instancia_bus.fijar(std::move(b)); }

}  // namespace plataforma
