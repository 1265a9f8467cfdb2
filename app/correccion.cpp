#include "app/correccion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "io/fichero.h"
#include "link/correccion.h"
#include "link/historial.h"
#include "sim/practica.h"

namespace app {

namespace {

std::string Veredicto(const sim::Veredicto& v) {
  if (v.correcta) return "Correcta";
  return enlace::NoCarga(v) ? "No carga" : "Incorrecta";
}

// The reason without the verdict it repeats ("no carga: ").
std::string Motivo(const sim::Veredicto& v) {
  if (v.correcta) return "";
  if (enlace::NoCarga(v)) return v.motivo.substr(v.motivo.find(':') + 2);
  return v.motivo;
}

std::string Segundos(const sim::Veredicto& v) {
  const std::string s = sim::TextoSegundos(v.ms);
  return s.substr(0, s.size() - 2);
}

// A grade with two decimals and the decimal sign given.
std::string Decimales(double valor, char coma) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.2f", valor);
  std::string r = texto;
  for (char& c : r) {
    if (c == '.' || c == ',') c = coma;
  }
  return r;
}

std::string Unir(const std::vector<std::string>& lineas) {
  std::string r;
  for (const std::string& l : lineas) r += (r.empty() ? "" : " | ") + l;
  return r;
}

// Every field quoted, numbers too, so that no separator a spreadsheet may
// have ticked (comma, tab, space) splits it and «5,00» stays one number. A
// text that a spreadsheet would take for a formula (a file named
// "=HIPERVINCULO(…).txt") starts with an apostrophe, as it is typed to be
// text.
std::string CampoCsv(const std::string& texto, bool numero = false) {
  std::string r = "\"";
  if (!numero && !texto.empty() && std::string_view("=+-@\t\r").find(texto[0]) != std::string::npos)
    r += '\'';
  for (char c : texto) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// "Correcta (6,00 s)", "Incorrecta a los 1,12 s: motivo", "No carga: línea 3: …".
// The window's first line, and the web page's.
std::string Linea(const sim::Veredicto& v) {
  return enlace::LineaVeredicto(v);
}

// The lines that follow a verdict: each check with its points, met or
// not, and what the program reader warns of.
std::vector<std::string> Detalles(const sim::Veredicto& v) {
  std::vector<std::string> r = v.comprobaciones;
  for (const std::string& aviso : v.avisos) r.push_back("aviso: " + aviso);
  return r;
}

// One comment line for VPL: a line end inside it would start a line of
// its own, which VPL could take for a grade.
std::string Comentario(std::string texto) {
  for (char& c : texto) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return texto;
}

// A grade as VPL reads it: a decimal point, no zeros that say nothing.
std::string NotaVpl(double nota) {
  std::string texto = Decimales(nota, '.');
  while (texto.back() == '0') texto.pop_back();
  if (texto.back() == '.') texto.pop_back();
  return texto;
}

// The activity's maximum grade, as VPL gives it in VPL_GRADEMAX ("10",
// "7.50000"; a comma is taken too); 10 without it.
std::optional<double> NotaMaxima(const char* texto) {
  if (texto == nullptr || *texto == '\0') return 10.0;
  std::string t = texto;
  std::replace(t.begin(), t.end(), ',', '.');
  double valor = 0;
  const auto [fin, error] = std::from_chars(t.data(), t.data() + t.size(), valor);
  if (error != std::errc() || fin != t.data() + t.size() || !(valor > 0) || valor > 1e6)
    return std::nullopt;
  return valor;
}

// Whether the file starts as a class's table of ours, old or new (with or
// without the byte-order mark and the quotes).
bool EsInforme(const std::string& ruta) {
  // Without waiting: what was a regular file a moment ago may be a FIFO now.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::string principio(64, '\0');
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    do {
      n = ::read(fd, principio.data(), principio.size());
    } while (n < 0 && errno == EINTR);
  }
  ::close(fd);
  principio.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (principio.starts_with("\xEF\xBB\xBF")) principio.erase(0, 3);
  return principio.starts_with("programa;veredicto;") ||
         principio.starts_with("\"programa\";\"veredicto\";");
}

// Why the report may not be written where it was asked, if it may not: a
// report never takes the place of one of the files it grades (the same
// file by another name or link too), nor of a file that is not one of our
// reports, as when the shell gives a program's name for the report's
// (--informe entregas/*.txt).
std::optional<std::string> InformeNoSirve(const std::string& informe, const std::string& practica,
                                          const std::vector<std::string>& programas) {
  const std::string inicio = "--informe: «" + informe + "» ";
  const std::string fin =
      ", y el informe no lo sobrescribe; dale otro nombre, por ejemplo --informe clase.csv";
  struct stat fichero {};
  if (::stat(informe.c_str(), &fichero) != 0) {
    // A new file: its folder must be there, or the class would be graded
    // for nothing.
    std::error_code ec;
    const std::filesystem::path carpeta = std::filesystem::path(informe).parent_path();
    if (!carpeta.empty() && !std::filesystem::is_directory(carpeta, ec))
      return inicio + "no se puede crear: la carpeta «" + carpeta.string() + "» no existe";
    return std::nullopt;
  }
  const auto mismo = [&fichero](const std::string& otra) {
    struct stat otro {};
    return ::stat(otra.c_str(), &otro) == 0 && otro.st_dev == fichero.st_dev &&
           otro.st_ino == fichero.st_ino;
  };
  if (!S_ISREG(fichero.st_mode)) return inicio + "no es un fichero" + fin;
  // "es la práctica", or "es «p.ini», la práctica" when named otherwise.
  const auto es = [&informe](const std::string& otra, const std::string& que) {
    return informe == otra ? "es " + que : "es «" + otra + "», " + que;
  };
  if (mismo(practica)) return inicio + es(practica, "la práctica") + fin;
  for (const std::string& programa : programas) {
    if (mismo(programa)) return inicio + es(programa, "uno de los programas que se corrigen") + fin;
  }
  if (fichero.st_size > 0 && !EsInforme(informe)) {
    return inicio + "ya existe y no es un informe de maqueta" + fin;
  }
  return std::nullopt;
}

// The programs the command line names: a folder stands for its files
// ending in .txt, whatever the case (.TXT, .Txt), in the order of their
// names (letters of either case together, then the bytes) so that the
// same folder always gives the same table; hidden files (an editor's
// ".#a.txt") are left out. False with the message when a folder cannot be
// read or holds no program.
bool Programas(const std::vector<std::string>& argumentos, std::vector<std::string>& programas,
               std::string& error) {
  namespace fs = std::filesystem;
  for (const std::string& argumento : argumentos) {
    std::error_code ec;
    if (!fs::is_directory(argumento, ec)) {
      programas.push_back(argumento);
      continue;
    }
    std::vector<std::string> nombres;
    for (fs::directory_iterator i(argumento, ec), fin; !ec && i != fin; i.increment(ec)) {
      const std::string nombre = i->path().filename().string();
      std::string extension = nombre.size() > 4 ? nombre.substr(nombre.size() - 4) : "";
      std::transform(extension.begin(), extension.end(), extension.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      std::error_code tipo;
      if (extension == ".txt" && nombre[0] != '.' && i->is_regular_file(tipo))
        nombres.push_back(nombre);
    }
    if (ec) {
      error = "no se pudo leer la carpeta «" + argumento + "»: " + ec.message();
      return false;
    }
    if (nombres.empty()) {
      error = "la carpeta «" + argumento + "» no tiene programas (ficheros .txt)";
      return false;
    }
    std::sort(nombres.begin(), nombres.end(), [](const std::string& a, const std::string& b) {
      const auto menor = [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
      };
      if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), menor)) return true;
      if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), menor)) return false;
      return a < b;
    });
    for (const std::string& nombre : nombres)
      programas.push_back((fs::path(argumento) / nombre).string());
  }
  return true;
}

// The changes of a run a student reads to see what the program did: the
// outputs, the detectors and the piece in the hand, the first
// kLineasTraza of them, after what was on at the start.
constexpr std::size_t kLineasTraza = 20;

std::string NombreSenal(int senal) {
  static const char* const kQue[] = {
      "A+",          "A-",          "B+",          "B-",          "C+",          "C-",
      "D+",          "D-",          "mano",        "alimentador", "final de A-", "final de A+",
      "final de B-", "final de B+", "final de C-", "final de C+", "final de D-", "final de D+"};
  if (senal == enlace::kPiezaEnMano) return "pieza en la mano";
  return std::string(enlace::SenalesHistorial()[static_cast<std::size_t>(senal)].nombre) + " (" +
         kQue[senal] + ")";
}

std::vector<std::string> LineasTraza(const enlace::Traza& t) {
  std::vector<std::string> r;
  if (!t.empezada) return r;
  std::string encendidas;
  for (int s = 0; s <= enlace::kPiezaEnMano; ++s) {
    if (t.inicial[static_cast<std::size_t>(s)] != 0)
      encendidas += (encendidas.empty() ? "" : ", ") + NombreSenal(s);
  }
  r.push_back(sim::TextoSegundos(t.msInicial) + ": al empezar, " +
              (encendidas.empty() ? "nada encendido" : "encendidos " + encendidas));
  std::size_t mas = 0;
  for (const enlace::Cambio& c : t.cambios) {
    if (c.senal > enlace::kPiezaEnMano) continue;
    if (r.size() > kLineasTraza) {
      ++mas;
      continue;
    }
    r.push_back(sim::TextoSegundos(c.ms) + ": " + (c.valor ? "se enciende " : "se apaga ") +
                NombreSenal(c.senal));
  }
  if (mas > 0)
    r.push_back("… y " + std::to_string(mas) + (mas == 1 ? " cambio más" : " cambios más"));
  return r;
}

}  // namespace

// The class's table for a spreadsheet set to Spanish, Calc's or Excel's: a
// UTF-8 byte-order mark (else Excel reads «José» as «JosÃ©»), ";" between
// quoted fields, a header and a decimal comma.
std::string TextoInforme(const std::vector<Corregido>& filas) {
  const auto fila = [](const std::vector<std::string>& campos) {
    std::string r;
    for (const std::string& c : campos) r += (r.empty() ? "" : ";") + c;
    return r + "\r\n";
  };
  std::string r =
      "\xEF\xBB\xBF" + fila({"\"programa\"", "\"veredicto\"", "\"nota\"", "\"segundos\"",
                             "\"motivo\"", "\"comprobaciones\"", "\"avisos\""});
  for (const Corregido& f : filas) {
    const sim::Veredicto& v = f.veredicto;
    r += fila({CampoCsv(f.programa), CampoCsv(Veredicto(v)), CampoCsv(Decimales(v.nota, ','), true),
               CampoCsv(Segundos(v), true), CampoCsv(Motivo(v)), CampoCsv(Unir(v.comprobaciones)),
               CampoCsv(Unir(v.avisos))});
  }
  return r;
}

// What VPL's evaluation takes from standard output: "Comment :=>>" lines
// (a title when "-" follows) and the last "Grade :=>>" line. The grade is
// the mean of the programs' grades, from 0 to `maxima`.
std::string TextoVpl(const std::vector<Corregido>& filas, double maxima) {
  std::ostringstream salida;
  double suma = 0;
  for (const Corregido& f : filas) {
    const sim::Veredicto& v = f.veredicto;
    suma += v.nota;
    salida << "Comment :=>>-" << Comentario(f.programa + ": " + Linea(v)) << "\n";
    for (const std::string& d : Detalles(v)) salida << "Comment :=>> " << Comentario(d) << "\n";
  }
  salida << "Grade :=>> " << NotaVpl(suma / static_cast<double>(filas.size()) * maxima / 10.0)
         << "\n";
  return salida.str();
}

int Corregir(const Opciones& o, std::ostream& salida, std::ostream& errores) {
  const bool vpl = o.formato == "vpl";
  // What stops the grading goes to the error output and, for VPL, into
  // comments its evaluation shows, with no grade: the student's grade is
  // not to be set by a fault of the activity.
  const auto mal = [&](const std::string& mensaje) {
    errores << "maqueta: " << mensaje << "\n";
    if (vpl) {
      salida << "Comment :=>>-No se ha podido corregir\n";
      std::istringstream lineas(mensaje);
      for (std::string l; std::getline(lineas, l);) salida << "Comment :=>> " << l << "\n";
    }
    return kSalidaUsoIncorrecto;
  };
  if (!o.formato.empty() && !vpl && o.formato != "texto") {
    return mal("--formato: «" + o.formato + "» no es un formato; son texto y vpl");
  }
  if (vpl && o.traza) return mal("--traza va con el formato texto, no con --formato vpl");
  if (o.programas.empty()) {
    return mal(
        "--corregir necesita la práctica y al menos un programa: maqueta --corregir "
        "PRÁCTICA PROGRAMA...");
  }
  const char* textoMaxima = vpl ? std::getenv("VPL_GRADEMAX") : nullptr;
  const std::optional<double> maxima = NotaMaxima(textoMaxima);
  if (!maxima) {
    return mal("VPL_GRADEMAX: «" + std::string(textoMaxima) +
               "» no es una nota máxima; ha de ser un número mayor que 0, como 10 o 7.5");
  }
  std::vector<std::string> programas;
  if (std::string error; !Programas(o.programas, programas, error)) return mal(error);
  if (!o.informe.empty()) {
    if (const auto motivo = InformeNoSirve(o.informe, o.corregir, programas)) return mal(*motivo);
  }
  const io::LecturaFichero leida = io::LeerFichero(o.corregir, kMaximoPractica);
  if (!leida) {
    return mal("no se pudo leer la práctica «" + o.corregir + "»: " +
               (leida.demasiadoGrande ? "no es una práctica (más de 64 KiB)" : leida.error));
  }
  const std::string& texto = leida.texto;
  const sim::LecturaPractica lectura = sim::LeerPractica(texto);
  if (!lectura.practica)
    return mal("la práctica «" + o.corregir + "» tiene errores:\n" + lectura.error);
  // What is odd in a practice that reads is the teacher's to see; the
  // students' verdicts go on as the practice says.
  for (const std::string& aviso : lectura.practica->avisos) {
    errores << "maqueta: aviso: la práctica «" << o.corregir << "»: " << aviso << "\n";
  }

  std::vector<Corregido> filas;
  bool todas = true;
  for (const std::string& programa : programas) {
    enlace::Traza traza;
    Corregido f{programa, o.traza ? enlace::CorregirFichero(*lectura.practica, programa, traza)
                                  : enlace::CorregirFichero(*lectura.practica, programa)};
    todas = todas && f.veredicto.correcta;
    if (!vpl) {
      salida << programa << ": " << Linea(f.veredicto) << "\n";
      for (const std::string& d : Detalles(f.veredicto)) salida << "  " << d << "\n";
      if (o.traza) {
        const std::vector<std::string> lineas = LineasTraza(traza);
        if (!lineas.empty()) salida << "  traza:\n";
        for (const std::string& l : lineas) salida << "    " << l << "\n";
      }
      salida << std::flush;
    }
    filas.push_back(std::move(f));
  }
  if (vpl) salida << TextoVpl(filas, *maxima);
  if (!o.informe.empty()) {
    try {
      enlace::GuardarFichero(o.informe, TextoInforme(filas));
    } catch (const std::exception& e) {
      return mal(e.what());
    }
  }
  return todas ? 0 : 1;
}

}  // namespace app
