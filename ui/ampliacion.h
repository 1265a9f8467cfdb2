// The zoom for classroom projectors: 100, 150 or 200 %. A main window is
// shown at its zoom, and so is every window that belongs to it: its menus,
// its dialogs (the program's own, the colour dialog, the message boxes),
// the signal diagram and the frame monitor.
//
// Every control gets its box and its font scaled from what it had at 100 %,
// so that texts are drawn at the larger size rather than stretched; a
// control in a layout keeps the layout's say over its box, and the layout's
// margins and spacing scale instead. What the program draws itself (the
// scene, the buttons' symbols, the lamps) reads the zoom with AmpliacionDe
// and draws at that size; the style scales the radio buttons, check boxes,
// sliders and icons the same way (estilo.h).
#pragma once

#include <QFont>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

class QLayout;
class QWidget;

namespace ui {

// A length at a zoom, in whole pixels (rounded down).
int Ampliar(int longitud, int porcentaje);

// The zoom `w` is shown at: that of its window, or of the window that
// window belongs to (a menu or a dialog belongs to the window it was opened
// from); for a window that belongs to none, the zoom last set with
// PonerAmpliacion. 100 before any is set.
int AmpliacionDe(const QWidget* w);

// Shows `principal` and every window that belongs to it at `porcentaje`
// (100, 150 or 200; anything else is ignored): the windows that exist now
// change at once, those created later take it when they are first shown.
void PonerAmpliacion(QWidget* principal, int porcentaje);

// Makes a window that can be resized fit the available part of its
// screen (a dialog zoomed to 200 % on a small screen would put its buttons
// beyond it): its size, and its minimum if that is larger, are cut to it.
// Windows of fixed size are left as they are. Done for every window as it
// is first shown and when its zoom changes.
void CaberEnPantalla(QWidget* ventana);

// Where a window of size `ventana` opens beside the main window's frame
// `principal` so as not to hide the rig: below it, or else to its right,
// cut to the room left on `pantalla` when that room holds `minimo` and a
// third of the screen; nothing when there is no such room (the window
// manager places it). Frames, not client areas.
std::optional<QRect> SitioAlLado(const QRect& principal, const QSize& ventana, const QSize& minimo,
                                 const QRect& pantalla);

// The zoom of one window. Measures the window the first time the zoom
// changes, so that going back and forth loses nothing to rounding; a child
// of the window, it lives as long as the window.
class Ampliador : public QObject {
  Q_OBJECT
 public:
  explicit Ampliador(QWidget* ventana);

  // The one of `ventana`, made if it has none yet.
  static Ampliador* De(QWidget* ventana);

  void Poner(int porcentaje);
  int Porcentaje() const { return porcentaje_; }
  // The window cut to its screen (CaberEnPantalla), keeping the size it
  // wants for the next zoom.
  void Encajar();

 private:
  struct MedidaControl {
    QPointer<QWidget> control;
    QRect caja;
    QSize minimo, maximo;
    QFont letra;
    bool letra_propia;  // set on the control, not inherited
    bool en_capa;       // its box is its parent's layout's
  };
  struct MedidaCapa {
    QPointer<QLayout> capa;
    QMargins margenes;
    int espacio, horizontal, vertical;  // -1: the style's
  };
  void Medir();

  QWidget* ventana_;
  int porcentaje_ = 100;
  // The size the window had at 100 %, before any cut to the screen, and
  // the one it was last given: another means the user resized it.
  QSize deseado_, puesto_;
  std::vector<MedidaControl> controles_;
  std::vector<MedidaCapa> capas_;
};

}  // namespace ui
