// The frame monitor: its rows for frames, failures and register accesses,
// its bound, saving, and the window fed by a real line to the emulated PLC,
// silent or answering, and by the board driver.
#include "ui/monitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "io/Curplc.h"
#include "io/espera.h"
#include "io/inves.h"
#include "io/tramas_observadas.h"
#include "tools/plc/emulador.h"

namespace {

using std::chrono::milliseconds;
using ui::ModeloMonitor;

io::EventoTrama Trama(io::Sentido sentido, const std::string& bytes, io::Instante t) {
  io::EventoTrama e;
  e.tipo = io::EventoTrama::Tipo::kTrama;
  e.sentido = sentido;
  e.texto = bytes;
  e.cuando = t;
  return e;
}

io::EventoTrama Fallo(const std::string& mensaje, io::Instante t) {
  io::EventoTrama e;
  e.tipo = io::EventoTrama::Tipo::kFallo;
  e.texto = mensaje;
  e.cuando = t;
  return e;
}

// Each row as "time|direction|frame|FCS|meaning", and whether it is red.
std::vector<std::string> Filas(const ModeloMonitor& m) {
  std::vector<std::string> filas;
  for (int i = 0; i < m.rowCount(); ++i) {
    std::string fila;
    for (int c = 0; c < ModeloMonitor::kColumnas; ++c) {
      if (c > 0) fila += "|";
      fila += m.data(m.index(i, c)).toString().toStdString();
    }
    const QVariant color = m.data(m.index(i, ModeloMonitor::kSignificado), Qt::ForegroundRole);
    if (color.isValid()) {
      EXPECT_EQ(color.value<QColor>().rgb() & 0xFFFFFFu, 0xFF0000u) << fila;
      fila += " [rojo]";
    }
    filas.push_back(fila);
  }
  return filas;
}

TEST(ModeloMonitor, CadaSucesoEnUnaFila) {
  ModeloMonitor m;
  const io::Instante t0 = std::chrono::steady_clock::now();
  m.PonerOrigen(t0);
  io::CanalesPLC canales;
  canales.entradas = 0x10;
  m.PonerCanales(canales);
  m.Anadir({
      Trama(io::Sentido::kEnviada, "@00RR0100000140*\r\r", t0 + milliseconds(250)),
      Trama(io::Sentido::kRecibida, "@00RR00000343*\r", t0 + milliseconds(262)),
      Trama(io::Sentido::kEnviada, "@00WR0010000541*\r\r", t0 + milliseconds(1300)),
      Fallo("Sin respuesta en 200 ms", t0 + milliseconds(1500)),
      Trama(io::Sentido::kEnviada, "@00RR0100000140*\r\r", t0 + milliseconds(1540)),
      Trama(io::Sentido::kRecibida, "@00RR00001545*\r", t0 + milliseconds(1552)),
  });
  EXPECT_EQ(Filas(m),
            (std::vector<std::string>{
                "0,250 s|→|@00RR0100000140*<CR><CR>|correcto|Leer canal 0100 (S0 a S9)",
                "0,262 s|←|@00RR00000343*<CR>|correcto|Leer canal 0100: 0003 → S0 y S1 activas",
                "1,300 s|→|@00WR0010000541*<CR><CR>|correcto|Escribir canal 0010: 0005 → D0 y D2 "
                "activas",
                "1,500 s|!|||Sin respuesta en 200 ms [rojo]",
                "1,540 s|→|@00RR0100000140*<CR><CR>|correcto|Leer canal 0100 (S0 a S9)",
                "1,552 s|←|@00RR00001545*<CR>|incorrecto|Leer canal 0100: 0015 → S0, S2 y S4 "
                "activas; FCS incorrecto: llega 45, debería ser 44 [rojo]",
            }));
  EXPECT_EQ(m.Errores(), 2);

  // What the queue lost comes first, in red.
  m.Borrar();
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_EQ(m.Errores(), 0);
  m.Anadir({Trama(io::Sentido::kEnviada, "@00KC48*\r\r", t0 + milliseconds(2000))}, 12);
  EXPECT_EQ(Filas(m), (std::vector<std::string>{
                          "2,000 s|!|||12 sucesos perdidos: llegaron más deprisa de lo que se "
                          "mostraban [rojo]",
                          "2,000 s|→|@00KC48*<CR><CR>|correcto|Anular los forzados"}));
}

TEST(ModeloMonitor, GuardaLasUltimasFilas) {
  ModeloMonitor m;
  const io::Instante t0 = std::chrono::steady_clock::now();
  m.PonerOrigen(t0);
  std::vector<io::EventoTrama> eventos;
  for (int i = 0; i < ModeloMonitor::kMaximoFilas + 5; ++i) {
    eventos.push_back(i < 5 ? Fallo("viejo", t0)
                            : Trama(io::Sentido::kEnviada, "@**\r", t0 + milliseconds(i)));
  }
  m.Anadir(eventos);
  EXPECT_EQ(m.rowCount(), ModeloMonitor::kMaximoFilas);
  EXPECT_EQ(m.Errores(), 0);  // the five failures were the oldest
  EXPECT_DOUBLE_EQ(m.Fila(0).segundos, 0.005);
}

std::string LeerFichero(const QString& ruta) {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) return "";
  return f.readAll().toStdString();
}

// Runs the event loop until `condicion` holds, for 3 s at most.
template <typename F>
bool Esperar(F condicion) {
  QElapsedTimer reloj;
  reloj.start();
  while (!condicion()) {
    if (reloj.elapsed() > 3000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The window with a Host Link line to the emulated PLC on COM2 and the
// board's simulated registers, both watched by the window's queue.
class Monitor : public ::testing::Test {
 protected:
  Monitor() {
    const char* com2 = ::getenv("MAQUETA_COM2");
    com2Anterior_ = com2 ? com2 : "";
    ::setenv("MAQUETA_COM2", emulador.RutaEsclavo().c_str(), 1);
  }
  ~Monitor() override { ::setenv("MAQUETA_COM2", com2Anterior_.c_str(), 1); }

  io::ColaTramas cola;
  plc::EmuladorPLC emulador;
  io::TCurPLC plc{std::make_unique<io::LineaObservada>(io::CrearLineaTermios(), cola)};
  io::RegistrosSimulados* registros = new io::RegistrosSimulados;
  io::TInves inves{std::make_unique<io::RegistrosObservados>(
      std::unique_ptr<io::RegistrosPuerto>(registros), cola)};
  ui::MonitorTramas ventana{cola};

 private:
  std::string com2Anterior_;
  io::SustitutoDormir dormir_{[](int) {}};
};

TEST_F(Monitor, UnPLCMudo) {
  emulador.Falla(plc::FallaPLC::kSilencio);
  plc.SetEspera(50);
  plc.Abrir();
  EXPECT_FALSE(plc.Conectado());
  EXPECT_EQ(ventana.windowTitle(), "Monitor de tramas");
  ventana.show();
  ModeloMonitor& m = ventana.Modelo();
  ASSERT_TRUE(Esperar([&] { return m.rowCount() == 3; }));
  std::vector<std::string> filas = Filas(m);
  for (std::string& f : filas) f = f.substr(f.find('|') + 1);  // times vary
  EXPECT_EQ(filas, (std::vector<std::string>{"→|@**<CR>||Inicializar el enlace (sin respuesta)",
                                             "→|@00SC0252*<CR><CR>|correcto|Cambiar a modo MONITOR",
                                             "!|||Sin respuesta en 50 ms [rojo]"}));
  EXPECT_LE(m.Fila(0).segundos, m.Fila(1).segundos);
  EXPECT_LE(m.Fila(1).segundos + 0.04, m.Fila(2).segundos);  // the wait lies between
  EXPECT_EQ(ventana.Resumen->text(), "3 líneas, 1 con error");
}

TEST_F(Monitor, UnPLCQueContestaYLaPausa) {
  emulador.PonerPalabra(100, 0x0101);
  plc.SetEspera(200);
  plc.Abrir();
  ASSERT_TRUE(plc.Conectado());
  ventana.show();
  ModeloMonitor& m = ventana.Modelo();
  ASSERT_TRUE(Esperar([&] { return m.rowCount() == 3; }));
  EXPECT_EQ(m.Fila(2).significado, "Cambiar a modo MONITOR: hecho");

  ventana.Pausar(true);
  EXPECT_EQ(plc.LeerCanal("0100"), 0x0101);
  QCoreApplication::processEvents();
  ventana.Drenar();
  EXPECT_EQ(m.rowCount(), 3);
  ventana.Pausar(false);
  EXPECT_EQ(m.rowCount(), 5);
  EXPECT_EQ(m.Fila(4).significado, "Leer canal 0100: 0101 → S0 y S8 activas");
  EXPECT_FALSE(m.Fila(4).error);

  // Refused: the emulator in RUN does not take forced bits.
  emulador.PonerModo(plc::ModoPLC::kRun);
  EXPECT_THROW(plc.ForzarSet(0, "02"), io::ErrorMaqueta);
  ventana.Drenar();
  ASSERT_EQ(m.rowCount(), 7);
  EXPECT_EQ(m.Fila(5).significado, "Forzar a 1 el bit 0000.02 (D2)");
  EXPECT_EQ(m.Fila(6).significado,
            "Forzar a 1 el bit 0000.02 (D2): rechazada. 01: el autómata está en RUN; ponlo en "
            "MONITOR para escribir");
  EXPECT_TRUE(m.Fila(6).error);
}

TEST_F(Monitor, ElModoControladora) {
  registros->PonerEntradas({1, 0, 0, 0, 0, 0, 0, 0, 0, 1});  // inputs 1 and 10
  io::EntradasInves entradas{};
  inves.LeerEntradas(entradas);
  ventana.Drenar();
  ModeloMonitor& m = ventana.Modelo();
  ASSERT_EQ(m.rowCount(), 5);
  std::vector<std::string> filas = Filas(m);
  for (std::string& f : filas) f = f.substr(f.find('|') + 1);
  EXPECT_EQ(filas, (std::vector<std::string>{
                       "→|control 37A = 04||Reposo; elige el grupo A de entradas (5 a 8 y 10)",
                       "←|estado 379 = 00||Grupo A: entrada 10 alta (S9)",
                       "→|control 37A = 05||Elegir el grupo B de entradas (1 a 4 y 9)",
                       "←|estado 379 = 88||Grupo B: entrada 1 alta (S0)",
                       "→|control 37A = 04||Reposo; elige el grupo A de entradas (5 a 8 y 10)"}));
}

TEST_F(Monitor, GuardarEnTexto) {
  const io::Instante t0 = cola.Origen();
  cola.Trama(io::Sentido::kEnviada, "@00MM40*\r\r", t0 + milliseconds(100));
  cola.Trama(io::Sentido::kRecibida, "@00MM001140*\r", t0 + milliseconds(120));
  cola.Fallo("Sin respuesta en 200 ms", t0 + milliseconds(400));
  ventana.Drenar();
  const QString ruta = QString::fromStdString(
      (std::filesystem::temp_directory_path() / ("tramas-" + std::to_string(::getpid()) + ".txt"))
          .string());
  ventana.Guardar(ruta);
  EXPECT_EQ(LeerFichero(ruta),
            "tiempo\tsentido\ttrama\tFCS\tsignificado\n"
            "0,100 s\t→\t@00MM40*<CR><CR>\tcorrecto\tLeer el modelo\n"
            "0,120 s\t←\t@00MM001140*<CR>\tcorrecto\tLeer el modelo: CQM1/CPM1\n"
            "0,400 s\t!\t\t\tERROR: Sin respuesta en 200 ms\n");
  QFile::remove(ruta);
  try {
    ventana.Guardar("/no/existe/tramas.txt");
    ADD_FAILURE() << "no falló";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No se pudo guardar /no/existe/tramas.txt: ", 0), 0u)
        << e.what();
  }
  QTest::mouseClick(ventana.BotonBorrar, Qt::LeftButton);
  EXPECT_EQ(ventana.Modelo().rowCount(), 0);
}

}  // namespace
