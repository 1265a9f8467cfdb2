// The teacher's fault dialog, "Averías": choose the faults of a
// fault-finding practice, load and save them as scenario files, see which
// are active, and apply them. It is reached only with the teacher's
// password (clave.h). Students see no more than AvisoPractica says.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "sim/averias.h"
#include "ui/clave.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSettings;
class QSpinBox;

namespace Ui {
class DialogoAverias;
}

namespace ui {

// Asks for the teacher's password (choosing it on first use) and then shows
// the fault dialog with `averias`, the faults now set. Never while a sealed
// exam is on (TerminarExamen). True when the teacher
// applied a set different from `averias`, which then holds it; the caller
// puts it on the rig with sim::PonerAverias. `ajustes` holds the user's
// password hash and the folder of the last scenario file; `sistema` is the
// computer's password, which takes precedence when it exists.
bool EditarAverias(sim::Averias& averias, QSettings& ajustes, QWidget* padre,
                   const ClaveSistema& sistema = {});

// A sealed exam on the rig: the name of its file, and the file as read,
// whose code alone ends it.
struct ExamenSellado {
  QString nombre;
  QByteArray sellado;
};

// The fault menu while a sealed exam is on. Its faults are neither shown
// nor changed from the window, whatever password is typed: the teacher
// reads them in the unsealed file. Only the exam's own code is asked for,
// and it ends the exam; true then, and the caller takes the faults off. A
// wrong code says so and the exam goes on.
bool TerminarExamen(const ExamenSellado& examen, QWidget* padre);

// What a student may know: "Práctica de averías activa" while any fault is
// set, otherwise empty. Never which.
QString AvisoPractica(const sim::Averias& averias);

// A caption for the main window showing AvisoPractica, hidden when there is
// nothing to say.
class RotuloPractica : public QLabel {
  Q_OBJECT
 public:
  explicit RotuloPractica(QWidget* padre = nullptr);
  void Actualizar(const sim::Averias& averias);
};

// One line per fault, in Spanish, for the teacher's summary.
QStringList DescribirAverias(const sim::Averias& averias);

class DialogoAverias : public QDialog {
  Q_OBJECT
 public:
  // Shows `activas`, the faults now set on the rig; "Aplicar" closes it
  // with Resultado() holding the faults the controls show. With the
  // computer's password (`sistema`) the password is not changed here. The controls are those
  // of the form (averias.ui); the signals' names come from sim/averias.h.
  DialogoAverias(const sim::Averias& activas, QSettings& ajustes, QWidget* padre = nullptr,
                 const ClaveSistema& sistema = {});
  ~DialogoAverias() override;

  // The faults the controls show.
  sim::Averias Eleccion() const;
  void PonerEleccion(const sim::Averias& averias);
  // Why the choice cannot be applied or saved (two wires of a pair that are
  // the same signal); empty when it can.
  QString Problema() const;
  // The faults applied by "Aplicar".
  const sim::Averias& Resultado() const { return resultado_; }

  // Loads a scenario file into the controls. A file that cannot be read,
  // is not a valid scenario or is a sealed exam (whose faults are never
  // shown here) changes nothing: the error box says why, with the line, and
  // the result is false.
  bool Cargar(const QString& ruta);
  // Saves the choice as a scenario file; the error box says why not.
  bool Guardar(const QString& ruta);
  // Saves it as a sealed exam, under a new exam code of its own, which it
  // gives back for the teacher to write down; nothing when it could not
  // (the error box says why).
  std::optional<QString> GuardarSellado(const QString& ruta);

  // Per detector, a row of four buttons with ids sim::FallaDetector.
  std::array<QButtonGroup*, 8> Detectores{};
  std::array<QCheckBox*, 10> Bobinas{};
  // Per cylinder, three buttons with ids sim::FallaCilindro, and the value
  // of each kind.
  std::array<QButtonGroup*, 4> Cilindros{};
  std::array<QSpinBox*, 4> Factores{};
  std::array<QSpinBox*, 4> Posiciones{};
  QCheckBox* PresionBaja = nullptr;
  QCheckBox* ManoSueltaPieza = nullptr;
  QCheckBox* AlimentadorVacio = nullptr;
  QCheckBox* CruceEntradas = nullptr;
  std::array<QComboBox*, 2> EntradasCruzadas{};  // items D0..D7
  QCheckBox* CruceSalidas = nullptr;
  std::array<QComboBox*, 2> SalidasCruzadas{};  // items S0..S9
  QLabel* TituloResumen = nullptr;
  QLabel* Resumen = nullptr;
  QPushButton* BotonCargar = nullptr;
  QPushButton* BotonGuardar = nullptr;
  QPushButton* BotonGuardarSellado = nullptr;
  QPushButton* BotonQuitar = nullptr;
  QPushButton* BotonClave = nullptr;
  QPushButton* BotonAplicar = nullptr;
  QPushButton* BotonCancelar = nullptr;

 private:
  template <typename T>
  T* Control(const QString& nombre) const;
  void ConectarDetectores();
  void ConectarCilindros();
  void ConectarBobinas();
  void ConectarOtras();
  void ConectarLateral();
  void Refrescar();
  void CargarClick();
  void GuardarClick(bool sellado);
  bool Escribir(const QString& ruta, const QByteArray& contenido);
  void AplicarClick();
  QString Carpeta() const;
  void RecordarCarpeta(const QString& ruta);

  std::unique_ptr<Ui::DialogoAverias> ui_;
  sim::Averias activas_;
  sim::Averias resultado_;
  QSettings& ajustes_;
  ClaveSistema sistema_;
};

}  // namespace ui
