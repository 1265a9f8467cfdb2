#include "comun.h"

#include <stdlib.h>

#include <QMessageBox>

namespace prueba {

Intercambio::Intercambio() {
  c.Label9 = Rotulo();
  c.Label24 = Rotulo();
  c.Label20 = Rotulo();
  c.Label23 = Rotulo();
  c.Label21 = RotuloFijo();
  c.Label31 = RotuloFijo();
  for (auto& r : c.RotulosEntradas) r = Rotulo();
  for (auto& r : c.RotulosSalidas) r = RotuloFijo();
  for (std::size_t v = 0; v < 4; ++v) c.RotulosValvulas[v] = Rotulo(QString::number(v + 1));
  for (auto& l : c.Lamparas) l = new enlace::Lampara(&ventana);
  c.Panel3 = new QWidget(&ventana);
  c.Panel3->hide();
  c.Pizarra = new enlace::Pizarra(c.Panel3);
  c.SpeedButton7 = new QToolButton(&ventana);
  c.BotonManual = new QToolButton(&ventana);
  c.Demo1 = new QAction(&ventana);
  c.TimerDemo = new QTimer(&ventana);
  intercambio = std::make_unique<enlace::Intercambio>(e, c, plc, inves);
  intercambio->PonerPitido([this] { ++pitidos; });
}

QLabel* Intercambio::RotuloFijo() {
  QLabel* l = Rotulo();
  l->setFixedSize(59, 13);
  return l;
}

ConPLC::ConPLC()
    : form3(e, plc, c.Label31, [this] { intercambio->RotulosModo(); }), dormir_([this](int ms) {
        esperas.push_back(ms);
        if (alEsperar) alEsperar(ms);
      }) {
  if (const char* com2 = ::getenv("MAQUETA_COM2")) {
    habiaCom2_ = true;
    com2Anterior_ = com2;
  }
  ::setenv("MAQUETA_COM2", emulador.RutaEsclavo().c_str(), 1);
}

ConPLC::~ConPLC() {
  plc.Cerrar();
  if (habiaCom2_) {
    ::setenv("MAQUETA_COM2", com2Anterior_.c_str(), 1);
  } else {
    ::unsetenv("MAQUETA_COM2");
  }
}

void ConPLC::Conectar() {
  plc.Abrir();
  ASSERT_TRUE(plc.Conectado()) << "no link to the emulator";
  emulador.BorrarRecibido();
  esperas.clear();
}

Avisos::Avisos() {
  vigia_.setInterval(2);
  QObject::connect(&vigia_, &QTimer::timeout, [this] {
    auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (caja == nullptr) return;
    textos_ << caja->text();
    caja->done(QMessageBox::Ok);
  });
  vigia_.start();
}

std::string Trama(const std::string& texto, const std::string& fcs) {
  return texto + fcs + "*\r\r";
}

void CuandoHayaModal(std::function<bool(QWidget*)> accion) {
  auto intentos = std::make_shared<int>(0);
  auto buscar = std::make_shared<std::function<void()>>();
  *buscar = [accion, intentos, buscar] {
    if (QWidget* w = QApplication::activeModalWidget(); w != nullptr && accion(w)) {
      *buscar = nullptr;  // breaks the cycle of the shared pointers
      return;
    }
    if (++*intentos > 500) {
      ADD_FAILURE() << "no modal window of the expected kind opened";
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      *buscar = nullptr;
      return;
    }
    QTimer::singleShot(2, *buscar);
  };
  QTimer::singleShot(0, *buscar);
}

}  // namespace prueba
