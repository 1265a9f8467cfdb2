// "Prácticas": a practice that corrects itself, in the window. "Abrir…"
// reads a practice file and shows its statement; "Comprobar" grades the
// program the simulated CQM1 has loaded with the grader of the command
// line (enlace::CorregirLeido): its own PLC, fresh as after a download,
// its own rig at the practice's start, the practice's presses and speed,
// on the grader's clock. The session is not touched (its rig, its PLC, its
// faults: a sealed exam's hidden ones stay). The run is then replayed on
// a signal diagram of its own, with the practice's inputs as tracks and
// the verdict marked.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "link/historial.h"
#include "sim/practica.h"
#include "ui/diagrama.h"

class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace enlace {
class Sesion;
}

namespace ui {

class VentanaPractica : public QWidget {
  Q_OBJECT
 public:
  explicit VentanaPractica(enlace::Sesion& sesion, QWidget* padre = nullptr);

  // Reads the practice at `ruta`; its Spanish message when it cannot.
  std::optional<QString> Cargar(const QString& ruta);
  // Grades the simulated CQM1's program: the verdict at once, and the run
  // on the check's diagram.
  void Comprobar();
  const std::optional<sim::Veredicto>& Resultado() const { return veredicto_; }
  // The check's diagram (null before the first check).
  DiagramaSenales* Diagrama() const { return diagrama_; }

  QLabel* Titulo;
  QPlainTextEdit* Enunciado;
  QPushButton* BotonComprobar;
  QLabel* Veredicto;

 signals:
  // The verdict, and the start of the check on the signal record's clock.
  void Comprobada(const sim::Veredicto& v, std::int64_t inicio_ms);

 private:
  void Mostrar(const sim::Veredicto& v, const std::vector<sim::Marca>& marcas);

  enlace::Sesion& sesion_;
  std::optional<sim::Practica> practica_;
  std::optional<sim::Veredicto> veredicto_;
  // The last check's run, and its diagram (which reads it).
  std::unique_ptr<enlace::HistorialSenales> registro_;
  DiagramaSenales* diagrama_ = nullptr;
};

// The text of a verdict as the window shows it: "Correcta (6,00 s)" or
// "Incorrecta a los 1,09 s: …", then the reader's warnings.
QString TextoVeredicto(const sim::Veredicto& v);

// The cursors of the diagram around the verdict: cursor 1 at the start,
// cursor 2 at the moment of the verdict; the view shows both, paused.
void MarcarVeredicto(DiagramaSenales& d, const sim::Veredicto& v, std::int64_t inicio_ms);

// The practice's inputs as the diagram's tracks: when each is on.
std::vector<PistaEstimulo> PistasEstimulos(const sim::Practica& p);

// Adds "&Prácticas" with "&Abrir…" to `barra`, before the menu `antes`
// (at the end without one). The session's signal diagram is left alone:
// each check opens a diagram of its own, which records only the check's
// run.
QMenu* CrearMenuPracticas(QMenuBar* barra, enlace::Sesion& sesion, QWidget* ventana,
                          QAction* antes = nullptr);

}  // namespace ui
