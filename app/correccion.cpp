#include "app/correccion.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "io/fichero.h"
#include "link/correccion.h"
#include "link/historial.h"
#include "sim/practica.h"

namespace app {

namespace {

struct Fila {
  std::string programa;
  sim::Veredicto veredicto;
};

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

std::string CampoCsv(const std::string& texto) {
  if (texto.find_first_of(";\"\n\r") == std::string::npos) return texto;
  std::string r = "\"";
  for (char c : texto) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// The class's table for a spreadsheet set to Spanish: ";" between fields
// and a decimal comma.
std::string Informe(const std::vector<Fila>& filas) {
  std::string r = "programa;veredicto;motivo;segundos\n";
  for (const Fila& f : filas) {
    r += CampoCsv(f.programa) + ";" + Veredicto(f.veredicto) + ";" + CampoCsv(Motivo(f.veredicto)) +
         ";" + Segundos(f.veredicto) + "\n";
  }
  return r;
}

// "Correcta (6,00 s)", "Incorrecta a los 1,12 s: motivo", "No carga: línea 3: …".
std::string Linea(const sim::Veredicto& v) {
  if (v.correcta) return "Correcta (" + sim::TextoSegundos(v.ms) + ")";
  if (enlace::NoCarga(v)) return "No carga: " + Motivo(v);
  return "Incorrecta a los " + sim::TextoSegundos(v.ms) + ": " + Motivo(v);
}

// What VPL's evaluation takes from standard output: "Comment :=>>" lines
// and the last "Grade :=>>" line. The grade goes from 0 to 10: the share of
// correct programs.
void Vpl(const std::vector<Fila>& filas, std::ostream& salida) {
  int correctas = 0;
  for (const Fila& f : filas) {
    const sim::Veredicto& v = f.veredicto;
    if (v.correcta) ++correctas;
    salida << "Comment :=>> " << f.programa << ": " << Linea(v) << "\n";
  }
  char nota[16];
  std::snprintf(nota, sizeof nota, "%.2f", 10.0 * correctas / static_cast<double>(filas.size()));
  std::string texto = nota;
  while (texto.back() == '0') texto.pop_back();
  if (texto.back() == '.') texto.pop_back();
  salida << "Grade :=>> " << texto << "\n";
}

}  // namespace

int Corregir(const Opciones& o, std::ostream& salida, std::ostream& errores) {
  const auto mal = [&errores](const std::string& mensaje) {
    errores << "maqueta: " << mensaje << "\n";
    return kSalidaUsoIncorrecto;
  };
  const bool vpl = o.formato == "vpl";
  if (!o.formato.empty() && !vpl && o.formato != "texto") {
    return mal("--formato: «" + o.formato + "» no es un formato; son texto y vpl");
  }
  if (o.programas.empty()) {
    return mal(
        "--corregir necesita la práctica y al menos un programa: maqueta --corregir "
        "PRÁCTICA PROGRAMA...");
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

  std::vector<Fila> filas;
  bool todas = true;
  for (const std::string& programa : o.programas) {
    Fila f{programa, enlace::CorregirFichero(*lectura.practica, programa)};
    todas = todas && f.veredicto.correcta;
    if (!vpl) {
      salida << programa << ": " << Linea(f.veredicto) << std::endl;
    }
    filas.push_back(std::move(f));
  }
  if (vpl) Vpl(filas, salida);
  if (!o.informe.empty()) {
    try {
      enlace::GuardarFichero(o.informe, Informe(filas));
    } catch (const std::exception& e) {
      return mal(e.what());
    }
  }
  return todas ? 0 : 1;
}

}  // namespace app
