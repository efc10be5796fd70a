#pragma once
// The faults that end the process before any handler of the program can run. On Linux these are
// the fatal signals: a bad memory access (SIGSEGV, SIGBUS), an illegal instruction (SIGILL), a
// trap (SIGTRAP, the web engine's own checks), an arithmetic fault (SIGFPE) and an abort
// (SIGABRT). Once armed, the first of them writes a short report to a file named beforehand,
// with calls a signal handler may make (no lock, no allocation), and then goes on to whatever
// handled that signal before: the sanitizers' report in the test build, the system's core dump.
//
// The report is "clave: valor" lines, then "traza:" and one frame per line, innermost first,
// as "module+0xoffset" (the module's file name only, its offset from its load address) or as
// "0xaddress" outside every module known when it was armed:
//   senal: SIGSEGV
//   hilo: kestrun             the failing thread's name
//   hora: 1766160000          Unix seconds
//   abierto: 125              seconds since it was armed
//   comando: replay_grabar    nucleo::caja_negra's, when known
//   pantalla: replay
//   version: 26.11.3-beta.8
//   traza:
//   libwebkit2gtk-4.1.so.0+0x1a2b3c
// It holds no path and nothing a command carried.
#include <filesystem>
#include <string>

namespace plataforma {

// Arms the report for the rest of the process; arming again points it at another file.
void armar_fallo_fatal(const std::filesystem::path& archivo, const std::string& version);

// The fault now ending the process has been reported another way (an uncaught exception's report,
// made before it aborts): the signal it ends with writes none.
void fallo_fatal_informado();

}  // namespace plataforma
