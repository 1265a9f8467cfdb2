// The speed dialog of one actuator: its exit and return speeds.
#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;

namespace Ui {
class TForm4;
}

namespace ui {

class TForm4 : public QDialog {
  Q_OBJECT
 public:
  // The result of "Aceptar"; "Cancelar" gives kResultadoCancelar.
  static constexpr int kResultadoAceptar = 1;
  static constexpr int kResultadoCancelar = 3;

  explicit TForm4(QWidget* padre = nullptr);
  ~TForm4() override;

  // Puts the two speeds on the bars (brought into 1..80) without running
  // the bars' handlers, so the labels keep their captions.
  void PonerVelocidades(int salida, int entrada);

  QLabel* Label1;
  QSlider* TrackBar1;
  QLabel* Label2;
  QSlider* TrackBar2;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 public slots:
  void TrackBar1Change();
  void TrackBar2Change();
  void BitBtn1Click();
  void BitBtn2Click();

 private:
  std::unique_ptr<Ui::TForm4> ui_;
};

// The percentage shown for a bar position: 1.25 per step, truncated.
int Porcentaje(int posicion);

}  // namespace ui
