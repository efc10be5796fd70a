#include "fps/captura.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "nucleo/reloj.hpp"

extern char** environ;

namespace fps {

namespace {

// Waits up to `limite` for the child; true once it has been reaped.
bool recoger(pid_t pid, std::chrono::milliseconds limite) {
    const auto hasta = std::chrono::steady_clock::now() + limite;
    for (;;) {
        pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= hasta) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

nucleo::Resultado<std::shared_ptr<CapturaEnMarcha>> CapturaEnMarcha::iniciar(Piezas p) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return nucleo::fallo(std::string("pipe: ") + std::strerror(errno));
    std::vector<std::string> textos;
    textos.push_back(p.herramienta.string());
    textos.insert(textos.end(), p.argumentos.begin(), p.argumentos.end());
    std::vector<char*> argv;
    for (auto& t : textos) argv.push_back(t.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int e = ::posix_spawn(&pid, textos[0].c_str(), &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    ::close(tubo[1]);
    if (e != 0) {
        ::close(tubo[0]);
        return nucleo::fallo("the capture tool did not start: " + std::string(std::strerror(e)));
    }

    std::shared_ptr<CapturaEnMarcha> c(new CapturaEnMarcha(std::move(p)));
    c->hijo_ = pid;
    c->desde_ = nucleo::reloj::segundos_utc();
    c->lectura_ = tubo[0];
    CapturaEnMarcha* yo = c.get();
    c->presentmon_ = std::jthread([yo] {
        ::pthread_setname_np(::pthread_self(), "presentmon");
        leer_csv(yo->lectura_, yo->tabla_, *yo->piezas_.entorno);
    });
    c->memoria_ = std::jthread([yo](std::stop_token parada) {
        ::pthread_setname_np(::pthread_self(), "memoria");
        muestrear_memoria(yo->en_marcha_, yo->registro_, *yo->piezas_.memoria, *yo->piezas_.sensores, parada);
    });
    return c;
}

void CapturaEnMarcha::parar() {
    std::lock_guard g(parada_);
    en_marcha_ = false;
    if (memoria_.joinable()) {
        memoria_.request_stop();
        memoria_.join();
    }
    if (hijo_ > 0) {
        ::kill(hijo_, SIGTERM);
        if (!recoger(hijo_, std::chrono::seconds(3))) {
            ::kill(hijo_, SIGKILL);
            recoger(hijo_, std::chrono::seconds(3));
        }
        hijo_ = -1;
    }
    // The tool's end closes the pipe, which ends the reader.
    if (presentmon_.joinable()) presentmon_.join();
    if (lectura_ >= 0) {
        ::close(lectura_);
        lectura_ = -1;
    }
}

CapturaEnMarcha::~CapturaEnMarcha() { parar(); }

Muestras CapturaEnMarcha::muestras() {
    std::lock_guard g(registro_.cerrojo);
    return registro_.m;
}

}  // namespace fps
