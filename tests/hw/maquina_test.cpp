#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "hw/actualizar.hpp"
#include "hw/maquina.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path guion(const apoyo::CarpetaTemporal& tmp, const std::string& nombre, const std::string& cuerpo) {
    fs::path p = tmp / nombre;
    apoyo::escribir(p, "#!/bin/sh\n" + cuerpo + "\n");
    ::chmod(p.c_str(), 0755);
    return p;
}

TEST(NvidiaSmi, potencia_desde_un_nvidia_smi_falso) {
    apoyo::CarpetaTemporal tmp;
    fs::path args = tmp / "argumentos";
    struct Caso {
        std::string cuerpo;
        std::optional<std::uint32_t> esperado;
    } casos[] = {
        {"printf '%s|%s' \"$1\" \"$2\" > '" + args.string() + "'\necho '450.00, 450.00'", 450u},
        {"printf '[N/A], 450.00\\r\\n'", 450u},
        {"echo '0, 0'", std::nullopt},
        {"echo 'NVIDIA-SMI has failed' >&2\nexit 9", std::nullopt},
        // Hangs: killed at the bound, with what it printed thrown away.
        {"echo '300.00, 300.00'\nexec sleep 30", std::nullopt},
    };
    for (const auto& c : casos) {
        auto m = hw::maquina_del_sistema({guion(tmp, "nvidia-smi", c.cuerpo), 300ms, tmp / "nada"});
        auto antes = std::chrono::steady_clock::now();
        EXPECT_EQ(m->potencia_nvidia(), c.esperado) << c.cuerpo;
        EXPECT_LT(std::chrono::steady_clock::now() - antes, 20s) << c.cuerpo;
    }
    EXPECT_EQ(apoyo::leer(args), "--query-gpu=power.default_limit,power.limit|--format=csv,noheader,nounits");
}

TEST(NvidiaSmi, nunca_por_nombre_ni_si_falta) {
    apoyo::CarpetaTemporal tmp;
    EXPECT_EQ(hw::maquina_del_sistema({"nvidia-smi", 300ms, tmp / "nada"})->potencia_nvidia(), std::nullopt);
    EXPECT_EQ(hw::maquina_del_sistema({tmp / "no-existe", 300ms, tmp / "nada"})->potencia_nvidia(), std::nullopt);
}

TEST(Tienda, dentro_de_un_paquete_aislado) {
    apoyo::CarpetaTemporal tmp;
    EXPECT_FALSE(hw::maquina_del_sistema({"/x", 1ms, tmp / ".flatpak-info"})->tienda());
    apoyo::escribir(tmp / ".flatpak-info", "[Application]\n");
    EXPECT_TRUE(hw::maquina_del_sistema({"/x", 1ms, tmp / ".flatpak-info"})->tienda());
}

TEST(Actualizar, unir_listas) {
    struct Caso {
        const char* a;
        const char* b;
        const char* esperado;
    } casos[] = {{"A + B", "B + C", "A + B + C"},
                 {"A + B + C + D", "E + F + G + H", "A + B + C + D + E + F"},
                 {" A +  + Generic USB Hub", "", "A"},
                 {"", "", ""}};
    for (const auto& c : casos) EXPECT_EQ(hw::unir_listas(c.a, c.b), c.esperado) << c.a << " | " << c.b;
}

}  // namespace

namespace {

class MaquinaDeConsulta final : public hw::Maquina {
public:
    explicit MaquinaDeConsulta(Json c) : c_(std::move(c)) {}
    Json consulta_sistema() override { return c_; }
    std::optional<std::uint32_t> potencia_nvidia() override { return std::nullopt; }
    bool tienda() override { return false; }

private:
    Json c_;
};

TEST(Actualizar, conserva_la_prueba_de_red_mandos_y_cascos_anteriores) {
    plataforma::prueba::Maquina maquina;
    {
        auto g = hw::bloquear_hw();
        hw::Hw viejo;
        viejo.cpu_modelo = "Viejo";
        viejo.red_bajada_mbps = 300.5f;
        viejo.red_ping_ms = 12;
        viejo.red_fecha = 1700000000;
        viejo.mandos = "Sony DualSense + Microsoft Xbox Series X|S";
        viejo.cascos = "WH-1000XM4";
        *g = viejo;
    }
    auto c = Json::parse(R"({"cpu": {"nombre": "Intel(R) Core(TM) i5-12400F"},
        "mandos": [{"id": "HID\\VID_045E&PID_0B12\\1", "nombre": "x"}],
        "cascos": [{"id": "BTHENUM\\{0000110B-0}_1", "nombre": "AirPods Pro"}]})");
    hw::actualizar(std::make_shared<MaquinaDeConsulta>(c));
    auto h = hw::leer_hw();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->cpu_modelo, "Intel Core i5-12400F");
    EXPECT_EQ(h->red_bajada_mbps, 300.5f);
    EXPECT_EQ(h->red_ping_ms, 12.0f);
    EXPECT_EQ(h->red_fecha, 1700000000u);
    EXPECT_EQ(h->mandos, "Microsoft Xbox Series X|S + Sony DualSense");
    EXPECT_EQ(h->cascos, "Apple AirPods Pro + Sony WH-1000XM4");
    auto escrito = hw::registro_hw(*nucleo::json::analizar(apoyo::leer(*hw::ruta_hw())));
    ASSERT_TRUE(escrito);
    EXPECT_EQ(hw::texto_hw(*escrito), hw::texto_hw(*h));

    // A scan that gives nothing leaves the profile and its file as they were.
    hw::actualizar(std::make_shared<MaquinaDeConsulta>(Json::object()));
    EXPECT_EQ(hw::leer_hw()->cpu_modelo, "Intel Core i5-12400F");
}

}  // namespace
