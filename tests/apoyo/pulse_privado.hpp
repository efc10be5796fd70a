#pragma once
// A private PulseAudio server for one test: its own folder, socket and modules (a null output
// "nulo" and a pipe microphone "micro" fed through a FIFO), started in the foreground without
// any configuration of the machine, and PULSE_SERVER pointing at it while the object lives.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/temporal.hpp"
#include "plataforma/sonido.hpp"

extern char** environ;

namespace apoyo {

// Starts a program found on PATH with the process's environment; its pid, or -1.
inline pid_t lanzar_programa(const std::vector<std::string>& args, const std::string& salida = "/dev/null") {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&acciones, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&acciones);
    return pid;
}

// Its exit code, or -1 when it did not end normally.
inline int esperar_programa(pid_t pid) {
    int estado = 0;
    if (waitpid(pid, &estado, 0) != pid) return -1;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

inline int correr_programa(const std::vector<std::string>& args, const std::string& salida = "/dev/null") {
    const pid_t pid = lanzar_programa(args, salida);
    return pid < 0 ? -1 : esperar_programa(pid);
}

class ServidorPulse {
public:
    ServidorPulse() {
        const auto d = carpeta_.ruta().string();
        if (const char* antes = std::getenv("PULSE_SERVER")) antes_ = antes;
        std::filesystem::create_directories(carpeta_.ruta() / "run");
        const std::vector<std::string> args = {
            // Off any session bus: two servers on one bus fight over its name, and the second quits.
            "env", "-u", "DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS", "HOME=" + d, "XDG_RUNTIME_DIR=" + d + "/run", "PULSE_RUNTIME_PATH=" + d + "/run",
            "PULSE_STATE_PATH=" + d + "/estado", "XDG_CONFIG_HOME=" + d + "/config",
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
            "--high-priority=no", "--log-target=stderr",
            "-L", "module-native-protocol-unix socket=" + d + "/nativo auth-anonymous=1",
            "-L", "module-null-sink sink_name=nulo rate=48000 channels=2",
            "-L", "module-pipe-source source_name=micro file=" + d + "/micro.fifo format=s16le rate=48000 channels=2"};
        pid_ = lanzar_programa(args, d + "/servidor.log");
        if (pid_ < 0) {
            error_ = "pulseaudio could not be started (is the Debian package installed?)";
            return;
        }
        setenv("PULSE_SERVER", ("unix:" + d + "/nativo").c_str(), 1);
        auto sonido = plataforma::sonido_pulse();
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limite) {
            if (sonido->entradas()) {
                listo_ = true;
                return;
            }
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        error_ = "the private PulseAudio server did not answer; its log: " + leer(carpeta_.ruta() / "servidor.log");
    }
    ~ServidorPulse() {
        parar();
        if (antes_) setenv("PULSE_SERVER", antes_->c_str(), 1);
        else unsetenv("PULSE_SERVER");
    }
    ServidorPulse(const ServidorPulse&) = delete;
    ServidorPulse& operator=(const ServidorPulse&) = delete;

    // The server goes away; PULSE_SERVER still names it until the object goes.
    void parar() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    bool listo() const { return listo_; }
    const std::string& error() const { return error_; }
    std::filesystem::path fifo_micro() const { return carpeta_.ruta() / "micro.fifo"; }
    const std::filesystem::path& carpeta() const { return carpeta_.ruta(); }

private:
    CarpetaTemporal carpeta_;
    pid_t pid_ = -1;
    bool listo_ = false;
    std::string error_;
    std::optional<std::string> antes_;
};

}  // namespace apoyo
