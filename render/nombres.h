// The names dialog of the actuators ("Nombre Actuador" in the "Maqueta" menu).
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "sim/estado.h"

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* padre = nullptr);

  // One edit box per actuator, A to D; typed letters turn upper case.
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QPushButton* BitBtn1;  // "Aceptar": closes with the OK result
  QPushButton* BitBtn2;  // "Cancelar" (also Escape): closes with the cancel result

  bool eventFilter(QObject* objeto, QEvent* evento) override;
};

// The dialog part of the names command: shows TForm5 modally with the four
// names; on "Aceptar" stores the first two characters of each box as the
// actuator's name and returns true; closed any other way it changes nothing
// and returns false. The caller updates its menu captions and redraws.
bool PedirNombresActuadores(sim::EstadoMaqueta& e, QWidget* padre);
