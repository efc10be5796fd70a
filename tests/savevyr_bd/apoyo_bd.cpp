/*
 * Supplies the rules-database tests with real inputs: signatures come from running the minisign
 * program and databases from running SQL through SQLite, both by way of files on disk. A publisher
 * makes its key pair on construction; signing then turns a message into signature text, which goes
 * into the manifest's JSON. The fixture puts that publisher's public key into its machine's
 * environment before a test body runs. A failed command or SQL statement throws.
 */
#include "apoyo_bd.hpp"

#include <sodium.h>
#include <sqlite3.h>

#include <cstdlib>

#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/comunidad.hpp"

namespace prueba_bd {

namespace {

std::string comillas(const fs::path& p) { return "'" + p.string() + "'"; }

void ejecutar(const std::string& orden) {
    int rc = std::system((orden + " >/dev/null 2>&1").c_str());
    if (rc != 0) throw std::runtime_error("falló: " + orden);
}

}  // namespace

std::string base64(std::string_view bytes) {
    // The encoded length counts a closing NUL: 3 bytes give 4 characters, so 5 are reserved and
    // the last is cut off below.
    std::string r(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(r.data(), r.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    r.resize(r.size() - 1);  // the terminator
    return r;
}

Publicador::Publicador() {
    // -W leaves the secret key without a password, so neither this command nor later signing stops
    // to ask for one.
    ejecutar("minisign -G -W -p " + comillas(carpeta_ / "clave.pub") + " -s " + comillas(carpeta_ / "clave.key"));
}

std::string Publicador::clave() const { return base64(apoyo::leer(carpeta_ / "clave.pub")); }

std::string Publicador::firmar(std::string_view mensaje, bool legado) const {
    apoyo::escribir(carpeta_ / "mensaje", mensaje);
    std::error_code ec;
    fs::remove(carpeta_ / "mensaje.minisig", ec);
    ejecutar(std::string("minisign -S ") + (legado ? "-l " : "") + "-s " + comillas(carpeta_ / "clave.key") + " -m " +
             comillas(carpeta_ / "mensaje") + " -x " + comillas(carpeta_ / "mensaje.minisig") +
             " -t 'base de reglas'");
    return apoyo::leer(carpeta_ / "mensaje.minisig");
}

std::string Publicador::manifest(Manifest m, bool legado) const {
    m.firma = firmar(savevyr::bd_vornelle::mensaje_firmado(m), legado);
    return a_texto(m);
}

std::string Publicador::a_texto(const Manifest& m) {
    Json j = Json::object();
    j["version"] = m.version;
    j["url"] = m.url;
    j["sha256"] = m.sha256;
    j["size"] = m.size;
    j["firma"] = m.firma;
    j["nombre"] = m.nombre;
    return nucleo::json::escribir(j);
}

void crear_bd(const fs::path& archivo, std::string_view sql) {
    std::error_code ec;
    fs::create_directories(archivo.parent_path(), ec);
    // An old file goes first; otherwise CREATE TABLE would fail on tables it already holds.
    fs::remove(archivo, ec);
    sqlite3* bd = nullptr;
    if (sqlite3_open(archivo.c_str(), &bd) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    char* error = nullptr;
    int rc = sqlite3_exec(bd, std::string(sql).c_str(), nullptr, nullptr, &error);
    // The text must be copied before SQLite frees it, as the throw below still uses it.
    std::string texto = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(bd);
    if (rc != SQLITE_OK) throw std::runtime_error("sql: " + texto);
}

// `sql` runs after meta exists, so it must not create that table again. Version 3 is stored as the
// text '3'.
std::string bytes_bd(std::int64_t version, std::string_view sql) {
    apoyo::CarpetaTemporal t;
    crear_bd(t / "bd", "CREATE TABLE meta(key TEXT, value TEXT); INSERT INTO meta VALUES('version', '" +
                           std::to_string(version) + "');" + std::string(sql));
    return apoyo::leer(t / "bd");
}

Diagnosticos::Diagnosticos() {
    // The callback holds this object's address, so the destructor puts the previous one back
    // before the lines and the mutex go.
    anterior_ = nucleo::capturar_diag([this](const std::string& l) {
        std::lock_guard g(m_);
        lineas_.push_back(l);
    });
}

Diagnosticos::~Diagnosticos() { nucleo::capturar_diag(anterior_); }

std::vector<std::string> Diagnosticos::lineas() const {
    std::lock_guard g(m_);
    return lineas_;
}

bool Diagnosticos::contiene(std::string_view texto) const {
    // Searches a copy, so the mutex is not held during the loop.
    for (const auto& l : lineas())
        if (l.find(texto) != std::string::npos) return true;
    return false;
}

MaquinaBd::MaquinaBd() { maquina.variable("KESTRUN_BD_CLAVE", publicador.clave()); }

MaquinaBd::~MaquinaBd() = default;

fs::path MaquinaBd::datos() const { return *nucleo::carpeta_datos(); }

}  // namespace prueba_bd
