#include "link/intercambio.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace enlace {

namespace {

constexpr int kLargoRotuloValvula = 3;

QString Nombre(const sim::EstadoMaqueta& e, int actuador) {
  return QString::fromStdString(e.NombreActuador[static_cast<std::size_t>(actuador)]);
}

}  // namespace

void AplicarSalidasLeidas(sim::EstadoMaqueta& e) {
  for (std::size_t v = 0; v < 4; ++v) {
    const bool a = e.SalidasLeidas[2 * v];
    const bool b = e.SalidasLeidas[2 * v + 1];
    if (a) e.Salidas[2 * v] = true;
    if (b) e.Salidas[2 * v + 1] = true;
    if (!a && b) e.Salidas[2 * v] = false;
    if (!b && a) e.Salidas[2 * v + 1] = false;
  }
  e.Salidas[8] = e.SalidasLeidas[8];
  e.Salidas[9] = e.SalidasLeidas[9];
}

Intercambio::Intercambio(sim::EstadoMaqueta& e, const ControlesModo& controles)
    : e_(e), c_(controles), pitido_(&QApplication::beep) {}

bool Intercambio::Panel3Visible() const {
  return !c_.Panel3->isHidden();
}

bool Intercambio::ActualizarSalidas() {
  if (Panel3Visible()) c_.Pizarra->BarraRoja();
  const auto anterior = e_.SalidasLeidas;
  if (e_.ModoManual) e_.SalidasLeidas = e_.Salidas;
  // Device modes: the board's ten inputs (ModoInves), then the PLC's output
  // channel (ModoSerie), each into SalidasLeidas; the later source wins.
  if (e_.SalidasLeidas == anterior) return false;
  AplicarSalidasLeidas(e_);
  LamparasSalidas();
  return true;
}

void Intercambio::LamparasSalidas() {
  if (Panel3Visible()) c_.Pizarra->Texto(4, 21, QStringLiteral("Cambiando Salidas"));
  for (int v = 0; v < 4; ++v) {
    QLabel* rotulo = c_.RotulosValvulas[static_cast<std::size_t>(v)];
    const QString nombre = Nombre(e_, v);
    if (e_.Salidas[2 * v]) PonerTexto(rotulo, (nombre + '+').left(kLargoRotuloValvula));
    if (e_.Salidas[2 * v + 1]) PonerTexto(rotulo, (nombre + '-').left(kLargoRotuloValvula));
  }
  if (e_.ModoManual) {
    for (std::size_t k = 0; k < 10; ++k) {
      PonerColorFondo(c_.RotulosSalidas[k], e_.Salidas[k] ? sim::clYellow : sim::cl3DLight);
    }
  }
  // Device modes: red captions for the PLC's signals (ModoSerie), then aqua
  // for the board's (ModoInves), both from SalidasLeidas.
}

void Intercambio::PublicarDetectores(bool cambiado) {
  if (Panel3Visible()) c_.Pizarra->BarraLima();
  if (!cambiado) return;
  LamparasEntradas();
  // Device modes: EscribirDetectoresPLC (ModoSerie), then the board's
  // outputs (ModoInves).
}

void Intercambio::LamparasEntradas() {
  if (Panel3Visible()) c_.Pizarra->Texto(3, 3, QStringLiteral("Escribiendo Entradas"));
  if (e_.SonidoActivo && pitido_) pitido_();
  for (std::size_t k = 0; k < 8; ++k) {
    c_.Lamparas[k]->PonerColor(e_.Detectores[k] ? sim::clLime : sim::cl3DLight);
  }
}

void Intercambio::RotulosModo() {
  // Device modes: the PLC set goes first (ModoSerie); the board set goes
  // after the manual one (ModoInves), so that it stays when both are set.
  if (e_.ModoManual) RotulosManual();
}

void Intercambio::RotulosManual() {
  PonerTexto(c_.Label9, QStringLiteral("Detectores"));
  PonerTexto(c_.Label24, QStringLiteral("(Magneticos)"));
  for (std::size_t k = 0; k < 8; ++k) {
    PonerTexto(c_.RotulosEntradas[k], QStringLiteral("Entrada %1").arg(k));
  }
  PonerTexto(c_.Label20, QStringLiteral("señales Control"));
  PonerTexto(c_.Label23, QStringLiteral("(Electroválvulas)"));
  for (std::size_t k = 0; k < 10; ++k) {
    PonerTexto(c_.RotulosSalidas[k], QStringLiteral("Salida %1").arg(k));
  }
}

void Intercambio::EntrarModoManual() {
  e_.ModoManual = true;
  if (!c_.Demo1->isEnabled()) c_.Demo1->setEnabled(true);
  RotulosModo();
  e_.SalidasLeidas.fill(false);
  c_.SpeedButton7->setEnabled(false);
  PonerTexto(c_.Label21, QStringLiteral("Modelo: Simulador"));
  PonerTexto(c_.Label31, QStringLiteral("Estado: Manual"));
  c_.SpeedButton7->setText(QStringLiteral("Nula    "));
}

}  // namespace enlace
