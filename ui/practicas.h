// "Prácticas": a practice that corrects itself, in the window. "Abrir…"
// reads a practice file and shows its statement; "Comprobar" puts the rig
// at the practice's start and watches it, cycle by cycle, with whatever
// drives it (the hand, a PLC, the board, Modbus), until the practice's time
// or the first check that breaks; the verdict is shown, and marked on the
// signal diagram between two cursors: the start and the moment it refers
// to. The presses of the practice are made by the program only for the
// simulated CQM1, in its memory; with any other source the student presses.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "sim/practica.h"

class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace enlace {
class Sesion;
}

namespace ui {

class DiagramaSenales;

class VentanaPractica : public QWidget {
  Q_OBJECT
 public:
  explicit VentanaPractica(enlace::Sesion& sesion, QWidget* padre = nullptr);

  // Reads the practice at `ruta`; its Spanish message when it cannot.
  std::optional<QString> Cargar(const QString& ruta);
  // From the practice's start; a check under way starts again.
  void Comprobar();
  bool Comprobando() const { return comprobador_.has_value(); }
  const std::optional<sim::Veredicto>& Resultado() const { return veredicto_; }

  QLabel* Titulo;
  QPlainTextEdit* Enunciado;
  QPushButton* BotonComprobar;
  QLabel* Veredicto;

 signals:
  // The verdict, and the start of the check on the signal record's clock.
  void Comprobada(const sim::Veredicto& v, std::int64_t inicio_ms);

 private:
  void AlCiclar();
  std::int64_t MsRegistro() const;
  bool PulsaElPrograma() const;

  enlace::Sesion& sesion_;
  std::optional<sim::Practica> practica_;
  std::optional<sim::Comprobador> comprobador_;
  std::optional<sim::Veredicto> veredicto_;
  long long ciclo_inicial_ = 0;  // the session's cycle count at the start
  std::int64_t inicio_ms_ = 0;
  std::size_t estimulo_ = 0;
};

// The cursors of the diagram around the verdict: cursor 1 at the start,
// cursor 2 at the moment of the verdict; the view shows both, paused.
void MarcarVeredicto(DiagramaSenales& d, const sim::Veredicto& v, std::int64_t inicio_ms);

// Adds "&Prácticas" with "&Abrir…" to `barra`, before the menu `antes`
// (at the end without one). `diagrama` shows the signal diagram and gives
// it, to mark each verdict on.
QMenu* CrearMenuPracticas(QMenuBar* barra, enlace::Sesion& sesion, QWidget* ventana,
                          std::function<DiagramaSenales*()> diagrama, QAction* antes = nullptr);

}  // namespace ui
