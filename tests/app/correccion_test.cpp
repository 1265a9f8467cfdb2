// maqueta --corregir: the command line that names a practice and the
// programs, what it prints in each format, the class's table and the exit
// status.
#include "app/correccion.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kPracticas = std::string(MAQUETA_FUENTES) + "/examples/practicas/";

struct Salida {
  int estado = -1;
  std::string salida, errores;
};

Salida Correr(std::vector<const char*> argumentos) {
  argumentos.insert(argumentos.begin(), "maqueta");
  const app::Lectura l = app::LeerOpciones(static_cast<int>(argumentos.size()), argumentos.data());
  EXPECT_TRUE(l.Correcta()) << l.error;
  std::ostringstream salida, errores;
  Salida s;
  s.estado = app::Corregir(l.opciones, salida, errores);
  s.salida = salida.str();
  s.errores = errores.str();
  return s;
}

TEST(Corregir, LaOrdenLeeLaPracticaYLosProgramasQueSiguen) {
  const char* argumentos[] = {"maqueta", "--formato", "vpl",     "--corregir",
                              "p.ini",   "a.txt",     "b c.txt", "--informe=clase.csv"};
  const app::Lectura l = app::LeerOpciones(8, argumentos);
  ASSERT_TRUE(l.Correcta()) << l.error;
  EXPECT_EQ(l.opciones.corregir, "p.ini");
  EXPECT_EQ(l.opciones.programas, (std::vector<std::string>{"a.txt", "b c.txt"}));
  EXPECT_EQ(l.opciones.formato, "vpl");
  EXPECT_EQ(l.opciones.informe, "clase.csv");
}

TEST(Corregir, UnaLineaPorProgramaYElEstadoDeLaClase) {
  const std::string practica = kPracticas + "2-a-mas-b-mas.ini";
  const std::string bien = kPracticas + "2-a-mas-b-mas.solucion.txt";
  const std::string mal = kPracticas + "2-a-mas-b-mas.mal.txt";
  QTemporaryDir dir;
  const std::string roto = dir.filePath("roto.txt").toStdString();
  std::ofstream(roto) << "LD 000.00\nOUTT 100.00\nEND(01)\n";

  Salida s = Correr({"--corregir", practica.c_str(), bien.c_str()});
  EXPECT_EQ(s.estado, 0);
  EXPECT_EQ(s.salida, bien + ": Correcta (5,00 s)\n");

  const std::string informe = dir.filePath("clase.csv").toStdString();
  s = Correr({"--corregir", practica.c_str(), bien.c_str(), mal.c_str(), roto.c_str(), "--informe",
              informe.c_str()});
  EXPECT_EQ(s.estado, 1);
  EXPECT_EQ(s.salida,
            bien + ": Correcta (5,00 s)\n" + mal +
                ": Incorrecta a los 1,04 s: paso 2 (B+): empezó antes de que A+ llegara a su "
                "final\n" +
                roto + ": No carga: línea 2: instrucción desconocida «OUTT»" +
                s.salida.substr(s.salida.find(": se esperaba LD")));
  EXPECT_EQ(s.errores, "");
  std::ifstream f(informe);
  std::vector<std::string> filas;
  for (std::string linea; std::getline(f, linea);) filas.push_back(linea);
  ASSERT_EQ(filas.size(), 4u);
  EXPECT_EQ(filas[0], "programa;veredicto;motivo;segundos");
  EXPECT_EQ(filas[1], bien + ";Correcta;;5,00");
  EXPECT_EQ(filas[2],
            mal + ";Incorrecta;paso 2 (B+): empezó antes de que A+ llegara a su final;1,04");
  EXPECT_TRUE(filas[3].starts_with(roto + ";No carga;línea 2: ")) << filas[3];
  EXPECT_TRUE(filas[3].ends_with(";0,00")) << filas[3];

  // Moodle VPL: a comment per program and the grade, 0 to 10.
  s = Correr({"--corregir", practica.c_str(), bien.c_str(), mal.c_str(), "--formato", "vpl"});
  EXPECT_EQ(s.estado, 1);
  EXPECT_EQ(s.salida, "Comment :=>> " + bien + ": Correcta (5,00 s)\nComment :=>> " + mal +
                          ": Incorrecta a los 1,04 s: paso 2 (B+): empezó antes de que A+ llegara "
                          "a su final\nGrade :=>> 5\n");
}

TEST(Corregir, UnaPracticaOUnaOrdenQueNoSirvenTerminanCon2) {
  QTemporaryDir dir;
  const std::string mala = dir.filePath("mala.ini").toStdString();
  std::ofstream(mala) << "[comprobar]\ntiempo = pronto\n";
  const std::string bien = kPracticas + "1-ida-y-vuelta.ini";
  const struct {
    std::vector<const char*> argumentos;
    std::string errores;
  } casos[] = {
      {{"--corregir", mala.c_str(), "a.txt"},
       "maqueta: la práctica «" + mala +
           "» tiene errores:\nLínea 2: «pronto» no es un tiempo; «tiempo» es cuánto dura la "
           "práctica, por ejemplo «tiempo = 30 s» (una hora como mucho).\n"},
      {{"--corregir", "/no/existe.ini", "a.txt"},
       "maqueta: no se pudo leer la práctica «/no/existe.ini»\n"},
      {{"--corregir", bien.c_str()},
       "maqueta: --corregir necesita la práctica y al menos un programa: maqueta --corregir "
       "PRÁCTICA PROGRAMA...\n"},
      {{"--corregir", bien.c_str(), "a.txt", "--formato", "html"},
       "maqueta: --formato: «html» no es un formato; son texto y vpl\n"},
  };
  for (const auto& c : casos) {
    const Salida s = Correr(c.argumentos);
    EXPECT_EQ(s.estado, 2) << c.errores;
    EXPECT_EQ(s.errores, c.errores);
    EXPECT_EQ(s.salida, "");
  }
}

}  // namespace
