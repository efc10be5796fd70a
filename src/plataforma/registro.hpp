#pragma once
// The registry, as the features read it on Windows: hives, the 64/32-bit views of the machine
// hive, keys and values with case-insensitive names, and Windows error codes on failure.
//
// This host has no registry, so the stand-in keeps one in a JSON file, "registro.json" in the
// data folder (empty when missing). Its layout, also used by test fixtures:
//
//   {
//     "HKEY_CURRENT_USER\\Software\\Valve\\Steam": {
//       "SteamPath": "C:\\Program Files (x86)\\Steam",     a bare text is REG_SZ
//       "ActiveUser": {"dword": 12345},                     REG_DWORD, 0..4294967295
//       "Tamano": {"qword": 5000000000},                    REG_QWORD
//       "Ruta": {"expand_sz": "%USERPROFILE%\\Juegos"},    REG_EXPAND_SZ
//       "Lista": {"multi_sz": ["uno", "dos"]},              REG_MULTI_SZ
//       "Blob": {"binary": "00ff10"},                        REG_BINARY, hexadecimal
//       "": "the key's default value"
//     },
//     "HKLM\\SOFTWARE\\Vacia": {}                            a key with no values
//   }
//
// Roots are written long (HKEY_LOCAL_MACHINE) or short (HKLM), in any case. Keys between the root
// and a listed key exist implicitly. Subkeys enumerate in the order Windows gives (sorted by name,
// case ignored); values in the order they are written. The 32-bit view of HKLM\SOFTWARE is
// HKLM\SOFTWARE\WOW6432Node, as on Windows. HKCR is a hive of its own here, not a merge of the
// Classes keys. A file that is not this layout is set aside as damaged and reads as empty.
//
// On top of the file, the stand-in answers where the Steam client lives when the user has a
// Linux Steam folder (~/.steam/steam or ~/.local/share/Steam): HKCU\Software\Valve\Steam
// "SteamPath" and the InstallPath of HKLM SOFTWARE\Valve\Steam in both views. A value written in
// the file always wins over these.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

enum class Raiz { hklm, hkcu, hkcr, hku };

// `defecto` is the process's own view: a 64-bit process sees the 64-bit view.
enum class Vista { defecto, v64, v32 };

enum class Acceso { lectura, escritura };

// Value types, numbered as Windows numbers them.
enum class TipoValor : std::uint32_t {
    sz = 1,
    expand_sz = 2,
    binario = 3,
    dword = 4,
    multi_sz = 7,
    qword = 11,
};

// Windows error codes the registry answers with, so callers can hand them on.
namespace error_registro {
inline constexpr int ninguno = 0;
inline constexpr int no_encontrado = 2;     // ERROR_FILE_NOT_FOUND
inline constexpr int acceso_denegado = 5;   // ERROR_ACCESS_DENIED
inline constexpr int datos_invalidos = 13;  // ERROR_INVALID_DATA
inline constexpr int escritura = 1013;      // ERROR_CANTWRITE
}  // namespace error_registro

struct Valor {
    std::string nombre;  // "" is the key's default value
    TipoValor tipo = TipoValor::sz;
    std::string texto;                // sz, expand_sz
    std::vector<std::string> textos;  // multi_sz
    std::uint64_t numero = 0;         // dword, qword
    std::string bytes;                // binario

    static Valor sz(std::string nombre, std::string texto);
    static Valor expand_sz(std::string nombre, std::string texto);
    static Valor multi_sz(std::string nombre, std::vector<std::string> textos);
    static Valor dword(std::string nombre, std::uint32_t numero);
    static Valor qword(std::string nombre, std::uint64_t numero);
    static Valor binario(std::string nombre, std::string bytes);

    // The size of the data as Windows stores it (strings in UTF-16 with their terminators).
    std::size_t tamano_datos() const;
};

bool operator==(const Valor& a, const Valor& b);

enum class Expansion { no, si };  // REG_EXPAND_SZ: %VARIABLES% through plataforma::entorno()

class Registro;

// An open key, or the Windows error that kept it closed. Copies refer to the same key.
class Clave {
public:
    Clave() = default;
    explicit operator bool() const { return error_ == error_registro::ninguno; }
    int error() const { return error_; }
    // The full path it stands for, views applied, with the short root: "HKLM\\SOFTWARE\\WOW6432Node\\X".
    const std::string& ruta() const { return ruta_; }

    std::optional<Valor> valor(std::string_view nombre) const;
    // REG_SZ or REG_EXPAND_SZ; any other type, or a missing value, gives nothing.
    std::optional<std::string> texto(std::string_view nombre, Expansion e = Expansion::no) const;
    // REG_DWORD or REG_QWORD.
    std::optional<std::uint64_t> numero(std::string_view nombre) const;
    // REG_BINARY bytes.
    std::optional<std::string> binario(std::string_view nombre) const;
    // REG_MULTI_SZ strings.
    std::optional<std::vector<std::string>> lista(std::string_view nombre) const;

    std::vector<std::string> subclaves() const;
    std::vector<Valor> valores() const;

    // A subkey of this one, in this key's view and with the access given.
    Clave abrir(std::string_view subruta, Acceso acceso = Acceso::lectura) const;

    // Writing needs a key opened (or created) for writing: error 5 otherwise.
    int escribir(const Valor& v) const;
    int borrar_valor(std::string_view nombre) const;

private:
    friend class Registro;
    std::shared_ptr<Registro> registro_;
    Raiz raiz_ = Raiz::hklm;
    std::string logica_;  // the path as asked for, below the root, before the view
    std::string ruta_;
    Vista vista_ = Vista::defecto;
    Acceso acceso_ = Acceso::lectura;
    int error_ = error_registro::no_encontrado;
};

// The store behind the keys. Implementations answer on full paths whose views are already
// applied ("HKLM\\SOFTWARE\\WOW6432Node\\X", short roots, names matched without regard to case).
// An instance always lives in a shared_ptr: its keys keep it alive.
class Registro : public std::enable_shared_from_this<Registro> {
public:
    virtual ~Registro() = default;

    virtual bool existe(std::string_view ruta) const = 0;
    virtual std::vector<std::string> subclaves(std::string_view ruta) const = 0;
    virtual std::vector<Valor> valores(std::string_view ruta) const = 0;
    virtual std::optional<Valor> valor(std::string_view ruta, std::string_view nombre) const;

    // Each answers a Windows error code, 0 on success.
    virtual int crear(std::string_view ruta) = 0;  // with every missing key above it
    virtual int escribir(std::string_view ruta, const Valor& v) = 0;
    virtual int borrar_valor(std::string_view ruta, std::string_view nombre) = 0;
    virtual int borrar_arbol(std::string_view ruta) = 0;  // the key and everything below it
    // Runs `cambios` on this registry as one change: the host's stand-in reads its file once and
    // writes it once, so an import of many values is not one rewrite of the whole file per value.
    // What `cambios` did is kept even when it stops part way, as with single writes. The answer
    // is `cambios`'s, or the stand-in's write failure.
    virtual int en_un_cambio(const std::function<int(Registro&)>& cambios) { return cambios(*this); }

    Clave abrir(Raiz raiz, std::string_view ruta, Vista vista = Vista::defecto,
                Acceso acceso = Acceso::lectura);
    // Opens the key for writing, creating it (and the keys above it) when missing.
    Clave crear_clave(Raiz raiz, std::string_view ruta, Vista vista = Vista::defecto);
    int borrar_clave(Raiz raiz, std::string_view ruta, Vista vista = Vista::defecto);
};

// The process-wide registry; tests install a fixture's.
std::shared_ptr<Registro> registro();
void fijar_registro(std::shared_ptr<Registro> r);  // nullptr: back to the host's

// The host's stand-in: the data folder's "registro.json" (resolved at each call, re-read when it
// changes) with the Steam folder answers described above.
std::shared_ptr<Registro> registro_del_sistema();

// While one lives on a thread, the host's stand-in finds its file, looks at it and at the Steam
// folder at most once on that thread: every read answers from what the first one saw, and this
// thread's own writes. For a caller that makes many reads in one go (the save-location resolver); the next
// group, or any read outside one, sees the file as it is then. Groups nest; other registries
// ignore them.
class LecturasAgrupadas {
public:
    LecturasAgrupadas();
    ~LecturasAgrupadas();
    LecturasAgrupadas(const LecturasAgrupadas&) = delete;
    LecturasAgrupadas& operator=(const LecturasAgrupadas&) = delete;
};

// A registry held in memory, filled from the layout above; writes stay in memory.
nucleo::Resultado<std::shared_ptr<Registro>> registro_en_memoria(const Json& contenido);
nucleo::Resultado<std::shared_ptr<Registro>> registro_de_texto(std::string_view texto);

// Helpers shared by the implementations (pure text).
std::string nombre_raiz(Raiz raiz);                               // "HKLM", "HKCU", "HKCR", "HKU"
std::optional<Raiz> raiz_de_texto(std::string_view texto);         // long or short form, any case
std::string ruta_en_vista(Raiz raiz, std::string_view ruta, Vista vista);  // "HKLM\\SOFTWARE\\..."
// A full path as written by the features or a fixture ("HKEY_CURRENT_USER\\Software\\X") split
// into its root and the rest.
std::optional<std::pair<Raiz, std::string>> partir_ruta(std::string_view completa);

}  // namespace plataforma
