#include "comun.h"

#include <stdlib.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/boton.h"

namespace prueba {

Ventana::Ventana() : f(std::make_unique<ui::TForm1>()), e(f->Estado()) {
  f->TimerCiclo->stop();
  f->PonerPitido([this] { ++pitidos; });
  QObject::connect(f.get(), &ui::TForm1::Dibujado, [this] { dibujos.push_back(e); });
}

void Ventana::Ciclos(int n) {
  for (int i = 0; i < n; ++i) f->Animador();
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

Banco::Banco()
    : emulador(std::make_unique<plc::EmuladorPLC>()),
      registros(new io::RegistrosSimulados),
      f(std::make_unique<ui::TForm1>(nullptr, std::unique_ptr<io::RegistrosPuerto>(registros))),
      e(f->Estado()),
      com2Anterior_(qgetenv("MAQUETA_COM2").toStdString()),
      dormir_([this](int ms) {
        esperas.push_back(ms);
        cicloEnEsperas.push_back(f->TimerCiclo->isActive());
        if (alEsperar) alEsperar(ms);
      }) {
  f->TimerCiclo->stop();
  f->PonerPitido([] {});
  ::setenv("MAQUETA_COM2", emulador->RutaEsclavo().c_str(), 1);
}

Banco::~Banco() {
  ::setenv("MAQUETA_COM2", com2Anterior_.c_str(), 1);
}

void Banco::Ciclos(int n) {
  for (int i = 0; i < n; ++i) f->Animador();
}

bool Banco::Reposo() {
  const auto quieto = [this] {
    const auto antes = e.Posiciones;
    f->Animador();
    return e.Posiciones == antes;
  };
  return CiclosHasta([&] { return quieto() && quieto(); }, 400);
}

bool Banco::CiclosHasta(const std::function<bool()>& condicion, int maximo) {
  for (int i = 0; i < maximo; ++i) {
    if (condicion()) return true;
    f->Animador();
  }
  return condicion();
}

void Banco::Pulsar(QWidget* boton) {
  QTest::mouseClick(boton, Qt::LeftButton);
}

void Banco::ConectarPLC() {
  Pulsar(f->BotonSerie);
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
