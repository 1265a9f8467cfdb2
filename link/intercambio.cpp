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

Intercambio::Intercambio(sim::EstadoMaqueta& e, const ControlesModo& controles, io::TCurPLC& plc,
                         io::TInves& inves)
    : e_(e), c_(controles), plc_(plc), inves_(inves), pitido_(&QApplication::beep) {}

bool Intercambio::Panel3Visible() const {
  return !c_.Panel3->isHidden();
}

bool Intercambio::ActualizarSalidas() {
  if (Panel3Visible()) c_.Pizarra->BarraRoja();
  const auto anterior = e_.SalidasLeidas;
  // Every source whose flag is set, in this order: the later one wins.
  if (e_.ModoManual) e_.SalidasLeidas = e_.Salidas;
  if (e_.ModoInves) {
    io::EntradasInves entradas{};
    inves_.LeerEntradas(entradas);
    for (std::size_t k = 0; k < 10; ++k) e_.SalidasLeidas[k] = entradas[k] != 0;
  }
  if (e_.ModoSerie) e_.SalidasLeidas = LeerSalidasPLC();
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
  // Manual mode shows the outputs; the device modes the signals as read.
  if (e_.ModoManual) ColorearSalidas(sim::clYellow, e_.Salidas);
  if (e_.ModoSerie) ColorearSalidas(sim::clRed, e_.SalidasLeidas);
  if (e_.ModoInves) ColorearSalidas(sim::clAqua, e_.SalidasLeidas);
}

void Intercambio::ColorearSalidas(sim::Color encendida, const std::array<bool, 10>& senales) {
  for (std::size_t k = 0; k < 10; ++k) {
    PonerColorFondo(c_.RotulosSalidas[k], senales[k] ? encendida : sim::cl3DLight);
  }
}

std::array<bool, 10> Intercambio::LeerSalidasPLC() {
  const int valor = plc_.LeerCanal(e_.CanalSalidasPLC);
  std::array<bool, 10> senales{};
  for (std::size_t k = 0; k < 10; ++k) senales[k] = (valor >> k) & 1;
  return senales;
}

void Intercambio::PublicarDetectores(bool cambiado) {
  if (Panel3Visible()) c_.Pizarra->BarraLima();
  if (!cambiado) return;
  LamparasEntradas();
  if (e_.ModoSerie) EscribirDetectoresPLC();
  if (e_.ModoInves) EscribirDetectoresInves();
}

void Intercambio::EscribirDetectoresPLC() {
  if (plc_.ModoPLC() != io::mpMonitor) return;
  const int canal = e_.CanalEntradasPLC;
  if (canal == 0) {
    for (std::size_t k = 0; k < 8; ++k) {
      const std::string bit = "0" + std::to_string(k);
      if (e_.Detectores[k]) {
        plc_.ForzarSet(canal, bit);
      } else {
        plc_.ForzarReset(canal, bit);
      }
    }
    return;
  }
  int valor = 0;
  for (std::size_t k = 0; k < 8; ++k) valor |= e_.Detectores[k] ? (1 << k) : 0;
  plc_.EscribirCanal(canal, valor);
}

void Intercambio::EscribirDetectoresInves() {
  for (int k = 1; k <= 8; ++k) {
    if (e_.Detectores[static_cast<std::size_t>(k - 1)]) {
      inves_.ActivarSalida(k);
    } else {
      inves_.DesactivarSalida(k);
    }
  }
}

void Intercambio::LamparasEntradas() {
  if (Panel3Visible()) c_.Pizarra->Texto(3, 3, QStringLiteral("Escribiendo Entradas"));
  if (e_.SonidoActivo && pitido_) pitido_();
  for (std::size_t k = 0; k < 8; ++k) {
    c_.Lamparas[k]->PonerColor(e_.Detectores[k] ? sim::clLime : sim::cl3DLight);
  }
}

void Intercambio::RotulosModo() {
  // With more than one flag set the last set applied stays.
  if (e_.ModoSerie) RotulosPLC();
  if (e_.ModoManual) RotulosManual();
  if (e_.ModoInves) RotulosInves();
}

void Intercambio::RotulosPLC() {
  // The input channel is shown with the four hexadecimal digits it is
  // addressed by, so the captions always name the channel really written.
  const QString entradas =
      QStringLiteral("%1").arg(e_.CanalEntradasPLC, 4, 16, QLatin1Char('0')).toUpper();
  const QString salidas = QString::fromStdString(e_.CanalSalidasPLC);
  PonerTexto(c_.Label9, QStringLiteral("Entradas PLC"));
  PonerTexto(c_.Label24, QStringLiteral("(Por el Canal %1)").arg(entradas));
  for (std::size_t k = 0; k < 8; ++k) {
    PonerTexto(c_.RotulosEntradas[k], QStringLiteral("%1.0%2").arg(entradas).arg(k));
  }
  PonerTexto(c_.Label20, QStringLiteral("Salidas PLC"));
  PonerTexto(c_.Label23, QStringLiteral("(A Electroválvulas)"));
  for (std::size_t k = 0; k < 10; ++k) {
    PonerTexto(c_.RotulosSalidas[k], QStringLiteral("%1.0%2").arg(salidas).arg(k).left(7));
  }
}

void Intercambio::RotulosInves() {
  PonerTexto(c_.Label9, QStringLiteral("Salidas Inves"));
  PonerTexto(c_.Label24, QStringLiteral("(Detectores)"));
  for (std::size_t k = 0; k < 8; ++k) {
    PonerTexto(c_.RotulosEntradas[k], QStringLiteral("Salida %1").arg(k + 1));
  }
  PonerTexto(c_.Label20, QStringLiteral("Entradas Inves"));
  PonerTexto(c_.Label23, QStringLiteral("(A Electroválvulas)"));
  for (std::size_t k = 0; k < 10; ++k) {
    PonerTexto(c_.RotulosSalidas[k], QStringLiteral("Entrada %1").arg(k + 1));
  }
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
