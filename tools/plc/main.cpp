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
    "Entiende RR, RH, RJ, RC, RG, RD, WR, WH, WD, KS, KR, KC, SC, MS, MM, TS y XZ;\n"
    "\"@**\" reinicia el enlace sin respuesta. RR lee las palabras IR/SR 0000 a 0255 y\n"
    "WR escribe hasta la 0252; RH y WH leen y escriben HR 0000 a 0099; RJ lee AR 0000\n"
    "a 0027; RD y WD leen y escriben DM 0000 a 1023 (RD lee DM 1024 a 6655 como 0000,\n"
    "como un CQM1 que no las tiene); RC lee el valor actual (en BCD) y RG el bit de\n"
    "fin (\"1\" o \"0\") de los temporizadores y contadores 0000 a 0511; MS dice el modo.\n"
    "KS y KR fuerzan bits de CIO (0000 a 0252), LR (0000 a 0063), HR (0000 a 0099),\n"
    "AR (0000 a 0027) y los bits de fin de TIM, TIMH, CNT y CNTR (0000 a 0511, bit\n"
    "00). En modo RUN rechaza WR, WH, WD, KS, KR y KC (código 01). Al pasar de\n"
    "PROGRAM a MONITOR o de MONITOR a PROGRAM se quitan los forzados, salvo con el\n"
    "bit 252.11 (mantener forzados) a 1, como en un CQM1; empieza a 0. Un FCS erróneo\n"
    "recibe el código 13, una trama mal formada el 14, un dato fuera de rango el 15,\n"
    "una trama de más de 131 caracteres (contando \"*\" y el retorno de carro) el 18 y\n"
    "una cabecera desconocida IC. Los bits forzados con KS o KR conservan su estado,\n"
    "escriba lo que escriba WR, hasta el KC (como un C200HS: todos los forzados a la\n"
    "vez, no sólo uno).\n"
    "\n"
    "Como un CQM1: cada \"@\" empieza una trama nueva (lo anterior se descarta); una\n"
    "trama sin su retorno de carro se olvida tras un segundo sin recibir nada; en una\n"
    "línea de 7 bits, un byte con el octavo bit a 1 invalida su trama, que no recibe\n"
    "respuesta. Una lectura RR, RH, RJ, RD o RC de más de 30 palabras (RG: de más de\n"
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
    "IL(02), ILC(03), JMP(04), JME(05), TIM, TIMH(15), CNT, CNTR(12), SFT(10),\n"
    "MOV(21), CMP(20), ADD(30), SUB(31), INC(38), DEC(39), STC(40), CLC(41), NOP(00)\n"
    "y END(01); el código entre paréntesis puede faltar. MOV, ADD, SUB, INC, DEC, STC\n"
    "y CLC tienen también la forma diferenciada (@MOV(21)...), que se ejecuta sólo en\n"
    "el ciclo en que su condición pasa a ON. TIMH cuenta en centésimas de segundo.\n"
    "SFT(10) lleva tres condiciones (dato, desplazamiento y puesta a cero) y la\n"
    "primera y la última palabra del registro. ADD y SUB suman y restan en BCD con el\n"
    "acarreo (CY, 255.04: conviene un CLC(41) antes); INC y DEC suman y restan uno.\n"
    "Un TIM o TIMH toma la consigna al empezar a contar: si cambia mientras cuenta,\n"
    "vale la próxima vez. Bits: 000.00, 0.00, 00000 o 0000.00 (palabra y bit), HR\n"
    "10.05, LR, AR, TR 0 a TR 7, TIM 000 o CNT 000 (bit de fin); 253.13 siempre ON,\n"
    "253.14 siempre OFF, 253.15 primer ciclo, 254.00 y 254.01 pulsos de 1 min y 0,02\n"
    "s, 255.00 a 255.02 pulsos de 0,1 s, 0,2 s y 1 s, 255.03 error (un valor que no\n"
    "es BCD), 255.04 acarreo, 255.05 a 255.07 mayor, igual y menor de CMP(20) (igual\n"
    "también tras un resultado cero); AR 26 y AR 27 guardan el tiempo de ciclo más\n"
    "largo y el último, en BCD y décimas de milisegundo. Palabras: 000 a 255, HR 00 a\n"
    "99, LR 00 a 63, AR 00 a 27, DM 0000 a 1023 (sólo como palabra), TIM 000 o CNT\n"
    "000 (su valor actual, en BCD; MOV(21) también lo escribe); constantes #0000 (TIM\n"
    "y CNT: decimal, de #0000 a #9999). Un TIM sigue contando el tiempo aunque un\n"
    "JMP(04) lo salte; en un IL(02) apagado se pone a cero. Cada ciclo lee las\n"
    "entradas (las palabras que escribe el ordenador, con los bits forzados), ejecuta\n"
    "el programa hasta END(01), escribe las salidas y luego atiende las órdenes Host\n"
    "Link que llegaron. En modo PROGRAM se para y las salidas (palabras 100 a 115) se\n"
    "apagan; al volver a RUN o MONITOR, o al cargar otro programa, empieza de nuevo\n"
    "como un CQM1 al pasar a RUN: se borran las palabras IR 016 a 243 (salidas y bits\n"
    "de trabajo), el área LR y los bits que escribe en las palabras de entrada, y se\n"
    "reinician los temporizadores (HR, AR y los contadores se conservan). Un programa\n"
    "con errores no se carga: se dice cada error con su línea, una vez por línea. Lo\n"
    "que no es un error pero rara vez es lo que se quería se dice como \"aviso: línea\n"
    "N: ...\" y el programa se carga: líneas detrás de END(01), un bit escrito por dos\n"
    "OUT, una consigna de TIM o CNT sin \"#\" (que se toma de una palabra), un INC o\n"
    "DEC sin \"@\" (que cambia la palabra en cada ciclo).\n"
    "\n"
    "No emula: el área EM ni DM 1024 a 6655; las órdenes que no se citan arriba\n"
    "(reciben IC); las órdenes que el ordenador divide en varias tramas (reciben el\n"
    "código 14); otras unidades que la 00 en la misma línea; los códigos de aborto A3\n"
    "a A8; la paridad y los errores de trama de una línea real (en un pseudoterminal\n"
    "no los hay: sólo se comprueba el octavo bit); en los programas, las\n"
    "instrucciones que no se citan, las interrupciones, la E/S real y los tiempos de\n"
    "ejecución de cada instrucción (el tiempo de ciclo es el de --ciclo).\n"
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
