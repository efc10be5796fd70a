#pragma once
// A private X server for the tests of the X11 stand-ins: Xvfb started by the test, its display
// number read back once it accepts clients, stopped when the object goes; and a window manager on it.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "apoyo/hijo.hpp"

namespace apoyo_x11 {

inline bool hay_programa(const char* nombre) {
    std::string orden = std::string("command -v ") + nombre + " >/dev/null 2>&1";
    return std::system(orden.c_str()) == 0;
}

// The sockets this process holds open, by inode: how a test sees the X connections an owner keeps.
inline std::set<std::string> sockets_abiertos() {
    std::set<std::string> r;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return r;
    while (dirent* e = readdir(d)) {
        char destino[256];
        const std::string ruta = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = readlink(ruta.c_str(), destino, sizeof destino - 1);
        if (n <= 0) continue;
        const std::string s(destino, static_cast<std::size_t>(n));
        if (s.starts_with("socket:")) r.insert(s);
    }
    closedir(d);
    return r;
}

class Xvfb {
public:
    // `numero`: the display to take (to stand in for a server that restarted); none: a free one.
    // `con_randr`: Xtigervnc in its place, a server whose screen changes size through RandR
    // (`xrandr -s`) as a desktop's does; `tamano` is then one of its modes.
    explicit Xvfb(std::optional<int> numero = std::nullopt, const char* tamano = "320x240x24", bool con_randr = false) {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return;
        // The server writes its display number on this descriptor of its own.
        constexpr int kAviso = 9;
        const std::string programa = con_randr ? "Xtigervnc" : "Xvfb";
        std::vector<std::string> args = {programa};
        if (numero) args.push_back(":" + std::to_string(*numero));
        // An X server resets when its last client leaves, and drops the clients that connected
        // meanwhile: a test's short-lived probe (xwininfo, xdotool) leaving just as the program
        // under test connects would cut the program's connection.
        args.emplace_back("-noreset");
        if (con_randr) {
            const std::string t = tamano;
            const auto x2 = t.rfind('x');
            for (std::string a : {"-nolisten", "tcp", "-SecurityTypes", "None", "-rfbport", "-1", "-geometry"})
                args.push_back(a);
            args.push_back(t.substr(0, x2));
            args.emplace_back("-depth");
            args.push_back(t.substr(x2 + 1));
        } else {
            for (const char* a : {"-nolisten", "tcp", "-screen", "0"}) args.emplace_back(a);
            args.emplace_back(tamano);
        }
        args.emplace_back("-displayfd");
        args.push_back(std::to_string(kAviso));
        apoyo::Argv argv(args);
        pid_ = fork();
        if (pid_ == 0) {
            // Without O_CLOEXEC, for the server.
            if (p[1] == kAviso) fcntl(kAviso, F_SETFD, 0);
            else dup2(p[1], kAviso);
            int nulo = open("/dev/null", O_WRONLY);
            dup2(nulo, STDERR_FILENO);
            execvp(programa.c_str(), argv.get());
            _exit(127);
        }
        close(p[1]);
        std::string leido;
        pollfd pf{p[0], POLLIN, 0};
        char c = 0;
        // The server names its display once it listens; a loaded machine may take long to get there.
        while (::poll(&pf, 1, 60000) > 0 && read(p[0], &c, 1) == 1 && c != '\n') leido += c;
        close(p[0]);
        if (!leido.empty()) {
            numero_ = std::atoi(leido.c_str());
            nombre_ = ":" + leido;
        }
    }
    ~Xvfb() { parar(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& nombre() const { return nombre_; }
    int numero() const { return numero_; }
    void parar() {
        apoyo::terminar_hijo(pid_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int numero_ = -1;
    std::string nombre_;
};

// A server on a display far above the ones other servers take first (the lowest free one, or 99
// and up for xvfb-run), so that none of the tests running beside one that stops and starts it
// again on the same number takes it while it is free. Empty name when none started.
inline std::unique_ptr<Xvfb> xvfb_de_numero_alto() {
    std::mt19937 azar{std::random_device{}()};
    std::unique_ptr<Xvfb> x;
    for (int i = 0; i < 20 && (!x || x->nombre().empty()); ++i)
        x = std::make_unique<Xvfb>(std::uniform_int_distribution<int>(1000, 30000)(azar));
    return x;
}

// A window manager on a test's server: minimising, restoring and activating windows is its work.
class Openbox {
public:
    explicit Openbox(const std::string& pantalla) {
        apoyo::Entorno entorno({{"DISPLAY", pantalla}});
        const std::vector<std::string> args = {"openbox", "--sm-disable"};
        apoyo::Argv argv(args);
        pid_ = fork();
        if (pid_ == 0) {
            int nulo = open("/dev/null", O_WRONLY);
            dup2(nulo, STDOUT_FILENO);
            dup2(nulo, STDERR_FILENO);
            execvpe("openbox", argv.get(), entorno.get());
            _exit(127);
        }
    }
    ~Openbox() { apoyo::terminar_hijo(pid_); }
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

private:
    pid_t pid_ = -1;
};

// A real window of a child process: xev at `geometria` ("400x300+40+30"), the events it is sent
// written to `salida` ("ButtonPress event" for a click).
class Xev {
public:
    Xev(const std::string& pantalla, const std::string& geometria, const std::string& salida) {
        const std::vector<std::string> args = {"xev", "-display", pantalla, "-geometry", geometria, "-event", "button"};
        apoyo::Argv argv(args);
        const int fd = open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fd, STDOUT_FILENO);
            execvp("xev", argv.get());
            _exit(127);
        }
        close(fd);
    }
    ~Xev() { apoyo::terminar_hijo(pid_); }
    Xev(const Xev&) = delete;
    Xev& operator=(const Xev&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// xdotool's `orden` on the display; true when it succeeded. Bounded, so a window that went away
// cannot leave it waiting.
inline bool xdotool(const std::string& pantalla, const std::string& orden) {
    return std::system(("DISPLAY=" + pantalla + " timeout 20 xdotool " + orden + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace apoyo_x11
