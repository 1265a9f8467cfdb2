#include "comun.h"

#include <stdlib.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/boton.h"

namespace prueba {

Ventana::Ventana() : f(std::make_unique<ui::TForm1>()), e(f->Estado()) {
  f->TimerCiclo->stop();
  f->PonerPitido([this] { ++pitidos; });
  QObject::connect(f.get(), &ui::TForm1::Dibujado,
                   [this](const sim::EstadoMaqueta& d) { dibujos.push_back(d); });
}

void Ventana::Ciclos(int n) {
  for (int i = 0; i < n; ++i) f->Animador();
}

bool Ventana::Hasta(const std::function<bool()>& condicion) {
  // A bound in time, not in cycles: the exchange thread's answers come when
  // the machine lets them (under ThreadSanitizer, with CI's load, 200 rounds
  // were once too few), and only a fault reaches 20 s.
  const QDeadlineTimer limite(20000);
  while (!limite.hasExpired()) {
    if (condicion()) return true;
    Ciclos(1);
    QTest::qWait(5);
  }
  return condicion();
}

void Ventana::Reposo() {
  // A full stroke of A at the slowest speed takes 160 cycles.
  for (int i = 0; i < 400; ++i) {
    const std::size_t antes = dibujos.size();
    f->Animador();
    f->Animador();
    f->Animador();
    if (dibujos.size() == antes) return;
  }
  ADD_FAILURE() << "the rig does not come to rest";
}

void RegistrosReenviados::Escribir(std::uint16_t direccion, std::uint8_t valor) {
  destino_.Escribir(direccion, valor);
  if (alEscribir_) alEscribir_({direccion, valor});
}

Banco::Banco()
    : emulador(std::make_unique<plc::EmuladorPLC>()),
      com2Anterior_(qgetenv("MAQUETA_COM2").toStdString()),
      dormir_([this](int ms) {
        esperas.push_back(ms);
        if (alEsperar) alEsperar(ms);
      }),
      placa_(std::make_unique<io::RegistrosSimulados>()),
      registros(placa_.get()),
      f(std::make_unique<ui::TForm1>(nullptr,
                                     std::make_unique<RegistrosReenviados>(*placa_, alEscribir))),
      e(f->Estado()) {
  f->TimerCiclo->stop();
  f->PonerPitido([] {});
  ::setenv("MAQUETA_COM2", emulador->RutaEsclavo().c_str(), 1);
}

Banco::~Banco() {
  ::setenv("MAQUETA_COM2", com2Anterior_.c_str(), 1);
}

void Banco::Ciclos(int n) {
  for (int i = 0; i < n; ++i) {
    Sincronizar();
    f->Animador();
  }
}

void Banco::Sincronizar() {
  for (auto [activo, fuente] : {std::pair{e.ModoSerie, &f->CurPLC1.Fuente()},
                                std::pair{e.ModoInves, &f->Inves1.Fuente()}}) {
    if (!activo || !fuente->Activa()) continue;
    const long long objetivo = fuente->Lecturas() + 2;
    const bool listo = Esperar([&] {
      return fuente->Fallida() || (fuente->Pendientes() == 0 && fuente->Lecturas() >= objetivo);
    });
    EXPECT_TRUE(listo) << "the exchange thread did not read";
  }
}

void Banco::EsperarHilo() {
  f->Enlace().Hilo().Vaciar();
  QCoreApplication::processEvents();
}

bool Banco::Reposo() {
  const auto quieto = [this] {
    const auto antes = e.Posiciones;
    Ciclos(1);
    return e.Posiciones == antes;
  };
  return CiclosHasta([&] { return quieto() && quieto(); }, 400);
}

bool Banco::CiclosHasta(const std::function<bool()>& condicion, int maximo) {
  for (int i = 0; i < maximo; ++i) {
    if (condicion()) return true;
    Ciclos(1);
  }
  return condicion();
}

void Banco::Pulsar(QWidget* boton) {
  // A click wakes a cycle that had put itself to sleep at rest; here the
  // test runs the cycles, and a timer's cycle during a wait would be one
  // more than the test counts.
  const bool en_marcha = f->TimerCiclo->isActive();
  QTest::mouseClick(boton, Qt::LeftButton);
  if (!en_marcha) f->TimerCiclo->stop();
  EsperarHilo();
}

bool Banco::EsperarConexion() {
  return Esperar([this] { return !f->Conectando(); });
}

void Banco::ConectarPLC() {
  QTest::mouseClick(f->BotonSerie, Qt::LeftButton);
  ASSERT_TRUE(EsperarConexion()) << "the connection never ended";
  f->TimerCiclo->stop();
  ASSERT_TRUE(f->CurPLC1.Conectado()) << "no link to the emulator";
  ASSERT_TRUE(e.ModoSerie);
}

Cajas::Cajas(const ui::TForm1& ventana, int abierta_ms)
    : ventana_(ventana), abierta_ms_(abierta_ms) {
  vigia_.setInterval(1);
  QObject::connect(&vigia_, &QTimer::timeout, [this] { Vigilar(); });
  vigia_.start();
}

void Cajas::Vigilar() {
  auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (caja == nullptr) return;
  const auto ahora = Reloj::now();
  if (caja != abierta_) {
    abierta_ = caja;
    apertura_ = ahora;
    if (textos_.isEmpty()) primera_ = ahora;
    textos_ << caja->text();
    ciclosApertura_ = ventana_.CuentaCiclos();
    return;
  }
  if (ahora - apertura_ < std::chrono::milliseconds(abierta_ms_)) return;
  ciclosConCaja_ += ventana_.CuentaCiclos() - ciclosApertura_;
  abierta_ = nullptr;
  ++cerradas_;
  caja->done(QMessageBox::Ok);
}

bool Cajas::EsperarCierre(int ms) {
  const auto limite = Reloj::now() + std::chrono::milliseconds(ms);
  while (cerradas_ == 0 && Reloj::now() < limite) QTest::qWait(1);
  return cerradas_ > 0;
}

void CuandoHayaModal(std::function<void(QDialog*)> accion) {
  auto intentos = std::make_shared<int>(0);
  auto buscar = std::make_shared<std::function<void()>>();
  *buscar = [accion, intentos, buscar] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      accion(d);
      *buscar = nullptr;  // breaks the cycle of the shared pointers
      return;
    }
    if (++*intentos > 500) {
      ADD_FAILURE() << "no modal dialog opened";
      *buscar = nullptr;
      return;
    }
    QTimer::singleShot(2, *buscar);
  };
  QTimer::singleShot(0, *buscar);
}

}  // namespace prueba
