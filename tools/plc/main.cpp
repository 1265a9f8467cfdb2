// maqueta-plc: a Host Link PLC on a pseudo-terminal or a serial device, for
// trying the simulator without a PLC. Control lines on standard input.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "tools/plc/emulador.h"

namespace {

constexpr const char* kAyuda =
    "Uso: maqueta-plc [opciones]\n"
    "\n"
    "Emula un autómata Omron (CQM1/CPM1, o C20H) que habla Host Link en modo C,\n"
    "unidad 00, para probar el simulador sin autómata.\n"
    "\n"
    "Sin --dispositivo crea un pseudoterminal y escribe su ruta (\"esclavo: /dev/pts/N\");\n"
    "el simulador lo usa como COM2 con MAQUETA_COM2=ruta. Con --enlace la ruta\n"
    "queda además en un enlace simbólico fijo: un nombre sin \"/\" se pone en la\n"
    "carpeta de ejecución del usuario ($XDG_RUNTIME_DIR), que solo él puede tocar.\n"
    "\n"
    "Opciones:\n"
    "  --enlace RUTA        crea el enlace simbólico RUTA al pseudoterminal (se borra al\n"
    "                       salir); p. ej. --enlace plc-com2 da $XDG_RUNTIME_DIR/plc-com2\n"
    "  --dispositivo RUTA   atiende un puerto serie real (p. ej. /dev/ttyUSB0) en vez\n"
    "                       de un pseudoterminal\n"
    "  --baudios N          velocidad del puerto serie real (9600)\n"
    "  --formato F          bits de datos, paridad (N/E/O) y bits de stop (7E2)\n"
    "  --linea N,F          el pseudoterminal va al paso de una línea real de N baudios\n"
    "                       y formato F (p. ej. 9600,7E2): cada carácter, en los dos\n"
    "                       sentidos, tarda lo que tarda en el cable (bit de arranque,\n"
    "                       datos, paridad y stop: 11 bits, 1,15 ms, a 9600 7E2). Con\n"
    "                       --dispositivo sólo ajusta el puerto, que ya va a su paso\n"
    "  --programa FICHERO   carga un programa en nemónicos de Omron y lo ejecuta en\n"
    "                       los modos RUN y MONITOR (véase más abajo)\n"
    "  --ciclo MS           tiempo de ciclo del autómata: con programa, de un ciclo al\n"
    "                       siguiente (10 ms); sin él, lo que espera cada respuesta\n"
    "                       (10 ms con --linea; si no, 0)\n"
    "  --c20h               contesta como un C20H (modelo 12) en vez de un CQM1 (11)\n"
    "  --modo M             modo al empezar: run (por omisión), monitor o program\n"
    "  --help               esta ayuda\n"
    "\n"
    "Entiende RR, RH, RC, RG, WR, WH, KS, KR, KC, SC, MS, MM, TS y XZ; \"@**\" reinicia el\n"
    "enlace sin respuesta. RR lee las palabras IR/SR 0000 a 0255 y WR escribe hasta la\n"
    "0252; RH y WH leen y escriben HR 0000 a 0099; RC lee el valor actual (en BCD) y\n"
    "RG el bit de fin (\"1\" o \"0\") de los temporizadores y contadores 0000 a 0511;\n"
    "MS dice el modo. KS y KR fuerzan bits de CIO (0000 a 0252), LR (0000 a 0063),\n"
    "HR (0000 a 0099), AR (0000 a 0027) y los bits de fin de TIM, TIMH, CNT y CNTR\n"
    "(0000 a 0511, bit 00). En modo RUN rechaza WR, WH, KS, KR y KC (código 01). Un\n"
    "FCS erróneo recibe el código 13, una trama mal formada el 14, un dato fuera de\n"
    "rango el 15, una trama de más de 131 caracteres (contando \"*\" y el retorno de\n"
    "carro) el 18 y una cabecera desconocida IC. Los bits forzados con KS o KR\n"
    "conservan su estado, escriba lo que escriba WR, hasta el KC (como un C200HS:\n"
    "todos los forzados a la vez, no sólo uno).\n"
    "\n"
    "Como un CQM1: cada \"@\" empieza una trama nueva (lo anterior se descarta); una\n"
    "trama sin su retorno de carro se olvida tras un segundo sin recibir nada; en\n"
    "una línea de 7 bits, un byte con el octavo bit a 1 invalida su trama, que no\n"
    "recibe respuesta. Una lectura RR, RH o RC de más de 30 palabras (RG: de más de\n"
    "120 temporizadores) se contesta en varias tramas: todas menos la última acaban\n"
    "en su FCS y un retorno de carro, sin \"*\", y cada retorno de carro del ordenador\n"
    "pide la siguiente. Si el programa que abrió el pseudoterminal lo cierra, las\n"
    "respuestas que le quedaban se pierden, como en un cable sin nadie al otro lado.\n"
    "\n"
    "El programa (--programa o la orden programa): una instrucción por línea, como en\n"
    "la consola de programación; lo que sigue a \";\" es comentario. Las líneas pueden\n"
    "acabar en LF, CRLF o CR, y se pasa por alto la marca de orden de bytes de UTF-8;\n"
    "no se lee un fichero de más de 1 MiB. Instrucciones: LD, AND, OR (también con\n"
    "NOT), AND LD, OR LD, OUT, OUT NOT, SET, RSET, KEEP(11), DIFU(13), DIFD(14),\n"
    "IL(02), ILC(03), JMP(04), JME(05), TIM, CNT, CNTR(12), MOV(21), CMP(20), NOP(00)\n"
    "y END(01); el código entre paréntesis puede faltar. Bits: 000.00, 0.00, 00000 o\n"
    "0000.00 (palabra y bit), HR 10.05, LR, AR, TR 0 a TR 7, TIM 000 o CNT 000 (bit de\n"
    "fin); 253.13 siempre ON, 253.14 siempre OFF, 253.15 primer ciclo, 254.00 y 254.01\n"
    "pulsos de 1 min y 0,02 s, 255.00 a 255.02 pulsos de 0,1 s, 0,2 s y 1 s, 255.03\n"
    "error (un valor que no es BCD), 255.05 a 255.07 mayor, igual y menor de CMP(20).\n"
    "Palabras: 000 a 255, HR 00 a 99, LR 00 a 63, AR 00 a 27, TIM 000 o CNT 000 (su\n"
    "valor actual, en BCD; MOV(21) también lo escribe); constantes #0000 (TIM y CNT:\n"
    "decimal, de #0000 a #9999). Un TIM sigue contando el tiempo aunque un JMP(04) lo\n"
    "salte; en un IL(02) apagado se pone a cero. Cada ciclo lee las entradas (las\n"
    "palabras que escribe el ordenador, con los bits forzados), ejecuta el programa\n"
    "hasta END(01), escribe las salidas y luego atiende las órdenes Host Link que\n"
    "llegaron. En modo PROGRAM se para y las salidas (palabras 100 a 115) se apagan;\n"
    "al volver a RUN o MONITOR, o al cargar otro programa, empieza de nuevo como un\n"
    "CQM1 al pasar a RUN: se borran las palabras IR 016 a 243 (salidas y bits de\n"
    "trabajo), el área LR y los bits que escribe en las palabras de entrada, y se\n"
    "reinician los temporizadores (HR, AR y los contadores se conservan). Un programa\n"
    "con errores no se carga: se dice cada error con su línea, una vez por línea. Lo\n"
    "que no es un error pero rara vez es lo que se quería se dice como \"aviso: línea\n"
    "N: ...\" y el programa se carga: líneas detrás de END(01), un bit escrito por\n"
    "dos OUT, una consigna de TIM o CNT sin \"#\" (que se toma de una palabra).\n"
    "\n"
    "No emula: las áreas DM y EM ni las órdenes que no se citan arriba (reciben IC);\n"
    "las órdenes que el ordenador divide en varias tramas (reciben el código 14);\n"
    "otras unidades que la 00 en la misma línea; los códigos de aborto A3 a A8; la\n"
    "paridad y los errores de trama de una línea real (en un pseudoterminal no los\n"
    "hay: sólo se comprueba el octavo bit); en los programas, las instrucciones\n"
    "que no son del juego básico citado (ni las diferenciadas, con @), TIMH, las\n"
    "interrupciones, la E/S real y los tiempos de ejecución de cada instrucción.\n"
    "\n";

// A decimal number from `minimo` to `maximo`; -1 otherwise.
int Entero(const std::string& texto, int minimo, int maximo) {
  if (texto.empty() || texto.size() > 9) return -1;
  int valor = 0;
  for (char c : texto) {
    if (c < '0' || c > '9') return -1;
    valor = valor * 10 + (c - '0');
  }
  return valor >= minimo && valor <= maximo ? valor : -1;
}

struct Argumentos {
  plc::OpcionesEmulador opciones;
  std::string enlace;
  std::string programa;
};

std::optional<Argumentos> Leer(int argc, char** argv) {
  Argumentos a;
  a.opciones.guardar_recibido = false;
  for (int i = 1; i < argc; ++i) {
    const std::string opcion = argv[i];
    const bool con_valor = i + 1 < argc;
    if (opcion == "--c20h") {
      a.opciones.modelo = 0x12;
    } else if (opcion == "--enlace" && con_valor) {
      a.enlace = argv[++i];
      if (a.enlace.empty()) return std::nullopt;
    } else if (opcion == "--programa" && con_valor) {
      a.programa = argv[++i];
    } else if (opcion == "--dispositivo" && con_valor) {
      a.opciones.dispositivo = argv[++i];
    } else if (opcion == "--baudios" && con_valor) {
      a.opciones.baudios = Entero(argv[++i], 1, 1000000);
      if (a.opciones.baudios < 0) return std::nullopt;
    } else if (opcion == "--formato" && con_valor) {
      a.opciones.formato = argv[++i];
      if (!plc::FormatoValido(a.opciones.formato)) return std::nullopt;
    } else if (opcion == "--linea" && con_valor) {
      const std::string linea = argv[++i];
      const std::size_t coma = linea.find(',');
      const int baudios = Entero(linea.substr(0, coma), 1, 1000000);
      if (coma == std::string::npos || baudios < 0) return std::nullopt;
      a.opciones.baudios = baudios;
      a.opciones.formato = linea.substr(coma + 1);
      a.opciones.ritmo_de_linea = true;
      if (!plc::FormatoValido(a.opciones.formato)) return std::nullopt;
    } else if (opcion == "--ciclo" && con_valor) {
      a.opciones.ciclo_ms = Entero(argv[++i], 0, 60000);
      if (a.opciones.ciclo_ms < 0) return std::nullopt;
    } else if (opcion == "--modo" && con_valor) {
      const std::string modo = argv[++i];
      if (modo == "run") {
        a.opciones.modo = plc::ModoPLC::kRun;
      } else if (modo == "monitor") {
        a.opciones.modo = plc::ModoPLC::kMonitor;
      } else if (modo == "program") {
        a.opciones.modo = plc::ModoPLC::kProgram;
      } else {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return a;
}

// Where --enlace puts its link: a bare name in the user's runtime folder,
// which no other user can write to (a fixed name in /tmp could be taken by
// someone else first); a path as given. Empty, with the message, when a
// bare name has no such folder to go to.
std::string RutaEnlace(const std::string& dada, std::string& error) {
  if (dada.find('/') != std::string::npos) return dada;
  if (dada.empty() || dada == "." || dada == "..") {
    error = "el enlace «" + dada + "» no es un nombre de fichero";
    return {};
  }
  const char* carpeta = std::getenv("XDG_RUNTIME_DIR");
  if (carpeta == nullptr || carpeta[0] != '/') {
    error = "no hay carpeta de ejecución del usuario (XDG_RUNTIME_DIR) para el enlace " + dada +
            "; da la ruta entera, p. ej. --enlace $HOME/" + dada;
    return {};
  }
  return std::string(carpeta) + "/" + dada;
}

// The control lines' answers and the trace come from two threads.
std::mutex salida;

void Escribir(const std::string& texto) {
  std::lock_guard<std::mutex> cerrojo(salida);
  std::cout << texto << std::flush;
}

// Serves control lines from standard input until "salir", SIGINT or SIGTERM.
// The end of standard input does not stop the emulator (it may run in the
// background with no terminal).
void Controlar(plc::EmuladorPLC& emulador, int senales) {
  std::string pendiente;
  bool entrada_abierta = true;
  for (;;) {
    pollfd p[2] = {{senales, POLLIN, 0}, {entrada_abierta ? 0 : -1, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[0].revents != 0) return;
    if (p[1].revents == 0) continue;
    char bloque[512];
    const ssize_t n = ::read(0, bloque, sizeof bloque);
    if (n <= 0) {
      entrada_abierta = false;
      continue;
    }
    pendiente.append(bloque, static_cast<std::size_t>(n));
    for (std::size_t fin; (fin = pendiente.find('\n')) != std::string::npos;) {
      const std::string linea = pendiente.substr(0, fin);
      pendiente.erase(0, fin + 1);
      if (linea == "salir" || linea == "quit") return;
      Escribir(emulador.Orden(linea));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kAyuda << plc::TextoAyudaControl() << "  salir               termina\n";
      return 0;
    }
  }
  const std::optional<Argumentos> argumentos = Leer(argc, argv);
  if (!argumentos) {
    std::cerr << "maqueta-plc: opciones no válidas; prueba maqueta-plc --help\n";
    return 2;
  }
  std::optional<plc::Programa> programa;
  std::string avisos;  // shown once the emulator runs, after the program's line
  if (!argumentos->programa.empty()) {
    plc::ProgramaLeido leido = io::LeerFicheroPrograma(argumentos->programa);
    for (const plc::Aviso& a : leido.avisos) avisos += "aviso: " + plc::TextoAviso(a) + "\n";
    if (!leido.programa) {
      std::cerr << "maqueta-plc: el programa " << argumentos->programa << " no se carga:\n";
      for (const std::string& e : leido.errores) std::cerr << "  " << e << "\n";
      std::cerr << avisos;
      return 1;
    }
    programa = std::move(leido.programa);
  }
  sigset_t conjunto;
  sigemptyset(&conjunto);
  sigaddset(&conjunto, SIGINT);
  sigaddset(&conjunto, SIGTERM);
  sigaddset(&conjunto, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &conjunto, nullptr);
  const int senales = ::signalfd(-1, &conjunto, SFD_CLOEXEC);
  try {
    plc::EmuladorPLC emulador(argumentos->opciones);
    std::string enlace;
    if (!argumentos->enlace.empty()) {
      std::string error;
      enlace = RutaEnlace(argumentos->enlace, error);
      if (enlace.empty()) {
        std::cerr << "maqueta-plc: " << error << "\n";
        return 2;
      }
      // Replaces an old link of a previous run, never a file.
      struct stat antes {};
      if (::lstat(enlace.c_str(), &antes) == 0 && S_ISLNK(antes.st_mode)) ::unlink(enlace.c_str());
      if (::symlink(emulador.RutaEsclavo().c_str(), enlace.c_str()) != 0) {
        std::cerr << "maqueta-plc: no se pudo crear el enlace " << enlace << ": "
                  << std::strerror(errno) << "\n";
        return 1;
      }
    }
    Escribir("esclavo: " + emulador.RutaEsclavo() + "\n");
    if (!enlace.empty()) Escribir("enlace: " + enlace + "\n");
    emulador.PonerSalidaTraza([](const std::string& linea) { Escribir(linea + "\n"); });
    if (programa) {
      const std::size_t instrucciones = programa->instrucciones.size();
      emulador.CargarPrograma(std::move(*programa), argumentos->programa);
      Escribir("programa " + argumentos->programa + " cargado: " + std::to_string(instrucciones) +
               " instrucciones\n" + avisos);
    }
    Controlar(emulador, senales);
    if (!enlace.empty()) ::unlink(enlace.c_str());
  } catch (const std::exception& e) {
    std::cerr << "maqueta-plc: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
