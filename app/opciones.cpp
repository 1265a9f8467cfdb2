#include "app/opciones.h"

#include <algorithm>
#include <array>
#include <string_view>

#ifndef MAQUETA_VERSION
#error "MAQUETA_VERSION must come from the build"
#endif

namespace app {

namespace {

constexpr std::array kTabla = {
    Opcion{"--averias", nullptr, "FICHERO",
           "arranca con las averías ocultas del fichero,\n"
           "para una práctica de averías",
           nullptr, &Opciones::averias},
    Opcion{"--registro", nullptr, "FICHERO.vcd",
           "graba en el fichero las señales de toda la\n"
           "sesión, ciclo a ciclo, en formato VCD",
           nullptr, &Opciones::historialVcd},
    Opcion{"--modbus-tcp", nullptr, "[DIRECCIÓN:]PUERTO",
           "hace de esclavo Modbus TCP en ese puerto; sin\n"
           "DIRECCIÓN, solo atiende a este ordenador\n"
           "(127.0.0.1)",
           nullptr, &Opciones::modbusTcp},
    Opcion{"--programa", nullptr, "FICHERO",
           "arranca con el CQM1 simulado ejecutando ese\n"
           "programa (en nemónicos) y manejando la maqueta",
           nullptr, &Opciones::programa},
    Opcion{"--sin-ventana", nullptr, nullptr,
           "funciona sin abrir ninguna ventana (también sin\n"
           "pantalla): la maqueta la mueve un autómata\n"
           "Modbus (--modbus-tcp) o el CQM1 simulado\n"
           "(--programa) y se graba con --registro",
           &Opciones::sinVentana, nullptr},
    Opcion{"--duracion", nullptr, "SEGUNDOS", "termina pasados esos segundos (como al salir)",
           nullptr, &Opciones::duracion},
    Opcion{"--web", nullptr, nullptr,
           "sirve la edición web (la maqueta en el\n"
           "navegador) solo para este ordenador y la abre\n"
           "en el navegador; Ctrl+C la para",
           &Opciones::web, nullptr},
    Opcion{"--puerto", nullptr, "PUERTO",
           "con --web, el puerto (si no, 8040 o el\n"
           "siguiente libre; 0, uno libre cualquiera)",
           nullptr, &Opciones::puerto},
    Opcion{"--sin-navegador", nullptr, nullptr, "con --web, solo la sirve: no abre el navegador",
           &Opciones::sinNavegador, nullptr},
    Opcion{"--corregir", nullptr, "PRÁCTICA",
           "corrige sin ventana los programas (en nemónicos)\n"
           "que siguen, o los .txt de una carpeta, cada uno\n"
           "en el CQM1 simulado, según la práctica: una\n"
           "línea por programa; termina con 0 si todos son\n"
           "correctos, 1 si alguno no lo es y 2 si la\n"
           "práctica o la orden están mal",
           nullptr, &Opciones::corregir},
    Opcion{"--informe", nullptr, "FICHERO.csv",
           "con --corregir, guarda también la tabla de la\n"
           "clase (programa, veredicto, nota, segundos,\n"
           "motivo...) para una hoja de cálculo",
           nullptr, &Opciones::informe},
    Opcion{"--formato", nullptr, "texto|vpl",
           "con --corregir, vpl escribe la nota y los\n"
           "comentarios como los lee Moodle VPL (la nota\n"
           "sobre VPL_GRADEMAX, si está puesta)",
           nullptr, &Opciones::formato},
    Opcion{"--traza", nullptr, nullptr,
           "con --corregir, escribe bajo cada programa los\n"
           "primeros cambios de las salidas y los detectores",
           &Opciones::traza, nullptr},
    Opcion{"--clave-profesor", nullptr, nullptr,
           "pone la clave del profesor de este ordenador,\n"
           "la de todos sus usuarios; la pide dos veces\n"
           "(como administrador: sudo maqueta\n"
           "--clave-profesor)",
           &Opciones::claveProfesor, nullptr},
    Opcion{"--help", "-h", nullptr, "muestra esta ayuda y termina", &Opciones::ayuda, nullptr},
    Opcion{"--version", nullptr, nullptr, "muestra la versión y termina", &Opciones::version,
           nullptr},
};

// The column where the help texts start; a longer option puts its text on
// the next line.
constexpr std::size_t kColumnaAyuda = 28;

// Characters, not bytes: the names hold accented capitals.
std::size_t Anchura(std::string_view texto) {
  return static_cast<std::size_t>(std::count_if(texto.begin(), texto.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Comillas(std::string_view texto) {
  return "«" + std::string(texto) + "»";
}

const Opcion* Buscar(std::string_view nombre) {
  for (const Opcion& o : kTabla) {
    if (nombre == o.nombre || (o.corto != nullptr && nombre == o.corto)) return &o;
  }
  return nullptr;
}

std::string Cabeza(const Opcion& o) {
  std::string cabeza = "  ";
  if (o.corto != nullptr) cabeza += std::string(o.corto) + ", ";
  cabeza += o.nombre;
  if (o.valor != nullptr) cabeza += std::string(" ") + o.valor;
  return cabeza;
}

// The help text of one option, under the column, one line per '\n'.
std::string Renglones(const Opcion& o) {
  std::string cabeza = Cabeza(o);
  std::string texto;
  if (Anchura(cabeza) + 2 > kColumnaAyuda) {
    texto = cabeza + "\n";
    cabeza.clear();
  }
  const std::string_view ayuda = o.ayuda;
  std::size_t inicio = 0;
  while (inicio <= ayuda.size()) {
    const std::size_t fin = std::min(ayuda.find('\n', inicio), ayuda.size());
    texto += cabeza + std::string(kColumnaAyuda - Anchura(cabeza), ' ');
    texto += std::string(ayuda.substr(inicio, fin - inicio)) + "\n";
    cabeza.clear();
    inicio = fin + 1;
  }
  return texto;
}

}  // namespace

std::optional<std::chrono::milliseconds> LeerDuracion(std::string_view texto) {
  // Whole seconds and up to three decimals, with a point or a comma.
  long long ms = 0;
  int decimales = -1;
  for (char c : texto) {
    if ((c == '.' || c == ',') && decimales < 0) {
      decimales = 0;
    } else if (c >= '0' && c <= '9' && decimales < 3) {
      ms = ms * 10 + (c - '0');
      if (decimales >= 0) ++decimales;
      if (ms > 86'400'000'000LL) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (texto.empty() || decimales == 0) return std::nullopt;
  for (int d = std::max(decimales, 0); d < 3; ++d) ms *= 10;
  if (ms <= 0 || ms > kDuracionMaxima.count()) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

std::span<const Opcion> TablaOpciones() {
  return kTabla;
}

Lectura LeerOpciones(int argc, const char* const* argv) {
  Lectura l;
  bool vista[kTabla.size()] = {};
  for (int i = 1; i < argc; ++i) {
    const std::string_view argumento = argv[i];
    if (argumento.size() < 2 || argumento[0] != '-') {
      l.opciones.programas.emplace_back(argumento);
      continue;
    }
    const std::size_t igual =
        argumento.starts_with("--") ? argumento.find('=') : std::string_view::npos;
    const std::string_view nombre = argumento.substr(0, igual);
    const Opcion* o = Buscar(nombre);
    if (o == nullptr) {
      l.error = "opción desconocida: " + Comillas(nombre);
      return l;
    }
    bool& yaVista = vista[o - kTabla.data()];
    if (yaVista) {
      l.error = std::string("la opción ") + o->nombre + " aparece dos veces";
      return l;
    }
    yaVista = true;
    if (o->bandera != nullptr) {
      if (igual != std::string_view::npos) {
        l.error = std::string("la opción ") + o->nombre + " no lleva valor";
        return l;
      }
      l.opciones.*(o->bandera) = true;
      continue;
    }
    // The value: after '=', or the next argument unless that is an option
    // (the value was forgotten).
    std::string_view valor;
    if (igual != std::string_view::npos) {
      valor = argumento.substr(igual + 1);
    } else if (i + 1 < argc && argv[i + 1][0] != '-') {
      valor = argv[++i];
    }
    if (valor.empty()) {
      l.error = std::string("a la opción ") + o->nombre + " le falta su valor: " + o->nombre + " " +
                o->valor;
      return l;
    }
    l.opciones.*(o->texto) = std::string(valor);
  }
  if (!l.opciones.programas.empty() && l.opciones.corregir.empty()) {
    l.error = "argumento no esperado: " + Comillas(l.opciones.programas.front());
    return l;
  }
  // --web does nothing else, and its two options nothing without it.
  const Opciones& o = l.opciones;
  if (!o.web && (!o.puerto.empty() || o.sinNavegador)) {
    l.error = "--puerto y --sin-navegador van con --web";
  } else if (o.web &&
             (!o.averias.empty() || !o.historialVcd.empty() || !o.modbusTcp.empty() ||
              !o.programa.empty() || o.sinVentana || !o.duracion.empty() || !o.corregir.empty() ||
              !o.informe.empty() || !o.formato.empty() || o.traza || o.claveProfesor)) {
    l.error = "--web no va con otras opciones que --puerto y --sin-navegador";
  }
  return l;
}

std::string TextoAyuda() {
  std::string texto =
      "Uso: maqueta [opciones]\n"
      "       maqueta --corregir PRÁCTICA PROGRAMA...\n"
      "\n"
      "Simula la maqueta electroneumática del taller: cuatro actuadores, ocho\n"
      "detectores, una mano y un alimentador de piezas. Se maneja a mano, desde un\n"
      "autómata Omron por el puerto serie (Host Link) o desde la controladora por el\n"
      "puerto paralelo.\n"
      "\n"
      "Opciones:\n";
  for (const Opcion& o : kTabla) texto += Renglones(o);
  texto +=
      "\n"
      "Variables de entorno:\n"
      "  MAQUETA_COM1 ... MAQUETA_COM4\n"
      "                            el dispositivo de cada puerto serie (si no se\n"
      "                            dan, /dev/ttyS0 a /dev/ttyS3)\n"
      "  MAQUETA_LPT1              el dispositivo del puerto paralelo (/dev/parport0)\n"
      "\n"
      "Más información: man maqueta\n";
  return texto;
}

std::string TextoVersion() {
  return "maqueta " MAQUETA_VERSION
         "\n"
         "Simulador de la maqueta electroneumática del taller.\n";
}

std::optional<int> Responder(const Lectura& lectura, std::ostream& salida, std::ostream& errores) {
  if (!lectura.Correcta()) {
    errores << "maqueta: " << lectura.error << "\n"
            << "Prueba «maqueta --help» para ver las opciones.\n";
    return kSalidaUsoIncorrecto;
  }
  if (lectura.opciones.ayuda) {
    salida << TextoAyuda();
    return 0;
  }
  if (lectura.opciones.version) {
    salida << TextoVersion();
    return 0;
  }
  return std::nullopt;
}

}  // namespace app
