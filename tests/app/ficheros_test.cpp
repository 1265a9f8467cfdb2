// Every file the program is given on its command line, and its settings
// file, when it is no regular file (a FIFO, a folder, a device, a socket):
// refused at once with its reason, never waited on, so that SIGTERM and
// --duracion always end the run. And a record whose disk fills up, said at
// once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <string>

#include "ficheros_raros.h"
#include "proceso.h"

namespace {

const QString kCiclo = QStringLiteral(MAQUETA_FUENTES "/examples/plc/ciclo_completo.txt");
const QString kPractica = QStringLiteral(MAQUETA_FUENTES "/examples/practicas/1-ida-y-vuelta.ini");
const QString kSolucion =
    QStringLiteral(MAQUETA_FUENTES "/examples/practicas/1-ida-y-vuelta.solucion.txt");

class Ficheros : public ::testing::Test {
 protected:
  void Arrancar(const QStringList& argumentos) {
    errores_.clear();
    prueba::ArrancarMaqueta(proceso, argumentos, configuracion.path());
  }
  // Runs to its end, which must come within `ms`; the exit status.
  int Acabar(int ms = 15000) {
    EXPECT_TRUE(proceso.waitForFinished(ms)) << "the program did not end by itself";
    if (proceso.state() != QProcess::NotRunning) {
      proceso.kill();
      proceso.waitForFinished(5000);
    }
    return proceso.exitCode();
  }
  // SIGTERM; the program must end on it.
  int Terminar() {
    proceso.terminate();
    EXPECT_TRUE(proceso.waitForFinished(10000)) << "the program did not end on SIGTERM";
    EXPECT_EQ(proceso.exitStatus(), QProcess::NormalExit);
    if (proceso.state() != QProcess::NotRunning) {
      proceso.kill();
      proceso.waitForFinished(5000);
    }
    return proceso.exitCode();
  }
  std::string Errores() {
    errores_ += proceso.readAllStandardError().toStdString();
    return errores_;
  }
  // Until standard error holds `texto`, for at most `ms`.
  bool EsperarEnErrores(const std::string& texto, int ms) {
    QElapsedTimer reloj;
    reloj.start();
    while (Errores().find(texto) == std::string::npos) {
      if (reloj.elapsed() > ms || proceso.state() == QProcess::NotRunning) return false;
      proceso.waitForReadyRead(200);
      QThread::msleep(50);
    }
    return true;
  }

  std::string Salida() { return proceso.readAllStandardOutput().toStdString(); }

  QTemporaryDir configuracion;
  QProcess proceso;
  std::string errores_;  // standard error of the run, as read so far
  prueba::NoFicheros raros;
};

// Each option that names a file to read or to write, with each kind of
// thing that is no regular file: the run ends by itself, at once, and says
// what the thing is. Before, a FIFO as --averias or --corregir blocked in
// open() for ever, past --duracion and SIGTERM.
TEST_F(Ficheros, EveryFileOfTheCommandLineThatIsNoRegularFileIsRefusedAtOnce) {
  for (const prueba::NoFichero& r : raros.Todos()) {
    const QString ruta = QString::fromStdString(r.ruta);
    SCOPED_TRACE(r.ruta);
    struct Caso {
      QStringList argumentos;
      int estado;
      std::string dice;
      bool enSalida = false;
    };
    const Caso casos[] = {
        // No faults, and the run goes on for its time.
        {{"--sin-ventana", "--averias", ruta, "--duracion", "0,5"},
         0,
         "No se pudo leer el fichero de averías «" + r.ruta + "»: " + r.motivo + "."},
        {{"--corregir", ruta, kSolucion},
         2,
         "no se pudo leer la práctica «" + r.ruta + "»: " + r.motivo},
        // A folder given as a program stands for its .txt files: none here.
        std::filesystem::is_directory(r.ruta)
            ? Caso{{"--corregir", kPractica, ruta},
                   2,
                   "la carpeta «" + r.ruta + "» no tiene programas (ficheros .txt)"}
            : Caso{{"--corregir", kPractica, ruta},
                   1,
                   r.ruta + ": No carga: no se pudo leer el programa " + r.ruta + ": " + r.motivo,
                   true},
        // Refused before anything is graded.
        {{"--corregir", kPractica, kSolucion, "--informe", ruta},
         2,
         "--informe: «" + r.ruta + "» no es un fichero, y el informe no lo sobrescribe"},
        {{"--sin-ventana", "--programa", ruta, "--duracion", "5"},
         1,
         "no se pudo leer el programa " + r.ruta + ": " + r.motivo},
        {{"--sin-ventana", "--registro", ruta, "--duracion", "5"},
         1,
         "No se pudo crear el registro " + r.ruta + ": " + r.motivo},
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(c.argumentos.join(' ').toStdString());
      Arrancar(c.argumentos);
      EXPECT_EQ(Acabar(), c.estado);
      const std::string texto = c.enSalida ? Salida() : Errores();
      EXPECT_NE(texto.find(c.dice), std::string::npos) << texto;
    }
  }
  // Nothing was written into or over any of them.
  EXPECT_TRUE(std::filesystem::is_fifo(raros.Carpeta() / "tubo"));
  EXPECT_TRUE(std::filesystem::is_empty(raros.Carpeta() / "carpeta"));
  EXPECT_TRUE(std::filesystem::is_socket(raros.Carpeta() / "socket"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// With the window, a FIFO as --averias gives its error box and the window
// goes on; SIGTERM ends it.
TEST_F(Ficheros, WithAWindowAFifoOfFaultsGivesItsBoxAndSigtermEndsTheRun) {
  Arrancar({"--averias", QString::fromStdString(raros.Todos().front().ruta)});
  QThread::msleep(1500);
  EXPECT_EQ(proceso.state(), QProcess::Running);
  EXPECT_EQ(Terminar(), 0);
}

// A settings file that is no regular file would hold QSettings in open()
// before anything showed: the program says which file and why, and does
// not start. With a window the same text is in an error box, which
// SIGTERM closes.
TEST_F(Ficheros, SettingsThatAreNoRegularFileAreNamedAndTheProgramDoesNotStart) {
  ASSERT_TRUE(QDir(configuracion.path()).mkpath(QStringLiteral("maqueta")));
  const std::string ini =
      configuracion.filePath(QStringLiteral("maqueta/maqueta.ini")).toStdString();
  const prueba::NoFichero casos[] = {
      {"fifo", "es una tubería (FIFO), no un fichero normal"},
      {"carpeta", "es una carpeta, no un fichero"},
      {"dispositivo", "es un dispositivo, no un fichero normal"},
      {"socket", "es un socket, no un fichero normal"},
  };
  for (const prueba::NoFichero& c : casos) {
    SCOPED_TRACE(c.ruta);
    std::filesystem::remove_all(ini);
    if (c.ruta == "fifo") {
      ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    } else if (c.ruta == "carpeta") {
      std::filesystem::create_directory(ini);
    } else if (c.ruta == "dispositivo") {
      std::filesystem::create_symlink("/dev/null", ini);
    } else {
      std::filesystem::create_symlink(raros.Carpeta() / "socket", ini);
    }
    const std::string dice = "maqueta: No se puede usar el fichero de ajustes " + ini + ": " +
                             c.motivo + ". Quítalo de ahí y vuelve a abrir el programa";
    QElapsedTimer reloj;
    reloj.start();
    Arrancar({"--sin-ventana", "--duracion", "30"});
    EXPECT_EQ(Acabar(), 1);
    EXPECT_LT(reloj.elapsed(), 15000);
    const std::string errores = Errores();
    EXPECT_EQ(errores.rfind(dice, 0), 0u) << errores;
  }
  // The window: the box is up until SIGTERM.
  std::filesystem::remove_all(ini);
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  Arrancar({});
  QThread::msleep(1500);
  EXPECT_EQ(proceso.state(), QProcess::Running);
  EXPECT_EQ(Terminar(), 1);
  const std::string errores = Errores();
  EXPECT_NE(errores.find("No se puede usar el fichero de ajustes " + ini), std::string::npos)
      << errores;
  EXPECT_TRUE(std::filesystem::is_fifo(ini));
}

// The report of --corregir on a full disk: said on standard error with a
// status that is not 0, and last week's report left as it was.
TEST_F(Ficheros, AReportOnAFullDiskLeavesTheOldOneWhole) {
  prueba::DiscoPequeno disco(64 * 1024);
  if (!disco.Montado()) GTEST_SKIP() << disco.Motivo();
  const std::string informe = disco / "notas.csv";
  // Last week's report, which a new one may replace.
  const std::string anterior = "programa;veredicto;motivo;segundos\nana.txt;Correcta;;6,00\n";
  std::ofstream(informe, std::ios::binary) << anterior;
  disco.Llenar();
  Arrancar({"--corregir", kPractica, kSolucion, "--informe", QString::fromStdString(informe)});
  EXPECT_EQ(Acabar(), 2);
  const std::string errores = Errores();
  EXPECT_NE(errores.find("maqueta: No se pudo escribir " + informe +
                         ": el disco está lleno; el fichero que había queda como estaba"),
            std::string::npos)
      << errores;
  std::ifstream leido(informe, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(leido), {}), anterior);
  EXPECT_EQ(disco.Nombres(), (std::vector<std::string>{"notas.csv", "relleno.bin"}));
}

// The record on a disk with one page left: the whole-cycle program fills
// it in a few seconds. Without a window the run says so and ends with
// status 1 then, well before its --duracion; with one, it says so while the
// window goes on, and not a second time at the end.
TEST_F(Ficheros, ARecordWhoseDiskFillsSaysSoAtOnce) {
  prueba::DiscoPequeno disco(64 * 1024);
  if (!disco.Montado()) GTEST_SKIP() << disco.Motivo();
  std::ofstream(disco / "relleno.bin", std::ios::binary) << std::string(60 * 1024, 'r');
  const std::string vcd = disco / "clase.vcd";
  const std::string dice =
      "maqueta: No se pudo escribir el registro " + vcd + ": el disco está lleno";

  QElapsedTimer reloj;
  reloj.start();
  Arrancar({"--sin-ventana", "--programa", kCiclo, "--registro", QString::fromStdString(vcd),
            "--duracion", "120"});
  EXPECT_EQ(Acabar(60000), 1);
  EXPECT_LT(reloj.elapsed(), 60000);
  std::string errores = Errores();
  EXPECT_NE(errores.find(dice + "; la ejecución termina\n"), std::string::npos) << errores;
  EXPECT_EQ(errores.find(dice, errores.find(dice) + 1), std::string::npos)
      << "said twice: " << errores;
  // What was written before is still the start of a record.
  std::ifstream leido(vcd);
  const std::string escrito{std::istreambuf_iterator<char>(leido), {}};
  EXPECT_NE(escrito.find("$enddefinitions $end"), std::string::npos) << escrito.substr(0, 200);

  std::filesystem::remove(vcd);
  Arrancar({"--programa", kCiclo, "--registro", QString::fromStdString(vcd)});
  EXPECT_TRUE(EsperarEnErrores(dice + ". Lo anotado hasta ahora queda en el fichero", 60000))
      << Errores();
  EXPECT_EQ(proceso.state(), QProcess::Running) << "the window goes on";
  EXPECT_EQ(Terminar(), 1);
  errores = Errores();
  EXPECT_EQ(errores.find(dice, errores.find(dice) + 1), std::string::npos)
      << "said twice: " << errores;
}

}  // namespace
