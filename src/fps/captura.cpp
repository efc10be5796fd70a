#include "fps/captura.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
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
    // Tells the parent why the start failed; closed unwritten by a start that worked.
    int aviso[2];
    if (::pipe2(aviso, O_CLOEXEC) != 0) {
        ::close(tubo[0]);
        ::close(tubo[1]);
        return nucleo::fallo(std::string("pipe: ") + std::strerror(errno));
    }
    std::vector<std::string> textos;
    textos.push_back(p.herramienta.string());
    textos.insert(textos.end(), p.argumentos.begin(), p.argumentos.end());
    std::vector<char*> argv;
    for (auto& t : textos) argv.push_back(t.data());
    argv.push_back(nullptr);

    // The program runs from the descriptor that was checked, never from its path: a file renamed
    // over the path after the check is not what starts. The child makes system calls only.
    const int programa = p.programa.get();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::dup2(tubo[1], STDOUT_FILENO) >= 0)
            ::syscall(SYS_execveat, programa, "", argv.data(), environ, AT_EMPTY_PATH);
        const int e = errno;
        [[maybe_unused]] auto n = ::write(aviso[1], &e, sizeof e);
        ::_exit(127);
    }
    const int error_fork = errno;
    ::close(tubo[1]);
    ::close(aviso[1]);
    int e = pid < 0 ? error_fork : 0;
    if (pid > 0) {
        ssize_t n;
        do n = ::read(aviso[0], &e, sizeof e);
        while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(sizeof e)) e = 0;
        if (e != 0) ::waitpid(pid, nullptr, 0);
    }
    ::close(aviso[0]);
    if (e != 0) {
        ::close(tubo[0]);
        return nucleo::fallo("the capture tool did not start: " + std::string(std::strerror(e)));
    }
    p.programa.cerrar();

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
