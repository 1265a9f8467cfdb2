// What the command line sets going, with the program itself: the faults
// read from a scenario file, the whole run's VCD record ended complete by
// SIGTERM, and the Modbus TCP server started by --modbus-tcp, which
// libmodbus's own client then reads.
#include <gtest/gtest.h>
#include <modbus.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <string>

#include "app/averias.h"
#include "link/sellado.h"
#include "proceso.h"
#include "sim/escenario.h"

namespace {

std::string Escribir(const QTemporaryDir& dir, const char* nombre, const std::string& texto) {
  const std::string ruta = dir.filePath(QString::fromLatin1(nombre)).toStdString();
  std::ofstream(ruta, std::ios::binary) << texto;
  return ruta;
}

std::string Leer(const std::string& ruta) {
  std::ifstream fichero(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(fichero), std::istreambuf_iterator<char>()};
}

TEST(LeerAverias, AGoodFileGivesItsFaults) {
  std::string error;
  const auto averias = app::LeerAverias(
      std::string(MAQUETA_FUENTES) + "/examples/averias/d0-siempre-apagado.ini", error);
  ASSERT_TRUE(averias) << error;
  sim::Averias esperadas;
  esperadas.Detector[0] = sim::fdSiempreApagado;
  EXPECT_EQ(*averias, esperadas);
}

// A file that cannot be used gives no fault at all and a message that says
// why, naming the bad line when there is one.
TEST(LeerAverias, AFileThatCannotBeUsedGivesNoFaultAndItsMessage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    std::string ruta;
    const char* contiene;
  } casos[] = {
      {dir.filePath("no-existe.ini").toStdString(), "No se pudo leer"},
      {dir.path().toStdString(), "No se pudo leer"},
      {Escribir(dir, "grande.ini", std::string(app::kMaximoEscenario + 1, ';')), "64 KiB"},
      {Escribir(dir, "mala.ini", "detector.D0 = siempre-apagado\ndetector.D9 = siempre-apagado\n"),
       "Línea 2"},
      {Escribir(dir, "clave.ini", "presion = baja\nvelocidad = 3\n"), "Línea 2"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.ruta);
    std::string error;
    EXPECT_FALSE(app::LeerAverias(caso.ruta, error));
    EXPECT_NE(error.find(caso.contiene), std::string::npos) << error;
  }
}

// The faults of a sealed practice, and its file: B slow and low pressure.
sim::Averias Selladas() {
  sim::Averias a;
  a.Cilindro[1] = {sim::fcLento, 4};
  a.PresionBaja = true;
  return a;
}

std::string Sellar(const QTemporaryDir& dir, const char* nombre, const QString& codigo) {
  return Escribir(
      dir, nombre,
      enlace::Sellar(sim::EscribirEscenario(Selladas()), enlace::CodigoTecleado(QString(codigo)))
          .toStdString());
}

// Whether a message tells anything of Selladas().
bool Delata(const std::string& mensaje) {
  const QString texto = QString::fromStdString(mensaje);
  for (const char* palabra : {"cilindro", "lento", "presi", "baja", "aire"}) {
    if (texto.contains(QLatin1String(palabra), Qt::CaseInsensitive)) return true;
  }
  return false;
}

// A sealed exam gives its faults only with its own code, asked for once,
// and then the file as read, for the window to end the exam with; without
// it, no fault and no word of them.
TEST(LeerAverias, ASealedExamOpensOnlyWithItsCode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString codigo = enlace::NuevoCodigoExamen();
  const std::string ruta = Sellar(dir, "practica-3.ini", codigo);
  const struct {
    const char* caso;
    bool hayVentana;
    std::optional<QString> tecleado;
    const char* dice;
  } casos[] = {
      {"no window to ask in", false, std::nullopt, "sin ventana no hay dónde escribir su código"},
      {"cancelled", true, std::nullopt, "no se ha escrito su código"},
      {"wrong", true, enlace::NuevoCodigoExamen(), "el código no es correcto"},
      {"right", true, codigo, nullptr},
      {"right, in small letters", true, codigo.toLower(), nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    std::vector<std::string> pedidas;
    app::PedirCodigo pedir;
    if (c.hayVentana) {
      pedir = [&](const std::string& r) -> std::optional<enlace::Secreto> {
        pedidas.push_back(r);
        if (!c.tecleado) return std::nullopt;
        return enlace::CodigoTecleado(QString(*c.tecleado));
      };
    }
    std::string error;
    QByteArray sellado;
    const auto averias = app::LeerAverias(ruta, error, pedir, &sellado);
    EXPECT_EQ(pedidas, c.hayVentana ? std::vector<std::string>{ruta} : std::vector<std::string>{});
    if (c.dice == nullptr) {
      ASSERT_TRUE(averias) << error;
      EXPECT_EQ(*averias, Selladas());
      EXPECT_EQ(sellado.toStdString(), Leer(ruta));
      continue;
    }
    EXPECT_FALSE(averias);
    EXPECT_TRUE(sellado.isEmpty());
    EXPECT_NE(error.find(c.dice), std::string::npos) << error;
    EXPECT_NE(error.find("el programa sigue sin averías"), std::string::npos) << error;
    EXPECT_FALSE(Delata(error)) << error;
  }
  // A file cut short, or sealed by the earlier version with the teacher's
  // password, is refused before any code is asked.
  const struct {
    const char* nombre;
    const char* contenido;
    const char* dice;
  } malos[] = {
      {"cortado.ini", "MAQUETA-SELLADO 2\nAAAA\n", "está cortado"},
      {"antiguo.ini", "MAQUETA-SELLADO 1\nAAAA\n", "Vuelve a sellarlo"},
  };
  for (const auto& m : malos) {
    std::string error;
    QByteArray sellado;
    EXPECT_FALSE(app::LeerAverias(
        Escribir(dir, m.nombre, m.contenido), error,
        [](const std::string&) -> std::optional<enlace::Secreto> {
          ADD_FAILURE() << "asked for the code of a file that cannot open";
          return std::nullopt;
        },
        &sellado));
    EXPECT_NE(error.find(m.dice), std::string::npos) << error;
  }
  // An unsealed file gives its faults and no sealed file.
  std::string error;
  QByteArray sellado;
  EXPECT_TRUE(
      app::LeerAverias(Escribir(dir, "abierta.ini", "presion = baja\n"), error, {}, &sellado));
  EXPECT_TRUE(sellado.isEmpty());
}

// The program, started as a user or a script starts it, on the offscreen
// platform; with --sin-ventana, on a machine with no display at all.
class Programa : public ::testing::Test {
 protected:
  void Arrancar(const QStringList& argumentos) {
    prueba::ArrancarMaqueta(proceso, argumentos, dir.path());
  }
  // SIGTERM, then the exit status.
  int Terminar() {
    proceso.terminate();
    EXPECT_TRUE(proceso.waitForFinished(10000)) << "the program did not end on SIGTERM";
    EXPECT_EQ(proceso.exitStatus(), QProcess::NormalExit);
    return proceso.exitCode();
  }

  QTemporaryDir dir;
  QProcess proceso;
};

// A whole-run record as the program leaves it: header, every signal, and
// a last time stamp no earlier than `hasta_ms`.
void ComprobarVCD(const QString& vcd, long long hasta_ms) {
  QFile fichero(vcd);
  ASSERT_TRUE(fichero.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(fichero.readAll());
  EXPECT_TRUE(texto.contains("$timescale 1 ms $end")) << texto.left(400).toStdString();
  EXPECT_TRUE(texto.contains("$enddefinitions $end"));
  EXPECT_TRUE(texto.contains("$dumpvars"));
  for (const char* senal : {" S0 $end", " S9 $end", " D0 $end", " D7 $end"}) {
    EXPECT_TRUE(texto.contains(QString::fromLatin1(senal))) << senal;
  }
  // The last line is the time of the last cycle, written on the way out.
  const QStringList lineas = texto.trimmed().split('\n');
  ASSERT_FALSE(lineas.isEmpty());
  ASSERT_TRUE(lineas.back().startsWith('#')) << lineas.back().toStdString();
  EXPECT_GE(lineas.back().mid(1).toLongLong(), hasta_ms) << "the record runs to the end";
}

TEST_F(Programa, SigtermEndsTheRecordComplete) {
  const QString vcd = dir.filePath("clase.vcd");
  Arrancar({"--registro", vcd});
  QThread::msleep(1500);  // the rig goes to place 1 and rests there
  EXPECT_EQ(Terminar(), 0);
  ComprobarVCD(vcd, 1000);
}

// No display, no window: the session runs for its time and ends by itself.
TEST_F(Programa, WithoutAWindowItRunsForItsDurationAndLeavesTheRecordComplete) {
  const QString vcd = dir.filePath("sin-ventana.vcd");
  QElapsedTimer reloj;
  reloj.start();
  Arrancar({"--sin-ventana", "--registro", vcd, "--duracion", "1,5"});
  ASSERT_TRUE(proceso.waitForFinished(10000));
  EXPECT_GE(reloj.elapsed(), 1500);
  EXPECT_EQ(proceso.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proceso.exitCode(), 0) << proceso.readAllStandardError().toStdString();
  ComprobarVCD(vcd, 1400);
}

TEST_F(Programa, AnUnwritableRecordOrABadModbusAddressEndsAtOnce) {
  Arrancar({"--registro", dir.filePath("no/existe/clase.vcd")});
  ASSERT_TRUE(proceso.waitForFinished(10000));
  EXPECT_EQ(proceso.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(proceso.readAllStandardError()).contains("No se pudo crear"));

  Arrancar({"--modbus-tcp", "nada"});
  ASSERT_TRUE(proceso.waitForFinished(10000));
  EXPECT_EQ(proceso.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(proceso.readAllStandardError()).contains("--modbus-tcp"));

  Arrancar({"--sin-ventana", "--duracion", "0"});
  ASSERT_TRUE(proceso.waitForFinished(10000));
  EXPECT_EQ(proceso.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(proceso.readAllStandardError()).contains("--duracion"));
}

// --registro at a symbolic link: refused with its message, at once, and
// the file the link points to is left as it was.
TEST_F(Programa, ARecordNeverWritesThroughALink) {
  const QString victima = dir.filePath("notas.txt");
  {
    QFile f(victima);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("intacto\n");
  }
  const QString enlace = dir.filePath("clase.vcd");
  ASSERT_TRUE(QFile::link(victima, enlace));
  Arrancar({"--sin-ventana", "--registro", enlace, "--duracion", "5"});
  ASSERT_TRUE(proceso.waitForFinished(10000));
  EXPECT_EQ(proceso.exitCode(), 1);
  EXPECT_EQ(QString::fromUtf8(proceso.readAllStandardError()).trimmed(),
            "maqueta: No se pudo crear el registro " + enlace + ": es un enlace simbólico");
  QFile f(victima);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "intacto\n");
}

// A free port on loopback, found by listening on port 0.
int PuertoLibre() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// libmodbus's client on `puerto` drives A to 0 through holding register 0
// and reads D1 come on.
void UnClienteModbusLlevaAA0(int puerto) {
  modbus_t* cliente = modbus_new_tcp("127.0.0.1", puerto);
  ASSERT_NE(cliente, nullptr);
  QElapsedTimer reloj;
  reloj.start();
  bool conectado = false;
  while (!conectado && reloj.elapsed() < 10000) {
    conectado = modbus_connect(cliente) == 0;
    if (!conectado) QThread::msleep(50);
  }
  ASSERT_TRUE(conectado) << "no Modbus server on " << puerto;
  // S0 on and S1 off: A goes to 0, where D1 sits.
  ASSERT_EQ(modbus_write_register(cliente, 0, 0x0001), 1);
  uint8_t detectores[8] = {};
  bool d1 = false;
  reloj.restart();
  while (!d1 && reloj.elapsed() < 10000) {
    ASSERT_EQ(modbus_read_input_bits(cliente, 0, 8, detectores), 8);
    d1 = detectores[1] != 0;
    if (!d1) QThread::msleep(20);
  }
  EXPECT_TRUE(d1) << "A never reached 0";
  EXPECT_EQ(detectores[0], 0);
  modbus_close(cliente);
  modbus_free(cliente);
}

TEST_F(Programa, ModbusTcpFromTheCommandLine) {
  const int puerto = PuertoLibre();
  Arrancar({"--modbus-tcp", QStringLiteral("127.0.0.1:%1").arg(puerto)});
  UnClienteModbusLlevaAA0(puerto);
  EXPECT_EQ(Terminar(), 0);
}

TEST_F(Programa, WithoutAWindowAModbusClientDrivesTheRig) {
  const int puerto = PuertoLibre();
  Arrancar({"--sin-ventana", "--modbus-tcp", QStringLiteral("127.0.0.1:%1").arg(puerto)});
  UnClienteModbusLlevaAA0(puerto);
  EXPECT_EQ(Terminar(), 0);
}

// The simulated CQM1 from the command line, with no display: the whole-cycle
// example takes the hand to the feeder and closes it on the first piece.
// A program that does not read ends the run with its line.
TEST_F(Programa, WithoutAWindowTheSimulatedCQM1RunsTheProgram) {
  const QString vcd = dir.filePath("cqm1.vcd");
  Arrancar({"--sin-ventana", "--programa", MAQUETA_FUENTES "/examples/plc/ciclo_completo.txt",
            "--registro", vcd, "--duracion", "4"});
  ASSERT_TRUE(proceso.waitForFinished(15000));
  EXPECT_EQ(proceso.exitCode(), 0) << proceso.readAllStandardError().toStdString();
  ComprobarVCD(vcd, 3900);
  QFile fichero(vcd);
  ASSERT_TRUE(fichero.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(fichero.readAll());
  const QRegularExpression s8(QStringLiteral("\\$var wire 1 (\\S+) S8 \\$end"));
  const QRegularExpressionMatch m = s8.match(texto);
  ASSERT_TRUE(m.hasMatch());
  const qsizetype inicio = texto.indexOf(QStringLiteral("$dumpvars"));
  EXPECT_GT(
      texto.indexOf(QRegularExpression("\\n1" + QRegularExpression::escape(m.captured(1)) + "\\n"),
                    inicio),
      inicio)
      << "the program closed the hand";

  const QString malo = dir.filePath("malo.txt");
  QFile m2(malo);
  ASSERT_TRUE(m2.open(QIODevice::WriteOnly));
  m2.write("LD 000.00\nAND LD\nEND(01)\n");
  m2.close();
  proceso.setArguments({"--sin-ventana", "--programa", malo, "--duracion", "5"});
  proceso.start();
  ASSERT_TRUE(proceso.waitForFinished(10000));
  EXPECT_NE(proceso.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(proceso.readAllStandardError()).contains("línea 2"));
}

// A server that cannot listen is of no use with no window: the run ends.
TEST_F(Programa, WithoutAWindowAPortInUseEndsTheRunWithItsMessage) {
  QTcpServer ocupado;
  ASSERT_TRUE(ocupado.listen(QHostAddress::LocalHost, 0));
  Arrancar(
      {"--sin-ventana", "--modbus-tcp", QStringLiteral("127.0.0.1:%1").arg(ocupado.serverPort())});
  ASSERT_TRUE(proceso.waitForFinished(10000));
  EXPECT_EQ(proceso.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(proceso.readAllStandardError()).contains("ya está en uso"));
}

// With no window a PLC that falls silent beyond the time-out set for it
// ends the run, with the reason and a status that is not 0, long before
// the duration asked for.
TEST_F(Programa, WithoutAWindowASilentModbusPLCEndsTheRun) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("maqueta"));
  QFile ini(dir.filePath("maqueta/maqueta.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[modbus]\nsin_peticiones_ms=500\n");
  ini.close();
  const int puerto = PuertoLibre();
  Arrancar({"--sin-ventana", "--modbus-tcp", QStringLiteral("127.0.0.1:%1").arg(puerto),
            "--duracion", "60"});
  ASSERT_TRUE(proceso.waitForFinished(20000)) << "the run went on without its PLC";
  EXPECT_EQ(proceso.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proceso.exitCode(), 1);
  EXPECT_EQ(
      QString::fromUtf8(proceso.readAllStandardError()),
      QString::fromUtf8("maqueta: El autómata no ha enviado ninguna petición Modbus en 0,5 s\n"
                        "maqueta: sin ventana nadie más maneja la maqueta: se termina\n"));
}

TEST_F(Programa, ABadScenarioStartsWithNoFault) {
  const std::string ruta = Escribir(dir, "mala.ini", "detector.D9 = siempre-apagado\n");
  Arrancar({"--averias", QString::fromStdString(ruta)});
  QThread::msleep(1000);  // the error box is up; the program goes on
  EXPECT_EQ(proceso.state(), QProcess::Running);
  EXPECT_EQ(Terminar(), 0);
}

// Without a window no one can type a sealed practice's password: the run
// goes on with no fault, and says why without naming any.
TEST_F(Programa, WithoutAWindowASealedPracticeStartsWithNoFault) {
  const std::string ruta = Sellar(dir, "practica-3.ini", enlace::NuevoCodigoExamen());
  Arrancar({"--sin-ventana", "--averias", QString::fromStdString(ruta), "--duracion", "0,5"});
  ASSERT_TRUE(proceso.waitForFinished(10000));
  EXPECT_EQ(proceso.exitCode(), 0);
  const std::string errores = proceso.readAllStandardError().toStdString();
  EXPECT_NE(errores.find("es un examen sellado"), std::string::npos) << errores;
  EXPECT_FALSE(Delata(errores)) << errores;
}

// --clave-profesor asks on a terminal only: from a pipe it refuses at once
// and writes nothing.
TEST_F(Programa, TheComputersPasswordIsTypedOnATerminal) {
  Arrancar({"--clave-profesor"});
  proceso.write("pizarra verde\npizarra verde\n");
  proceso.closeWriteChannel();
  ASSERT_TRUE(proceso.waitForFinished(10000));
  EXPECT_EQ(proceso.exitCode(), 2);
  const std::string errores = proceso.readAllStandardError().toStdString();
  EXPECT_NE(errores.find("--clave-profesor pide la clave en un terminal"), std::string::npos)
      << errores;
  EXPECT_TRUE(proceso.readAllStandardOutput().isEmpty());
}

}  // namespace
