#include "link/modos.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "io/espera.h"
#include "sim/maqueta.h"

namespace enlace {

namespace {

constexpr int kEsperaModeloMs = 100;
constexpr int kEsperaPruebaMs = 200;

}  // namespace

Modos::Modos(sim::EstadoMaqueta& e, Intercambio& intercambio, io::TCurPLC& plc, io::TInves& inves,
             TForm3& form3, std::function<void()> desenganchar, std::function<void()> enganchar)
    : e_(e),
      intercambio_(intercambio),
      plc_(plc),
      inves_(inves),
      form3_(form3),
      desenganchar_(std::move(desenganchar)),
      enganchar_(std::move(enganchar)) {}

void Modos::SalirModoInves() {
  inves_.InicializarInves();
  e_.ModoInves = false;
  sim::ira1(e_);
}

void Modos::SalirModoSerie() {
  e_.ModoSerie = false;
  plc_.Cerrar();
  sim::ira1(e_);
}

void Modos::DetenerDemo() {
  const ControlesModo& c = intercambio_.Controles();
  if (c.Demo1->isEnabled()) c.Demo1->setEnabled(false);
  if (c.TimerDemo->isActive()) c.TimerDemo->stop();
}

void Modos::BotonManualClick() {
  if (e_.ModoInves) SalirModoInves();
  if (e_.ModoSerie || plc_.Conectado()) SalirModoSerie();
  intercambio_.EntrarModoManual();
}

void Modos::PasosSerie() {
  const ControlesModo& c = intercambio_.Controles();
  c.SpeedButton7->setText(QStringLiteral("COM%1      ").arg(form3_.RadioGroup2->ItemIndex() + 1));
  plc_.Abrir();
  e_.ModoSerie = plc_.Conectado();
  c.SpeedButton7->setEnabled(true);
  io::Dormir(kEsperaModeloMs);
  std::string modelo;
  plc_.LeerModelo(modelo);
  PonerTexto(c.Label21, QStringLiteral("Modelo: ") + QString::fromStdString(modelo));
  io::Dormir(kEsperaPruebaMs);
  PonerTexto(c.Label31, plc_.PruebaComunicacion() ? QStringLiteral("Estado: comunicación correcta")
                                                  : QStringLiteral("Sin comunicación"));
  if (e_.ModoSerie) intercambio_.EscribirDetectoresPLC();
  if (e_.ModoManual) e_.ModoManual = false;
  if (e_.ModoInves) SalirModoInves();
  DetenerDemo();
}

void Modos::BotonSerieClick() {
  desenganchar_();
  try {
    PasosSerie();
  } catch (...) {
    intercambio_.RotulosModo();
    enganchar_();
    throw;
  }
  intercambio_.RotulosModo();
  enganchar_();
}

void Modos::BotoninvesClick() {
  const ControlesModo& c = intercambio_.Controles();
  PonerTexto(c.Label21, QStringLiteral("Modelo: Investronica"));
  PonerTexto(c.Label31, QStringLiteral("Estado: Conexión en LPT1"));
  e_.ModoInves = true;
  intercambio_.RotulosModo();
  c.SpeedButton7->setEnabled(true);
  c.SpeedButton7->setText(QStringLiteral("LPT1     "));
  if (e_.ModoManual) e_.ModoManual = false;
  if (e_.ModoSerie || plc_.Conectado()) SalirModoSerie();
  DetenerDemo();
}

void Modos::Label22Click() {
  if (plc_.Conectado()) form3_.exec();
}

void Modos::SpeedButton7Click() {
  if (!plc_.Conectado()) return;
  form3_.BitBtn1->setEnabled(false);
  form3_.exec();
  form3_.BitBtn1->setEnabled(true);
}

void Modos::FallaEnCiclo() {
  try {
    plc_.Cerrar();
  } catch (...) {
    // The link is going away anyway; the error the user sees is the one
    // that brought us here.
  }
  BotonManualClick();
  intercambio_.Controles().BotonManual->setChecked(true);
}

void Modos::CerrarAlSalir() {
  if (plc_.Conectado() || e_.ModoSerie) plc_.Cerrar();
  if (e_.ModoInves) inves_.InicializarInves();
}

}  // namespace enlace
