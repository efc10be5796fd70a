// One whole contribution pass over the 500-game fixture (300 save folders added by hand), sent to
// a loopback https fake so that no network is involved, beside the same pass's envelope made into
// its text alone and beside posting that text to the same fake alone: what the pass spends on
// walking the library and its folders, over what the envelope and the loopback round trip cost.
//
//   build/perf/perf_pasada --benchmark_filter=.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/core.h>

#include "apoyo/juegos_con_lugares.hpp"
#include "apoyo/servidor_https.hpp"
#include "contribuir/pasada.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "plataforma/confianza.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;

fs::path base() {
    static fs::path b = fs::temp_directory_path() / fmt::format("kestrun_perf_pasada_{}", ::getpid());
    return b;
}

struct Banco {
    perf::JuegosConLugares fijo = perf::juegos_con_lugares(base());
    plataforma::prueba::AutoridadDePrueba autoridad{prueba_tls::autoridad().pem};
    apoyo::ServidorHttps web;
    std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>();

    Banco() {
        ::setenv("KESTRUN_CONTRIBUCIONES_HOSTS", "localhost", 1);
        ::setenv("KESTRUN_CONTRIBUCIONES_SITIO", web.url("/servidor.json").c_str(), 1);
        web.poner("GET", "/servidor.json", {200, R"({"url":")" + web.url("/exec") + R"(","hardware":true,"partidas":true,"bench":true})"});
        web.poner("POST", "/exec", {200, R"({"ok":true})"});
        *envio->remoto.bloquear() = Json{{"envios", {{"supabase", false}}}};
        fijo.vecinos.envio = envio;
        fijo.vecinos.version = "26.12.0";
    }
    // Nothing remembered as sent: every pass finds the same records new.
    void olvidar() {
        auto a = supabase::ajustes(*envio);
        a.activado = true;
        a.formato = contribuir::kFormatoEnvio;
        a.huellas.clear();
        a.ultimo_intento = 0;
        (void)supabase::guardar_ajustes(*envio, a);
        web.olvidar();
    }
    std::string ultimo_sobre() {
        for (const auto& p : web.peticiones())
            if (p.metodo == "POST") return p.cuerpo;
        return {};
    }
};

Banco& banco() {
    static Banco b;
    return b;
}

void BM_pasada_completa(benchmark::State& estado) {
    auto& b = banco();
    std::size_t bytes = 0, lugares = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        b.olvidar();
        estado.ResumeTiming();
        const auto r = contribuir::enviar_contribuciones(b.fijo.vecinos, b.fijo.juegos, true);
        if (r != "enviado") {
            estado.SkipWithError(("pass: " + r).c_str());
            break;
        }
        const auto texto = b.ultimo_sobre();
        bytes = texto.size();
        lugares = 0;
        const Json sobre = *nucleo::json::analizar(texto);
        for (const auto& g : sobre.at("games"))
            if (g.contains("save_paths")) lugares += g.at("save_paths").size();
    }
    estado.counters["sobre_bytes"] = static_cast<double>(bytes);
    // The size limit may have halved the lists: how many of the 300 places went.
    estado.counters["lugares"] = static_cast<double>(lugares);
}
BENCHMARK(BM_pasada_completa)->Unit(benchmark::kMillisecond)->Iterations(5);

// The text of the envelope one pass sends; empty when the pass sent none.
std::string sobre_de_una_pasada() {
    auto& b = banco();
    b.olvidar();
    if (contribuir::enviar_contribuciones(b.fijo.vecinos, b.fijo.juegos, true) != "enviado") return {};
    return b.ultimo_sobre();
}

// The envelope the pass sent, made into its text again: the serialisation alone.
void BM_solo_serializar_el_sobre(benchmark::State& estado) {
    const std::string enviado = sobre_de_una_pasada();
    if (enviado.empty()) {
        estado.SkipWithError("pass");
        return;
    }
    const Json sobre = *nucleo::json::analizar(enviado);
    std::size_t bytes = 0;
    for (auto _ : estado) {
        auto texto = nucleo::json::escribir(sobre);
        bytes = texto.size();
        benchmark::DoNotOptimize(texto);
    }
    estado.counters["sobre_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_solo_serializar_el_sobre)->Unit(benchmark::kMillisecond);

// That text posted to the same loopback fake over https, one connection each, as the pass posts it.
void BM_solo_enviar_el_sobre(benchmark::State& estado) {
    auto& b = banco();
    const std::string texto = sobre_de_una_pasada();
    if (texto.empty()) {
        estado.SkipWithError("pass");
        return;
    }
    for (auto _ : estado) {
        nucleo::http::Peticion p;
        p.metodo = "POST";
        p.url = b.web.url("/exec");
        p.cuerpo = texto;
        p.cabeceras = {{"Content-Type", "application/json"}};
        p.autoridades = std::string(plataforma::confianza::autoridades()->pem());
        auto r = nucleo::http::enviar(p);
        if (!r || r->estado != 200) {
            estado.SkipWithError("post");
            break;
        }
    }
}
BENCHMARK(BM_solo_enviar_el_sobre)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(base(), ec);
    return 0;
}
