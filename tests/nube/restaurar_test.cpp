// A cloud copy brought back: the places it records fitted to this machine, the archive rewritten
// with every other entry's bytes untouched, the download through ".bajando" that leaves nothing
// behind when it fails, the foreign-copy check before the copy joins this machine's copies, and
// the question before a game starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "apoyo/capacidades.hpp"
#include "biblioteca/biblioteca.hpp"
#include "maquina.hpp"
#include "nube/indice.hpp"
#include "nube/restaurar.hpp"
#include "nube/zip_crudo.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/huecos.hpp"

namespace prueba_nube {
namespace {

namespace pv = nube::proveedores;

// ---- the places ---------------------------------------------------------------------------------

TEST(ReemplazoOriginal, los_lugares_de_otra_maquina) {
    // Differs from the recorded paths in both drive and user, so a replacement that changed only
    // one of them shows up.
    const std::optional<std::string> luis = "D:\\Users\\Luis";
    struct Caso {
        const char* que;
        const char* original;
        // Save locations known on this machine. One of them is taken when it shares at least its
        // last two pieces with the recorded path.
        std::vector<std::string> rutas;
        // This machine's user folder, or nullopt when it is unknown, in which case a path under
        // another user's folder stays as recorded.
        std::optional<std::string> perfil;
        // nullopt means that the recorded path stays as it is.
        std::optional<std::string> esperado;
    };
    // Known locations are tried first, the user folder second. "Saved Games\X" at the end of both
    // paths is two shared pieces and wins; "E:\Otra\X" shares only "X", so the user folder is
    // swapped instead. Three shared pieces beat two, and on a tie the later location wins. Paths
    // with "." or ".." pieces are left alone: "..\..\Windows\System32" joined to D:\Users\Luis
    // would climb out to D:\Windows\System32.
    const Caso casos[] = {
        {"another user folder becomes this user's", "C:\\Users\\Ana\\Saved Games\\X", {}, luis,
         "D:\\Users\\Luis\\Saved Games\\X"},
        {"a location sharing two final pieces wins over the user folder", "C:\\Users\\Ana\\Saved Games\\X",
         {"D:\\Juegos\\X\\Saved Games\\X"}, luis, "D:\\Juegos\\X\\Saved Games\\X"},
        {"one shared piece is not enough", "C:\\Users\\Ana\\Saved Games\\X", {"E:\\Otra\\X"}, luis,
         "D:\\Users\\Luis\\Saved Games\\X"},
        {"letter case and slashes alone change nothing", "c:/users/luis/saved games/x",
         {"C:\\Users\\Luis\\Saved Games\\X"}, luis, std::nullopt},
        {"of two equal matches the later wins", "C:\\A\\Save\\X", {"D:\\B\\Save\\X", "E:\\C\\Save\\X"}, luis,
         "E:\\C\\Save\\X"},
        {"the longer match wins even when listed first", "C:\\A\\Save\\X", {"D:\\B\\A\\Save\\X", "E:\\C\\Save\\X"},
         luis, "D:\\B\\A\\Save\\X"},
        {"nothing after the user name", "C:\\Users\\Ana", {}, luis, std::nullopt},
        {"nothing after the user name but a separator", "C:\\Users\\Ana\\", {}, luis, "D:\\Users\\Luis"},
        {"the same user folder", "D:\\Users\\Luis\\Saves", {}, luis, std::nullopt},
        {"no user folder known", "C:\\Users\\Ana\\Saves", {}, std::nullopt, std::nullopt},
        {"outside the user folders", "C:\\Games\\Saves", {}, luis, std::nullopt},
        {"a climbing piece keeps the recorded text", "C:\\Users\\Ana\\..\\..\\Windows\\System32", {}, luis,
         std::nullopt},
        {"a piece that stays put keeps the recorded text", "C:\\Users\\Ana\\.\\Saves", {}, luis, std::nullopt},
        {"a climbing piece in forward slashes too", "C:/Users/Ana/Saves/../../../etc", {}, luis, std::nullopt},
        {"a POSIX user folder joins with slashes", "C:\\Users\\Ana\\Saved Games\\X", {},
         std::optional<std::string>("/home/luis/"), "/home/luis/Saved Games/X"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(nube::reemplazo_original(c.original, c.rutas, c.perfil), c.esperado) << c.que;
}

// Only a part marked registro false with a text original is rewritten. A registry part, a part
// without original, a numeric original and a loose string in the list all pass through, as do
// unknown keys.
TEST(AdaptarIndice, solo_cambia_los_original_de_archivos_y_conserva_el_resto) {
    // In the raw string the doubled backslashes are JSON escapes, so the recorded value is
    // C:\Users\Ana\S with single ones.
    const std::string texto =
        R"({"zeta":1,"partes":[{"original":"C:\\Users\\Ana\\S","registro":false,"extra":"x"},)"
        R"({"original":"HKCU\\Software\\Ana","registro":true},{"registro":false},{"original":5},"suelto"],"alfa":2})";
    // The result has two layers: the outer one fails when the text cannot be read, and the inner
    // one is empty when nothing had to change.
    auto r = nube::adaptar_indice(texto, {}, std::string("D:\\Users\\Luis"));
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_TRUE(*r);
    const Json& j = **r;
    // "zeta" would come last if keys were sorted, so finding it first proves the written order is
    // kept.
    EXPECT_EQ(j.begin().key(), "zeta") << "the keys keep their order";
    EXPECT_EQ(j["partes"][0]["original"], "D:\\Users\\Luis\\S");
    EXPECT_EQ(j["partes"][0]["extra"], "x");
    EXPECT_EQ(j["partes"][1]["original"], "HKCU\\Software\\Ana") << "a registry part is never changed";
    EXPECT_EQ(j["partes"][3]["original"], 5);
    EXPECT_EQ(j["partes"][4], "suelto");

    // No parts, parts that are not a list, a root that is not an object and an empty list are all
    // "nothing to change" and not errors, so such a copy can be left as it is.
    for (const char* sin_cambio : {R"({"id":"x"})", R"({"partes":{}})", R"([1,2])", R"({"partes":[]})"}) {
        auto s = nube::adaptar_indice(sin_cambio, {}, std::string("D:\\Users\\Luis"));
        ASSERT_TRUE(s) << sin_cambio;
        EXPECT_FALSE(*s) << sin_cambio;
    }
    // Text that does not parse is a failure, unlike the cases above.
    EXPECT_FALSE(nube::adaptar_indice("{no es json", {}, std::nullopt));
}

// ---- the archive --------------------------------------------------------------------------------

// A copy archive: a stored and a deflated entry with a comment, and its index.
void escribir_copia(const fs::path& ruta, const std::string& indice) {
    int err = 0;
    // ZIP_TRUNCATE starts from an empty archive, which lets tests write the same path again in a
    // loop.
    zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    // libzip does not copy a buffer source and reads it only at zip_close, so the data has to
    // outlive the lambda that adds it; static storage does that.
    static const std::string grande(20000, 'a');
    static const std::string corto = "partida";
    auto anadir = [&](const char* nombre, const std::string& datos, zip_int32_t metodo) -> zip_uint64_t {
        zip_source_t* s = zip_source_buffer(z, datos.data(), datos.size(), 0);
        auto i = zip_file_add(z, nombre, s, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(i, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), metodo, 0);
        // A fixed time keeps the times equal between runs and makes an entry whose time was reset
        // stand out.
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), 1700000000, 0);
        return static_cast<zip_uint64_t>(i);
    };
    // The order matters to the tests below: three save entries first and the index last, at
    // position 3.
    anadir("0/Saves/grande.sav", grande, ZIP_CM_DEFLATE);
    auto i = anadir("0/Saves/corto.sav", corto, ZIP_CM_STORE);
    zip_file_set_comment(z, i, "nota", 4, 0);
    // Stored although it would compress well: a rewrite must not deflate it on the way through.
    anadir("0/Saves/guardada.sav", grande, ZIP_CM_STORE);
    // Kept in a local so that the index text is still alive when zip_close reads it.
    auto copia = std::make_shared<std::string>(indice);
    anadir("vornelle.json", *copia, ZIP_CM_DEFLATE);
    // The archive is written here; the calls before it only queue work.
    ASSERT_EQ(zip_close(z), 0);
}

// What must survive a rewrite of the index. The compressed size and method stand next to the crc
// because recompressing an entry would keep its crc while changing its stored bytes.
struct Entrada {
    std::string nombre;
    zip_uint32_t crc;
    zip_uint64_t comprimido;
    zip_uint16_t metodo;
    time_t mtime;
    std::string comentario;
    bool operator==(const Entrada&) const = default;
};
// Lists the entries apart from the index, whose text goes to indice when asked for, so that two
// archives differing only in their index compare equal.
std::vector<Entrada> entradas(const fs::path& ruta, std::string* indice = nullptr) {
    std::vector<Entrada> r;
    int err = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &err);
    // An archive that cannot be opened gives an empty list, the same as one with no entries, so a
    // test that compares two lists should first know that one of them is not empty.
    if (!z) return r;
    for (zip_int64_t k = 0; k < zip_get_num_entries(z, 0); ++k) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(k), 0, &st);
        zip_uint32_t largo = 0;
        const char* c = zip_file_get_comment(z, static_cast<zip_uint64_t>(k), &largo, 0);
        if (std::string(st.name) == "vornelle.json") {
            if (indice) {
                // st.size is the uncompressed length, which is what zip_fread delivers.
                indice->resize(st.size);
                zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(k), 0);
                zip_fread(f, indice->data(), st.size);
                zip_fclose(f);
            }
            continue;
        }
        // The comment is taken by its length, since libzip reports it separately from the pointer.
        r.push_back({st.name, st.crc, st.comp_size, st.comp_method, st.mtime, c ? std::string(c, largo) : ""});
    }
    // Closes without writing anything back, so looking at an archive cannot alter it.
    zip_discard(z);
    return r;
}

// Fixture for adapting a single copy file without any cloud. USERPROFILE is the user folder that
// recorded paths are moved to.
class AdaptarCopia : public Maquina {
protected:
    // The name a copy has while it is still being downloaded, which is when a restore adapts it.
    fs::path copia() const { return tmp / "Juego" / "2026-01-20 10-00-00.zip.bajando"; }
    void SetUp() override {
        Maquina::SetUp();
        fijar_variables({{"USERPROFILE", "D:\\Users\\Luis"}});
        fs::create_directories(tmp / "Juego");
    }
};

// Three ways to need no change: the path already belongs to this user, there are no parts, or the
// only part is a registry one. Even an equivalent rewrite would alter bytes, so the whole file is
// compared.
TEST_F(AdaptarCopia, una_copia_que_ya_encaja_no_se_reescribe_byte_a_byte) {
    for (const char* indice : {R"({"id":"steam:1","partes":[{"original":"D:\\Users\\Luis\\S","registro":false}]})",
                               R"({"id":"steam:1"})",
                               R"({"partes":[{"original":"C:\\Users\\Ana\\S","registro":true}]})"}) {
        escribir_copia(copia(), indice);
        const std::string antes = apoyo::leer(copia());
        // The known location equals the first case's recorded path; a match that leads to the same
        // text must not count as a change.
        ASSERT_TRUE(nube::adaptar_copia(copia(), {"D:\\Users\\Luis\\S"}).ok()) << indice;
        EXPECT_EQ(apoyo::leer(copia()), antes) << indice;
    }
}

TEST_F(AdaptarCopia, reescribe_solo_el_indice_y_copia_lo_demas_en_crudo) {
    escribir_copia(copia(),
                   R"({"juego":"X","id":"steam:1","partes":[{"original":"C:\\Users\\Ana\\S","registro":false}]})");
    const auto antes = entradas(copia());
    // Guards the comparison below: if the archive could not be read, both lists would be empty and
    // would agree.
    ASSERT_EQ(antes.size(), 3u);
    auto r = nube::adaptar_copia(copia(), {});
    ASSERT_TRUE(r) << r.mensaje();
    std::string indice;
    EXPECT_EQ(entradas(copia(), &indice), antes) << "names, compressed bytes, methods, times and comments kept";
    auto j = nucleo::json::analizar(indice);
    // The index is parsed again from the archive, so the check covers what was really stored in it
    // and not just what was meant to be.
    ASSERT_TRUE(j) << indice;
    EXPECT_EQ((*j)["partes"][0]["original"], "D:\\Users\\Luis\\S");
    EXPECT_EQ(j->begin().key(), "juego");
    EXPECT_NE(indice.find("\n  \""), std::string::npos) << "written with two spaces";
    // The rewrite goes through a second file beside the copy, which has to be gone afterwards.
    EXPECT_FALSE(fs::exists(tmp / "Juego" / "2026-01-20 10-00-00.zip.adaptando"));
}

// Whatever the reason for the failure, the original file keeps its bytes and no ".adaptando" file
// stays behind.
TEST_F(AdaptarCopia, lo_que_no_es_una_copia_falla_sin_tocar_el_archivo) {
    struct Caso {
        const char* que;
        std::function<void()> preparar;
    };
    const Caso casos[] = {
        {"not a zip", [&] { apoyo::escribir(copia(), "esto no es un zip"); }},
        {"no index",
         [&] {
             // A valid archive with no vornelle.json, so the failure comes from the missing index
             // and not from the format.
             int err = 0;
             zip_t* z = zip_open(copia().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
             zip_file_add(z, "a.sav", zip_source_buffer(z, "x", 1, 0), 0);
             zip_close(z);
         }},
        {"an index that is not JSON", [&] { escribir_copia(copia(), "{roto"); }},
    };
    for (const auto& c : casos) {
        c.preparar();
        const std::string antes = apoyo::leer(copia());
        EXPECT_FALSE(nube::adaptar_copia(copia(), {})) << c.que;
        EXPECT_EQ(apoyo::leer(copia()), antes) << c.que;
        EXPECT_FALSE(fs::exists(tmp / "Juego" / "2026-01-20 10-00-00.zip.adaptando")) << c.que;
    }
    // A path with no file behind it must be reported as a failure too.
    EXPECT_FALSE(nube::adaptar_copia(tmp / "no-esta.zip", {}));
}

// ---- the index rewritten in place of a copy ------------------------------------------------------

namespace zc = nube::zip_crudo;

// Serves reads from memory in the shape the directory reader expects. It holds a reference, so
// bytes must outlive the returned function.
zc::Leer lector_de(const std::string& bytes) {
    return [&bytes](std::uint64_t desde, std::size_t n, std::string& salida) {
        // Checking desde first keeps the subtraction from wrapping, and subtracting avoids the
        // overflow desde + n could have. With 100 bytes, a read of 20 from 90 has only 10 left and
        // is refused whole, not cut short.
        if (desde > bytes.size() || bytes.size() - desde < n) return false;
        salida = bytes.substr(desde, n);
        return true;
    };
}

// The new index as a one-entry archive of its own holds it.
zc::Entrada entrada_nueva(const fs::path& carpeta, const std::string& texto) {
    // libzip does the deflating and the crc here; entrada_unica then lifts the finished entry out
    // of the bytes, ready to be placed in another archive.
    const fs::path ruta = carpeta / "una.zip";
    int err = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // texto is the caller's and stays alive until zip_close below, which is when libzip reads it.
    auto i = zip_file_add(z, "vornelle.json", zip_source_buffer(z, texto.data(), texto.size(), 0), ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 6);
    zip_close(z);
    auto e = zc::entrada_unica(apoyo::leer(ruta));
    fs::remove(ruta);
    // Should nothing be extracted, an empty entry is returned and the caller's own checks fail,
    // where dereferencing an empty optional would be undefined.
    return e.value_or(zc::Entrada{});
}

// Adds a separate target to the copy fixture: reemplazar_ultima writes to destino, so the source
// remains for comparison.
class ZipCrudo : public AdaptarCopia {
protected:
    fs::path destino() const { return tmp / "Juego" / "nueva.zip"; }
    static constexpr const char* kIndice = R"({"id":"steam:1","partes":[{"original":"C:\\Users\\Ana\\S","registro":false}]})";
};

// The quick path: copy everything up to the index entry, put the new index there and write the
// directory and archive comment again after it. The result is judged by comparing bytes, by unzip
// and by libzip.
TEST_F(ZipCrudo, cambia_la_ultima_entrada_y_deja_lo_demas_byte_a_byte) {
    escribir_copia(copia(), kIndice);
    {
        // The archive is opened again only to give it a comment, which sits at the very end of the
        // file and so has to be carried over behind the new directory. The baseline is read after
        // this step.
        int err = 0;
        zip_t* z = zip_open(copia().c_str(), 0, &err);
        zip_set_archive_comment(z, "copia de Ana", 12);
        ASSERT_EQ(zip_close(z), 0);
    }
    const std::string antes = apoyo::leer(copia());
    const auto d = zc::leer_directorio(lector_de(antes), antes.size());
    ASSERT_TRUE(d);
    // The three save entries and the index.
    ASSERT_EQ(d->registros.size(), 4u);
    ASSERT_EQ(d->registros.back().nombre, "vornelle.json");
    EXPECT_EQ(d->comentario, "copia de Ana");

    // Its length differs from the old index, so the directory cannot stay at its old offset.
    const std::string texto = "{\n  \"id\": \"steam:1\",\n  \"nuevo\": true\n}";
    auto r = zc::reemplazar_ultima(copia(), destino(), "vornelle.json", entrada_nueva(tmp / "Juego", texto));
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_TRUE(*r);
    const std::string despues = apoyo::leer(destino());
    // The offset of the index's local header. All bytes before it belong to other entries and have
    // to be identical in the new file.
    const auto corte = d->registros.back().local;
    EXPECT_EQ(despues.substr(0, corte), antes.substr(0, corte)) << "every other entry's bytes are where they were";
    // A second tool tests the archive: unzip -t unpacks every entry and compares its crc, and exit
    // status 0 means no complaint.
    EXPECT_EQ(std::system(("unzip -tqq '" + destino().string() + "' > /dev/null 2>&1").c_str()), 0) << "unzip finds it whole";
    std::string indice;
    EXPECT_EQ(entradas(destino(), &indice), entradas(copia())) << "names, compressed bytes, methods, times and comments kept";
    EXPECT_EQ(indice, texto);
    int err = 0;
    // ZIP_CHECKCONS makes libzip compare the directory with the local headers, so an entry whose
    // two descriptions disagree would keep the archive from opening.
    zip_t* z = zip_open(destino().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_TRUE(z);
    int largo = 0;
    const char* c = zip_get_archive_comment(z, &largo, 0);
    EXPECT_EQ(std::string(c ? c : "", static_cast<std::size_t>(largo)), "copia de Ana");
    EXPECT_EQ(zip_name_locate(z, "vornelle.json", 0), 3) << "the index stays the last entry";
    zip_discard(z);
}

// A shape the quick path does not handle is not an error: the call succeeds, holds false and
// writes no target, and the caller can still go through libzip. Each case breaks one condition.
TEST_F(ZipCrudo, lo_que_no_tiene_la_forma_sencilla_se_deja_para_la_biblioteca) {
    const std::string texto = R"({"id":"steam:1"})";
    // Builds a small archive whose last entry holds the index text under the name ultimo;
    // indice_primero also puts a real index at the front.
    auto con_nombre = [&](const char* ultimo, bool indice_primero) {
        int err = 0;
        zip_t* z = zip_open(copia().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        static const std::string datos(5000, 'b');
        if (indice_primero) zip_file_add(z, "vornelle.json", zip_source_buffer(z, kIndice, std::strlen(kIndice), 0), 0);
        zip_file_add(z, "0/a.sav", zip_source_buffer(z, datos.data(), datos.size(), 0), 0);
        zip_file_add(z, ultimo, zip_source_buffer(z, kIndice, std::strlen(kIndice), 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    };
    // Edits the finished file as raw bytes, for shapes that libzip itself would not write.
    auto parchear = [&](auto&& cambio) {
        std::string b = apoyo::leer(copia());
        cambio(b);
        apoyo::escribir(copia(), b);
    };
    // ZIP stores its numbers with the low byte first: 0x1234 becomes 34 12 00 00.
    auto poner32 = [](std::string& b, std::size_t i, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<char>((v >> (8 * k)) & 0xff);
    };
    struct Caso {
        const char* que;
        std::function<void()> preparar;
    };
    const Caso casos[] = {
        {"the index is not the last entry", [&] { con_nombre("0/b.sav", true); }},
        {"no entry of that name", [&] { con_nombre("0/b.sav", false); }},
        {"the name twice",
         [&] {
             // libzip refuses two entries with one name, so the second is written with a final X
             // and renamed in the bytes. Its name stands in the local header and again in the
             // directory, hence the loop. The length stays at 13 characters, with the X at index
             // 12, so no offset moves.
             con_nombre("vornelle.jsoX", true);
             parchear([](std::string& b) {
                 for (auto i = b.find("vornelle.jsoX"); i != std::string::npos; i = b.find("vornelle.jsoX", i))
                     b[i + 12] = 'n';
             });
         }},
        {"an entry's data said to reach into the index",
         [&] {
             con_nombre("vornelle.json", false);
             parchear([&](std::string& b) {
                 // The directory has to be read first, to learn where the first entry's record
                 // begins and how large its data is.
                 const auto d = zc::leer_directorio(lector_de(b), b.size());
                 ASSERT_TRUE(d);
                 // The compressed size is at byte 20 of a directory record. Adding 40 makes the
                 // first entry's data end 40 bytes past its real end, inside the index entry that
                 // follows.
                 poner32(b, d->inicio + 20, static_cast<std::uint32_t>(d->registros[0].comprimido + 40));
             });
         }},
        {"a zip64 count in the end record",
         [&] {
             con_nombre("vornelle.json", false);
             // With no archive comment the end record is the last 22 bytes. Its two entry counts
             // are at bytes 8 to 11, and the value 0xFFFF in them tells a reader to look in a
             // zip64 record instead.
             parchear([](std::string& b) { b[b.size() - 22 + 8] = b[b.size() - 22 + 9] = b[b.size() - 22 + 10] = b[b.size() - 22 + 11] = '\xff'; });
         }},
        {"cut short", [&] { con_nombre("vornelle.json", false); parchear([](std::string& b) { b.resize(b.size() - 10); }); }},
        {"not a zip", [&] { apoyo::escribir(copia(), std::string(100, 'x')); }},
    };
    for (const auto& c : casos) {
        // Removed before each case so that a target found afterwards could only come from that
        // case.
        fs::remove(destino());
        c.preparar();
        auto r = zc::reemplazar_ultima(copia(), destino(), "vornelle.json", entrada_nueva(tmp / "Juego", texto));
        // The outer result must succeed even for bytes that are no archive at all; only the inner
        // flag says no.
        ASSERT_TRUE(r) << c.que << ": " << r.mensaje();
        EXPECT_FALSE(*r) << c.que;
        EXPECT_FALSE(fs::exists(destino())) << c.que;
    }
}

// With the index in front the quick path declines, as the first case above shows, yet adapting the
// copy must still work and keep the other entry raw.
TEST_F(ZipCrudo, una_copia_con_el_indice_delante_se_adapta_igual) {
    int err = 0;
    zip_t* z = zip_open(copia().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // Static, like the data below, because libzip reads both only at zip_close.
    static const std::string indice = R"({"id":"steam:1","partes":[{"original":"C:\\Users\\Ana\\S","registro":false}]})";
    static const std::string datos(30000, 'c');
    zip_file_add(z, "vornelle.json", zip_source_buffer(z, indice.data(), indice.size(), 0), 0);
    auto i = zip_file_add(z, "0/a.sav", zip_source_buffer(z, datos.data(), datos.size(), 0), 0);
    // Stored although 30000 equal bytes would shrink to almost nothing, so a rewrite that
    // compressed it again would change both method and size in the comparison.
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(z), 0);
    const auto antes = entradas(copia());
    auto r = nube::adaptar_copia(copia(), {});
    ASSERT_TRUE(r) << r.mensaje();
    std::string nuevo;
    EXPECT_EQ(entradas(copia(), &nuevo), antes);
    // The search is in JSON text, where every backslash of the path is doubled; the C++ literal
    // doubles them once more.
    EXPECT_NE(nuevo.find("D:\\\\Users\\\\Luis\\\\S"), std::string::npos) << nuevo;
    EXPECT_EQ(std::system(("unzip -tqq '" + copia().string() + "' > /dev/null 2>&1").c_str()), 0);
}

// ---- restore ------------------------------------------------------------------------------------

// The save engine's side, recorded: what the restore asked and what it was handed.
class PartidasAnotadas final : public nube::PartidasDeJuego, public puente::DeArea {
public:
    // carpeta stands in for the game's folder of copies and is the same for every game, as the
    // tests use just one.
    explicit PartidasAnotadas(fs::path carpeta) : DeArea("savevyr"), carpeta_(std::move(carpeta)) {}
    // Any id is accepted and echoed back under a fixed name, so looking up the game does not fail
    // here.
    nucleo::Resultado<biblioteca::Juego> juego(std::string_view id) override {
        biblioteca::Juego j;
        j.id = std::string(id);
        j.nombre = "Juego";
        return j;
    }
    // The game counts as closed, so a restore in these tests is not held up by a running game.
    bool abierto(const biblioteca::Juego&) override { return false; }
    fs::path carpeta_copias(const biblioteca::Juego&) override { return carpeta_; }
    std::vector<Lugar> lugares(const biblioteca::Juego&) override { return lugares_; }
    // Records the path and reads the index at the moment of the check, which lets a test see
    // whether the copy had been adapted by then. Both are noted before a refusal, so refused
    // copies are on record too.
    nucleo::Resultado<void> comprobar_ajena(const biblioteca::Juego&, const fs::path& copia) override {
        comprobadas.push_back(copia);
        // entradas leaves the string alone when it finds no index, so the text of an earlier check
        // would otherwise remain.
        indice_comprobado.clear();
        entradas(copia, &indice_comprobado);
        if (rechazo) return nucleo::fallo(*rechazo);
        return nucleo::hecho();
    }
    // Only notes the name. No save files are written, so these tests cover the route up to the
    // engine and not the restore inside it.
    nucleo::Resultado<bool> restaurar(const biblioteca::Juego&, std::string_view archivo) override {
        restauradas.emplace_back(archivo);
        return true;
    }
    nucleo::Resultado<void> terminar_cambio_huecos(const biblioteca::Juego&) override { return nucleo::hecho(); }

    std::vector<Lugar> lugares_;
    // When set, comprobar_ajena fails with this text, which plays a copy that reaches outside the
    // game's folders.
    std::optional<std::string> rechazo;
    std::vector<fs::path> comprobadas;
    std::string indice_comprobado;
    std::vector<std::string> restauradas;

private:
    fs::path carpeta_;
};

// Shared by the uploaded file, the index entry and the expected results, so the three cannot drift
// apart.
const std::string kJuegoRestaurar = "steam:1";
const std::string kArchivoRestaurar = "2026-01-20 10-00-00.zip";

// Joins a linked Dropbox account, the save settings and the recording engine. The settings and the
// engine have to agree on tmp/copias, because slots are located through the settings and copies
// through the engine.
class RestaurarNube : public Maquina {
protected:
    std::shared_ptr<savevyr::Estado> estado;
    std::shared_ptr<PartidasAnotadas> partidas;
    biblioteca::Juego juego;

    void SetUp() override {
        Maquina::SetUp();
        fijar_variables({{"USERPROFILE", "D:\\Users\\Luis"}});
        estado = std::make_shared<savevyr::Estado>(apoyo::vecinos_savevyr());
        ASSERT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) { a.carpeta = (tmp / "copias").string(); }).ok());
        partidas = std::make_shared<PartidasAnotadas>(tmp / "copias" / "Juego");
        juego = *partidas->juego(kJuegoRestaurar);
        nube.cuenta("dropbox", "acceso", "r");
        // The linked token matches the fake's and lasts an hour, so no renewal adds requests to
        // the ones being counted.
        vincular(nube::Ranura::principal, token(Proveedor::dropbox, "acceso", "r", ahora() + 3600));
    }

    // Another machine's copy, recorded as the game's last upload.
    void copia_en_nube(const std::string& archivo = kArchivoRestaurar, std::uint64_t fecha = 1000,
                       const std::string& equipo = "00000000000000aa") {
        // Built outside the copies folder, so the template does not show up in en_carpeta.
        const fs::path hecha = tmp / "hecha.zip";
        escribir_copia(hecha, R"({"id":"steam:1","partes":[{"original":"C:\\Users\\Ana\\S","registro":false}]})");
        nube.poner("dropbox", "Juego/" + archivo, apoyo::leer(hecha));
        pv::Indice i;
        // The size is the file's real one, because a restore uses the declared size as the limit
        // for its download.
        i.juegos[kJuegoRestaurar] = nube::Remota{archivo, "Juego", fecha, equipo, "Ana-PC", fs::file_size(hecha)};
        nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(i));
    }
    // Downloads of the copy itself (the index is downloaded on the same route).
    std::size_t bajadas_de_copia() const {
        // Both downloads share a route and differ only in the path inside the dropbox-api-arg
        // header, so the archive's name in that header is what singles out the copy. A request
        // without the header is not counted.
        std::size_t n = 0;
        for (const auto& p : nube.peticiones("/2/files/download")) {
            auto it = p.cabeceras.find("dropbox-api-arg");
            if (it != p.cabeceras.end() && it->second.find(kArchivoRestaurar) != std::string::npos) ++n;
        }
        return n;
    }
    // Lists whatever is in the folder, partial files included. The error code makes a folder that
    // was not created count as empty, and sorting removes the directory's arbitrary order.
    std::vector<std::string> en_carpeta() const {
        std::vector<std::string> r;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(tmp / "copias" / "Juego", ec)) r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }
};

// The whole route in order: download as ".bajando", adapt the index, check the adapted file, give
// it its final name and restore it by that name.
TEST_F(RestaurarNube, baja_adapta_comprueba_y_restaura_quedando_como_copia_local) {
    copia_en_nube();
    auto r = nube::restaurar_de_nube(*propio, *estado, *partidas, juego);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(*r);
    EXPECT_EQ(partidas->restauradas, std::vector<std::string>{kArchivoRestaurar});
    ASSERT_EQ(partidas->comprobadas.size(), 1u);
    EXPECT_EQ(partidas->comprobadas[0].filename(), kArchivoRestaurar + ".bajando") << "checked before it joins the copies";
    // The index read during the check already names this user's folder, so the engine judges the
    // paths that would really be written.
    EXPECT_NE(partidas->indice_comprobado.find("D:\\\\Users\\\\Luis\\\\S"), std::string::npos)
        << "checked as adapted: " << partidas->indice_comprobado;
    // The download took its final name and nothing else was left in the folder.
    EXPECT_EQ(en_carpeta(), std::vector<std::string>{kArchivoRestaurar});

    EXPECT_EQ(bajadas_de_copia(), 1u);

    // A second restore downloads nothing: the copy is a local one now.
    auto otra = nube::restaurar_de_nube(*propio, *estado, *partidas, juego);
    ASSERT_TRUE(otra) << otra.mensaje();
    EXPECT_EQ(bajadas_de_copia(), 1u);
    // A copy that is already local is not put through the foreign-copy check again either.
    EXPECT_EQ(partidas->comprobadas.size(), 1u);
}

TEST_F(RestaurarNube, una_copia_local_del_mismo_nombre_se_restaura_aunque_difiera) {
    copia_en_nube();
    // Not even an archive. That it is still handed to the engine unchanged shows the name alone
    // decides and the content is not compared with the cloud's.
    apoyo::escribir(tmp / "copias" / "Juego" / kArchivoRestaurar, "la de aquí");
    auto r = nube::restaurar_de_nube(*propio, *estado, *partidas, juego);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(bajadas_de_copia(), 0u);
    EXPECT_EQ(apoyo::leer(tmp / "copias" / "Juego" / kArchivoRestaurar), "la de aquí");
    EXPECT_EQ(partidas->restauradas, std::vector<std::string>{kArchivoRestaurar});
}

// Each row fails at a different point of the route, and all share one outcome: an error, no call
// to restore and an empty folder of copies.
TEST_F(RestaurarNube, lo_que_falla_no_deja_nada_y_no_restaura) {
    struct Caso {
        const char* que;
        std::function<void()> preparar;
        // An empty text means that the row only asks for a failure, whatever its wording.
        std::string error;
    };
    const Caso casos[] = {
        {"the remote file is gone",
         [&] {
             copia_en_nube();
             nube.vaciar();
             copia_en_nube("otra.zip");
             pv::Indice i;
             // The index is written over to name an archive that is not there, while another copy
             // still exists in the game's folder; the restore must not settle for that one.
             i.juegos[kJuegoRestaurar] = nube::Remota{kArchivoRestaurar, "Juego", 1000, "00000000000000aa", "Ana-PC", 10};
             nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(i));
         },
         "Ese archivo ya no está en la nube"},
        {"the download breaks",
         [&] {
             copia_en_nube();
             // The index comes down this same route, so the error may meet it before the copy;
             // either way nothing may be left behind.
             nube.fallar("POST", "/2/files/download", apoyo::RespuestaFalsa{500, {}, "{}"}, 5);
         },
         ""},
        {"what came is not a copy",
         [&] {
             copia_en_nube();
             // The index still declares the size of the good archive, so what arrives is both
             // shorter than promised and no zip.
             nube.poner("dropbox", "Juego/" + kArchivoRestaurar, "medio zip");
         },
         ""},
        {"the copy reaches outside the game's folders",
         [&] {
             copia_en_nube();
             // The engine's refusal comes after the download and the adapting, so a complete file
             // already exists and has to be removed. Its text reaches the user unchanged.
             partidas->rechazo = "fuera de sus carpetas";
         },
         "fuera de sus carpetas"},
        {"a name that would leave the folder",
         [&] {
             pv::Indice i;
             // Joined to the folder of copies, ".." would name its parent, so the name has to be
             // refused before it is used as a path.
             i.juegos[kJuegoRestaurar] = nube::Remota{"..", "Juego", 1000, "00000000000000aa", "Ana-PC", 10};
             nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(i));
         },
         "Copia no válida"},
        {"the index has no copy of the game",
         [&] { nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(pv::Indice{})); },
         "Este juego no tiene copias en la nube"},
        // Without a size nothing bounds the download but the 4 GiB cap: such an entry is refused.
        {"an index entry without a size",
         [&] {
             copia_en_nube();
             // Written by hand because the field has to be absent from the text, not just set to
             // some value.
             nube.poner("dropbox", "sincronizacion.json",
                        R"({"version":1,"juegos":{")" + kJuegoRestaurar + R"(":{"archivo":")" + kArchivoRestaurar +
                            R"(","carpeta":"Juego","fecha":1000,"equipo":"00000000000000aa","equipo_nombre":"Ana-PC"}}})");
         },
         "La copia de la nube no dice cuánto ocupa: no se trae."},
    };
    for (const auto& c : casos) {
        // One fixture serves all rows, so the cloud, the account and the engine's records are
        // reset before each.
        nube.vaciar();
        nube.cuenta("dropbox", "acceso", "r");
        partidas->rechazo.reset();
        partidas->restauradas.clear();
        c.preparar();
        // Counted before the call so that the comparison below measures this restore alone.
        const auto bajadas = bajadas_de_copia();
        auto r = nube::restaurar_de_nube(*propio, *estado, *partidas, juego);
        ASSERT_FALSE(r) << c.que;
        if (!c.error.empty()) EXPECT_EQ(r.mensaje(), c.error) << c.que;
        if (std::string_view(c.que) == "an index entry without a size")
            EXPECT_EQ(bajadas_de_copia(), bajadas) << "the copy is never asked for";
        EXPECT_TRUE(partidas->restauradas.empty()) << c.que;
        // A forgotten ".bajando" or ".adaptando" file would show up here as well, as en_carpeta
        // does not filter names.
        EXPECT_TRUE(en_carpeta().empty()) << c.que << ": " << (en_carpeta().empty() ? "" : en_carpeta()[0]);
    }
}

// A hostile cloud sends far more than the index says the copy holds: the download stops at the
// declared size, and the partial file is gone.
TEST_F(RestaurarNube, una_bajada_mas_larga_de_lo_que_dice_el_indice_se_corta) {
    copia_en_nube();
    const std::string buena = *nube.contenido("dropbox", "Juego/" + kArchivoRestaurar);
    // Adds 8 MiB (8 << 20 is 8388608 bytes) to a good archive, while the index still declares its
    // original length.
    nube.poner("dropbox", "Juego/" + kArchivoRestaurar, buena + std::string(std::size_t{8} << 20, 'x'));
    auto r = nube::restaurar_de_nube(*propio, *estado, *partidas, juego);
    ASSERT_FALSE(r);
    // The excess gets a sentence of its own that names the cloud path, so it is not mistaken for a
    // broken connection.
    EXPECT_EQ(r.mensaje(), "«Juego/" + kArchivoRestaurar + "» ocupa en tu nube más de lo que debería: no se ha bajado.");
    EXPECT_TRUE(partidas->restauradas.empty());
    EXPECT_TRUE(en_carpeta().empty());
}

// Without a linked cloud the answer is the same as for a game that has no copies in it, not a
// connection error.
TEST_F(RestaurarNube, sin_nube_no_hay_copia) {
    desvincular(nube::Ranura::principal);
    auto r = nube::restaurar_de_nube(*propio, *estado, *partidas, juego);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Este juego no tiene copias en la nube");
}

// ---- slots from the cloud -----------------------------------------------------------------------

TEST_F(RestaurarNube, trae_los_huecos_nuevos_y_nunca_el_activo_ni_los_fuera_de_rango) {
    namespace hu = savevyr::huecos;
    // The folder is asked of the slots code with the same settings the restore uses, so both sides
    // look in the same place.
    const fs::path hf = hu::carpeta_huecos(*estado, juego);
    hu::Archivo local;
    local.activo = 1;
    // Slot 1 is the active one, and slot 4 is dated 500, the same as its cloud version below, so
    // neither may be replaced.
    local.lista = {{1, "Principal", 100, 0}, {4, "Cuatro", 500, 3}};
    ASSERT_TRUE(hu::guardar_huecos(hf, local).ok());
    apoyo::escribir(hf / "Hueco 4.zip", "mío");

    const fs::path hecha = tmp / "hueco.zip";
    escribir_copia(hecha, R"({"id":"steam:1","partes":[]})");
    const std::string zip = apoyo::leer(hecha);
    pv::Indice i;
    // Puts a real file in the cloud for each slot and returns its index record. Every slot can
    // therefore be downloaded, and one that is skipped is skipped because of what the index says.
    auto remoto = [&](std::uint32_t n, std::uint64_t fecha, std::uint64_t tamano, std::string nombre = "") {
        nube.poner("dropbox", "Juego/Huecos/Hueco " + std::to_string(n) + ".zip", zip);
        return nube::HuecoRemoto{n, nombre, fecha, tamano, "00000000000000aa", "Ana-PC"};
    };
    // Each row tries one rule: 0 and 11 lie outside the allowed numbers, 1 is active here, 4 is no
    // newer than the local one, 3 declares 999 bytes for a file of another size and 6 declares
    // none. Only 2 and 5 remain, and their names need tidying.
    i.huecos[kJuegoRestaurar] = nube::HuecosRemotos{
        "Juego",
        {remoto(0, 900, zip.size()), remoto(1, 900, zip.size()),
         remoto(2, 900, zip.size(), "  Un nombre\tmuy largo que pasa de los cuarenta caracteres"), remoto(3, 900, 999),
         remoto(4, 500, zip.size()), remoto(5, 900, zip.size(), "   "), remoto(6, 900, 0), remoto(11, 900, zip.size())},
        {}};
    nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(i));

    auto r = nube::traer_huecos(*propio, *estado, *partidas, juego);
    ASSERT_TRUE(r) << r.mensaje();
    // The skipped slots do not make the call fail; it reports how many were brought.
    EXPECT_EQ(*r, 2u) << "slots 2 and 5; 0, 11 and the active 1 never, 4 is as new here, 3's size is wrong, 6 has none";
    auto a = hu::leer_huecos(hf);
    ASSERT_TRUE(a && *a);
    std::vector<std::uint32_t> ns;
    for (const auto& h : (*a)->lista) ns.push_back(h.n);
    // The new slots are placed by number among the local ones, and the positions used below depend
    // on that: index 1 is slot 2 and index 3 is slot 5.
    EXPECT_EQ(ns, (std::vector<std::uint32_t>{1, 2, 4, 5}));
    EXPECT_EQ((*a)->lista[1].nombre, "Un nombremuy largo que pasa de los cuare") << "trimmed, the tab left out, cut to 40";
    // The date is the one from the cloud and not the time of the download, so a later comparison
    // with the cloud finds them equal.
    EXPECT_EQ((*a)->lista[1].fecha, 900u);
    EXPECT_EQ((*a)->lista[1].tamano, zip.size());
    EXPECT_EQ((*a)->lista[3].nombre, "Hueco 5") << "a blank name takes the default";
    // Its bytes are still the local ones, so slot 4 was not fetched and written over.
    EXPECT_EQ(apoyo::leer(hf / "Hueco 4.zip"), "mío");
    EXPECT_FALSE(fs::exists(hf / "Hueco 1.zip"));
    EXPECT_FALSE(fs::exists(hf / "Hueco 3.zip"));
    // A skipped slot leaves a line in the log, which is where its reason can be found when the
    // call itself succeeds.
    EXPECT_FALSE(lineas_con("el hueco 3 de Juego en la nube no es el que dice el índice").empty());
    // A slot whose size the index does not give could be anything, of any size: it is not asked for.
    EXPECT_FALSE(lineas_con("el hueco 6 de Juego en la nube no dice cuánto ocupa").empty());
    EXPECT_FALSE(fs::exists(hf / "Hueco 6.zip"));
    for (const auto& e : fs::directory_iterator(hf)) EXPECT_FALSE(e.path().string().ends_with(".bajando")) << e.path();
    {
        // The recorded events are shared state guarded by m_, so they are read under the lock.
        std::lock_guard g(m_);
        EXPECT_TRUE(std::any_of(eventos.begin(), eventos.end(), [](const auto& e) {
            return e.first == "savevyr" && e.second == Json{{"id", "steam:1"}};
        })) << "the save page reloads";
    }

    // Again, newer in the cloud: the replaced archive goes to "Anteriores", one per slot.
    for (int vez = 0; vez < 2; ++vez) {
        // The dates 2000 and 2001 are each newer than what the round before installed, so slot 2
        // is replaced twice. The first round sets aside the 900 version; the second sets aside the
        // 2000 one and drops the older.
        i.huecos[kJuegoRestaurar].lista = {remoto(2, 2000 + static_cast<std::uint64_t>(vez), zip.size(), "Dos")};
        nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(i));
        r = nube::traer_huecos(*propio, *estado, *partidas, juego);
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(*r, 1u);
    }
    std::vector<std::string> anteriores;
    for (const auto& e : fs::directory_iterator(hf / "Anteriores")) anteriores.push_back(e.path().filename().string());
    ASSERT_EQ(anteriores.size(), 1u);
    EXPECT_TRUE(anteriores[0].starts_with("Hueco 2 ")) << anteriores[0];
}

// A slot goes through the same foreign-copy check as a full copy. Here a refusal ends the call
// with the engine's message, unlike a wrong size, which only skips the slot.
TEST_F(RestaurarNube, un_hueco_que_sale_de_sus_carpetas_no_se_instala) {
    namespace hu = savevyr::huecos;
    const fs::path hecha = tmp / "hueco.zip";
    escribir_copia(hecha, R"({"id":"steam:1","partes":[]})");
    nube.poner("dropbox", "Juego/Huecos/Hueco 2.zip", apoyo::leer(hecha));
    pv::Indice i;
    // The number, date and size are all acceptable, so the refusal set below is the only thing
    // that can stop the slot.
    i.huecos[kJuegoRestaurar] = nube::HuecosRemotos{"Juego", {{2, "Dos", 900, fs::file_size(hecha), "x", "X"}}, {}};
    nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(i));
    partidas->rechazo = "fuera de sus carpetas";
    auto r = nube::traer_huecos(*propio, *estado, *partidas, juego);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "fuera de sus carpetas");
    const fs::path hf = hu::carpeta_huecos(*estado, juego);
    EXPECT_FALSE(fs::exists(hf / "Hueco 2.zip"));
    // The download had finished when the check refused it, so the partial file has to be removed
    // too.
    EXPECT_FALSE(fs::exists(hf / "Hueco 2.zip.bajando"));
}

// ---- before a game starts -----------------------------------------------------------------------

TEST(OfrecerRemota, el_margen_y_el_reloj_de_la_nube) {
    struct Caso {
        const char* que;
        std::uint64_t fecha;
        std::string equipo;
        // The newest local change plus the 60 s margin; with no save places the change counts as
        // 0, which leaves 60.
        std::uint64_t limite;
        // How far the cloud's clock runs ahead of this one, in seconds; negative when it is
        // behind.
        std::int64_t desfase;
        bool ofrecer;
    };
    const std::uint64_t t = 1'700'000'000;
    // The cloud's date less the clock difference must be strictly greater than the limit. With the
    // cloud 120 s ahead, t + 150 becomes t + 30, under the limit of t + 60, while t + 181 becomes
    // t + 61 and passes. With the cloud 60 s behind, t + 10 becomes t + 70 and passes. A copy from
    // this machine is turned down whatever its date.
    const Caso casos[] = {
        {"60 s after the newest change: not offered", t + 60, "otro", t + 60, 0, false},
        {"61 s after: offered", t + 61, "otro", t + 60, 0, true},
        {"the cloud's clock 120 s ahead: 150 s is only 30 after", t + 150, "otro", t + 60, 120, false},
        {"and 181 s is 61 after", t + 181, "otro", t + 60, 120, true},
        {"a clock behind lowers the bar", t + 10, "otro", t + 60, -60, true},
        {"this machine's own copy never", t + 100000, "yo", t + 60, 0, false},
        {"no save places: limit 60", 61, "otro", 60, 0, true},
        {"no save places, at 60", 60, "otro", 60, 0, false},
    };
    for (const auto& c : casos) {
        nube::Remota r;
        r.fecha = c.fecha;
        r.equipo = c.equipo;
        EXPECT_EQ(nube::ofrecer_remota(r, "yo", c.limite, c.desfase), c.ofrecer) << c.que;
    }
}

TEST_F(RestaurarNube, ultimo_cambio_no_sigue_los_enlaces) {
    const fs::path saves = tmp / "saves";
    apoyo::escribir(saves / "a" / "uno.sav", "1");
    apoyo::escribir(tmp / "grande" / "nuevo.sav", "2");
    // The link points to a folder holding a much newer file; following it would let files outside
    // the saves decide the result.
    fs::create_directory_symlink(tmp / "grande", saves / "enlace");
    // AT_SYMLINK_NOFOLLOW sets the time of the link itself; without it, the call for the link
    // would change the folder it points to.
    auto fijar = [](const fs::path& p, std::int64_t s) {
        struct timespec ts[2] = {{s, 0}, {s, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << p;
    };
    // Times are set once the whole tree exists, because creating an entry updates the time of the
    // folder that holds it.
    fijar(tmp / "grande" / "nuevo.sav", 2'000'000'000);
    fijar(tmp / "grande", 2'000'000'000);
    fijar(saves / "enlace", 1'000);
    fijar(saves / "a" / "uno.sav", 1'500'000'000);
    // The folders get a very old time so that the expected result can only come from the file.
    fijar(saves / "a", 1'000);
    fijar(saves, 1'000);
    // The newest time inside the tree is the file's 1,500,000,000; a walk through the link would
    // give 2,000,000,000.
    EXPECT_EQ(nube::ultimo_cambio(saves), 1'500'000'000u);
    EXPECT_EQ(nube::ultimo_cambio(saves / "a" / "uno.sav"), 1'500'000'000u);
    // A missing place gives 0, the same as one that never changed, so it cannot hold back an
    // offer.
    EXPECT_EQ(nube::ultimo_cambio(tmp / "no-esta"), 0u);
    // A negative time turned straight into an unsigned number would be enormous and would make the
    // saves look newer than any copy.
    fijar(saves / "a" / "uno.sav", -5);
    EXPECT_EQ(nube::ultimo_cambio(saves / "a" / "uno.sav"), 0u) << "before 1970 counts as 0";
}

// The decision end to end: the newest change comes from the real save folder, and the cloud's date
// and machine come from the downloaded index.
TEST_F(RestaurarNube, antes_de_jugar_ofrece_la_copia_nueva_de_otro_equipo) {
    const fs::path saves = tmp / "saves";
    apoyo::escribir(saves / "uno.sav", "1");
    const std::int64_t cambio = 1'700'000'000;
    struct timespec ts[2] = {{cambio, 0}, {cambio, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (saves / "uno.sav").c_str(), ts, 0), 0);
    // The folder is set too, and after the file was written, since writing it gave the folder the
    // current time, far later than cambio.
    ASSERT_EQ(::utimensat(AT_FDCWD, saves.c_str(), ts, 0), 0);
    // The flag marks a settings file. If config.ini counted, its current time would be far beyond
    // the cloud's dates and the first offer below would not be made.
    partidas->lugares_ = {{saves.string(), false}, {(tmp / "config.ini").string(), true}};
    apoyo::escribir(tmp / "config.ini", "x");  // newer, but a settings file does not count

    // One second past the 60 s margin, so it is offered; the next upload, at exactly 60, is not.
    copia_en_nube(kArchivoRestaurar, cambio + 61);
    auto r = nube::antes_de_jugar(*propio, *estado, *partidas, juego);
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->archivo, kArchivoRestaurar);

    copia_en_nube(kArchivoRestaurar, cambio + 60);
    r = nube::antes_de_jugar(*propio, *estado, *partidas, juego);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(*r);

    // Dated far beyond the margin, so only the machine id can be the reason for not offering it.
    copia_en_nube(kArchivoRestaurar, cambio + 100000, nube::local(*propio).equipo_id);
    r = nube::antes_de_jugar(*propio, *estado, *partidas, juego);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(*r) << "this machine's own upload";

    {
        // The inner block lets go of the locked local state before antes_de_jugar needs to read
        // it; guardar stores the switch first.
        auto b = nube::bloquear_local(*propio);
        b->sincronizar = false;
        b.guardar();
    }
    // Counted before the next upload, which places its files in the fake directly and adds no
    // requests.
    const auto pedidas = nube.peticiones().size();
    // Another machine's copy, far newer than the local saves: it would be offered if syncing were
    // on.
    copia_en_nube(kArchivoRestaurar, cambio + 100000);
    r = nube::antes_de_jugar(*propio, *estado, *partidas, juego);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    EXPECT_EQ(nube.peticiones().size(), pedidas) << "sync off asks nothing";
}

}  // namespace
}  // namespace prueba_nube
