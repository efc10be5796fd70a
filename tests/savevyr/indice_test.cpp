// Copy folders of single files, and the registry tool's ".reg" text.
#include <gtest/gtest.h>

#include "copias_apoyo.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/reg.hpp"
#include "plataforma/registro.hpp"

namespace {

namespace fs = std::filesystem;
using namespace copias_apoyo;
namespace copias = savevyr::copias;

// Exercises reading a folder's indice.json, replacing files through a temporary name, and turning
// a registry key into ".reg" text and back. Tests work on actual files below the test machine's
// root and check the disk or the registry afterwards, not just the returned value. The fixture
// diverts diagnostics into lineas, which is how the index test tells a silent read from one that
// complained. That diversion is process state: SetUp installs it after the base is ready and
// TearDown must put the earlier receiver back.
class IndiceCarpeta : public Base {
protected:
    fs::path carpeta = maquina.raiz() / "estados";
    std::vector<std::string> lineas;
    // Receiver that was active before SetUp, kept so that TearDown can hand it back.
    nucleo::CapturaDiag anterior;
    void SetUp() override {
        Base::SetUp();
        fs::create_directories(carpeta);
        // The lambda holds this, so it may be called only while the fixture lives; left installed,
        // the next diagnostic would push into a destroyed vector.
        anterior = nucleo::capturar_diag([this](const std::string& l) { lineas.push_back(l); });
    }
    void TearDown() override { nucleo::capturar_diag(anterior); }
};

TEST_F(IndiceCarpeta, lectura_del_indice) {
    struct Caso {
        const char* nombre;
        const char* texto;  // nullptr: no file
        std::size_t entradas;
        // True when the index must be renamed out of the way and a diagnostic line written; a file
        // that does not exist is neither.
        bool apartado;
    } casos[] = {
        {"sin archivo", nullptr, 0, false},
        {"vacío", R"({"archivos": {}})", 0, false},
        {"una entrada", R"({"archivos": {"c:\\a.sav": ["C:\\a.sav", 10, 1700000000123456789, "a.sav"]}})", 1, false},
        {"sin archivos", R"({"otra": 1})", 0, true},
        {"entrada corta", R"({"archivos": {"x": ["x", 1, 2]}})", 0, true},
        {"tamaño negativo", R"({"archivos": {"x": ["x", -1, 2, "y"]}})", 0, true},
        {"no es JSON", "{", 0, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The folder starts empty for each case, because an index set aside by the previous one
        // would break the count of exactly one entry below.
        fs::remove_all(carpeta);
        fs::create_directories(carpeta);
        lineas.clear();
        if (c.texto) apoyo::escribir(carpeta / "indice.json", c.texto);
        auto i = copias::leer_indice(carpeta);
        EXPECT_EQ(i.archivos.size(), c.entradas);
        bool queda = fs::exists(carpeta / "indice.json");
        // With no text both sides are false; with a good index both are true; with a damaged one
        // the original name must be gone.
        EXPECT_EQ(queda, c.texto && !c.apartado);
        EXPECT_EQ(lineas.empty(), !c.apartado);
        if (c.apartado) {
            // One entry in all: the damaged file was renamed, not copied, and no fresh index was
            // written in its place.
            auto e = apoyo::entradas(carpeta);
            ASSERT_EQ(e.size(), 1u);
            EXPECT_TRUE(e[0].starts_with("indice.json.dañado-")) << e[0];
        }
    }
    apoyo::escribir(carpeta / "indice.json",
                    R"({"archivos": {"c:\\a.sav": ["C:\\a.sav", 10, 1700000000123456789, "a.sav"]}})");
    auto e = copias::leer_indice(carpeta).archivos.at("c:\\a.sav");
    EXPECT_EQ(e.original, "C:\\a.sav");
    EXPECT_EQ(e.tamano, 10u);
    // This odd number is far above 2^53, so a reader that went through a double would round it and
    // fail here.
    EXPECT_EQ(e.escrito_ns, 1700000000123456789u);
    EXPECT_EQ(e.copia, "a.sav");
}

TEST_F(IndiceCarpeta, un_indice_ilegible_se_reintenta_y_se_marca) {
    fs::create_directories(carpeta / "indice.json");  // cannot be read as a file
    // The machine's clock adds up the time slept, so the difference is the total wait between
    // attempts, whatever was slept before.
    auto antes = maquina.reloj().dormido();
    EXPECT_TRUE(copias::leer_indice(carpeta).archivos.empty());
    EXPECT_EQ(maquina.reloj().dormido() - antes, std::chrono::milliseconds(450));
    // An index that cannot be read is not treated as damaged: it is marked as unread and keeps its
    // name, since its content may still be good.
    EXPECT_TRUE(nucleo::esta_sin_leer(carpeta / "indice.json"));
    EXPECT_TRUE(fs::is_directory(carpeta / "indice.json"));
}

TEST_F(IndiceCarpeta, fechas_y_rutas) {
    // The initial "x" must survive, which shows that the function appends to the string instead of
    // replacing it.
    std::string s = "x";
    copias::escribir_fechas_rutas(12, {"C:\\a \"b\"", "d"}, s);
    EXPECT_EQ(s, R"(x{"fecha":12,"rutas":["C:\\a \"b\"","d"]})");
}

TEST_F(IndiceCarpeta, copia_atomica_de_un_archivo) {
    apoyo::escribir(carpeta / "origen", "nuevo");
    apoyo::escribir(carpeta / "destino", "viejo");
    // The optional last argument is the write time in nanoseconds that the destination must end up
    // with.
    ASSERT_TRUE(copias::copiar_archivo_atomico(carpeta / "origen", carpeta / "destino", 1'600'000'000'123'000'000).ok());
    EXPECT_EQ(apoyo::leer(carpeta / "destino"), "nuevo");
    EXPECT_EQ(plataforma::archivos::detalles(carpeta / "destino")->escrito_ns, 1'600'000'000'123'000'000);
    EXPECT_FALSE(fs::exists(carpeta / "destino.vornelle"));
    // A failure leaves the destination as it was and no temporary behind.
    auto r = copias::copiar_archivo_atomico(carpeta / "no existe", carpeta / "destino");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(apoyo::leer(carpeta / "destino"), "nuevo");
    EXPECT_FALSE(fs::exists(carpeta / "destino.vornelle"));
    // A destination that is a folder: the rename fails and the temporary goes.
    fs::create_directories(carpeta / "es_carpeta" / "dentro");
    EXPECT_FALSE(copias::copiar_archivo_atomico(carpeta / "origen", carpeta / "es_carpeta").ok());
    EXPECT_FALSE(fs::exists(carpeta / "es_carpeta.vornelle"));
}

TEST_F(IndiceCarpeta, copias_atomicas_de_varios_archivos) {
    fs::create_directories(carpeta / "otra");
    std::vector<copias::CopiaAtomica> lista;
    for (int i = 0; i < 9; ++i) {
        // Each file gets its own length and letter, so a mix-up between workers shows: file 3
        // holds 1003 times "d" and goes to otra/d3, as odd numbers do.
        apoyo::escribir(carpeta / ("o" + std::to_string(i)), std::string(1000 + i, static_cast<char>('a' + i)));
        apoyo::escribir(carpeta / (i % 2 ? "otra" : ".") / ("d" + std::to_string(i)), "viejo");
        lista.push_back({carpeta / ("o" + std::to_string(i)), carpeta / (i % 2 ? "otra" : ".") / ("d" + std::to_string(i)),
                         i == 4 ? std::optional<std::int64_t>(1'600'000'000'000'000'007) : std::nullopt, {}});
    }
    ASSERT_TRUE(copias::copiar_archivos_atomicos(lista).ok());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(apoyo::leer(lista[i].destino), std::string(1000 + i, static_cast<char>('a' + i)));
        // The += on a path glues the suffix to the file name; a / would look for a child of the
        // destination instead.
        EXPECT_FALSE(fs::exists(fs::path(lista[i].destino) += ".vornelle"));
    }
    // Entry 4 alone asks for a time, and its final 7 checks that single nanoseconds are kept.
    EXPECT_EQ(plataforma::archivos::detalles(lista[4].destino)->escrito_ns, 1'600'000'000'000'000'007);
    EXPECT_TRUE(copias::copiar_archivos_atomicos({}).ok());

    // One source missing among many: every destination keeps what it held, and nothing is left
    // under a temporary name, whichever worker met the failure.
    for (const auto& c : lista) apoyo::escribir(c.origen, "nuevo");
    lista[6].origen = carpeta / "no existe";
    const auto r = copias::copiar_archivos_atomicos(lista);
    ASSERT_FALSE(r.ok());
    for (int i = 0; i < 9; ++i) {
        // The expected text is that of the first round: the sources now say "nuevo", so a
        // destination replaced before the failure was noticed would differ.
        EXPECT_EQ(apoyo::leer(lista[i].destino), std::string(1000 + i, static_cast<char>('a' + i))) << i;
        EXPECT_FALSE(fs::exists(fs::path(lista[i].destino) += ".vornelle")) << i;
    }
}

TEST_F(IndiceCarpeta, texto_reg_ida_y_vuelta) {
    maquina.registro("HKCU\\Software\\Juego", "Nombre", "a \"b\" \\c");
    maquina.registro("HKCU\\Software\\Juego", plataforma::Valor::dword("Vidas", 0xA));
    maquina.registro("HKCU\\Software\\Juego", plataforma::Valor::binario("Blob", std::string("\x00\xff", 2)));
    maquina.registro("HKCU\\Software\\Juego", plataforma::Valor::qword("Grande", 5000000000ull));
    maquina.registro("HKCU\\Software\\Juego", plataforma::Valor::expand_sz("Ruta", "%APPDATA%\\x"));
    maquina.registro("HKCU\\Software\\Juego", plataforma::Valor::multi_sz("Lista", {"uno", "dos"}));
    // A value with an empty name is the key's default one, written as "@=" in the text.
    maquina.registro("HKCU\\Software\\Juego\\Sub", plataforma::Valor::sz("", "por defecto"));
    auto herramienta = plataforma::reg_en_proceso();
    auto archivo = maquina.raiz() / "juego.reg";
    // The tool is given the long root name while the machine's registry is asked with HKCU; both
    // must reach the same key.
    ASSERT_EQ(herramienta->exportar("HKEY_CURRENT_USER\\Software\\Juego", archivo).codigo, 0);
    auto bytes = apoyo::leer(archivo);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The first two bytes are the UTF-16 little-endian mark and are dropped before decoding.
    auto texto = nucleo::utf8::de_utf16le(bytes.substr(2));
    EXPECT_TRUE(texto.starts_with("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Juego]\r\n"));
    EXPECT_NE(texto.find("\"Nombre\"=\"a \\\"b\\\" \\\\c\"\r\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\"Vidas\"=dword:0000000a\r\n"), std::string::npos);
    EXPECT_NE(texto.find("\"Blob\"=hex:00,ff\r\n"), std::string::npos);
    // 5000000000 is 0x12A05F200, written as eight bytes from the lowest: 00, f2, 05, 2a, 01 and
    // three zeros.
    EXPECT_NE(texto.find("\"Grande\"=hex(b):00,f2,05,2a,01,00,00,00\r\n"), std::string::npos);
    EXPECT_NE(texto.find("[HKEY_CURRENT_USER\\Software\\Juego\\Sub]\r\n@=\"por defecto\""), std::string::npos);

    // Deleted, then imported back as it was.
    auto antes = maquina.registro().valores("HKCU\\Software\\Juego");
    ASSERT_EQ(herramienta->borrar("HKEY_CURRENT_USER\\Software\\Juego").codigo, 0);
    EXPECT_FALSE(maquina.registro().existe("HKCU\\Software\\Juego"));
    // Deleting a key that is no longer there is reported as a failure, not as a quiet success.
    EXPECT_NE(herramienta->borrar("HKEY_CURRENT_USER\\Software\\Juego").codigo, 0);
    ASSERT_EQ(herramienta->importar(archivo).codigo, 0);
    EXPECT_EQ(maquina.registro().valores("HKCU\\Software\\Juego"), antes);
    // The subkey was never imported by name: it comes back because the export of its parent
    // includes what hangs below.
    EXPECT_EQ(maquina.registro().valores("HKCU\\Software\\Juego\\Sub").size(), 1u);

    // A "-" header deletes; a value "=-" removes one value.
    std::string borrado = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Juego]\r\n\"Vidas\"=-\r\n\r\n"
                          "[-HKEY_CURRENT_USER\\Software\\Juego\\Sub]\r\n";
    EXPECT_EQ(plataforma::aplicar_reg(maquina.registro(), borrado).codigo, 0);
    EXPECT_FALSE(maquina.registro().existe("HKCU\\Software\\Juego\\Sub"));
    EXPECT_FALSE(maquina.registro().valor("HKCU\\Software\\Juego", "Vidas"));

    auto salida = herramienta->exportar("HKEY_CURRENT_USER\\Software\\NoExiste", archivo);
    EXPECT_EQ(salida.codigo, 1);
    EXPECT_NE(salida.error.find("unable to find"), std::string::npos);
    EXPECT_NE(plataforma::aplicar_reg(maquina.registro(), "no es un registro").codigo, 0);
}

}  // namespace
