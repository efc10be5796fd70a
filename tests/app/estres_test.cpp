// The stress history commands through the real start-up, on a data folder holding a full
// history of 50 results, their CSV files, and the record of a test the PC never finished (its
// in-progress file), with hardware errors in the kernel's log since that test began.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estres_csv.hpp"
#include "bench/estres_historial.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/registro_eventos.hpp"
#include "plataforma/registro_kernel.hpp"
#include "puente/formas_comprobar.hpp"

// A named namespace: the area's tests are compiled together, and their helpers' names would meet.
namespace prueba_estres_arranque {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int64_t kArranque = 1000;  // the kernel booted this long before the fake clock's start

bench::Estres resultado(std::uint64_t fecha) {
    bench::Estres e;
    e.fecha = fecha;
    e.os = "linux";
    e.fin = "completa";
    e.minutos = 10;
    e.cpu = bench::Parte{0, 0, 1000, 1};
    for (std::uint64_t s = 0; s < 3; ++s) {
        bench::Punto p;
        p.s = s;
        p.ct = 70.26f + static_cast<float>(s);
        p.cu = 100.0f;
        e.curva.push_back(p);
    }
    e.sensores = {bench::Fila{"CPU", "Temperatura núcleo {n}", 3, "°C", 72.0f, 70.0f, 73.5f},
                  bench::Fila{"CPU, SoC", "Voltaje", std::nullopt, "V", 1.2f, 0.9f, 1.35f}};
    return e;
}

// Each CSV line's number of fields as Python's csv module reads them, "|" for the empty line.
std::string campos_en_python(const fs::path& archivo) {
    const std::string orden = "python3 -c 'import csv, sys\n"
                              "filas = list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")))\n"
                              "print(\" \".join(str(len(f)) if f else \"|\" for f in filas))' '" +
                              archivo.string() + "'";
    std::unique_ptr<FILE, decltype(&pclose)> p(popen(orden.c_str(), "r"), &pclose);
    if (!p) return "no python3";
    std::string r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p.get())) r += buf;
    return r;
}

class EstresArranque : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    apoyo::CarpetaTemporal tmp;
    fs::path kmsg = tmp / "kmsg";
    std::uint64_t ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    std::uint64_t colgada = ahora - 600;  // the test the PC hung in began 10 minutes ago
    std::optional<apoyo::AplicacionPrueba> a;

    // A kmsg record `s` seconds after the hung test's start.
    std::string linea(std::int64_t s, const char* mensaje) {
        const auto desde_arranque = kArranque - 600 + s;
        return "3,1," + std::to_string(desde_arranque * 1'000'000) + ",-;" + mensaje + "\n";
    }

    void SetUp() override {
        fs::create_directories(datos);
        std::vector<bench::Estres> lista;
        for (std::uint64_t i = 0; i < 50; ++i) lista.push_back(resultado(ahora - 3600 * (i + 1)));
        bench::estres::guardar_historial(lista);
        // The newest and the oldest have their CSV files; the others lost theirs.
        for (std::uint64_t f : {lista.front().fecha, lista.back().fecha})
            apoyo::escribir(*bench::estres::ruta_csv(f), bench::estres::csv_de_resultado(lista.front()));
        auto en_curso = resultado(colgada);
        en_curso.fin = "cuelgue";
        en_curso.segundos = 590;
        apoyo::escribir(datos / "estres_en_curso.json", bench::estres::escribir_resultado(en_curso));

        apoyo::escribir(kmsg, linea(-300, "mce: [Hardware Error]: Machine check events logged") +
                                  linea(-4, "mce: [Hardware Error]: Machine check events logged") +
                                  linea(100, "EDAC MC0: 1 CE memory read error on DIMM_A1") +
                                  linea(200, "amdgpu 0000:03:00.0: amdgpu: GPU reset begin!") +
                                  linea(200, "amdgpu 0000:03:00.0: amdgpu: GPU reset(1) succeeded!") +
                                  linea(300, "usb 1-1: new high-speed USB device number 2"));
        const auto arranque = maquina.reloj().ahora() - std::chrono::seconds(kArranque);
        plataforma::fijar_registro_eventos(plataforma::registro_kernel::de_archivo_kmsg(kmsg, arranque));
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
    void TearDown() override {
        a.reset();
        plataforma::fijar_registro_eventos(nullptr);
    }
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->despachar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        if (!r.exito) return Json();
        Json j = *nucleo::json::analizar(r.json);
        EXPECT_EQ(puente::formas::comprobar_respuesta(comando, j), std::vector<std::string>{}) << comando;
        return j;
    }
};

TEST_F(EstresArranque, historial_con_la_prueba_colgada_borrar_y_etiqueta) {
    const fs::path csv_mas_viejo = *bench::estres::ruta_csv(ahora - 3600 * 50);
    ASSERT_TRUE(fs::exists(csv_mas_viejo));

    Json lista = ok("estres_historial");
    ASSERT_EQ(lista.size(), 50u);
    EXPECT_EQ(lista[0]["fecha"], colgada);
    EXPECT_EQ(lista[0]["fin"], "cuelgue");
    EXPECT_EQ(lista[0]["segundos"], 590);
    EXPECT_EQ(lista[0]["curva"].size(), 3u);
    // Machine checks and memory errors since 5 s before its start, and the driver's reset.
    EXPECT_EQ(lista[0]["whea"], Json::parse(R"({"total":2,"procesador":1,"memoria":1,"pcie":0,"driver":1})"));
    EXPECT_EQ(lista[1]["fecha"], ahora - 3600);
    EXPECT_EQ(lista[49]["fecha"], ahora - 3600 * 49) << "the oldest made room";
    EXPECT_FALSE(fs::exists(csv_mas_viejo)) << "and its CSV went with it";
    EXPECT_FALSE(fs::exists(datos / "estres_en_curso.json"));
    EXPECT_EQ(ok("estres_historial"), lista) << "taken in once";

    lista = ok("estres_etiqueta", {{"fecha", ahora - 3600}, {"etiqueta", "  Torre nueva  "}});
    EXPECT_EQ(lista[1]["etiqueta"], "Torre nueva");
    lista = ok("estres_borrar", {{"fecha", ahora - 3600}});
    ASSERT_EQ(lista.size(), 49u);
    EXPECT_EQ(lista[1]["fecha"], ahora - 7200);
    EXPECT_FALSE(fs::exists(*bench::estres::ruta_csv(ahora - 3600)));
    EXPECT_EQ(ok("estres_historial"), lista);

    // Arguments are checked before anything is read or written.
    const std::string antes = apoyo::leer(datos / "estres.json");
    for (const Json& malo : {Json::object(), Json{{"fecha", -1}}, Json{{"fecha", "100"}}, Json{{"fecha", 1.5}}})
        EXPECT_FALSE(a->despachar("estres_borrar", malo).exito) << malo;
    EXPECT_FALSE(a->despachar("estres_etiqueta", {{"fecha", ahora - 7200}}).exito);
    EXPECT_EQ(apoyo::leer(datos / "estres.json"), antes);
}

TEST_F(EstresArranque, csv_al_sitio_que_elige_el_dialogo) {
    ok("estres_historial");
    // A test whose file is there: written as it is.
    const fs::path destino = maquina.ruta("C:\\Users\\jugador\\Documents\\estres.csv");
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(destino.string()));
    auto r = a->llamar("estres_csv", {{"fecha", ahora - 3600}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(Json::parse(r.json), destino.string());
    EXPECT_EQ(apoyo::leer(destino), apoyo::leer(*bench::estres::ruta_csv(ahora - 3600)));
    ASSERT_EQ(a->shell->dialogos.size(), 1u);
    const auto& d = a->shell->dialogos[0];
    EXPECT_TRUE(d.guardar);
    EXPECT_EQ(d.titulo, idioma::traducir("Guardar el CSV"));
    EXPECT_EQ(d.nombre, "estres-" + std::to_string(ahora - 3600) + ".csv");
    EXPECT_EQ(d.filtro, "CSV");
    EXPECT_EQ(d.extensiones, std::vector<std::string>{"csv"});

    // The hung test has no file: rebuilt from its record, and a spreadsheet reads it.
    const fs::path rehecho = maquina.ruta("C:\\Users\\jugador\\Documents\\colgada.csv");
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(rehecho.string()));
    r = a->llamar("estres_csv", {{"fecha", colgada}});
    ASSERT_TRUE(r.exito) << r.error;
    const std::string texto = apoyo::leer(rehecho);
    EXPECT_NE(texto.find("\n0,70.3,,,100.0,"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\nCPU  SoC," + idioma::traducir("Voltaje") + ",V,0.900,1.350,1.200\n"), std::string::npos)
        << texto;
    EXPECT_EQ(campos_en_python(rehecho), "14 14 14 14 | 6 6 6\n");
    EXPECT_TRUE(puente::formas::comprobar_respuesta("estres_csv", Json::parse(r.json)).empty());

    // The dialog closed: null, nothing written. A test with no data: refused.
    r = a->llamar("estres_csv", {{"fecha", colgada}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");
    EXPECT_TRUE(puente::formas::comprobar_respuesta("estres_csv", Json(nullptr)).empty());
    r = a->llamar("estres_csv", {{"fecha", 5}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, idioma::traducir("No hay datos de esa prueba"));
}

}  // namespace prueba_estres_arranque
