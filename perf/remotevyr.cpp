// The phone remote's cost: 1000 signed status requests on one keep-alive connection, each answer's
// mark checked and its body opened as the phone does, beside nginx serving a static JSON of the
// same size from the same port range over the same kind of connection; and the key stream's cost
// per MiB beside OpenSSL's raw HMAC-SHA-256 over the same MiB. Goal: the round trip within 3 times
// nginx's wall time (each request here is also checked, signed and sealed). The key stream hashes
// two short messages per 32 bytes where the raw HMAC hashes the MiB once, so its floor is about
// eight times the raw cost; bodies are small (a few KiB, one preview picture a second).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "apoyo/conexion_cruda.hpp"
#include "apoyo/temporal.hpp"
#include "movil/sello.hpp"
#include "movil/servidor.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/proteccion.hpp"
#include "plataforma/prueba/entorno_variables.hpp"

namespace {

constexpr int kPeticiones = 1000;

std::string primera_linea(const std::string& r) { return r.substr(0, r.find("\r\n")); }

void BM_estado_sellado(benchmark::State& estado) {
    apoyo::CarpetaTemporal tmp;
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
        std::map<std::string, std::string>{{"APPDATA", (tmp / "roaming").string()}, {"LOCALAPPDATA", (tmp / "local").string()}}));
    plataforma::fijar_proteccion(plataforma::proteccion_con_clave(tmp / "clave"));
    movil::Estado e;
    e.opciones.primer_puerto = apoyo::puertos_libres(movil::kPuertos * 2);
    if (!movil::arrancar_web(e)) return estado.SkipWithError("no port");
    std::string codigo = movil::nuevo_codigo(e.vinculo, false);
    std::string pide = fmt::format(R"({{"prueba":"{}"}})", movil::prueba_de(codigo));
    if (movil::vincular(e.vinculo, "127.0.0.1", pide).estado != "200 OK") return estado.SkipWithError("no pairing");
    const std::string llave = movil::llave_de(codigo), id = movil::id_de(codigo);
    std::uint64_t n = 0;
    for (auto _ : estado) {
        apoyo::Conexion c(*movil::puerto(e));
        for (int i = 0; i < kPeticiones; ++i) {
            std::string ts = std::to_string(movil::ahora_ms()), nonce = fmt::format("{:016x}", n++);
            c.enviar(fmt::format("GET /api/estado HTTP/1.1\r\nHost: 127.0.0.1\r\nx-vornelle: {}.{}.{}.{}\r\n\r\n", id, ts, nonce,
                                 movil::marca_peticion(llave, "GET", "/api/estado", ts, nonce, "")));
            auto r = c.respuesta();
            if (!r || primera_linea(*r) != "HTTP/1.1 200 OK") return estado.SkipWithError("bad answer");
            auto p = r->find("\r\n\r\n");
            std::string cuerpo = r->substr(p + 4);
            auto marca = tvvyr::web::cabecera(r->substr(0, p + 2), "x-vornelle-r");
            if (!marca || !movil::iguales(*marca, movil::marca_respuesta(llave, nonce, "200 OK", cuerpo)))
                return estado.SkipWithError("bad mark");
            movil::flujo(llave, 'r', nonce, cuerpo);
            benchmark::DoNotOptimize(cuerpo);
        }
    }
    movil::parar_servidor(e);
    plataforma::fijar_proteccion(nullptr);
    plataforma::fijar_entorno(nullptr);
}
BENCHMARK(BM_estado_sellado)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_nginx_json(benchmark::State& estado) {
    apoyo::CarpetaTemporal tmp;
    std::uint16_t puerto = apoyo::puertos_libres(movil::kPuertos * 2) + movil::kPuertos;
    std::ofstream(tmp / "estado.json") << "{}";  // the status answer's size today
    std::ofstream(tmp / "nginx.conf") << fmt::format(
        "{2}worker_processes 1; daemon off; pid {0}/nginx.pid; error_log {0}/error.log;\n"
        "events {{ worker_connections 64; }}\n"
        "http {{ access_log off; keepalive_requests 1000000; keepalive_timeout 4;\n"
        "  server {{ listen 127.0.0.1:{1}; location = /api/estado {{ default_type application/json; add_header Cache-Control no-store;"
        " alias {0}/estado.json; }} }} }}\n",
        tmp.ruta().string(), puerto, ::geteuid() == 0 ? "user root; " : "");  // the workers read the private folder
    pid_t hijo = ::fork();
    if (hijo == 0) {
        ::execlp("nginx", "nginx", "-p", tmp.ruta().c_str(), "-c", (tmp / "nginx.conf").c_str(), nullptr);
        ::_exit(127);
    }
    bool listo = false;
    for (int i = 0; i < 500 && !listo; ++i) {
        apoyo::Conexion prueba(puerto);
        listo = prueba.conectada();
        if (!listo) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!listo) {
        ::kill(hijo, SIGTERM);
        ::waitpid(hijo, nullptr, 0);
        return estado.SkipWithError("nginx did not start");
    }
    for (auto _ : estado) {
        apoyo::Conexion c(puerto);
        for (int i = 0; i < kPeticiones; ++i) {
            c.enviar("GET /api/estado HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            auto r = c.respuesta();
            if (!r || primera_linea(*r) != "HTTP/1.1 200 OK") {
                estado.SkipWithError("bad answer");
                break;
            }
            benchmark::DoNotOptimize(r);
        }
    }
    ::kill(hijo, SIGTERM);
    ::waitpid(hijo, nullptr, 0);
}
BENCHMARK(BM_nginx_json)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_flujo_mib(benchmark::State& estado) {
    const std::string llave = movil::llave_de("00112233445566778899aabbccddeeff");
    std::string datos(1u << 20, 'a');
    for (auto _ : estado) {
        movil::flujo(llave, 'r', "0011223344556677", datos);
        benchmark::DoNotOptimize(datos.data());
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) * static_cast<std::int64_t>(datos.size()));
}
BENCHMARK(BM_flujo_mib)->Unit(benchmark::kMillisecond);

// The floor of the key stream: the same pads from one keyed pair of inner and outer digest states
// copied per 32-byte block (two block compressions a pad), written here apart from the stream.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void BM_suelo_flujo_estado_reusado_mib(benchmark::State& estado) {
    const std::string llave = movil::llave_de("00112233445566778899aabbccddeeff");
    const auto k = movil::hmac_sha256(llave, {movil::kPrefijo, "flujo"});
    unsigned char ip[64] = {}, op[64] = {};
    for (std::size_t i = 0; i < 64; ++i) {
        const unsigned char x = i < k.size() ? k[i] : 0;
        ip[i] = x ^ 0x36;
        op[i] = x ^ 0x5c;
    }
    SHA256_CTX dentro, fuera;
    SHA256_Init(&dentro);
    SHA256_Update(&dentro, ip, sizeof ip);
    SHA256_Init(&fuera);
    SHA256_Update(&fuera, op, sizeof op);
    std::string datos(1u << 20, 'a');
    const std::string prefijo = "r\n0011223344556677\n";
    unsigned char pad[32];
    for (auto _ : estado) {
        for (std::size_t i = 0, pos = 0; pos < datos.size(); ++i, pos += 32) {
            SHA256_CTX c = dentro;
            const auto numero = std::to_string(i);
            SHA256_Update(&c, prefijo.data(), prefijo.size());
            SHA256_Update(&c, numero.data(), numero.size());
            SHA256_Final(pad, &c);
            c = fuera;
            SHA256_Update(&c, pad, sizeof pad);
            SHA256_Final(pad, &c);
            const std::size_t n = std::min<std::size_t>(32, datos.size() - pos);
            for (std::size_t j = 0; j < n; ++j) datos[pos + j] = static_cast<char>(datos[pos + j] ^ pad[j]);
        }
        benchmark::DoNotOptimize(datos.data());
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) * static_cast<std::int64_t>(datos.size()));
}
#pragma GCC diagnostic pop
BENCHMARK(BM_suelo_flujo_estado_reusado_mib)->Unit(benchmark::kMillisecond);

// A preview picture as the phone page opens it: its side is perf/remotevyr_pagina.mjs in Chromium.
void BM_flujo_previa_300k(benchmark::State& estado) {
    const std::string llave = movil::llave_de("00112233445566778899aabbccddeeff");
    std::string datos(300 * 1024, 'a');
    for (auto _ : estado) {
        movil::flujo(llave, 'r', "0011223344556677", datos);
        benchmark::DoNotOptimize(datos.data());
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) * static_cast<std::int64_t>(datos.size()));
}
BENCHMARK(BM_flujo_previa_300k)->Unit(benchmark::kMillisecond);

void BM_hmac_openssl_mib(benchmark::State& estado) {
    const std::string llave = movil::llave_de("00112233445566778899aabbccddeeff");
    std::string datos(1u << 20, 'a');
    unsigned char salida[32];
    unsigned int largo = 0;
    for (auto _ : estado) {
        HMAC(EVP_sha256(), llave.data(), static_cast<int>(llave.size()), reinterpret_cast<const unsigned char*>(datos.data()),
             datos.size(), salida, &largo);
        benchmark::DoNotOptimize(salida);
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) * static_cast<std::int64_t>(datos.size()));
}
BENCHMARK(BM_hmac_openssl_mib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
