/*
 * Makes minisign keys and signatures by running the real tool as a child process. The constructor
 * generates the pair in the temporary folder and keeps the public text in memory; each signing
 * call writes its data to a new file there, runs the tool with the stored secret key and reads
 * back the signature. A failed run is recorded as a non-fatal test failure, so execution continues
 * to the read.
 */
#include "apoyo/firmas.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace apoyo {

namespace {

// The tool straight through exec (no shell), input from /dev/null so it never waits for a password.
bool ejecutar(std::vector<std::string> argumentos) {
    // These pointers refer to the strings inside `argumentos`, which must stay unchanged until the
    // spawn; exec needs the closing null.
    std::vector<char*> argv;
    for (auto& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int r = posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    if (r != 0) return false;
    int estado = 0;
    // A signal can interrupt the wait, so EINTR repeats it; leaving early would leave the child
    // unreaped.
    while (waitpid(pid, &estado, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

}  // namespace

ClavesMinisign::ClavesMinisign() {
    auto pub = carpeta_ / "clave.pub";
    auto sec = carpeta_ / "clave.sec";
    EXPECT_TRUE(ejecutar({"minisign", "-G", "-W", "-p", pub.string(), "-s", sec.string()}))
        << "minisign is needed (scripts/dependencias.sh installs it)";
    publica_ = leer(pub);
}

std::string ClavesMinisign::publica_base64() const { return base64(publica_); }

std::string ClavesMinisign::firmar(std::string_view datos, std::string_view comentario, bool legacy) const {
    // Shared by all instances, so repeated or concurrent calls get distinct file names: datos0,
    // then datos1.
    static std::atomic<int> contador{0};
    auto n = std::to_string(contador++);
    auto archivo = carpeta_ / ("datos" + n);
    auto firma = carpeta_ / ("datos" + n + ".minisig");
    escribir(archivo, datos);
    std::vector<std::string> args{"minisign", "-S", "-s", (carpeta_ / "clave.sec").string(), "-m", archivo.string(),
                                  "-x", firma.string(), "-t", std::string(comentario)};
    if (legacy) args.push_back("-l");
    EXPECT_TRUE(ejecutar(args)) << "minisign could not sign";
    return leer(firma);
}

std::string base64(std::string_view datos) {
    // The macro's length includes the terminating zero: 3 bytes need 4 characters plus 1, so 5 are
    // reserved and 4 remain.
    std::string r(sodium_base64_ENCODED_LEN(datos.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(r.data(), r.size(), reinterpret_cast<const unsigned char*>(datos.data()), datos.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    r.resize(r.size() - 1);  // the terminating zero
    return r;
}

}  // namespace apoyo
