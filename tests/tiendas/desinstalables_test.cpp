/*
 * Checks how the uninstall entries are read from the two machine-wide views of the registry and
 * how long one reading is reused. The tests plant values through a Maquina and read them with
 * leer_desinstalables, which keeps its last result in the Estado passed to it. That shared state
 * is what the tests probe: two threads share one walk, eight seconds on the clock end its life,
 * and a different registry makes it void.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "apoyo/contexto.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/desinstalables.hpp"
#include "tiendas/estado.hpp"

using tiendas::EntradaDesinstalar;
using namespace std::chrono_literals;

namespace {

constexpr const char* k64 = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* k32 = "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Shows the first pair of each entry, which is DisplayName when there is one because the reader
// puts it first. An entry with no values gets a placeholder, so its place in the order can still
// be checked.
std::vector<std::string> nombres(const std::vector<EntradaDesinstalar>& v) {
    std::vector<std::string> r;
    for (const auto& e : v) r.push_back(e.empty() ? "(vacía)" : e.front().second);
    return r;
}

// The fixture's registry, counting the walks of the uninstall key (one per view).
class RegistroContado final : public plataforma::Registro {
public:
    // Keeps the registry it wraps alive. The caller fetches that registry before installing this
    // one; the other way round it would forward to itself.
    explicit RegistroContado(std::shared_ptr<plataforma::Registro> base) : base_(std::move(base)) {}
    // Atomic because two threads may read at once, and mutable because subclaves is const.
    mutable std::atomic<int> recorridos{0};

    bool existe(std::string_view r) const override { return base_->existe(r); }
    std::vector<std::string> subclaves(std::string_view r) const override {
        // Only the listing of the key itself counts. A subkey path such as ...\Uninstall\Uno ends
        // in its own name and does not match.
        if (r.ends_with("\\Uninstall")) ++recorridos;
        return base_->subclaves(r);
    }
    std::vector<plataforma::Valor> valores(std::string_view r) const override { return base_->valores(r); }
    int crear(std::string_view r) override { return base_->crear(r); }
    int escribir(std::string_view r, const plataforma::Valor& v) override { return base_->escribir(r, v); }
    int borrar_valor(std::string_view r, std::string_view n) override { return base_->borrar_valor(r, n); }
    int borrar_arbol(std::string_view r) override { return base_->borrar_arbol(r); }

private:
    std::shared_ptr<plataforma::Registro> base_;
};

}  // namespace

TEST(Desinstalables, dos_lecturas_a_la_vez_recorren_el_registro_una_sola_vez) {
    tiendas::Estado estado;
    prueba::Maquina m;
    m.registro(std::string(k64) + "\\Uno", "DisplayName", "Uno");
    m.registro(std::string(k32) + "\\Dos", "DisplayName", "Dos");
    auto contado = std::make_shared<RegistroContado>(plataforma::registro());
    plataforma::fijar_registro(contado);
    std::vector<EntradaDesinstalar> a, b;
    {
        // The threads join at the closing brace, so a and b are complete before they are compared.
        std::jthread h1(apoyo::en_este_contexto([&] { a = tiendas::leer_desinstalables(estado); }));
        std::jthread h2(apoyo::en_este_contexto([&] { b = tiendas::leer_desinstalables(estado); }));
    }
    EXPECT_EQ(contado->recorridos, 2) << "una vista de 64 y una de 32, una vez";
    EXPECT_EQ(nombres(a), (std::vector<std::string>{"Uno", "Dos"}));
    EXPECT_EQ(a, b);
    (void)tiendas::leer_desinstalables(estado);
    // No time was advanced, so this third reading is answered from the first and the count stays
    // at 2.
    EXPECT_EQ(contado->recorridos, 2);
}

TEST(Desinstalables, vista_de_64_antes_que_la_de_32_y_solo_los_cuatro_valores_de_texto_en_su_orden) {
    tiendas::Estado estado;
    prueba::Maquina m;
    // Zeta has a number as its Publisher and an unknown value, Otro; both are dropped. SinNada
    // keeps its place as an empty entry, and the expandable text stays as written, with %X% in it.
    m.registro_json(R"({
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zeta": {
        "InstallLocation": "C:\\Zeta", "Otro": "x", "UninstallString": "z.exe",
        "Publisher": {"dword": 7}, "DisplayName": "Zeta"},
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\alfa": {"DisplayName": "Alfa"},
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SinNada": {"Version": "1"},
      "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Beta": {
        "DisplayName": {"expand_sz": "Beta %X%"}},
      "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DelUsuario": {"DisplayName": "Usuario"}
    })");
    auto v = tiendas::leer_desinstalables(estado);
    // Subkeys in the registry's enumeration order (names, case ignored); the user's key is not read.
    ASSERT_EQ(nombres(v), (std::vector<std::string>{"Alfa", "(vacía)", "Zeta", "Beta %X%"}));
    // The pairs follow the reader's fixed order, not the order above, where InstallLocation was
    // written first.
    EXPECT_EQ(v[2], (EntradaDesinstalar{{"DisplayName", "Zeta"}, {"UninstallString", "z.exe"}, {"InstallLocation", "C:\\Zeta"}}));
}

TEST(Desinstalables, sin_clave_en_ninguna_vista_no_hay_entradas) {
    tiendas::Estado estado;
    prueba::Maquina m;
    EXPECT_TRUE(tiendas::leer_desinstalables(estado).empty());
}

TEST(Desinstalables, una_lectura_vale_ocho_segundos_enteros_del_reloj_monotono) {
    tiendas::Estado estado;
    prueba::Maquina m;
    m.registro(std::string(k64) + "\\Uno", "DisplayName", "Uno");
    ASSERT_EQ(nombres(tiendas::leer_desinstalables(estado)), std::vector<std::string>{"Uno"});

    // The new key goes unseen at 7999 ms, which proves that the answer is the kept one. At 8000 ms
    // the reading has expired and the registry is walked again.
    m.registro(std::string(k32) + "\\Dos", "DisplayName", "Dos");
    m.reloj().avanzar(7999ms);
    EXPECT_EQ(nombres(tiendas::leer_desinstalables(estado)), std::vector<std::string>{"Uno"}) << "dentro de los 8 s";
    m.reloj().avanzar(1ms);
    EXPECT_EQ(nombres(tiendas::leer_desinstalables(estado)), (std::vector<std::string>{"Uno", "Dos"})) << "a los 8 s";

    // The refresh restarts the 8 seconds.
    m.registro(std::string(k64) + "\\Tres", "DisplayName", "Tres");
    // This is 13 s after the first reading but 5 s after the refresh, so two entries show that the
    // count restarted. Three more seconds reach 8 and bring the third.
    m.reloj().avanzar(5s);
    EXPECT_EQ(tiendas::leer_desinstalables(estado).size(), 2u);
    m.reloj().avanzar(3s);
    EXPECT_EQ(tiendas::leer_desinstalables(estado).size(), 3u);
}

TEST(Desinstalables, otro_registro_no_se_contesta_con_la_lectura_del_anterior) {
    tiendas::Estado estado;
    {
        // The inner scope ends this machine while estado, with the reading in it, lives on. The
        // second machine has an empty registry, so a result of one entry would be the old
        // machine's.
        prueba::Maquina m;
        m.registro(std::string(k64) + "\\Viejo", "DisplayName", "Viejo");
        ASSERT_EQ(tiendas::leer_desinstalables(estado).size(), 1u);
    }
    prueba::Maquina m;
    EXPECT_TRUE(tiendas::leer_desinstalables(estado).empty());
}
