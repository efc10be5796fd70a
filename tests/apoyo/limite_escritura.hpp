#pragma once
// Files written by this process may not grow past `bytes` while a LimiteEscritura lives: a longer
// write fails as on a full disk (without the signal that would end the process), reading goes on.
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace apoyo {

class LimiteEscritura {
public:
    explicit LimiteEscritura(std::size_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &antes_);
        senal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = antes_;
        r.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteEscritura() {
        ::setrlimit(RLIMIT_FSIZE, &antes_);
        std::signal(SIGXFSZ, senal_);
    }
    LimiteEscritura(const LimiteEscritura&) = delete;
    LimiteEscritura& operator=(const LimiteEscritura&) = delete;

private:
    rlimit antes_{};
    void (*senal_)(int) = nullptr;
};

}  // namespace apoyo
