// "Panel de mando": the operator panel of the session (link/panel.h) as a
// window of the main window: its push buttons, switches and emergency stop
// pressed with the mouse or their keys, its pilot lamps lit from the PLC.
// "Configurar…" edits the controls (kind, bit, key, name) in a dialog that
// takes and gives back the list; the session keeps it with the settings.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>

class QMenu;
#include <memory>
#include <vector>

#include "link/panel.h"

namespace Ui {
class VentanaPanel;
class DialogoPanel;
}  // namespace Ui

namespace enlace {
class Sesion;
}

namespace ui {

class TForm1;

// One control, drawn as on a panel at the zoom of its window: a green
// (normally open) or red (normally closed) push button, a black selector
// knob, a red mushroom on a yellow ring, or a lamp.
class MandoPanel : public QAbstractButton {
  Q_OBJECT
 public:
  MandoPanel(enlace::TipoMando tipo, QWidget* padre = nullptr);
  enlace::TipoMando Tipo() const { return tipo_; }
  // Pushed in, switched to 1, or lit.
  void PonerActivo(bool activo);
  bool Activo() const { return activo_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* evento) override;

 private:
  enlace::TipoMando tipo_;
  bool activo_ = false;
};

class VentanaPanel : public QWidget {
  Q_OBJECT
 public:
  explicit VentanaPanel(enlace::Sesion& sesion, QWidget* padre = nullptr);
  ~VentanaPanel() override;

  // The controls again, from the session's panel.
  void Reconstruir();
  // The lamps, the controls' states and the notice, from the session.
  void Refrescar();
  // Control `i` of the session's panel (null past the end).
  MandoPanel* MandoEn(std::size_t i) const;
  Ui::VentanaPanel& Formulario() { return *ui_; }

 protected:
  void keyPressEvent(QKeyEvent* evento) override;
  void keyReleaseEvent(QKeyEvent* evento) override;

 private:
  void ConfigurarClick();
  // The control whose key `evento` is, or -1.
  int MandoDeTecla(const QKeyEvent* evento) const;

  std::unique_ptr<Ui::VentanaPanel> ui_;
  enlace::Sesion& sesion_;
  std::vector<MandoPanel*> mandos_;  // one per control of the panel, in its order
  std::uint64_t revision_ = 0;       // of the panel the controls were built for
};

// Edits a list of controls; Valor() is the list when accepted.
class DialogoPanel : public QDialog {
  Q_OBJECT
 public:
  DialogoPanel(const std::vector<enlace::Mando>& mandos, QWidget* padre = nullptr);
  ~DialogoPanel() override;
  const std::vector<enlace::Mando>& Valor() const { return valor_; }
  Ui::DialogoPanel& Formulario() { return *ui_; }
  void accept() override;

 private:
  void Llenar(const std::vector<enlace::Mando>& mandos);
  void AnadirFila(const enlace::Mando& m);

  std::unique_ptr<Ui::DialogoPanel> ui_;
  std::vector<enlace::Mando> valor_;
};

// While `practica` (the window of an open practice) is not hidden, the
// session's panel has `mandos` (enlace::MandosDePractica) too: from now,
// again each time it is shown, and never after it is hidden or destroyed.
// A later call for the same window replaces its controls.
void MandosDePracticaEnPanel(QWidget& practica, enlace::Sesion& sesion,
                             std::vector<enlace::Mando> mandos);

// The names of the controls as the signal diagram's tracks show them.
std::vector<QString> NombresMandos(const std::vector<enlace::Mando>& mandos);

// The "Panel de mando…" item in `menu` of the main window.
void CrearMenuPanel(TForm1& ventana, QMenu* menu);
// The panel window of `ventana`, created when first asked for, shown.
VentanaPanel* MostrarPanel(TForm1& ventana);

}  // namespace ui
