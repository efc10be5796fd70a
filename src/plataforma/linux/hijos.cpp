#include "plataforma/hijos.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "plataforma/instancia.hpp"

extern char** environ;

namespace plataforma {

namespace {

class HijoLinux final : public Hijo {
public:
    HijoLinux(pid_t pid, int salida) : pid_(pid), salida_(salida) {}
    std::uint32_t pid() const override { return static_cast<std::uint32_t>(pid_); }
    ~HijoLinux() override {
        // A child nobody ended would be left behind as a zombie or keep running.
        if (!recogido_) {
            matar();
            esperar();
        }
    }

    nucleo::Descriptor tomar_salida() override { return std::move(salida_); }

    Estado estado() override {
        if (recogido_) return Estado::acabado;
        pid_t r;
        do r = ::waitpid(pid_, nullptr, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid_) {
            recogido_ = true;
            return Estado::acabado;
        }
        return r == 0 ? Estado::vivo : Estado::error;
    }

    void matar() override {
        if (!recogido_) ::kill(pid_, SIGKILL);
    }

    void esperar() override {
        if (recogido_) return;
        pid_t r;
        do r = ::waitpid(pid_, nullptr, 0);
        while (r < 0 && errno == EINTR);
        recogido_ = true;
    }

private:
    pid_t pid_;
    nucleo::Descriptor salida_;
    bool recogido_ = false;
};

class HijosLinux final : public Hijos {
public:
    HijosLinux(std::filesystem::path programa, std::vector<std::string> entorno)
        : programa_(std::move(programa)), entorno_(std::move(entorno)) {}

    nucleo::Resultado<std::unique_ptr<Hijo>> iniciar(const std::vector<std::string>& argumentos) override {
        // Resolved here, not in the child: the path it names is the one started.
        std::error_code e;
        std::filesystem::path programa = programa_ == "/proc/self/exe" ? std::filesystem::read_symlink(programa_, e)
                                                                        : programa_;
        if (e) return nucleo::fallo(e.message());

        std::vector<std::string> textos{programa.string()};
        textos.insert(textos.end(), argumentos.begin(), argumentos.end());
        std::vector<char*> argv;
        for (auto& t : textos) argv.push_back(t.data());
        argv.push_back(nullptr);

        std::vector<std::string> variables;
        for (char** v = environ; v && *v; ++v) {
            const std::string_view s(*v);
            bool tapada = false;
            for (const auto& n : entorno_)
                tapada = tapada || s.substr(0, s.find('=') + 1) == std::string_view(n).substr(0, n.find('=') + 1);
            if (!tapada) variables.emplace_back(s);
        }
        variables.insert(variables.end(), entorno_.begin(), entorno_.end());
        std::vector<char*> envp;
        for (auto& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);

        int tubo[2];
        if (::pipe2(tubo, O_CLOEXEC) != 0) return nucleo::fallo(std::strerror(errno));
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int r = ::posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acciones);
        ::close(tubo[1]);
        if (r != 0) {
            ::close(tubo[0]);
            return nucleo::fallo(std::strerror(r));
        }
        return std::unique_ptr<Hijo>(std::make_unique<HijoLinux>(pid, tubo[0]));
    }

private:
    std::filesystem::path programa_;
    std::vector<std::string> entorno_;
};

constinit Instancia<Hijos> instancia_hijos([]() -> std::shared_ptr<Hijos> { return hijos_linux(programa_hijos()); });

}  // namespace

std::shared_ptr<Hijos> hijos_linux(std::filesystem::path programa, std::vector<std::string> entorno) {
    return std::make_shared<HijosLinux>(std::move(programa), std::move(entorno));
}

std::filesystem::path programa_hijos(const std::filesystem::path& ejecutable) {
    std::error_code ec;
    const auto real = std::filesystem::canonical(ejecutable, ec);
    if (ec) return ejecutable;
    const auto propio = real.parent_path() / "kestrun-gpu";
    if (std::filesystem::is_regular_file(propio, ec) && ::access(propio.c_str(), X_OK) == 0) return propio;
    return ejecutable;
}

std::shared_ptr<Hijos> hijos() { return instancia_hijos.obtener(); }
void fijar_hijos(std::shared_ptr<Hijos> h) { instancia_hijos.fijar(std::move(h)); }

}  // namespace plataforma
