// maqueta --corregir: the command line that names a practice and the
// programs, what it prints in each format, the class's table and the exit
// status.
#include "app/correccion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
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

// The program itself, started as a script or VPL starts it: its status and
// what it wrote on each output. `entorno` replaces the whole environment.
Salida Maqueta(const std::vector<std::string>& argumentos, const QString& carpeta = {},
               const QStringList& entorno = {"PATH=/usr/bin:/bin"}) {
  QProcess p;
  QStringList lista;
  for (const std::string& a : argumentos) lista << QString::fromStdString(a);
  p.setProgram(QStringLiteral(MAQUETA_PROGRAMA));
  p.setArguments(lista);
  p.setEnvironment(entorno);
  if (!carpeta.isEmpty()) p.setWorkingDirectory(carpeta);
  p.start();
  EXPECT_TRUE(p.waitForFinished(60000));
  Salida s;
  s.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  s.salida = p.readAllStandardOutput().toStdString();
  s.errores = p.readAllStandardError().toStdString();
  return s;
}

std::string Leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void Copiar(const std::string& de, const std::string& a) {
  std::filesystem::copy_file(de, a, std::filesystem::copy_options::overwrite_existing);
}

// Every file of a folder and its bytes.
std::map<std::string, std::string> Contenido(const QTemporaryDir& dir) {
  std::map<std::string, std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString())) {
    r[e.path().filename().string()] = e.is_regular_file() ? Leer(e.path().string()) : "";
  }
  return r;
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
                ": Incorrecta a los 1,04 s: paso 2: B+ empezó antes de que A+ llegara a su "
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
            mal + ";Incorrecta;paso 2: B+ empezó antes de que A+ llegara a su final;1,04");
  EXPECT_TRUE(filas[3].starts_with(roto + ";No carga;línea 2: ")) << filas[3];
  EXPECT_TRUE(filas[3].ends_with(";0,00")) << filas[3];

  // Moodle VPL: a comment per program and the grade, 0 to 10.
  s = Correr({"--corregir", practica.c_str(), bien.c_str(), mal.c_str(), "--formato", "vpl"});
  EXPECT_EQ(s.estado, 1);
  EXPECT_EQ(s.salida, "Comment :=>> " + bien + ": Correcta (5,00 s)\nComment :=>> " + mal +
                          ": Incorrecta a los 1,04 s: paso 2: B+ empezó antes de que A+ llegara "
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

namespace {

// --informe never takes the place of what it grades: refused before a
// program is graded, with status 2, and every file as it was.
TEST(Corregir, ElInformeNoSobrescribeNingunaEntrada) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString() + "/";
  Copiar(kPracticas + "2-a-mas-b-mas.ini", d + "p.ini");
  Copiar(kPracticas + "2-a-mas-b-mas.solucion.txt", d + "ana.txt");
  Copiar(kPracticas + "2-a-mas-b-mas.mal.txt", d + "benito.txt");
  Copiar(kPracticas + "2-a-mas-b-mas.solucion.txt", d + "carla.txt");
  ASSERT_EQ(::symlink("benito.txt", (d + "enlace.csv").c_str()), 0);
  ASSERT_EQ(::link((d + "carla.txt").c_str(), (d + "duro.csv").c_str()), 0);
  std::ofstream(d + "notas.csv") << "alumno;nota\nAna;7\n";
  const auto antes = Contenido(dir);

  const std::string fin =
      ", y el informe no lo sobrescribe; dale otro nombre, por ejemplo --informe clase.csv\n";
  const struct {
    std::vector<std::string> argumentos;
    std::string errores;
  } casos[] = {
      // The report's name forgotten: the shell gave the first program.
      {{"--corregir", "p.ini", "--informe", "ana.txt", "benito.txt", "carla.txt"},
       "maqueta: --informe: «ana.txt» ya existe y no es un informe de maqueta" + fin},
      {{"--corregir", "p.ini", "ana.txt", "benito.txt", "--informe", "benito.txt"},
       "maqueta: --informe: «benito.txt» es uno de los programas que se corrigen" + fin},
      {{"--corregir", "p.ini", "ana.txt", "benito.txt", "--informe", "./benito.txt"},
       "maqueta: --informe: «./benito.txt» es «benito.txt», uno de los programas que se corrigen" +
           fin},
      {{"--corregir", "p.ini", "benito.txt", "--informe", "enlace.csv"},
       "maqueta: --informe: «enlace.csv» es «benito.txt», uno de los programas que se corrigen" +
           fin},
      {{"--corregir", "p.ini", "carla.txt", "--informe", "duro.csv"},
       "maqueta: --informe: «duro.csv» es «carla.txt», uno de los programas que se corrigen" + fin},
      {{"--corregir", "p.ini", "ana.txt", "--informe", "p.ini"},
       "maqueta: --informe: «p.ini» es la práctica" + fin},
      {{"--corregir", "p.ini", "ana.txt", "--informe", "notas.csv"},
       "maqueta: --informe: «notas.csv» ya existe y no es un informe de maqueta" + fin},
      {{"--corregir", "p.ini", "ana.txt", "--informe", "."},
       "maqueta: --informe: «.» no es un fichero" + fin},
  };
  for (const auto& c : casos) {
    const Salida s = Maqueta(c.argumentos, dir.path());
    EXPECT_EQ(s.estado, 2) << c.errores;
    EXPECT_EQ(s.errores, c.errores);
    EXPECT_EQ(s.salida, "") << "nothing is graded";
    EXPECT_EQ(Contenido(dir), antes) << c.errores;
  }

  // A report of ours is written over, as the class is graded again.
  Salida s = Maqueta({"--corregir", "p.ini", "ana.txt", "--informe", "clase.csv"}, dir.path());
  ASSERT_EQ(s.estado, 0) << s.errores;
  const std::string primero = Leer(d + "clase.csv");
  s = Maqueta({"--corregir", "p.ini", "benito.txt", "--informe", "clase.csv"}, dir.path());
  EXPECT_EQ(s.estado, 1) << s.errores;
  EXPECT_NE(Leer(d + "clase.csv"), primero);
  EXPECT_NE(Leer(d + "clase.csv").find("benito.txt"), std::string::npos);
}

}  // namespace
