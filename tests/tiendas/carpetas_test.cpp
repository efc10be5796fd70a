/*
 * Checks which paths count as lying inside a game library, by the text of the paths alone: nothing
 * is created on disk. A path gets in under a listed game folder, under one of the Steam folders
 * that sit beside common, or anywhere in a library that the callback calls whole.
 */
#include "tiendas/carpetas.hpp"

#include <gtest/gtest.h>

namespace {

using tiendas::carpetas::CarpetaBiblioteca;
using tiendas::carpetas::Mayusculas;
using tiendas::carpetas::ruta_en_biblioteca;

// Each row is a library folder followed by the game folders in it. The last row lists no games, so
// its paths get in only through completa.
const std::vector<CarpetaBiblioteca> kCarpetas = {
    {"/juegos/steam/steamapps/common", {"/juegos/steam/steamapps/common/Portal"}},
    {"/juegos/GOG", {"/juegos/GOG/Witcher"}},
    {"/mnt/d/Todo", {}},
};

// "/mnt/d/Todo" is a library as a whole; the others only hold their games.
bool completa(std::string_view carpeta, std::size_t) { return carpeta == "/mnt/d/Todo"; }

TEST(RutaEnBiblioteca, casos) {
    struct Caso {
        const char* ruta;
        Mayusculas m;
        bool esperado;
    } casos[] = {
        {"/juegos/steam/steamapps/common/Portal", Mayusculas::distintas, true},
        {"/juegos/steam/steamapps/common/Portal/bin/", Mayusculas::distintas, true},
        {"/juegos/steam/steamapps/common/Portal2", Mayusculas::distintas, false},  // shares a prefix only
        {"/juegos/steam/steamapps/common/Portal/../Otro", Mayusculas::distintas, false},
        {"/juegos/steam/steamapps/common/Portal/..", Mayusculas::distintas, false},
        {"/juegos/steam/steamapps/common/Portal/..x", Mayusculas::distintas, true},  // a name, not a parent
        {"/juegos/steam/steamapps/shadercache/620", Mayusculas::distintas, true},
        {"/juegos/steam/steamapps/workshop/content/620/1", Mayusculas::distintas, true},
        {"/juegos/steam/steamapps/downloading/620", Mayusculas::distintas, true},
        {"/juegos/steam/steamapps/workshop/temp", Mayusculas::distintas, false},
        {"/juegos/steam/steamapps/common", Mayusculas::distintas, false},  // not a whole library
        {"/juegos/steam/steamapps", Mayusculas::distintas, false},
        {"/juegos/GOG/Witcher/saves", Mayusculas::distintas, true},
        {"/juegos/gog/witcher", Mayusculas::distintas, false},  // this host's file system tells cases apart
        {"\\JUEGOS\\GOG\\WITCHER\\saves", Mayusculas::iguales, true},
        {"\\juegos\\GOG\\Witcher", Mayusculas::distintas, true},
        {"/mnt/d/Todo", Mayusculas::distintas, true},
        {"/mnt/d/Todo/cualquier/cosa", Mayusculas::distintas, true},
        {"/mnt/d/Todos", Mayusculas::distintas, false},
        {"/etc", Mayusculas::distintas, false},
        {"", Mayusculas::distintas, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ruta_en_biblioteca(kCarpetas, c.ruta, completa, c.m), c.esperado) << c.ruta;
}

TEST(RutaEnBiblioteca, una_biblioteca_de_steam_escrita_en_windows) {
    std::vector<CarpetaBiblioteca> carpetas = {{"D:\\SteamLibrary\\SteamApps\\common", {}}};
    // A null callback means that no library is whole; shadercache still gets in because it is
    // found from the parent of common.
    EXPECT_TRUE(ruta_en_biblioteca(carpetas, "d:/steamlibrary/steamapps/shadercache/1", nullptr, Mayusculas::iguales));
    EXPECT_TRUE(ruta_en_biblioteca(carpetas, "D:/SteamLibrary/SteamApps/shadercache/1", nullptr));
    EXPECT_FALSE(ruta_en_biblioteca(carpetas, "D:/SteamLibrary/SteamApps/common/x", nullptr)) << "no games listed";
}

}  // namespace
