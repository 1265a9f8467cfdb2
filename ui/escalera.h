// The program running in the simulated CQM1 as a ladder diagram with live
// power flow: plc::TrazarEscalera lays the rungs out, and every refresh
// colours them from the PLC's memory (plc::CalcularFlujo). Each rung shows
// its comments above it, each contact and output its bit's name over its
// address, and the outputs stand in one column against the right rail.
// Wires and contacts that carry power are green, a closed contact is
// filled, a coil is filled when its condition gives it power, and its bit's
// own state is the small lamp beside it (an RSET coil with its bit ON and
// its condition off is not filled); a box shows its present value, and a
// forced bit is marked with a red "F". In PROGRAM mode nothing runs: no
// power is shown. Only the rungs in view are painted, so a long program
// costs what a screenful does.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "plc/escalera.h"
#include "plc/memoria.h"

namespace ui {

class DiagramaEscalera : public QWidget {
  Q_OBJECT

 public:
  // Power on a wire, a closed contact's and an energised coil's fill.
  static inline const QColor kColorEnergia{0, 160, 0};
  static inline const QColor kColorRelleno{130, 215, 130};  // a closed contact, a box on
  static inline const QColor kColorSinEnergia{70, 70, 70};
  static inline const QColor kColorForzado{210, 0, 0};  // forced by the student
  // Forced by the simulator itself: the detectors and the panel reach the
  // PLC as forced bits, which are not the student's doing.
  static inline const QColor kColorForzadoSimulador{150, 150, 150};
  static inline const QColor kColorSeleccion{255, 244, 190};
  static inline const QColor kColorBit{0, 110, 0};  // the lamp of a coil's bit ON
  static inline const QColor kColorNombre{20, 40, 140};
  static inline const QColor kColorComentario{90, 90, 90};

  explicit DiagramaEscalera(QWidget* padre = nullptr);

  // Which IR bits the student forced by hand; the other forced bits are
  // drawn as the simulator's. None: every forced bit is drawn as forced by
  // hand.
  void PonerForzadoAMano(std::function<bool(int palabra, int bit)> a_mano) {
    a_mano_ = std::move(a_mano);
  }
  // The colour of an element's forced mark.
  QColor ColorForzado(const plc::Elemento& el) const;

  // The diagram to draw, without power until Actualizar.
  void PonerEscalera(plc::Escalera escalera);
  const plc::Escalera& Escalera() const { return escalera_; }
  // The power flow from `memoria`, and a repaint; without `ejecuta` (the
  // PLC in PROGRAM) no power is shown.
  void Actualizar(const plc::Memoria& memoria, bool ejecuta = true);
  bool ConFlujo() const { return con_flujo_; }
  const plc::Flujo& Flujo() const { return flujo_; }

  // 100, 150 or 200 %, as the main window's zoom.
  void PonerAmpliacion(int porcentaje);
  int Ampliacion() const { return ampliacion_; }

  // The rung shown as selected; -1: none.
  void SeleccionarRed(int red);
  int RedSeleccionada() const { return seleccionada_; }

  // Where rung `red` and element `elemento` are drawn, in this widget.
  QRect RectRed(int red) const;
  QRect RectElemento(std::size_t elemento) const;
  // The element drawn at `punto`, if any.
  std::optional<std::size_t> ElementoEn(const QPoint& punto) const;

  QSize sizeHint() const override;

 signals:
  // The user clicked on rung `red`.
  void RedElegida(int red);
  // The user asked for the menu of element `elemento` (a right click), at
  // `global` on the screen.
  void MenuElemento(std::size_t elemento, const QPoint& global);

 protected:
  void paintEvent(QPaintEvent* evento) override;
  void mousePressEvent(QMouseEvent* evento) override;
  void contextMenuEvent(QContextMenuEvent* evento) override;

 private:
  int Escala(int medida) const { return medida * ampliacion_ / 100; }
  int AnchoCelda() const { return Escala(92); }
  int AnchoSalida() const { return Escala(170); }
  int AltoFila() const { return Escala(48); }
  int Margen() const { return Escala(44); }
  int Separacion() const { return Escala(12); }
  int AltoComentario() const { return Escala(15); }
  // The top of rung `r`'s grid, under its comments.
  int Arriba(std::size_t r) const;
  // The x of the right rail.
  int XCarril() const;
  // The x of point `columna` of rung `red` (columns are cell edges).
  int X(const plc::Red& red, int columna) const;
  void Medir();
  int RedEn(int y) const;
  void PintarRed(QPainter& p, std::size_t r, const QRect& zona);
  void PintarElemento(QPainter& p, const plc::Red& red, std::size_t i, int y0);
  // A coil's or a contact's drawing: the symbol over `x`, `y`.
  void PintarNombre(QPainter& p, const plc::Elemento& el, int x, int y, int ancho, int lado);
  bool Senal(int senal) const;

  plc::Escalera escalera_;
  plc::Flujo flujo_;
  std::function<bool(int, int)> a_mano_;
  bool con_flujo_ = false;
  std::vector<int> y_;  // the top of each rung; one more: the end
  int ancho_ = 0;
  int ampliacion_ = 100;
  int seleccionada_ = -1;
};

}  // namespace ui
