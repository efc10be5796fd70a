// remotevyr.json: its exact text, its forms, the damaged file and the 30-second copy.
#include <fstream>

#include "maquina.hpp"
#include "nucleo/json.hpp"

using namespace prueba_movil;

namespace {

// Checks the exact text written for the settings, the forms accepted on reading, and what becomes
// of a file that cannot be read. The fixture touches the file directly while the tests go through
// leer_ajustes and guardar_ajustes, so disk and code are compared with each other. The copy in
// memory lives in the ajustes state passed to each call, so a test that needs a fresh read builds
// a new EstadoVinculo.
class AjustesMovil : public Maquina {
protected:
    void escribir(const std::string& texto) {
        fs::create_directories(datos());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the next read sees the whole text.
        std::ofstream(archivo(), std::ios::binary) << texto;
    }
    std::string leer_archivo() {
        std::ifstream f(archivo(), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    std::vector<fs::path> apartados() {
        std::vector<fs::path> r;
        // directory_iterator throws on a folder that does not exist, so a missing one counts as
        // nothing set aside.
        if (!fs::exists(datos())) return r;
        for (auto& e : fs::directory_iterator(datos()))
            if (e.path().filename().string().starts_with("remotevyr.json.dañado-")) r.push_back(e.path());
        return r;
    }
};

}  // namespace

TEST_F(AjustesMovil, texto_exacto_por_defecto_y_con_un_movil) {
    EXPECT_EQ(movil::escribir_ajustes({}),
              R"({"encendido":false,"moviles":[],"raton":false,"botones":[],"sin_vibracion":false,"mando":false})");
    movil::Ajustes a;
    a.moviles.push_back({"0123456789abcdef", "Móvil", "prot", 1750000000000, true, "192.168.1.5"});
    // The value goes in as 5 and must come out as 5.0, because the field is written as a floating
    // number.
    a.botones.push_back({"b", "Clip", "#aabbcc", "clip", "", 5});
    EXPECT_EQ(movil::escribir_ajustes(a),
              R"({"encendido":false,"moviles":[{"id":"0123456789abcdef","nombre":"Móvil","llave":"prot",)"
              R"("desde":1750000000000,"app":true,"ip":"192.168.1.5"}],"raton":false,"botones":[{"id":"b",)"
              R"("nombre":"Clip","color":"#aabbcc","orden":"clip","oid":"","valor":5.0}],"sin_vibracion":false,"mando":false})");
}

TEST_F(AjustesMovil, lecturas) {
    struct Caso {
        const char* texto;
        movil::Ajustes esperado;
    };
    movil::Ajustes solo_raton;
    solo_raton.raton = true;
    movil::Ajustes con_boton;
    // Only "valor" is given, so the text fields stay empty, and the unknown key "otra" is ignored.
    con_boton.botones.push_back({"", "", "", "", "", 5.0});
    // [true,[],true] fills encendido, moviles and raton in the order they are written; the
    // positions left out keep their defaults.
    movil::Ajustes en_lista;
    en_lista.encendido = true;
    en_lista.raton = true;
    Caso casos[] = {
        {"{}", {}},
        {R"({"raton":true})", solo_raton},
        {R"({"botones":[{"valor":5}],"otra":1})", con_boton},
        {"  [true,[],true]  ", en_lista},  // the array form, by position
    };
    for (const auto& c : casos) {
        escribir(c.texto);
        // A new state for each case, or the copy from the previous one would answer instead of the
        // file.
        movil::EstadoVinculo e;
        EXPECT_EQ(movil::leer_ajustes(e.ajustes), c.esperado) << c.texto;
    }
    EXPECT_TRUE(apartados().empty());
    EXPECT_TRUE(todas_las_lineas().empty());
}

TEST_F(AjustesMovil, sin_archivo_da_lo_de_siempre_sin_decir_nada) {
    EXPECT_EQ(movil::leer_ajustes(estado.ajustes), movil::Ajustes{});
    EXPECT_TRUE(todas_las_lineas().empty());
    EXPECT_FALSE(fs::exists(archivo()));
}

TEST_F(AjustesMovil, danado_se_aparta_y_no_se_pisa) {
    // A repeated key, broken syntax, a wrong type and a bare number are all treated as damage.
    for (const char* texto : {R"({"moviles":[],"moviles":[]})", "{no es json", R"({"raton":"si"})", "3"}) {
        escribir(texto);
        movil::EstadoVinculo e;
        EXPECT_EQ(movil::leer_ajustes(e.ajustes), movil::Ajustes{}) << texto;
        EXPECT_FALSE(fs::exists(archivo())) << texto;
        auto a = apartados();
        ASSERT_FALSE(a.empty()) << texto;
        // Cleared on each round, so that a leftover cannot satisfy the next one's check.
        for (auto& p : a) fs::remove(p);
    }
    // The set-aside name carries the local date and time.
    escribir(R"({"moviles":[],"moviles":[]})");
    movil::leer_ajustes(estado.ajustes);
    auto a = apartados();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].filename().string(), "remotevyr.json.dañado-" + nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y%m%d-%H%M%S"));
    std::ifstream f(a[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), R"({"moviles":[],"moviles":[]})");
    EXPECT_FALSE(nucleo::tomar_danados().empty());
}

TEST_F(AjustesMovil, la_copia_dura_treinta_segundos_y_la_escritura_la_vacia) {
    escribir(R"({"raton":true})");
    EXPECT_TRUE(movil::leer_ajustes(estado.ajustes).raton);
    escribir(R"({"raton":false})");
    // At 29,999 ms the copy still says true; one more millisecond makes 30,000 and the file is
    // read again.
    reloj->avanzar(29'999ms);
    EXPECT_TRUE(movil::leer_ajustes(estado.ajustes).raton);
    reloj->avanzar(1ms);
    EXPECT_FALSE(movil::leer_ajustes(estado.ajustes).raton);

    movil::Ajustes a;
    a.mando = true;
    movil::guardar_ajustes(estado.ajustes, a);
    // The clock has not moved since the last read, so this only holds if saving does away with the
    // older copy.
    EXPECT_EQ(movil::leer_ajustes(estado.ajustes), a);
    EXPECT_EQ(leer_archivo(), movil::escribir_ajustes(a));
}
