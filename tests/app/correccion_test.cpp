// maqueta --corregir: the command line that names a practice and the
// programs, what it prints in each format, the class's table and the exit
// status.
#include "app/correccion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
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
                ": Incorrecta a los 1,04 s: paso 2 (B+): empezó antes de que A+ llegara a su "
                "final\n" +
                roto +
                ": No carga: línea 2: instrucción desconocida «OUTT»: ¿querías decir OUT?\n");
  EXPECT_EQ(s.errores, "");
  EXPECT_TRUE(Leer(informe).find("\"No carga\"") != std::string::npos);

  // Moodle VPL: a comment per program, its verdict as a title, and the
  // grade, 0 to 10.
  s = Correr({"--corregir", practica.c_str(), bien.c_str(), mal.c_str(), "--formato", "vpl"});
  EXPECT_EQ(s.estado, 1);
  EXPECT_EQ(s.salida, "Comment :=>>-" + bien + ": Correcta (5,00 s)\nComment :=>>-" + mal +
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
       "maqueta: no se pudo leer la práctica «/no/existe.ini»: no existe\n"},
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
      {{"--corregir", "p.ini", "ana.txt", "--informe", "notas/clase.csv"},
       "maqueta: --informe: «notas/clase.csv» no se puede crear: la carpeta «notas» no existe\n"},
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

namespace {

using Filas = std::vector<std::vector<std::string>>;

// A table read as a spreadsheet's CSV import reads it with `separadores`
// ticked and '"' as the text delimiter: a byte-order mark dropped, a quoted
// field up to its closing quote (two quotes are one), a separator outside
// quotes ending a field and a line end a row.
Filas LeerComoHoja(std::string texto, std::string_view separadores) {
  if (texto.starts_with("\xEF\xBB\xBF")) texto.erase(0, 3);
  Filas filas;
  std::vector<std::string> fila;
  std::string campo;
  bool entreComillas = false, algo = false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (entreComillas) {
      if (c != '"') {
        campo += c;
      } else if (i + 1 < texto.size() && texto[i + 1] == '"') {
        campo += '"';
        ++i;
      } else {
        entreComillas = false;
      }
    } else if (c == '"') {
      entreComillas = algo = true;
    } else if (separadores.find(c) != std::string_view::npos) {
      fila.push_back(std::move(campo));
      campo.clear();
      algo = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
      if (algo || !campo.empty()) fila.push_back(std::move(campo));
      if (!fila.empty()) filas.push_back(std::move(fila));
      fila.clear();
      campo.clear();
      algo = false;
    } else {
      campo += c;
      algo = true;
    }
  }
  if (algo || !campo.empty()) fila.push_back(std::move(campo));
  if (!fila.empty()) filas.push_back(std::move(fila));
  return filas;
}

// A class whose table holds what splits a careless CSV: a name with a
// comma, a space and an accent, a reason with commas, «5,00», and a file
// name a spreadsheet would take for a formula.
struct Clase {
  QTemporaryDir dir;
  std::string informe;
  Salida salida;
  Clase() {
    const std::string d = dir.path().toStdString() + "/";
    Copiar(kPracticas + "2-a-mas-b-mas.solucion.txt", d + "Pérez, José.txt");
    Copiar(kPracticas + "2-a-mas-b-mas.mal.txt", d + "mal.txt");
    std::ofstream(d + "roto.txt") << "LD 000.00\nOUT 100.00, 100.01\nEND(01)\n";
    Copiar(kPracticas + "2-a-mas-b-mas.solucion.txt", d + "=1+1.txt");
    informe = d + "clase.csv";
    salida = Maqueta({"--corregir", kPracticas + "2-a-mas-b-mas.ini", "Pérez, José.txt", "mal.txt",
                      "roto.txt", "=1+1.txt", "--informe", informe},
                     dir.path());
  }
};

// The rows as written, worked out by hand.
const Filas kFilas = {
    {"programa", "veredicto", "nota", "segundos", "motivo", "comprobaciones", "avisos"},
    {"Pérez, José.txt", "Correcta", "10,00", "5,00", "", "", ""},
    {"mal.txt", "Incorrecta", "0,00", "1,04",
     "paso 2 (B+): empezó antes de que A+ llegara a su final", "", ""},
    {"roto.txt", "No carga", "0,00", "0,00",
     "línea 2: sobra «100.01» tras OUT: se esperaba un bit como 000.01, 0.01, 00001, 0000.01, HR "
     "10.05 o TIM 000",
     "", ""},
    {"'=1+1.txt", "Correcta", "10,00", "5,00", "", "", ""},
};

TEST(Corregir, ElInformeSeLeeEnUnaHojaConTodosLosSeparadoresMarcados) {
  const Clase clase;
  ASSERT_EQ(clase.salida.estado, 1) << clase.salida.errores;
  const std::string texto = Leer(clase.informe);
  EXPECT_TRUE(texto.starts_with("\xEF\xBB\xBF\"programa\";\"veredicto\";")) << texto;
  EXPECT_NE(texto.find("\"Pérez, José.txt\";\"Correcta\";\"10,00\";\"5,00\";"), std::string::npos)
      << "every field quoted, numbers too";
  // Whichever separators the spreadsheet has ticked besides ";" (Calc
  // ticks comma, semicolon and tab on a fresh profile), every row comes
  // back as the fields written.
  for (const std::string_view separadores : {",;\t ", ",;\t", ";", ";,", ";\t", "; "}) {
    EXPECT_EQ(LeerComoHoja(texto, separadores), kFilas) << "separators «" << separadores << "»";
  }
}

// The real check: LibreOffice Calc itself imports the table with comma,
// semicolon, tab and space ticked, in Spanish, and writes what it read as
// a tab-separated table.
TEST(Corregir, LibreOfficeCalcLeeElInformeCampoACampo) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const Clase clase;
  ASSERT_EQ(clase.salida.estado, 1) << clase.salida.errores;
  QTemporaryDir perfil;
  QProcess p;
  p.setProgram(soffice);
  p.setWorkingDirectory(clase.dir.path());
  // A fresh profile of its own, no display.
  p.setEnvironment({"PATH=/usr/bin:/bin", "HOME=" + perfil.path()});
  // Separators 44/59/9/32 (comma, semicolon, tab, space), text delimiter
  // '"', UTF-8, from line 1, Spanish (Spain).
  p.setArguments({"--headless", "--norestore", "--infilter=CSV:44/59/9/32,34,76,1,,3082",
                  "--convert-to", "csv:Text - txt - csv (StarCalc):9,34,76,1", "--outdir",
                  perfil.filePath("leido"), QString::fromStdString(clase.informe)});
  p.start();
  ASSERT_TRUE(p.waitForFinished(240000)) << "soffice did not end";
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const std::string leido = Leer(perfil.filePath("leido/clase.csv").toStdString());
  // Calc read the grades and seconds as numbers, which it writes back as
  // plain numbers (5,00 is 5, 1,04 is 1.04), and the rest as the text
  // written.
  Filas esperadas = kFilas;
  for (std::size_t i = 1; i < esperadas.size(); ++i) {
    for (const std::size_t columna : {2u, 3u}) {
      std::string& n = esperadas[i][columna];
      n[n.find(',')] = '.';
      while (n.back() == '0') n.pop_back();
      if (n.back() == '.') n.pop_back();
    }
  }
  EXPECT_EQ(LeerComoHoja(leido, "\t"), esperadas) << leido;
}

}  // namespace

namespace {

// A folder stands for its programs: the .txt files whatever the case of the
// extension, letters of either case together; nothing else in it.
TEST(Corregir, UnaCarpetaSonSusProgramasEnOrden) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString() + "/entregas/";
  std::filesystem::create_directories(d + "viejas.txt");
  Copiar(kPracticas + "2-a-mas-b-mas.solucion.txt", d + "b.TXT");
  Copiar(kPracticas + "2-a-mas-b-mas.mal.txt", d + "a.txt");
  Copiar(kPracticas + "2-a-mas-b-mas.solucion.txt", d + "C.Txt");
  Copiar(kPracticas + "2-a-mas-b-mas.solucion.txt", d + "notas.csv");
  Copiar(kPracticas + "2-a-mas-b-mas.solucion.txt", d + ".#a.txt");
  const std::string practica = kPracticas + "2-a-mas-b-mas.ini";
  const std::string correcta = ": Correcta (5,00 s)\n";
  const std::string esperada =
      "entregas/a.txt: Incorrecta a los 1,04 s: paso 2 (B+): empezó antes de que A+ llegara a su "
      "final\nentregas/b.TXT" +
      correcta + "entregas/C.Txt" + correcta;
  for (const char* carpeta : {"entregas", "entregas/"}) {
    const Salida s = Maqueta({"--corregir", practica, carpeta}, dir.path());
    EXPECT_EQ(s.estado, 1) << s.errores;
    EXPECT_EQ(s.salida, esperada);
  }
  // The same class, the same bytes: the lines, the traces and the table.
  std::string antes;
  for (int vez = 0; vez < 3; ++vez) {
    const Salida s = Maqueta(
        {"--corregir", practica, "entregas", "--traza", "--informe", "clase.csv"}, dir.path());
    const std::string todo = s.salida + Leer(dir.filePath("clase.csv").toStdString());
    if (vez > 0) {
      EXPECT_EQ(todo, antes) << "run " << vez;
    }
    antes = todo;
  }
  // With programs named beside it, in the order given.
  Salida s = Maqueta({"--corregir", practica, "entregas/C.Txt", "entregas"}, dir.path());
  EXPECT_EQ(s.salida, "entregas/C.Txt" + correcta + esperada);

  std::filesystem::create_directories(d + "../vacia");
  s = Maqueta({"--corregir", practica, "vacia"}, dir.path());
  EXPECT_EQ(s.estado, 2);
  EXPECT_EQ(s.errores, "maqueta: la carpeta «vacia» no tiene programas (ficheros .txt)\n");
  EXPECT_EQ(s.salida, "");
}

}  // namespace

namespace {

// A class graded with points, worked out by hand: 10, 5 and a program that
// does not load (0) average 5, which on an activity out of 7.5 is 3.75.
// Each check and warning is listed under its program.
TEST(Corregir, LaNotaDeVplEsLaMediaSobreLaNotaMaximaConSusComprobaciones) {
  const std::vector<app::Corregido> clase = {
      {"ana.txt",
       {true, "Correcta", 6000, 10.0, {"✓ secuencia (3 puntos)", "✓ cilindros (1 punto)"}, {}}},
      {"benito.txt",
       {false,
        "ciclo 2, paso 1 (A+): se esperaba A+ antes de 4,00 s",
        4000,
        5.0,
        {"✓ secuencia, ciclo 1 (2 puntos)", "✗ secuencia, ciclo 2 (2 puntos)"},
        {"línea 7: la bobina 100.00 ya la escribe la línea 3"}}},
      {"carla.txt", {false, "no carga: línea 2: instrucción desconocida «OUTT»", 0, 0.0, {}, {}}},
  };
  EXPECT_EQ(app::TextoVpl(clase, 7.5),
            "Comment :=>>-ana.txt: Correcta (6,00 s)\n"
            "Comment :=>> ✓ secuencia (3 puntos)\n"
            "Comment :=>> ✓ cilindros (1 punto)\n"
            "Comment :=>>-benito.txt: Incorrecta a los 4,00 s: ciclo 2, paso 1 (A+): se esperaba "
            "A+ antes de 4,00 s\n"
            "Comment :=>> ✓ secuencia, ciclo 1 (2 puntos)\n"
            "Comment :=>> ✗ secuencia, ciclo 2 (2 puntos)\n"
            "Comment :=>> aviso: línea 7: la bobina 100.00 ya la escribe la línea 3\n"
            "Comment :=>>-carla.txt: No carga: línea 2: instrucción desconocida «OUTT»\n"
            "Grade :=>> 3.75\n");
  EXPECT_EQ(app::TextoVpl({clase[1]}, 10),
            "Comment :=>>-benito.txt: Incorrecta a los 4,00 "
            "s: ciclo 2, paso 1 (A+): se esperaba A+ antes de "
            "4,00 s\n"
            "Comment :=>> ✓ secuencia, ciclo 1 (2 puntos)\n"
            "Comment :=>> ✗ secuencia, ciclo 2 (2 puntos)\n"
            "Comment :=>> aviso: línea 7: la bobina 100.00 "
            "ya la escribe la línea 3\n"
            "Grade :=>> 5\n");
  // A line end in a text cannot start a line VPL would read as a grade.
  app::Corregido trampa = clase[2];
  trampa.programa = "x.txt\nGrade :=>> 10";
  const std::string vpl = app::TextoVpl({trampa}, 10);
  EXPECT_EQ(vpl.find("\nGrade :=>> 10"), std::string::npos) << vpl;
  EXPECT_TRUE(vpl.ends_with("\nGrade :=>> 0\n")) << vpl;

  EXPECT_EQ(
      LeerComoHoja(app::TextoInforme(clase), ",;\t "),
      (Filas{{"programa", "veredicto", "nota", "segundos", "motivo", "comprobaciones", "avisos"},
             {"ana.txt", "Correcta", "10,00", "6,00", "",
              "✓ secuencia (3 puntos) | ✓ cilindros (1 punto)", ""},
             {"benito.txt", "Incorrecta", "5,00", "4,00",
              "ciclo 2, paso 1 (A+): se esperaba A+ antes de 4,00 s",
              "✓ secuencia, ciclo 1 (2 puntos) | ✗ secuencia, ciclo 2 (2 puntos)",
              "línea 7: la bobina 100.00 ya la escribe la línea 3"},
             {"carla.txt", "No carga", "0,00", "0,00", "línea 2: instrucción desconocida «OUTT»",
              "", ""}}));
}

// VPL's files for the activity: its scripts and the practice, as the
// README's recipe uploads them.
const std::string kVpl = std::string(MAQUETA_FUENTES) + "/examples/vpl/";

struct Jaula {
  std::string practica;                   // practica.ini's text; none when empty
  bool mantener = false;                  // practica.ini in «Ficheros a mantener…»
  std::string programa;                   // the student's programa.txt
  std::string entorno;                    // vpl_environment.sh, as VPL writes it
  std::string guion = "vpl_evaluate.sh";  // or vpl_run.sh («Ejecutar»)
};

// Runs the recipe as VPL's jail does: the activity's execution files and
// the student's files in the working folder, with VPL's environment file;
// the action's script run; then, if it made vpl_execution, the execution
// files not kept deleted and vpl_execution run, with no display and no
// home. Gives vpl_execution's output (standard output and errors together,
// as the jail's terminal takes them).
Salida EnLaJaula(const Jaula& j) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString() + "/";
  std::vector<std::string> ejecucion;  // «Ficheros para la ejecución»
  // «Evaluar» sends the three scripts, «Ejecutar» only vpl_run.sh.
  for (const char* guion : {"vpl_run.sh", "vpl_evaluate.sh"}) {
    if (j.guion == "vpl_run.sh" && std::string(guion) != "vpl_run.sh") continue;
    Copiar(kVpl + guion, d + guion);
    ejecucion.push_back(guion);
  }
  if (!j.practica.empty()) {
    std::ofstream(d + "practica.ini") << j.practica;
    ejecucion.push_back("practica.ini");
  }
  std::ofstream(d + "programa.txt") << j.programa;
  std::ofstream(d + "vpl_environment.sh")
      << "#!/bin/bash\nexport VPL_LANG='es'\n"
      << j.entorno
      << "export VPL_SUBFILE0='programa.txt'\nexport VPL_SUBFILES=\"programa.txt\n\"\n";
  std::ofstream(d + "common_script.sh") << "#!/bin/bash\n. ./vpl_environment.sh\n";
  for (const std::string& f : ejecucion)
    std::filesystem::permissions(d + f, std::filesystem::perms::owner_all);

  const std::string maqueta = std::filesystem::path(MAQUETA_PROGRAMA).parent_path().string();
  const QStringList entorno = {QString::fromStdString("PATH=" + maqueta + ":/usr/bin:/bin"),
                               "TERM=dumb", "USER=p1234", "UID=1234"};
  const auto correr = [&](const std::string& programa) {
    QProcess p;
    p.setProgram(QString::fromStdString(d + programa));
    p.setWorkingDirectory(dir.path());
    p.setEnvironment(entorno);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    EXPECT_TRUE(p.waitForFinished(60000)) << programa;
    return Salida{p.exitCode(), p.readAll().toStdString(), ""};
  };
  const Salida compilacion = correr(j.guion);
  EXPECT_EQ(compilacion.salida, "") << "the script says nothing when all is well";
  if (!std::filesystem::exists(d + "vpl_execution")) return {-1, "", "no vpl_execution"};
  for (const std::string& f : ejecucion) {
    if (!(j.mantener && f == "practica.ini")) std::filesystem::remove(d + f);
  }
  return correr("vpl_execution");
}

// The lines VPL's evaluation reads: comments and grades.
std::vector<std::string> LineasVpl(const std::string& salida) {
  std::vector<std::string> r;
  std::istringstream lineas(salida);
  for (std::string l; std::getline(lineas, l);) {
    if (l.starts_with("Comment :=>>") || l.starts_with("Grade :=>>")) r.push_back(l);
  }
  return r;
}

std::string Ejemplo(const std::string& nombre) {
  return Leer(kPracticas + nombre);
}

TEST(Corregir, LaRecetaDeVplDaLaNotaEnUnaCarpetaComoLaDeVpl) {
  const std::string practica = Ejemplo("2-a-mas-b-mas.ini");
  const std::string bien = Ejemplo("2-a-mas-b-mas.solucion.txt");
  const std::string mal = Ejemplo("2-a-mas-b-mas.mal.txt");
  const std::string sobre7 = "export VPL_GRADEMIN='0'\nexport VPL_GRADEMAX='7.50000'\n";
  const std::string sobre10 = "export VPL_GRADEMIN='0'\nexport VPL_GRADEMAX='10'\n";
  const std::string noSe = "Comment :=>>-No se ha podido corregir";
  const struct {
    const char* caso;
    Jaula jaula;
    std::vector<std::string> lineas;
  } casos[] = {
      {"the practice not kept: the script copied it",
       {practica, false, bien, sobre7},
       {"Comment :=>>-programa.txt: Correcta (5,00 s)", "Grade :=>> 7.5"}},
      {"the practice kept, no maximum grade given",
       {practica, true, bien, ""},
       {"Comment :=>>-programa.txt: Correcta (5,00 s)", "Grade :=>> 10"}},
      {"a wrong program",
       {practica, false, mal, sobre10},
       {"Comment :=>>-programa.txt: Incorrecta a los 1,04 s: paso 2 (B+): empezó antes de que A+ "
        "llegara a su final",
        "Grade :=>> 0"}},
      {"a program that does not load",
       {practica, false, "LD 000.00\nOUTT 100.00\nEND(01)\n", sobre10},
       {"Comment :=>>-programa.txt: No carga: línea 2: instrucción desconocida «OUTT»",
        "Grade :=>> 0"}},
      {"a practice with errors: no grade",
       {"[comprobar]\ntiempo = pronto\n", false, bien, sobre10},
       {noSe, "Comment :=>> la práctica «.maqueta/practica.ini» tiene errores:",
        "Comment :=>> Línea 2: «pronto» no es un tiempo; «tiempo» es cuánto dura la práctica, "
        "por ejemplo «tiempo = 30 s» (una hora como mucho)."}},
      {"no practice uploaded: no grade",
       {"", false, bien, sobre10},
       {noSe, "Comment :=>> falta la práctica «practica.ini» en «Ficheros para la ejecución»"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const Salida s = EnLaJaula(c.jaula);
    std::vector<std::string> lineas = LineasVpl(s.salida);
    // The reason of a program that does not load goes on after the line.
    if (std::string(c.caso) == "a program that does not load" && !lineas.empty())
      lineas[0] = lineas[0].substr(0, c.lineas[0].size());
    EXPECT_EQ(lineas, c.lineas) << s.salida;
    EXPECT_EQ(s.estado, 0) << "VPL would add a line for any other status";
  }
}

// The wrong program of practice 2 and its run, as the student reads it:
// the rig starts with A and B at A- and B- (their coils S1 and S3 on,
// their detectors D0 and D2 lit, C and D likewise); at the press, 1 s, the
// program turns on both coils + at once, and the next cycle shows the
// cylinders leaving their ends, where B+ has started before A+ ended.
const std::string kTrazaMal =
    ": Incorrecta a los 1,04 s: paso 2 (B+): empezó antes de que A+ llegara a su final\n"
    "  traza:\n"
    "    0,00 s: al empezar, encendidos S1 (A-), S3 (B-), S5 (C-), S7 (D-), D0 (final de A-), D2 "
    "(final de B-), D4 (final de C-), D6 (final de D-)\n"
    "    1,00 s: se enciende S0 (A+)\n"
    "    1,00 s: se apaga S1 (A-)\n"
    "    1,00 s: se enciende S2 (B+)\n"
    "    1,00 s: se apaga S3 (B-)\n"
    "    1,04 s: se apaga D0 (final de A-)\n"
    "    1,04 s: se apaga D2 (final de B-)\n"
    "    1,04 s: se enciende D3 (final de B+)\n";

TEST(Corregir, LaTrazaEnsenaLosPrimerosCambiosDeCadaPrograma) {
  const std::string mal = kPracticas + "2-a-mas-b-mas.mal.txt";
  Salida s = Maqueta({"--corregir", kPracticas + "2-a-mas-b-mas.ini", mal, "--traza"});
  EXPECT_EQ(s.estado, 1) << s.errores;
  EXPECT_EQ(s.salida, mal + kTrazaMal);
  // A long run (practice 3 repeats its cycle until the stop): the state at
  // the start, its first 20 changes, and how many more there were.
  const std::string bien = kPracticas + "3-marcha-paro.solucion.txt";
  s = Maqueta({"--corregir", kPracticas + "3-marcha-paro.ini", bien, "--traza"});
  EXPECT_EQ(s.estado, 0) << s.errores;
  std::vector<std::string> lineas;
  std::istringstream resto(s.salida);
  for (std::string l; std::getline(resto, l);) lineas.push_back(l);
  ASSERT_EQ(lineas.size(), 24u) << s.salida;
  EXPECT_TRUE(lineas[0].starts_with(bien + ": Correcta (")) << lineas[0];
  EXPECT_EQ(lineas[1], "  traza:");
  EXPECT_TRUE(lineas[2].starts_with("    0,00 s: al empezar, encendidos S1 (A-)")) << lineas[2];
  EXPECT_EQ(lineas[3], "    1,00 s: se enciende S0 (A+)");
  EXPECT_TRUE(lineas[23].starts_with("    … y ")) << lineas[23];
  EXPECT_TRUE(lineas[23].ends_with(" cambios más")) << lineas[23];

  s = Maqueta({"--corregir", kPracticas + "2-a-mas-b-mas.ini", mal, "--traza", "--formato", "vpl"});
  EXPECT_EQ(s.estado, 2);
  EXPECT_EQ(s.errores, "maqueta: --traza va con el formato texto, no con --formato vpl\n");
}

// «Ejecutar» shows the student the verdict, what went wrong and the first
// lines of the run's trace, with no grade.
TEST(Corregir, ElBotonEjecutarDeVplEnsenaElVeredicto) {
  Jaula j{Ejemplo("2-a-mas-b-mas.ini"), false, Ejemplo("2-a-mas-b-mas.mal.txt"), "", "vpl_run.sh"};
  Salida s = EnLaJaula(j);
  EXPECT_EQ(s.estado, 1);
  EXPECT_EQ(s.salida, "programa.txt" + kTrazaMal);
  j.practica.clear();
  s = EnLaJaula(j);
  EXPECT_EQ(s.estado, 2);
  EXPECT_EQ(s.salida, "Falta la práctica «practica.ini» en «Ficheros para la ejecución»\n");
}

TEST(Corregir, UnaNotaMaximaQueNoLoEsTerminaCon2) {
  for (const char* maxima : {"diez", "0", "-5", "10 puntos"}) {
    const Salida s = Maqueta({"--corregir", kPracticas + "2-a-mas-b-mas.ini",
                              kPracticas + "2-a-mas-b-mas.solucion.txt", "--formato", "vpl"},
                             {}, {"PATH=/usr/bin:/bin", QString("VPL_GRADEMAX=") + maxima});
    EXPECT_EQ(s.estado, 2) << maxima;
    const std::string mensaje = "VPL_GRADEMAX: «" + std::string(maxima) +
                                "» no es una nota máxima; ha de ser un número mayor que 0, como "
                                "10 o 7.5";
    EXPECT_EQ(s.errores, "maqueta: " + mensaje + "\n");
    EXPECT_EQ(s.salida, "Comment :=>>-No se ha podido corregir\nComment :=>> " + mensaje + "\n");
  }
  // VPL writes the maximum with decimals; a comma is taken too.
  for (const char* maxima : {"7.50000", "7,5"}) {
    const Salida s = Maqueta({"--corregir", kPracticas + "2-a-mas-b-mas.ini",
                              kPracticas + "2-a-mas-b-mas.solucion.txt", "--formato", "vpl"},
                             {}, {"PATH=/usr/bin:/bin", QString("VPL_GRADEMAX=") + maxima});
    EXPECT_EQ(s.estado, 0) << s.errores;
    EXPECT_TRUE(s.salida.ends_with("\nGrade :=>> 7.5\n")) << s.salida;
  }
}

}  // namespace

namespace {

// A practice that reads but contradicts itself (a press after its end):
// the teacher is warned with the line, and the students are graded as the
// practice says.
TEST(Corregir, APracticesWarningsReachTheTeacherWithTheirLine) {
  QTemporaryDir carpeta;
  ASSERT_TRUE(carpeta.isValid());
  const std::string practica = carpeta.filePath("p.ini").toStdString();
  std::string texto = Leer(kPracticas + "1-ida-y-vuelta.ini");
  texto.replace(texto.find("[estimulos]\n"), 12, "[estimulos]\n99 s = pulsa 010.05\n");
  std::ofstream(practica, std::ios::binary) << texto;
  const std::string bien = kPracticas + "1-ida-y-vuelta.solucion.txt";
  const Salida s = Correr({"--corregir", practica.c_str(), bien.c_str()});
  EXPECT_NE(s.errores.find("maqueta: aviso: la práctica «" + practica + "»: Línea "),
            std::string::npos)
      << s.errores;
  EXPECT_NE(s.errores.find("ya ha acabado"), std::string::npos) << s.errores;
  EXPECT_EQ(s.estado, 0) << "the solution is still correct";
}

}  // namespace
