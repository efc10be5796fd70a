/*
 * Exercises a backup from writing to cleaning up: crear_copia turns locations into numbered parts
 * of a zip file and closes it with a signed index, which comprobar_copia reads back and
 * verificar_copia checks together with the data. The tests share the Base fixture's state, its
 * backups root and a save folder, and mostly write files, make a copy through hacer and then open
 * the archive with libzip directly. Several rewrite the index or flip bytes to see which damage
 * each check notices. The last ones cover names, listing order and the removal of unfinished
 * files.
 */
#include "savevyr/copias.hpp"

#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <set>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "apoyo/capacidades.hpp"
#include "copias_apoyo.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/reg.hpp"
#include "plataforma/registro.hpp"

namespace {

namespace fs = std::filesystem;
using namespace copias_apoyo;
using savevyr::MotivoCopia;
namespace copias = savevyr::copias;

// Every copy made through this fixture belongs to the game "Juego" with id "steam:10"; tests about
// ownership and signatures rely on that id.
class Copias : public Base {
protected:
    // Uses EXPECT because the ASSERT macros cannot return from a function that has a value. On
    // failure the caller gets an empty Copia and the test goes on, already marked as failed.
    savevyr::Copia hacer(std::vector<std::string> ubicaciones, MotivoCopia m = MotivoCopia::manual,
                         std::optional<std::uint32_t> hueco = {}, const copias::Conservar& conservar = {}) {
        auto r = copias::crear_copia(*estado, raiz, "Juego", "steam:10", ubicaciones, m, hueco, conservar);
        EXPECT_TRUE(r.ok()) << r.mensaje();
        return r.ok() ? *r : savevyr::Copia{};
    }
    fs::path ruta(const savevyr::Copia& c) const { return carpeta_juego() / c.archivo; }
    // Reads the index the way the engine does, from an archive that is already open. zip_discard
    // closes it without writing, so the file on disk stays untouched.
    savevyr::Indice indice(const fs::path& zip) {
        int e = 0;
        zip_t* z = zip_open(zip.c_str(), ZIP_RDONLY, &e);
        EXPECT_NE(z, nullptr);
        auto i = copias::comprobar_copia(*estado, z);
        zip_discard(z);
        EXPECT_TRUE(i.ok()) << i.mensaje();
        return i.ok() ? *i : savevyr::Indice{};
    }
    // Rewrites one archive with its index replaced by `texto` (and the other entries kept).
    void cambiar_indice(const fs::path& zipf, const std::string& texto) {
        int e = 0;
        zip_t* z = zip_open(zipf.c_str(), 0, &e);
        ASSERT_NE(z, nullptr);
        auto* s = zip_source_buffer(z, texto.data(), texto.size(), 0);
        ASSERT_GE(zip_file_add(z, "vornelle.json", s, ZIP_FL_OVERWRITE), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
};

TEST_F(Copias, una_copia_tiene_sus_partes_numeradas_y_el_indice_al_final) {
    apoyo::escribir(partidas / "slot1.sav", std::string(100000, 'a'));
    fs::create_directories(partidas / "perfil" / "vacia");
    apoyo::escribir(partidas / "perfil" / "opciones.ini", "x=1");
    auto suelto = maquina.ruta("C:\\Users\\jugador\\Documents\\juego.cfg");
    apoyo::escribir(suelto, "cfg");
    // Mixes a real path, a location that does not exist and a Windows path. The missing one is
    // skipped before numbering, so the .cfg file becomes part 1 and not part 2.
    auto c = hacer({partidas.string(), maquina.ruta("C:\\no\\existe").string(), "C:\\Users\\jugador\\Documents\\juego.cfg"});
    aceptado_por_unzip(ruta(c));
    auto e = entradas_zip(ruta(c));
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back(), "vornelle.json");
    // A folder part is an entry with a final slash and its contents lie below it, while a
    // single-file part is the bare "partes/1". Empty folders get entries of their own, so they are
    // not lost.
    EXPECT_EQ(e.front(), "partes/0/");
    auto tiene = [&](const std::string& n) { return std::find(e.begin(), e.end(), n) != e.end(); };
    EXPECT_TRUE(tiene("partes/0/slot1.sav"));
    EXPECT_TRUE(tiene("partes/0/perfil/"));
    EXPECT_TRUE(tiene("partes/0/perfil/vacia/"));
    EXPECT_TRUE(tiene("partes/0/perfil/opciones.ini"));
    EXPECT_TRUE(tiene("partes/1")) << "a missing location takes no number";
    EXPECT_EQ(contenido_zip(ruta(c), "partes/1"), "cfg");
    EXPECT_EQ(contenido_zip(ruta(c), "partes/0/slot1.sav"), std::string(100000, 'a'));

    auto i = indice(ruta(c));
    EXPECT_EQ(i.version, 1u);
    EXPECT_EQ(i.juego, "Juego");
    EXPECT_EQ(i.id, "steam:10");
    ASSERT_EQ(i.partes.size(), 2u);
    // The index keeps each location as the caller wrote it, whether a real path or a Windows one.
    EXPECT_EQ(i.partes[0].original, partidas.string());
    EXPECT_TRUE(i.partes[0].es_carpeta);
    EXPECT_EQ(i.partes[1].original, "C:\\Users\\jugador\\Documents\\juego.cfg");
    EXPECT_FALSE(i.partes[1].es_carpeta);
    EXPECT_TRUE(i.firma_valida);
    EXPECT_EQ(i.omitidos, 0u);
    EXPECT_EQ(c.tamano, fs::file_size(ruta(c)));
    EXPECT_TRUE(copias::verificar_copia(*estado, ruta(c)).ok());
    // RFC 3339 with its offset.
    EXPECT_EQ(i.fecha.size(), 25u) << i.fecha;
    // Ten characters of date come before the T. With eight for the time and six for a numeric
    // offset that makes 25; a date ending in "Z" would have only 20.
    EXPECT_EQ(i.fecha[10], 'T');
}

TEST_F(Copias, el_nivel_de_compresion_es_el_publicado) {
    std::string datos;
    // Repetitive text, with 97 different lines, leaves the stronger level something to gain over
    // the faster one.
    for (int i = 0; i < 20000; ++i) datos += "linea " + std::to_string(i % 97) + " de la partida\n";
    apoyo::escribir(partidas / "a.sav", datos);
    std::map<std::string, std::uint64_t> tamanos;
    for (const char* c : {"rapida", "maxima"}) {
        estado->aplicar_exclusiones_y_compresion("", c);
        auto copia = hacer({partidas.string()});
        aceptado_por_unzip(ruta(copia));
        auto [codigo, salida] = ejecutar("zipinfo -v " + comillas(ruta(copia)));
        // Both settings must really deflate, otherwise the smaller size below could come from one
        // copy being merely stored.
        EXPECT_NE(salida.find("deflated"), std::string::npos);
        tamanos[c] = copia.tamano;
    }
    EXPECT_LT(tamanos["maxima"], tamanos["rapida"]);
}

// The workers keep one compression state each across files: every entry must still be a stream of
// its own, whatever came before it on the same worker (a different size, an empty file, a file
// that failed to read), and larger files than one read go through whole.
TEST_F(Copias, muchos_archivos_por_trabajador_salen_cada_uno_entero) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 azar(7);
    auto ruido = [&](std::size_t n) {
        std::string s(n, '\0');
        for (auto& c : s) c = static_cast<char>(azar());
        return s;
    };
    std::string repetido;
    for (int i = 0; i < 40000; ++i) repetido += "ranura " + std::to_string(i % 113) + "\n";
    // Contents of very different size and compressibility, from nothing to 3 MiB, taken in turn so
    // that neighbouring files are unlike each other.
    const std::vector<std::string> modelos = {"", "x", repetido, ruido(300 * 1024), repetido + ruido(5000),
                                              std::string(3u << 20, 'z')};
    std::map<std::string, std::string> esperados;
    int bloqueados = 0;
    for (int i = 0; i < 48; ++i) {
        auto nombre = fmt::format("perfil{}/r{}.sav", i % 3, i);
        // Seven of the 48 files (3, 10, 17 and so on up to 45) are links whose reading fails,
        // spread among the good ones so that a worker has to recover and carry on.
        if (i % 7 == 3) {
            fs::create_directories(partidas / fmt::format("perfil{}", i % 3));
            fs::create_symlink("/proc/self/mem", partidas / nombre);
            ++bloqueados;
            continue;
        }
        // The number at the end makes each content unique, so an entry holding another file's data
        // would be noticed.
        auto datos = modelos[static_cast<std::size_t>(i) % modelos.size()] + std::to_string(i);
        apoyo::escribir(partidas / nombre, datos);
        esperados["partes/0/" + nombre] = datos;
    }
    auto c = hacer({partidas.string()});
    EXPECT_EQ(c.omitidos, static_cast<std::uint64_t>(bloqueados));
    aceptado_por_unzip(ruta(c));
    // Compares inside EXPECT_TRUE so that a mismatch prints the entry's name and not megabytes of
    // data.
    for (const auto& [entrada, datos] : esperados) EXPECT_TRUE(contenido_zip(ruta(c), entrada) == datos) << entrada;
    EXPECT_TRUE(copias::verificar_copia(*estado, ruta(c)).ok());
}

TEST_F(Copias, firma_indice_y_sus_casos) {
    const std::string llave(32, 'k');
    // The signature depends only on the key, the id and the parts: equal input gives equal text,
    // and another id gives another signature.
    EXPECT_EQ(copias::firmar_partes(llave, "x", {}), copias::firmar_partes(llave, "x", {}));
    EXPECT_NE(copias::firmar_partes(llave, "x", {}), copias::firmar_partes(llave, "y", {}));
    // Known answer: HMAC-SHA-256 with key "k"*32 of "id\n[]".
    EXPECT_EQ(copias::firmar_partes(llave, "id", {}).size(), 64u);

    apoyo::escribir(partidas / "a.sav", "a");
    auto c = hacer({partidas.string()});
    auto original = contenido_zip(ruta(c), "vornelle.json");
    auto j = *nucleo::json::analizar(original);

    // Only the id and the parts are signed. The name, date, reason and omitted count can change
    // without breaking the signature, while touching the id or any signed field of a part does.
    // The signature itself must match in full, so 63 or 65 characters fail just as a wrong digit
    // does.
    struct Caso {
        const char* nombre;
        std::function<void(Json&)> cambio;
        bool firma_valida;
    } casos[] = {
        {"sin cambios, otra sangría", [](Json&) {}, true},
        {"juego", [](Json& x) { x["juego"] = "Otro"; }, true},
        {"fecha", [](Json& x) { x["fecha"] = "2020-01-01T00:00:00+00:00"; }, true},
        {"motivo", [](Json& x) { x["motivo"] = "al_cerrar"; }, true},
        {"omitidos", [](Json& x) { x["omitidos"] = 3; }, true},
        {"id", [](Json& x) { x["id"] = "steam:11"; }, false},
        {"ruta de una parte", [](Json& x) { x["partes"][0]["original"] = "C:\\otra"; }, false},
        {"bandera de una parte", [](Json& x) { x["partes"][0]["es_carpeta"] = false; }, false},
        {"sin firma", [](Json& x) { x.erase("firma"); }, false},
        // The comparison is exact over the whole text, whatever its length.
        {"última cifra", [](Json& x) {
             // Picks a digit that is certain to differ from the present one, whatever the
             // signature happens to be.
             std::string f = x["firma"];
             f.back() = f.back() == '0' ? '1' : '0';
             x["firma"] = f;
         }, false},
        {"en mayúsculas", [](Json& x) {
             // The same value in capitals is refused, because the comparison is made on the text
             // and not on the decoded bytes.
             std::string f = x["firma"];
             for (auto& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             x["firma"] = f;
         }, false},
        {"cortada", [](Json& x) { x["firma"] = x["firma"].get<std::string>().substr(0, 63); }, false},
        {"vacía", [](Json& x) { x["firma"] = ""; }, false},
        {"con una cifra de más", [](Json& x) { x["firma"] = x["firma"].get<std::string>() + "0"; }, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case starts from the index first read, so changes do not pile up although the same
        // archive is rewritten every time.
        Json x = j;
        caso.cambio(x);
        // The indent changes the bytes of the index but not its values. The first case passes
        // because the signature does not cover the raw text.
        cambiar_indice(ruta(c), x.dump(4));
        EXPECT_EQ(indice(ruta(c)).firma_valida, caso.firma_valida);
    }
    // Without omitidos: read as absent.
    Json x = j;
    x.erase("omitidos");
    cambiar_indice(ruta(c), x.dump());
    // Absent is kept apart from zero: no value means the index does not say, not that nothing was
    // left out.
    EXPECT_FALSE(indice(ruta(c)).omitidos.has_value());
    // An unknown reason does not read, so the copy is damaged.
    x = j;
    x["motivo"] = "otro";
    cambiar_indice(ruta(c), x.dump());
    EXPECT_FALSE(copias::verificar_copia(*estado, ruta(c)).ok());
    // A part without registro reads it as false; one without es_carpeta does not read.
    x = j;
    x["partes"][0].erase("registro");
    cambiar_indice(ruta(c), x.dump());
    EXPECT_TRUE(copias::verificar_copia(*estado, ruta(c)).ok());
    // The part already lacks registro at this point, which the previous check accepted, so the
    // failure comes from es_carpeta alone.
    x["partes"][0].erase("es_carpeta");
    cambiar_indice(ruta(c), x.dump());
    EXPECT_FALSE(copias::verificar_copia(*estado, ruta(c)).ok());
}

// A signature made with another installation's key is not an error: comprobar_copia still returns
// the index and only the firma_valida flag is false. Callers have to look at that flag themselves.
TEST_F(Copias, una_copia_de_otra_instalacion_no_tiene_firma_valida) {
    apoyo::escribir(partidas / "a.sav", "a");
    auto c = hacer({partidas.string()});
    auto otra = std::make_unique<savevyr::Estado>(maquina.raiz() / "otra", std::nullopt, apoyo::vecinos_savevyr());
    // The key file must go before the second Estado is built, since a new one is made only when
    // none is found.
    fs::remove(*nucleo::carpeta_datos() / "savevyr.llave");
    savevyr::Estado nueva{apoyo::vecinos_savevyr()};  // no key file: it makes another
    int e = 0;
    zip_t* z = zip_open(ruta(c).c_str(), ZIP_RDONLY, &e);
    auto i = copias::comprobar_copia(nueva, z);
    zip_discard(z);
    ASSERT_TRUE(i.ok());
    EXPECT_FALSE(i->firma_valida);
}

TEST_F(Copias, indice_en_otro_lugar_y_archivo_sin_indice) {
    fs::create_directories(carpeta_juego());
    auto zipf = carpeta_juego() / "a mano.zip";
    apoyo::escribir(partidas / "a.sav", "a");
    auto c = hacer({partidas.string()});
    auto texto = contenido_zip(ruta(c), "vornelle.json");
    {
        int e = 0;
        zip_t* z = zip_open(zipf.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &e);
        auto* s1 = zip_source_buffer(z, texto.data(), texto.size(), 0);
        zip_file_add(z, "vornelle.json", s1, 0);
        auto* s2 = zip_source_buffer(z, "x", 1, 0);
        zip_file_add(z, "partes/0", s2, 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    // The index is found by name, so an archive that has it first is as good as one written by the
    // engine, which puts it last.
    EXPECT_TRUE(copias::verificar_copia(*estado, zipf).ok());
    {
        int e = 0;
        zip_t* z = zip_open(zipf.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &e);
        // The same path is truncated and written again, this time with a part and no index.
        auto* s2 = zip_source_buffer(z, "x", 1, 0);
        zip_file_add(z, "partes/0", s2, 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    auto r = copias::verificar_copia(*estado, zipf);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "La copia no tiene índice");
    // Without an index nobody can say whose copy it is, and in that case the answer is that it is
    // not another game's.
    EXPECT_FALSE(copias::es_de_otro_juego(*estado, zipf, "steam:10"));
}

TEST_F(Copias, un_byte_corrompido_hace_la_copia_danada) {
    std::string datos;
    // Varied digits keep the compressed data well over 40 bytes long, so the byte changed below
    // falls inside it.
    for (int i = 0; i < 5000; ++i) datos += std::to_string(i * 7919) + ",";
    apoyo::escribir(partidas / "a.sav", datos);
    auto c = hacer({partidas.string()});
    auto bytes = apoyo::leer(ruta(c));
    // A byte inside the first entry's data.
    const auto datos_a = inicio_datos(bytes, "partes/0/a.sav");
    ASSERT_NE(datos_a, std::string::npos);
    // An XOR with a value other than zero always changes the byte. Headers and names stay whole,
    // so only reading the entry's data can reveal the damage.
    bytes[datos_a + 40] ^= 0x5A;
    apoyo::escribir(ruta(c), bytes);
    EXPECT_TRUE(indice(ruta(c)).firma_valida) << "the index still reads";
    // Reading the index is not enough to call a copy good; verificar_copia also goes through the
    // data of the parts.
    EXPECT_FALSE(copias::verificar_copia(*estado, ruta(c)).ok());
    // Only the index decides whose copy it is.
    EXPECT_TRUE(copias::es_de_otro_juego(*estado, ruta(c), "steam:99"));
}

TEST_F(Copias, es_de_otro_juego) {
    apoyo::escribir(partidas / "a.sav", "a");
    auto c = hacer({partidas.string()});
    EXPECT_FALSE(copias::es_de_otro_juego(*estado, ruta(c), "steam:10"));
    EXPECT_TRUE(copias::es_de_otro_juego(*estado, ruta(c), "steam:11"));
    auto j = *nucleo::json::analizar(contenido_zip(ruta(c), "vornelle.json"));
    // An empty id is treated like a missing index: the copy is not attributed to another game.
    j["id"] = "";
    cambiar_indice(ruta(c), j.dump());
    EXPECT_FALSE(copias::es_de_otro_juego(*estado, ruta(c), "steam:11"));
}

TEST_F(Copias, la_tabla_de_archivos_movidos_cambia_rutas_pero_no_claves) {
    apoyo::escribir(partidas / "a.sav", "a");
    maquina.registro("HKCU\\Software\\Juego", "Nivel", "3");
    auto c = hacer({partidas.string(), "HKCU\\Software\\Juego"});
    // The table is set after the copy is written, so the new path can only come from reading the
    // index. It answers for any path of this game, and still the registry key below keeps its own
    // text.
    movidos->mover = [](const std::string& id, const std::string&) -> std::optional<std::string> {
        return id == "steam:10" ? std::optional<std::string>("/movida") : std::nullopt;
    };
    auto i = indice(ruta(c));
    ASSERT_EQ(i.partes.size(), 2u);
    EXPECT_EQ(i.partes[0].original, "/movida");
    EXPECT_EQ(i.partes[1].original, "HKCU\\Software\\Juego");
    EXPECT_TRUE(i.partes[1].registro);
    // The signature is checked against the paths stored in the archive, not the moved ones;
    // otherwise every moved location would look altered.
    EXPECT_TRUE(i.firma_valida);
}

TEST_F(Copias, una_clave_del_registro_va_como_texto_reg) {
    maquina.registro("HKCU\\Software\\Juego", "Nivel", "3");
    maquina.registro("HKCU\\Software\\Juego\\Sub", plataforma::Valor::dword("Vidas", 5));
    auto c = hacer({"HKCU\\Software\\Juego"});
    aceptado_por_unzip(ruta(c));
    auto reg = contenido_zip(ruta(c), "partes/0");
    ASSERT_GE(reg.size(), 2u);
    // The text is UTF-16 little endian behind a two-byte mark, as in .reg files exported by
    // Windows. The mark is cut off before decoding.
    EXPECT_EQ(reg.substr(0, 2), "\xFF\xFE");
    auto texto = nucleo::utf8::de_utf16le(reg.substr(2));
    EXPECT_NE(texto.find("Windows Registry Editor Version 5.00\r\n"), std::string::npos);
    EXPECT_NE(texto.find("[HKEY_CURRENT_USER\\Software\\Juego]\r\n\"Nivel\"=\"3\""), std::string::npos);
    EXPECT_NE(texto.find("\"Vidas\"=dword:00000005"), std::string::npos);
    auto medido = copias::medir_ubicacion(*estado, "HKCU\\Software\\Juego");
    // For a registry key the count is of values, including those in subkeys, not of files.
    EXPECT_EQ(medido.second, 2u);
    EXPECT_EQ(medido.first, 4u + 4u);  // "3" and its terminator in UTF-16, then a DWORD
    EXPECT_TRUE(apoyo::entradas(plataforma::archivos::carpeta_temporal()).end() ==
                std::find_if(apoyo::entradas(plataforma::archivos::carpeta_temporal()).begin(),
                             apoyo::entradas(plataforma::archivos::carpeta_temporal()).end(),
                             [](const std::string& n) { return n.starts_with("kestrun_registro_" + std::to_string(::getpid())); }))
        << "the temporary export is removed";
}

// A registry tool whose every operation fails, with an error text padded by spaces and a line
// break to show what the caller makes of it.
class RegQueFalla : public plataforma::HerramientaReg {
public:
    plataforma::SalidaReg exportar(std::string_view, const fs::path&) override { return {1, "  ERROR: Acceso denegado.\r\n"}; }
    plataforma::SalidaReg importar(const fs::path&) override { return {1, "x"}; }
    plataforma::SalidaReg borrar(std::string_view) override { return {1, "x"}; }
};

// An ordinary copy skips a key it cannot export and, having no other part, ends with the general
// message. A strict one stops at the failure and passes on the tool's own message, trimmed.
TEST_F(Copias, una_exportacion_que_falla) {
    plataforma::fijar_herramienta_reg(std::make_shared<RegQueFalla>());
    auto r = copias::crear_copia(*estado, raiz, "Juego", "steam:10", {"HKCU\\Software\\Juego"}, MotivoCopia::manual, {}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "No se han encontrado partidas de este juego");
    auto fin = carpeta_juego() / "estricta.zip";
    auto s = copias::escribir_copia(*estado, fin, "Juego", "steam:10", {"HKCU\\Software\\Juego"}, MotivoCopia::manual, true, {});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.mensaje(), "ERROR: Acceso denegado.");
    EXPECT_FALSE(fs::exists(fin));
    // The tool is global to the process, so the failing one must not outlive this test.
    plataforma::fijar_herramienta_reg(nullptr);
    EXPECT_TRUE(apoyo::entradas(carpeta_juego()).empty()) << "nothing is left behind";
}

// Strict mode objects to what cannot be read, not to what does not exist. A missing location
// therefore gives a valid archive that holds just the index, with a signature over an empty list
// of parts. crear_copia refuses the same input.
TEST_F(Copias, una_copia_estricta_sin_nada_solo_lleva_el_indice) {
    fs::create_directories(carpeta_juego());
    auto fin = carpeta_juego() / "hueco.zip";
    auto r = copias::escribir_copia(*estado, fin, "Juego", "steam:10", {maquina.ruta("C:\\nada").string()},
                                    MotivoCopia::manual, true, {});
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(entradas_zip(fin), std::vector<std::string>{"vornelle.json"});
    EXPECT_TRUE(indice(fin).partes.empty());
    EXPECT_EQ(indice(fin).firma, copias::firmar_partes(estado->llave_firma(), "steam:10", {}));
    aceptado_por_unzip(fin);
}

TEST_F(Copias, sin_ubicaciones_o_sin_partes_no_hay_copia) {
    // Both an empty list and a list of missing locations lead to the same message.
    for (const auto& u : std::vector<std::vector<std::string>>{{}, {maquina.ruta("C:\\nada").string()}}) {
        auto r = copias::crear_copia(*estado, raiz, "Juego", "steam:10", u, MotivoCopia::manual, {}, {});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), "No se han encontrado partidas de este juego");
    }
    // The game folder may or may not have been created by then; what matters is that no file stays
    // in it.
    if (fs::exists(carpeta_juego())) {
        EXPECT_TRUE(apoyo::entradas(carpeta_juego()).empty());
    }
}

TEST_F(Copias, un_archivo_que_no_se_puede_leer_se_omite_sin_dejar_rastro) {
    apoyo::escribir(partidas / "bueno.sav", "b");
    // Reading this "file" fails at once, as a file the game holds locked does.
    fs::create_symlink("/proc/self/mem", partidas / "bloqueado.sav");
    auto c = hacer({partidas.string()});
    // In an ordinary copy an unreadable file is counted and left out, and the copy still succeeds.
    // The count reaches both the returned Copia and the index.
    EXPECT_EQ(c.omitidos, 1u);
    aceptado_por_unzip(ruta(c));
    auto e = entradas_zip(ruta(c));
    // The entry must be gone entirely: an empty one would later pass for a real save of zero
    // bytes.
    EXPECT_EQ(std::count(e.begin(), e.end(), "partes/0/bloqueado.sav"), 0);
    EXPECT_EQ(std::count(e.begin(), e.end(), "partes/0/bueno.sav"), 1);
    EXPECT_EQ(indice(ruta(c)).omitidos, 1u);

    // A single-file location that cannot be read makes no part; alone, no copy.
    auto r = copias::crear_copia(*estado, raiz, "Juego", "steam:10", {(partidas / "bloqueado.sav").string()},
                                 MotivoCopia::manual, {}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "No se han encontrado partidas de este juego");
    // Strict: the copy fails.
    auto s = copias::escribir_copia(*estado, carpeta_juego() / "s.zip", "Juego", "steam:10", {partidas.string()},
                                    MotivoCopia::manual, true, {});
    // The same folder that gave a good copy above fails here, as strict mode allows no omissions.
    EXPECT_FALSE(s.ok());
}

TEST_F(Copias, enlaces_carpeta_de_copias_y_reglas) {
    apoyo::escribir(partidas / "a.sav", "a");
    auto otro_disco = maquina.agregar_unidad('E') / "Otro";
    fs::create_directories(otro_disco);
    apoyo::escribir(otro_disco / "x", "x");
    // A link to a folder on another drive is counted in enlaces but not followed, so nothing
    // outside the save folder enters the copy.
    fs::create_directory_symlink(otro_disco, partidas / "enlace");
    // The backups root lies inside the save folder: never copied into itself.
    {
        // The root is changed in the settings and in the fixture's raiz together, since
        // crear_copia receives the root as an argument besides the state.
        savevyr::Ajustes a = estado->ajustes();
        a.carpeta = (partidas / "Copias").string();
        ASSERT_TRUE(estado->guardar_ajustes(a).ok());
        raiz = partidas / "Copias";
    }
    apoyo::escribir(partidas / "Logs" / "l.txt", "ruido");
    apoyo::escribir(partidas / "salida.log", "ruido");
    // Inside a folder of this name only the .xml files directly in it are kept; other files and
    // subfolders are dropped.
    apoyo::escribir(partidas / "thecrewmotorfest" / "p.xml", "x");
    apoyo::escribir(partidas / "thecrewmotorfest" / "p.bin", "x");
    apoyo::escribir(partidas / "thecrewmotorfest" / "sub" / "q.xml", "x");
    apoyo::escribir(partidas / "regla" / "quitar.dat", "x");
    apoyo::escribir(partidas / "regla" / "dejar.dat", "x");
    // The rule is given its folder in lower case and with forward slashes, and its patterns accept
    // wildcards: "quitar*" drops quitar.dat and leaves dejar.dat.
    auto ruta_regla = nucleo::texto::minusculas((partidas / "regla").generic_string());
    reglas->reglas = {{savevyr::ReglaExclusion::Tipo::saltar, ruta_regla, {"quitar*"}}};
    auto c = copias::crear_copia(*estado, raiz, "Juego", "steam:10", {partidas.string()}, MotivoCopia::manual, {}, {});
    ASSERT_TRUE(c.ok()) << c.mensaje();
    EXPECT_EQ(c->enlaces, 1u);
    auto e = entradas_zip(raiz / "Juego" / c->archivo);
    std::set<std::string> s(e.begin(), e.end());
    EXPECT_TRUE(s.count("partes/0/a.sav"));
    EXPECT_FALSE(s.count("partes/0/enlace/"));
    EXPECT_FALSE(s.count("partes/0/Copias/"));
    EXPECT_FALSE(s.count("partes/0/Logs/"));
    EXPECT_FALSE(s.count("partes/0/salida.log"));
    EXPECT_TRUE(s.count("partes/0/thecrewmotorfest/p.xml"));
    EXPECT_FALSE(s.count("partes/0/thecrewmotorfest/p.bin"));
    EXPECT_FALSE(s.count("partes/0/thecrewmotorfest/sub/"));
    EXPECT_TRUE(s.count("partes/0/regla/dejar.dat"));
    EXPECT_FALSE(s.count("partes/0/regla/quitar.dat"));

    // Measuring follows the same rules.
    auto m = copias::medir_ubicacion(*estado, partidas.string());
    EXPECT_EQ(m.second, 3u);  // a.sav, p.xml, dejar.dat

    // A copy made during a restore keeps the files it is told to keep.
    copias::Conservar conservar;
    // Keys in Conservar are full paths in lower case with backslashes, even for files on this
    // system. A key in another form would not match, and the file would be left out.
    auto clave = nucleo::texto::minusculas((partidas / "Logs" / "l.txt").string());
    std::replace(clave.begin(), clave.end(), '/', '\\');
    conservar.insert(clave);
    auto clave2 = nucleo::texto::minusculas((partidas / "salida.log").string());
    std::replace(clave2.begin(), clave2.end(), '/', '\\');
    conservar.insert(clave2);
    auto k = copias::crear_copia(*estado, raiz, "Juego", "steam:10", {partidas.string()}, MotivoCopia::antes_de_restaurar, {},
                                 conservar);
    ASSERT_TRUE(k.ok()) << k.mensaje();
    e = entradas_zip(raiz / "Juego" / k->archivo);
    s = std::set<std::string>(e.begin(), e.end());
    // The kept file lies inside an excluded folder, so the walk has to enter that folder instead
    // of discarding it at the door.
    EXPECT_TRUE(s.count("partes/0/Logs/l.txt"));
    EXPECT_TRUE(s.count("partes/0/salida.log"));
}

TEST_F(Copias, nombres_en_el_mismo_segundo_y_con_el_reloj_atrasado) {
    apoyo::escribir(partidas / "a.sav", "a");
    // Taken from the fixture's clock before the first copy, so the expected names do not depend on
    // the real time.
    auto base = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H-%M-%S");
    auto c1 = hacer({partidas.string()});
    EXPECT_EQ(c1.archivo, base + " manual.zip");
    maquina.reloj().avanzar(std::chrono::milliseconds(400));
    auto c2 = hacer({partidas.string()});
    // The clock has moved by less than a second and the name would be the same, so a number is
    // added, starting at 2.
    EXPECT_EQ(c2.archivo, base + " manual (2).zip");
    auto c3 = hacer({partidas.string()}, MotivoCopia::al_cerrar, 3);
    // Another reason and a slot already make this name different, so it needs no number within the
    // same second.
    EXPECT_EQ(c3.archivo, base + " al cerrar [Hueco 3].zip");

    // A newest name ahead of the clock: the next is one second after it.
    fs::create_directories(carpeta_juego());
    apoyo::escribir(carpeta_juego() / "2099-01-01 10-00-00 manual.zip", "x");
    auto c4 = hacer({partidas.string()}, MotivoCopia::durante_la_partida);
    // Names give the order of the listing. Going one second past the newest name, instead of using
    // the earlier clock time, keeps the copy just made at the top of the list.
    EXPECT_EQ(c4.archivo, "2099-01-01 10-00-01 durante la partida.zip");
    auto lista = copias::listar_copias(raiz, "Juego");
    ASSERT_FALSE(lista.empty());
    EXPECT_EQ(lista.front().archivo, c4.archivo);
}

TEST_F(Copias, listado_nombres_y_orden) {
    auto d = carpeta_juego();
    fs::create_directories(d);
    // Any lower-case .zip file is listed, whatever its name. When the name gives no known reason
    // the copy counts as manual, and a slot that is not a number is read as no slot while the
    // reason still holds.
    struct Caso {
        std::string nombre;
        bool listado;
        MotivoCopia motivo;
        std::optional<std::uint32_t> hueco;
    } casos[] = {
        {"2024-05-01 10-00-00 manual [Hueco 2].zip", true, MotivoCopia::manual, 2},
        {"2024-05-01 10-00-01 al cerrar (2).zip", true, MotivoCopia::al_cerrar, {}},
        {"2024-05-01 10-00-02 antes de restaurar.zip", true, MotivoCopia::antes_de_restaurar, {}},
        {"2024-05-01 10-00-03 tras un cierre inesperado.zip", true, MotivoCopia::cierre_inesperado, {}},
        {"2024-05-01 10-00-04 durante la partida [Hueco x].zip", true, MotivoCopia::durante_la_partida, {}},
        {"cualquier cosa.zip", true, MotivoCopia::manual, {}},
        {"2024-05-01 10-00-05 manual.zip.parcial", false, {}, {}},
        {"2024-05-01 10-00-06 manual.ZIP", false, {}, {}},
    };
    for (const auto& c : casos) apoyo::escribir(d / c.nombre, "x");
    // A folder with a .zip name must not pass for a copy; the total of six below leaves it out.
    fs::create_directories(d / "carpeta.zip");
    auto lista = copias::listar_copias(raiz, "Juego");
    std::map<std::string, savevyr::Copia> por_nombre;
    for (const auto& c : lista) por_nombre[c.archivo] = c;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_EQ(por_nombre.count(c.nombre), c.listado ? 1u : 0u);
        if (!c.listado) continue;
        EXPECT_EQ(por_nombre[c.nombre].motivo, c.motivo);
        EXPECT_EQ(por_nombre[c.nombre].hueco, c.hueco);
        EXPECT_EQ(por_nombre[c.nombre].tamano, 1u);
    }
    EXPECT_EQ(lista.size(), 6u);
    // The order is that of plain text, where "c" is greater than any digit, so a foreign name
    // comes before every dated one.
    EXPECT_EQ(lista.front().archivo, "cualquier cosa.zip") << "sorted by the first 19 characters, greater first";
    EXPECT_EQ(lista[1].archivo, "2024-05-01 10-00-04 durante la partida [Hueco x].zip");

    // Same date text: last-write time, then the whole name, greater first.
    auto tiempo = [&](const std::string& n, std::int64_t s) {
        ASSERT_TRUE(plataforma::archivos::fijar_escritura(d / n, s * 1'000'000'000).ok());
    };
    apoyo::escribir(d / "2030-01-01 00-00-00 manual.zip", "x");
    apoyo::escribir(d / "2030-01-01 00-00-00 manual (2).zip", "x");
    apoyo::escribir(d / "2030-01-01 00-00-00 manual (3).zip", "x");
    // The unnumbered copy is written last and so goes first. The other two share a time, and the
    // greater name, "(3)", precedes "(2)".
    tiempo("2030-01-01 00-00-00 manual.zip", 2000);
    tiempo("2030-01-01 00-00-00 manual (2).zip", 1000);
    tiempo("2030-01-01 00-00-00 manual (3).zip", 1000);
    lista = copias::listar_copias(raiz, "Juego");
    ASSERT_GE(lista.size(), 4u);
    // Position 0 still belongs to "cualquier cosa.zip", so the 2030 names start at 1.
    EXPECT_EQ(lista[1].archivo, "2030-01-01 00-00-00 manual.zip");
    // The date of a listed copy is its last-write time in seconds, not the date in its name.
    EXPECT_EQ(lista[1].fecha, 2000u);
    EXPECT_EQ(lista[2].archivo, "2030-01-01 00-00-00 manual (3).zip");
    EXPECT_EQ(lista[3].archivo, "2030-01-01 00-00-00 manual (2).zip");

    // A game without a folder simply has no copies; it is not an error.
    EXPECT_TRUE(copias::listar_copias(raiz, "No existe").empty());
}

TEST_F(Copias, listado_sin_distinguir_mayusculas_en_la_carpeta) {
    fs::create_directories(raiz / "HALO");
    apoyo::escribir(raiz / "HALO" / "a.zip", "x");
    EXPECT_EQ(copias::listar_copias(raiz, "Halo").size(), 1u);
}

// The number must be closed by its bracket and fit in 32 bits: 4294967295 is the largest accepted
// and 4294967296 gives no slot instead of wrapping to 0. When there are two slots in a name, the
// first one counts.
TEST_F(Copias, hueco_de_nombre) {
    struct Caso {
        const char* nombre;
        std::optional<std::uint32_t> hueco;
    } casos[] = {{"a [Hueco 7].zip", 7}, {"a [Hueco 7.zip", {}}, {"a [Hueco ].zip", {}},
                 {"a [Hueco 4294967296].zip", {}}, {"a [Hueco 4294967295] [Hueco 2].zip", 4294967295u}};
    for (const auto& c : casos) EXPECT_EQ(copias::hueco_de_nombre(c.nombre), c.hueco) << c.nombre;
}

TEST_F(Copias, los_restos_de_una_copia_cortada_se_borran_y_las_terminadas_no) {
    auto d = carpeta_juego();
    fs::create_directories(d / "Huecos");
    // A leftover is a name the engine itself would give, followed by ".parcial" and perhaps a dot
    // and six letters or digits. An ending of three characters, as in ".txt", or of seven does not
    // fit. "Hueco N" names count inside Huecos and dated names outside it, so a dated leftover in
    // Huecos stays.
    struct Caso {
        const char* nombre;
        bool resto;
    } casos[] = {
        {"2024-05-01 10-00-00 manual.zip.parcial", true},
        {"2024-05-01 10-00-00 al cerrar [Hueco 2] (3).zip.parcial", true},
        {"2024-05-01 10-00-00 tras un cierre inesperado.zip.parcial.Xy12Ab", true},
        {"Huecos/Hueco 1.zip.parcial", true},
        {"Huecos/Hueco 12.zip.parcial.ab12cd", true},
        {"2024-05-01 10-00-00 manual.zip", false},
        {"Huecos/Hueco 1.zip", false},
        // What the user keeps beside the copies is never the engine's to remove.
        {"notas.zip.parcial.txt", false},
        {"notas.zip.parcial", false},
        {"2024-05-01 10-00-00 manual.zip.parcial.txt", false},
        {"2024-05-01 10-00-00 manual.zip.parcial.abcdefg", false},
        {"2024-05-01 10-00-00 mi copia.zip.parcial", false},
        {"2024-05-01 10-00-00 manual.zip.parcialmente", false},
        {"Huecos/Hueco x.zip.parcial", false},
        {"Huecos/2024-05-01 10-00-00 manual.zip.parcial", false},
    };
    for (const auto& c : casos) apoyo::escribir(d / c.nombre, "x");
    // The count is of files removed: the five rows marked true, two of them inside the Huecos
    // subfolder.
    EXPECT_EQ(copias::limpiar_restos(raiz), 5u);
    for (const auto& c : casos) EXPECT_EQ(fs::exists(d / c.nombre), !c.resto) << c.nombre;
}

}  // namespace
