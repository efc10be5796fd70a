// Listings by type, the case-insensitive pick from a listing, and the descriptor operations the
// save engine and the disk measurement use, against a real folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "nucleo/descriptor.hpp"
#include "plataforma/archivos.hpp"
#include "apoyo/temporal.hpp"

namespace {

namespace ar = plataforma::archivos;
namespace fs = std::filesystem;

std::map<std::string, ar::Tipo> por_nombre(const std::vector<ar::Entrada>& l) {
    std::map<std::string, ar::Tipo> r;
    for (const auto& e : l) r[e.nombre] = e.tipo;
    return r;
}

TEST(ListarTipos, mismos_nombres_y_tipos_que_el_listado_completo) {
    apoyo::CarpetaTemporal t;
    fs::create_directories(t / "carpeta" / "dentro");
    apoyo::escribir(t / "archivo.sav", "x");
    fs::create_directory_symlink(t / "carpeta", t / "enlace_carpeta");
    fs::create_symlink(t / "archivo.sav", t / "enlace_archivo");
    fs::create_symlink(t / "no_existe", t / "enlace_roto");

    auto tipos = ar::listar_tipos(t.ruta());
    auto completo = ar::listar(t.ruta());
    ASSERT_TRUE(tipos);
    ASSERT_TRUE(completo);
    const std::map<std::string, ar::Tipo> esperado = {{"carpeta", ar::Tipo::carpeta},
                                                      {"archivo.sav", ar::Tipo::archivo},
                                                      {"enlace_carpeta", ar::Tipo::enlace_carpeta},
                                                      {"enlace_archivo", ar::Tipo::archivo},
                                                      {"enlace_roto", ar::Tipo::otro}};
    EXPECT_EQ(por_nombre(*tipos), esperado);
    EXPECT_EQ(por_nombre(*completo), esperado);
    // Same order as the system lists them: a case-insensitive pick depends on it.
    std::vector<std::string> a, b;
    for (const auto& e : *tipos) a.push_back(e.nombre);
    for (const auto& e : *completo) b.push_back(e.nombre);
    EXPECT_EQ(a, b);

    EXPECT_FALSE(ar::listar_tipos(t / "no_existe"));
    EXPECT_FALSE(ar::listar_tipos(t / "archivo.sav"));
}

TEST(ListarPropios, un_enlace_es_otro_y_cada_archivo_trae_su_tamano_y_fecha) {
    apoyo::CarpetaTemporal t;
    fs::create_directories(t / "carpeta");
    apoyo::escribir(t / "juego.gba", "12345");
    fs::create_directory_symlink(t / "carpeta", t / "enlace_carpeta");
    fs::create_symlink(t / "juego.gba", t / "enlace_archivo");
    ::mkfifo((t / "tuberia").c_str(), 0600);

    auto l = ar::listar_propios(t.ruta());
    ASSERT_TRUE(l);
    const std::map<std::string, ar::Tipo> esperado = {{"carpeta", ar::Tipo::carpeta},
                                                      {"juego.gba", ar::Tipo::archivo},
                                                      {"enlace_carpeta", ar::Tipo::otro},
                                                      {"enlace_archivo", ar::Tipo::otro},
                                                      {"tuberia", ar::Tipo::otro}};
    EXPECT_EQ(por_nombre(*l), esperado);
    const auto juego = std::find_if(l->begin(), l->end(), [](const ar::Entrada& e) { return e.nombre == "juego.gba"; });
    ASSERT_NE(juego, l->end());
    const auto propio = ar::detalles_propios(t / "juego.gba", false);
    ASSERT_TRUE(propio);
    EXPECT_EQ(juego->tamano, 5u);
    EXPECT_EQ(juego->escrito_ns, propio->escrito_ns);
    EXPECT_FALSE(ar::listar_propios(t / "no_existe"));
}

TEST(ListarTipos, una_carpeta_que_no_cabe_en_una_lectura_sale_entera_y_en_orden) {
    apoyo::CarpetaTemporal t;
    std::vector<std::string> orden_del_sistema;
    for (int i = 0; i < 700; ++i) apoyo::escribir(t / ("entrada_con_un_nombre_bastante_largo_" + std::to_string(i)), "x");
    for (const auto& e : fs::directory_iterator(t.ruta())) orden_del_sistema.push_back(e.path().filename().string());
    for (auto listado : {ar::listar_tipos(t.ruta()), ar::listar(t.ruta())}) {
        ASSERT_TRUE(listado);
        std::vector<std::string> nombres;
        for (const auto& e : *listado) {
            nombres.push_back(e.nombre);
            EXPECT_EQ(e.tipo, ar::Tipo::archivo) << e.nombre;
        }
        EXPECT_EQ(nombres, orden_del_sistema);
    }
}

TEST(ListarTipos, entrada_sin_mayusculas_prefiere_el_nombre_exacto) {
    const std::vector<ar::Entrada> listado = {
        {"SAVED", ar::Tipo::carpeta}, {"Saved", ar::Tipo::archivo}, {"saved", ar::Tipo::carpeta}, {"Ñandú", ar::Tipo::carpeta}};
    struct Caso {
        const char* buscado;
        const char* hallado;  // nullptr: none
    } casos[] = {
        {"Saved", "Saved"},      // written so
        {"saved", "saved"},      // written so, though another spelling comes first
        {"sAvEd", "SAVED"},      // the first in listing order
        {"ñANDÚ", "Ñandú"},      // beyond ASCII
        {"SaveGames", nullptr},
        {"", nullptr},
    };
    for (const auto& c : casos) {
        const ar::Entrada* e = ar::entrada_sin_mayusculas(listado, c.buscado);
        if (!c.hallado) {
            EXPECT_EQ(e, nullptr) << c.buscado;
        } else {
            ASSERT_NE(e, nullptr) << c.buscado;
            EXPECT_EQ(e->nombre, c.hallado) << c.buscado;
        }
    }
}

// Only a regular file opens: a folder, a pipe (which would block a reader) and, when asked, a link
// at the final name are refused.
TEST(AbrirArchivo, solo_un_archivo_regular) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "a.sav", "datos");
    fs::create_directory(t / "carpeta");
    ASSERT_EQ(::mkfifo((t / "tubo").c_str(), 0600), 0);
    fs::create_symlink(t / "a.sav", t / "enlace");
    struct Caso {
        const char* nombre;
        bool sin_enlace;
        bool abre;
    };
    for (const Caso& c : {Caso{"a.sav", false, true}, Caso{"carpeta", false, false}, Caso{"tubo", false, false},
                          Caso{"enlace", false, true}, Caso{"enlace", true, false}, Caso{"falta", false, false}}) {
        nucleo::Descriptor d = ar::abrir_archivo(t / c.nombre, c.sin_enlace);
        EXPECT_EQ(d.valido(), c.abre) << c.nombre << " " << c.sin_enlace;
        if (d.valido()) EXPECT_EQ(ar::tamano(d.get()), 5u) << c.nombre;
    }
}

// A link planted under the name to be written is never followed: its target stays as it was.
TEST(CrearEscritura, no_sigue_un_enlace_ni_deja_leer_a_otros_lo_privado) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "victima", "intacta");
    fs::create_symlink(t / "victima", t / "parcial");
    EXPECT_FALSE(ar::crear_escritura(t / "parcial").valido());
    EXPECT_EQ(apoyo::leer(t / "victima"), "intacta");

    nucleo::Descriptor d = ar::crear_escritura(t / "clave", true);
    ASSERT_TRUE(d.valido());
    EXPECT_EQ(fs::status(t / "clave").permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// Positioned reads and writes leave each other's bytes alone and report the end of the file.
TEST(LeerEscribirEn, por_posicion) {
    auto r = ar::temporal_anonimo();
    ASSERT_TRUE(r);
    nucleo::Descriptor d = std::move(*r);
    ASSERT_TRUE(d.valido());
    ASSERT_TRUE(ar::escribir_en(d.get(), "mundo", 5, 5));
    ASSERT_TRUE(ar::escribir_en(d.get(), "hola ", 5, 0));
    char b[16] = {};
    EXPECT_EQ(ar::leer_en(d.get(), b, sizeof b, 0), 10);
    EXPECT_EQ(std::string(b, 10), "hola mundo");
    EXPECT_EQ(ar::leer_en(d.get(), b, sizeof b, 10), 0);
    EXPECT_EQ(ar::leer(d.get(), b, sizeof b), 10) << "the file's own offset is untouched";
    EXPECT_TRUE(ar::sincronizar(d.get()));
}

// What a disk measurement sees: folders and links as such, links never followed nor sized;
// files with their size; the root through a link says it came through one.
TEST(Ocupacion, carpetas_enlaces_y_archivos) {
    apoyo::CarpetaTemporal t;
    fs::create_directories(t / "raiz" / "sub");
    apoyo::escribir(t / "raiz" / "a.bin", std::string(3000, 'x'));
    fs::create_symlink(t / "raiz" / "a.bin", t / "raiz" / "enlace");
    fs::create_directory_symlink(t / "raiz", t / "raiz_enlazada");

    std::map<std::string, ar::Ocupacion> vistos;
    ASSERT_TRUE(ar::recorrer_ocupacion(t / "raiz", false,
                                       [&](std::string_view n, const ar::Ocupacion& o) { vistos[std::string(n)] = o; }));
    ASSERT_EQ(vistos.size(), 3u);
    EXPECT_TRUE(vistos["sub"].carpeta);
    EXPECT_TRUE(vistos["enlace"].enlace);
    EXPECT_EQ(vistos["enlace"].tamano, 0u);
    EXPECT_FALSE(vistos["a.bin"].carpeta || vistos["a.bin"].enlace);
    EXPECT_EQ(vistos["a.bin"].tamano, 3000u);
    EXPECT_GT(vistos["a.bin"].bloques_512, 0u);

    EXPECT_FALSE(ar::recorrer_ocupacion(t / "raiz_enlazada", false, [](std::string_view, const ar::Ocupacion&) {}));
    EXPECT_TRUE(ar::recorrer_ocupacion(t / "raiz_enlazada", true, [](std::string_view, const ar::Ocupacion&) {}));
    auto raiz = ar::ocupacion(t / "raiz_enlazada");
    ASSERT_TRUE(raiz);
    EXPECT_TRUE(raiz->carpeta);
    EXPECT_TRUE(raiz->enlace);
    EXPECT_FALSE(ar::ocupacion(t / "falta"));
}

}  // namespace

// Taking a name by creating the file: a free name is taken once, a taken one or a planted link
// says EEXIST and leaves what is there alone.
TEST(CrearNuevo, toma_un_nombre_libre_una_sola_vez) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "victima", "intacta");
    fs::create_symlink(t / "victima", t / "enlace");
    EXPECT_TRUE(ar::crear_nuevo(t / "clip.mp4"));
    for (const char* nombre : {"clip.mp4", "enlace", "victima"}) {
        errno = 0;
        EXPECT_FALSE(ar::crear_nuevo(t / nombre)) << nombre;
        EXPECT_EQ(errno, EEXIST) << nombre;
    }
    EXPECT_EQ(apoyo::leer(t / "victima"), "intacta");
}

// A folder for files with fixed names: made private when it is ours, refused when it is a link or
// not a folder; a file appended to there is never reached through a link nor a pipe.
TEST(CarpetaPrivada, se_hace_privada_o_se_rechaza) {
    apoyo::CarpetaTemporal t;
    EXPECT_TRUE(ar::hacer_carpeta_privada(t / "nueva"));
    EXPECT_TRUE(ar::carpeta_privada(t / "nueva"));
    fs::create_directory(t / "abierta");
    fs::permissions(t / "abierta", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec);
    EXPECT_FALSE(ar::carpeta_privada(t / "abierta"));
    EXPECT_TRUE(ar::hacer_carpeta_privada(t / "abierta"));
    EXPECT_EQ(fs::status(t / "abierta").permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    fs::create_directory_symlink(t / "nueva", t / "enlace");
    apoyo::escribir(t / "archivo", "x");
    for (const char* nombre : {"enlace", "archivo"}) EXPECT_FALSE(ar::hacer_carpeta_privada(t / nombre)) << nombre;

    apoyo::escribir(t / "nueva" / "victima", "intacta");
    fs::create_symlink(t / "nueva" / "victima", t / "nueva" / "registro.log");
    ASSERT_EQ(::mkfifo((t / "nueva" / "tubo.log").c_str(), 0600), 0);
    EXPECT_FALSE(ar::abrir_anadir(t / "nueva" / "registro.log").valido());
    EXPECT_FALSE(ar::abrir_anadir(t / "nueva" / "tubo.log").valido());
    EXPECT_EQ(apoyo::leer(t / "nueva" / "victima"), "intacta");
    for (int i = 0; i < 2; ++i) {
        auto d = ar::abrir_anadir(t / "nueva" / "otro.log");
        ASSERT_TRUE(d.valido());
        ASSERT_TRUE(nucleo::escribir_todo(d.get(), "linea\n"));
    }
    EXPECT_EQ(apoyo::leer(t / "nueva" / "otro.log"), "linea\nlinea\n");
    EXPECT_EQ(fs::status(t / "nueva" / "otro.log").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

// A saving of a file is told from another under the same name; only regular files have one.
TEST(Version, cambia_con_cada_guardado) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "a.ini", "uno");
    const auto antes = ar::version(t / "a.ini");
    ASSERT_TRUE(antes);
    EXPECT_EQ(antes->tamano, 3u);
    EXPECT_EQ(ar::version(t / "a.ini"), antes);
    apoyo::escribir(t / "nuevo", "dos");
    fs::rename(t / "nuevo", t / "a.ini");
    EXPECT_NE(ar::version(t / "a.ini"), antes);
    fs::create_directory(t / "carpeta");
    EXPECT_FALSE(ar::version(t / "carpeta"));
    EXPECT_FALSE(ar::version(t / "falta"));
}
