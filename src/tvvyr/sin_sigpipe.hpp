#pragma once
// A peer that went away must not end the process with SIGPIPE on this thread's write: the write
// fails instead, and a SIGPIPE it raised is taken back before the mask is restored. For writes that
// take no MSG_NOSIGNAL: TLS through OpenSSL, and sendfile.
#include <pthread.h>
#include <signal.h>

namespace tvvyr {

class SinSigpipe {
public:
    SinSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pendientes;
        sigpending(&pendientes);
        ya_pendiente_ = sigismember(&pendientes, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previa_);
    }
    ~SinSigpipe() {
        sigset_t pendientes;
        sigpending(&pendientes);
        if (!ya_pendiente_ && sigismember(&pendientes, SIGPIPE) == 1) {
            timespec cero{0, 0};
            sigtimedwait(&pipe_, nullptr, &cero);
        }
        pthread_sigmask(SIG_SETMASK, &previa_, nullptr);
    }
    SinSigpipe(const SinSigpipe&) = delete;
    SinSigpipe& operator=(const SinSigpipe&) = delete;

private:
    sigset_t pipe_{}, previa_{};
    bool ya_pendiente_ = false;
};

}  // namespace tvvyr
