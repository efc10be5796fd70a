#include "tiendas/diskvyr.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/diskvyr_medir.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::Juego;
using biblioteca::Tienda;

void escribir(const fs::path& p, std::string_view texto) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << texto;
}

Juego juego(std::string id, Tienda t, std::string id_tienda, const fs::path& carpeta, std::uint64_t ultima = 0) {
    Juego j;
    j.id = std::move(id);
    j.tienda = t;
    j.id_tienda = std::move(id_tienda);
    j.nombre = j.id;
    j.carpeta = carpeta.string();
    j.instalado = true;
    if (ultima) j.ultima_vez = ultima;
    fs::create_directories(carpeta);
    return j;
}

void guardar_medidas(const diskvyr::Medidas& m) {
    auto ruta = nucleo::ruta_datos(diskvyr::kArchivo);
    ASSERT_TRUE(ruta);
    fs::create_directories(ruta->parent_path());
    ASSERT_TRUE(nucleo::escribir_atomico(*ruta, diskvyr::escribir_medidas(m)));
}

const diskvyr::BibliotecaDisco* biblioteca_de(const diskvyr::EstadoDisco& e, const fs::path& ruta) {
    for (const auto& b : e.bibliotecas)
        if (diskvyr::ruta_comparable(b.ruta) == diskvyr::ruta_comparable(ruta.string())) return &b;
    return nullptr;
}

TEST(Diskvyr, una_carpeta_guardada_resta_las_que_tiene_dentro) {
    prueba::Maquina m;
    const fs::path juegos = m.unidad('D') / "MyGames";
    std::vector<Juego> lista = {juego("manual:a", Tienda::manual, "a", juegos / "A"),
                                juego("manual:b", Tienda::manual, "b", juegos / "B")};
    auto forma = [](const fs::path& p) { return diskvyr::ruta_comparable(p.string()); };
    guardar_medidas({{forma(juegos / "A"), {100, 100, 5, 1, false}},
                     {forma(juegos / "A" / "x"), {30, 20, 2, 1, false}},
                     {forma(juegos / "A" / "x" / "y"), {10, 10, 1, 1, false}},
                     {forma(juegos / "B"), {10, 10, 1, 1, false}},
                     {forma(juegos / "B" / "z"), {50, 50, 9, 1, false}}});
    const auto e = diskvyr::estado(lista, {});
    const auto* b = biblioteca_de(e, juegos);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->juegos.size(), 2u);
    for (const auto& g : b->juegos) {
        ASSERT_TRUE(g.medida) << g.id;
        if (g.id == "manual:a") EXPECT_EQ(g.medida->bytes, 70u) << "only the top-level folder inside is taken away";
        if (g.id == "manual:b") EXPECT_EQ(g.medida->bytes, 0u) << "never below 0";
    }
    EXPECT_TRUE(b->restos.empty()) << "a folder with only its own games is not a whole library";
}

TEST(Diskvyr, una_carpeta_enlazada_a_otra_unidad_cuenta_en_esa_unidad) {
    prueba::Maquina m;
    const fs::path e_unidad = m.agregar_unidad('E');
    const fs::path comun = m.unidad('D') / "SteamLibrary" / "steamapps" / "common";
    fs::create_directories(comun);
    fs::create_directories(e_unidad / "Juego");
    fs::create_directory_symlink(e_unidad / "Juego", comun / "Juego");
    Juego j = juego("steam:10", Tienda::steam, "10", comun / "Juego");
    const auto e = diskvyr::estado({j}, {});
    const auto* b = biblioteca_de(e, comun);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->disco, "D:");
    ASSERT_EQ(b->juegos.size(), 1u);
    EXPECT_EQ(b->juegos[0].disco, "E:");
    std::vector<std::string> letras;
    for (const auto& d : e.discos) letras.push_back(d.letra);
    EXPECT_EQ(letras, (std::vector<std::string>{"D:", "E:"}));
}

TEST(Diskvyr, que_carpetas_son_bibliotecas) {
    prueba::Maquina m;
    const fs::path c = m.unidad('C'), d = m.unidad('D');
    struct Caso {
        fs::path carpeta;
        std::size_t juegos;
        bool esperado;
    } casos[] = {
        {c / "Program Files" / "Vendor", 2, false},
        {c / "Program Files (x86)" / "Steam" / "steamapps" / "common", 1, true},
        {c / "Program Files" / "Epic Games", 1, true},
        {c / "Program Files" / "Games", 2, true},
        {d / "MyGames", 1, false},
        {d / "MyGames", 2, true},
        {c / "Windows", 3, false},
        {m.carpeta(plataforma::Carpeta::perfil), 3, false},
        {d / "SteamLibrary" / "steamapps" / "common", 0, true},
    };
    for (const auto& k : casos) EXPECT_EQ(diskvyr::es_biblioteca(k.carpeta.string(), k.juegos), k.esperado) << k.carpeta;
}

TEST(Diskvyr, restos_de_una_biblioteca_de_steam_por_tipo) {
    prueba::Maquina m;
    const fs::path steamapps = m.unidad('D') / "SteamLibrary" / "steamapps";
    const fs::path comun = steamapps / "common";
    Juego propio = juego("steam:10", Tienda::steam, "10", comun / "Game");
    escribir(steamapps / "appmanifest_10.acf", "\"AppState\"\n{\n\t\"installdir\"\t\t\"Game\"\n}\n");
    escribir(steamapps / "appmanifest_20.acf", "\"AppState\"\r\n{\r\n\t\"InstallDir\"\t\t\"dedserver\"\r\n}\r\n");
    for (const char* n : {"Steamworks Shared", "Proton 9.0", "DedServer", "Riot Client", "Viejo", "Oculto/Dentro"})
        fs::create_directories(comun / n);
    for (const char* n : {"730", "10", "notanumber", "9999999999"}) fs::create_directories(steamapps / "shadercache" / n);
    Juego cs;
    cs.id = "steam:730";
    cs.tienda = Tienda::steam;
    cs.nombre = "Counter-Strike";
    Juego oculto = juego("steam:99", Tienda::steam, "99", comun / "Oculto" / "Dentro");
    diskvyr::Vecinos v;
    v.ocultos_instalados = [oculto] { return std::vector<Juego>{oculto}; };

    const auto e = diskvyr::estado({propio, cs}, v);
    const auto* b = biblioteca_de(e, comun);
    ASSERT_NE(b, nullptr);
    std::vector<std::pair<std::string, std::string>> vistos;
    for (const auto& r : b->restos) vistos.emplace_back(r.nombre, r.tipo.value_or("-"));
    const std::vector<std::pair<std::string, std::string>> esperados = {
        {"DedServer", "instalado"}, {"Oculto", "oculto"},          {"Proton 9.0", "steam"},
        {"Riot Client", "launcher"}, {"Steamworks Shared", "steam"}, {"Viejo", "-"},
        {"Counter-Strike", "shadercache"},
    };
    EXPECT_EQ(vistos, esperados);
    ASSERT_EQ(b->juegos.size(), 1u);
    EXPECT_TRUE(b->juegos[0].desinstalar);
}

TEST(Diskvyr, enlaces_de_desinstalar) {
    struct Caso {
        Tienda tienda;
        const char* id_tienda;
        std::optional<std::string> esperado;
    } casos[] = {
        {Tienda::steam, "10", "steam://uninstall/10"},
        {Tienda::steam, "12a", std::nullopt},
        {Tienda::gog, "1207", "goggalaxy://openGameView/1207"},
        {Tienda::gog, "", std::nullopt},
        {Tienda::epic, "Fortnite", "com.epicgames.launcher://library"},
        {Tienda::sueltos, "x", std::nullopt},
        {Tienda::manual, "x", std::nullopt},
        {Tienda::amazon, "x", "ms-settings:appsfeatures"},
    };
    for (const auto& k : casos) {
        Juego j;
        j.tienda = k.tienda;
        j.id_tienda = k.id_tienda;
        EXPECT_EQ(diskvyr::enlace_desinstalar(j), k.esperado) << biblioteca::nombre_tienda(k.tienda) << " " << k.id_tienda;
    }
}

TEST(Diskvyr, abrir_solo_dentro_de_una_biblioteca) {
    prueba::Maquina m;
    const fs::path comun = m.unidad('D') / "SteamLibrary" / "steamapps" / "common";
    std::vector<Juego> lista = {juego("steam:10", Tienda::steam, "10", comun / "Game")};
    escribir(comun / "Game" / "game.exe", "x");
    fs::create_directories(m.unidad('D') / "Otro");

    EXPECT_TRUE(diskvyr::abrir(lista, (comun / "Game" / "game.exe").string()));
    EXPECT_TRUE(diskvyr::abrir(lista, (comun / "Game").string()));
    auto pedidas = m.acciones().pedidas();
    ASSERT_EQ(pedidas.size(), 2u);
    EXPECT_EQ(pedidas[0].accion, "mostrar");
    EXPECT_EQ(pedidas[1].accion, "abrir");
    for (const fs::path& fuera : {m.unidad('D') / "Otro", comun / "Game" / ".." / ".." / ".." / ".." / "Otro"})
        EXPECT_EQ(diskvyr::abrir(lista, fuera.string()).mensaje(), diskvyr::kFueraDeBiblioteca) << fuera;
    EXPECT_EQ(m.acciones().pedidas().size(), 2u);
}

TEST(Diskvyr, un_archivo_de_medidas_que_no_es_un_objeto_se_aparta) {
    prueba::Maquina m;
    for (const char* texto : {"[]", "{\"d:/a/\":{\"bytes\":1,\"archivos\":1}}", "{\"d:/a/\":{\"bytes\":-1,\"archivos\":1,\"fecha\":1}}"}) {
        auto ruta = *nucleo::ruta_datos(diskvyr::kArchivo);
        escribir(ruta, texto);
        EXPECT_TRUE(diskvyr::leer_medidas().empty()) << texto;
        EXPECT_FALSE(fs::exists(ruta)) << texto << ": set aside";
    }
    auto t = diskvyr::medidas_de_texto("{\"d:/a/\":{\"bytes\":5,\"archivos\":1,\"fecha\":2,\"otro\":1}}");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at("d:/a/"), (diskvyr::Medida{5, 0, 1, 2, false}));
    EXPECT_EQ(diskvyr::escribir_medida({1, 2, 3, 4, true}), R"({"bytes":1,"en_disco":2,"archivos":3,"fecha":4,"sin_permiso":true})");
}

TEST(DiskvyrRutas, forma_y_unidad) {
    prueba::Maquina m;
    EXPECT_EQ(diskvyr::ruta_comparable("D:\\Juegos\\ÁRBOL"), "d:/juegos/árbol/");
    EXPECT_EQ(diskvyr::letra_unidad("d:\\x"), "D:");
    EXPECT_EQ(diskvyr::letra_unidad("d:"), "D:");
    EXPECT_EQ(diskvyr::letra_unidad("\\\\srv\\x"), "");
    EXPECT_EQ(diskvyr::letra_unidad((m.unidad('D') / "x").string()), "D:");
    EXPECT_EQ(diskvyr::letra_unidad("/fuera/de/todo"), "");
}

// ---- measuring

TEST(DiskvyrMedir, un_arbol_sin_seguir_enlaces_y_con_huecos) {
    prueba::Maquina m;
    const fs::path raiz = m.unidad('D') / "arbol";
    escribir(raiz / "a.bin", std::string(1000, 'x'));
    escribir(raiz / "sub" / "b.bin", std::string(24, 'y'));
    fs::create_directories(m.unidad('D') / "otro");
    escribir(m.unidad('D') / "otro" / "grande.bin", std::string(5000, 'z'));
    fs::create_directory_symlink(m.unidad('D') / "otro", raiz / "enlace");
    {
        std::ofstream f(raiz / "hueco.bin", std::ios::binary);
        f.seekp(8 << 20);
        f << 'x';
    }
    std::atomic<bool> parar{false};
    auto r = diskvyr::medir_carpeta(raiz, parar);
    EXPECT_EQ(r.estado, diskvyr::MedidaCarpeta::Estado::normal);
    EXPECT_EQ(r.archivos, 3u);
    EXPECT_EQ(r.bytes, 1000u + 24u + (8u << 20) + 1u);
    EXPECT_LT(r.en_disco, r.bytes) << "the sparse file counts what it holds";

    auto ausente = diskvyr::medir_carpeta(raiz / "no", parar);
    EXPECT_EQ(ausente.archivos, 0u);
    EXPECT_EQ(ausente.estado, diskvyr::MedidaCarpeta::Estado::normal);
    parar = true;
    EXPECT_EQ(diskvyr::medir_carpeta(raiz, parar).estado, diskvyr::MedidaCarpeta::Estado::cancelado);
}

TEST(DiskvyrMedir, una_medicion_guarda_conserva_lo_de_unidades_ausentes_y_avisa_del_fin) {
    prueba::Maquina m;
    const fs::path juegos = m.unidad('D') / "MyGames";
    std::vector<Juego> lista = {juego("manual:a", Tienda::manual, "a", juegos / "A"),
                                juego("manual:b", Tienda::manual, "b", juegos / "B")};
    escribir(juegos / "A" / "x.bin", std::string(300, 'x'));
    const std::string ausente = "z:/juegos/viejo/";
    const std::string presente = diskvyr::ruta_comparable((m.unidad('D') / "borrado").string());
    guardar_medidas({{ausente, {1, 1, 1, 1, false}}, {presente, {2, 2, 2, 2, false}}});

    std::vector<Json> eventos;
    std::mutex mx;
    nucleo::Suscripcion s([&](const std::string& n, const Json& c) {
        std::lock_guard g(mx);
        if (n == "diskvyr") eventos.push_back(c);
    });
    auto r = diskvyr::medir(lista, {});
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(diskvyr::midiendo());
    const auto guardadas = diskvyr::leer_medidas();
    EXPECT_TRUE(guardadas.count(ausente)) << "its drive is not connected";
    EXPECT_FALSE(guardadas.count(presente)) << "its drive is here and the folder is gone";
    const auto forma_a = diskvyr::ruta_comparable((juegos / "A").string());
    ASSERT_TRUE(guardadas.count(forma_a));
    EXPECT_EQ(guardadas.at(forma_a).bytes, 300u);
    EXPECT_EQ(guardadas.at(forma_a).fecha, static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()));
    std::lock_guard g(mx);
    ASSERT_FALSE(eventos.empty());
    EXPECT_EQ(nucleo::json::escribir(eventos.back()), R"({"hechos":2,"total":2,"fin":true})");
}

TEST(DiskvyrMedir, una_segunda_medicion_a_la_vez_se_rechaza) {
    prueba::Maquina m;
    diskvyr::midiendo() = true;
    auto r = diskvyr::medir({}, {});
    EXPECT_EQ(r.mensaje(), "Diskvyr ya está midiendo");
    EXPECT_TRUE(diskvyr::midiendo()) << "the running run keeps its flag";
    diskvyr::midiendo() = false;
}

TEST(DiskvyrMedir, un_hilo_que_falla_deja_la_bandera_libre) {
    prueba::Maquina m;
    const fs::path juegos = m.unidad('D') / "MyGames";
    std::vector<Juego> lista = {juego("manual:a", Tienda::manual, "a", juegos / "A"),
                                juego("manual:b", Tienda::manual, "b", juegos / "B")};
    diskvyr::Vecinos v;
    v.jugando_ahora = []() -> bool { throw std::runtime_error("sesión rota"); };
    auto r = diskvyr::medir(lista, v);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "sesión rota");
    EXPECT_FALSE(diskvyr::midiendo());
    EXPECT_TRUE(diskvyr::medir(lista, {})) << "a later run is not refused";
}

TEST(DiskvyrMedir, el_contenido_de_una_carpeta_de_mayor_a_menor) {
    prueba::Maquina m;
    const fs::path comun = m.unidad('D') / "SteamLibrary" / "steamapps" / "common";
    const fs::path carpeta = comun / "Game";
    escribir(carpeta / "pequeño.txt", "ab");
    escribir(carpeta / "datos" / "grande.pak", std::string(500, 'x'));
    escribir(carpeta / "igual1", "abc");
    fs::create_directory_symlink(m.unidad('D'), carpeta / "enlace");
    auto lista = diskvyr::contenido(carpeta.string(), {});
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].nombre, "datos");
    EXPECT_TRUE(lista[0].carpeta);
    EXPECT_EQ(lista[0].bytes, 500u);
    EXPECT_EQ(lista[2].nombre, "pequeño.txt");
    EXPECT_TRUE(diskvyr::contenido((carpeta / "vacía").string(), {}).empty());
}

}  // namespace
