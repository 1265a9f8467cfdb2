// The names dialog of the actuators ("Nombre Actuador" in the "Maqueta"
// menu).
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace Ui {
class TForm5;
}

namespace ui {

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* padre = nullptr);
  ~TForm5() override;

  // One edit box per actuator, A to D; typed letters turn upper case.
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QPushButton* BitBtn1;  // "Aceptar": closes with the OK result
  QPushButton* BitBtn2;  // "Cancelar" (also Escape): closes with the cancel result

  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  std::unique_ptr<Ui::TForm5> ui_;
};

// The dialog part of the names command: shows TForm5 modally with the four
// names; on "Aceptar" gives back the first two characters of each box as
// the actuators' names; closed any other way, nothing. The caller updates
// its menu captions and redraws.
std::optional<std::array<std::string, 4>> PedirNombresActuadores(
    const std::array<std::string, 4>& nombres, QWidget* padre);

}  // namespace ui
