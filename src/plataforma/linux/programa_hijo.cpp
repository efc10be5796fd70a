/*
 * Starts a program from an already open descriptor with its standard output on a pipe, and later
 * stops and reaps it. The child reports a failed exec through a second pipe, so iniciar returns
 * either a started child or the reason there is none. The object built on success takes the pid
 * and the read end of the output pipe; the destructor calls terminar, which signals and reaps
 * through that pid.
 */
#include "plataforma/programa_hijo.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace plataforma {

namespace {

// Waits up to `limite` for the child; true once it has been reaped.
bool recoger(pid_t pid, std::chrono::milliseconds limite) {
    const auto hasta = std::chrono::steady_clock::now() + limite;
    for (;;) {
        pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        // An error other than EINTR, such as ECHILD, also ends the wait, as there is no child left
        // to collect.
        if (r == pid || (r < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= hasta) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

nucleo::Resultado<std::unique_ptr<ProgramaHijo>> ProgramaHijo::iniciar(const nucleo::Descriptor& programa,
                                                                       const std::filesystem::path& nombre,
                                                                       const std::vector<std::string>& argumentos) {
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
    textos.push_back(nombre.string());
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    // Pointers are taken once textos is full, since growing it would move the strings. It is built
    // before the fork because allocating in the child could hang on a lock another thread held.
    for (auto& t : textos) argv.push_back(t.data());
    argv.push_back(nullptr);

    // The child makes system calls only.
    const int fd = programa.get();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // dup2 clears close-on-exec on the copy, so standard output survives the exec while both
        // pipes' own descriptors close.
        if (::dup2(tubo[1], STDOUT_FILENO) >= 0) ::syscall(SYS_execveat, fd, "", argv.data(), environ, AT_EMPTY_PATH);
        const int e = errno;
        [[maybe_unused]] auto n = ::write(aviso[1], &e, sizeof e);
        ::_exit(127);
    }
    // Saved before the closes, which may overwrite errno.
    const int error_fork = errno;
    ::close(tubo[1]);
    ::close(aviso[1]);
    int e = pid < 0 ? error_fork : 0;
    if (pid > 0) {
        ssize_t n;
        do n = ::read(aviso[0], &e, sizeof e);
        while (n < 0 && errno == EINTR);
        // A successful exec closes the write end, so read returns 0 and e is cleared.
        if (n != static_cast<ssize_t>(sizeof e)) e = 0;
        // The child is already exiting with 127; reaping it here leaves no zombie.
        if (e != 0) ::waitpid(pid, nullptr, 0);
    }
    ::close(aviso[0]);
    if (e != 0) {
        ::close(tubo[0]);
        return nucleo::fallo(std::strerror(e));
    }
    return std::unique_ptr<ProgramaHijo>(new ProgramaHijo(pid, tubo[0]));
}

void ProgramaHijo::terminar(std::chrono::milliseconds gracia) {
    // Makes a repeated call harmless: kill with -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!recoger(pid_, gracia)) {
        ::kill(pid_, SIGKILL);
        recoger(pid_, gracia);
    }
    pid_ = -1;
}

ProgramaHijo::~ProgramaHijo() { terminar(); }

void nombrar_hilo(const char* nombre) {
    char corto[16] = {};
    // Linux limits a thread name to 15 bytes plus the terminator and rejects longer ones, so the
    // name is cut and the zeroed last byte ends it.
    std::strncpy(corto, nombre, sizeof corto - 1);
    ::pthread_setname_np(::pthread_self(), corto);
}

}  // namespace plataforma
