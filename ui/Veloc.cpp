#include "ui/Veloc.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>

#include "sim/manual.h"
#include "ui/letras.h"
#include "ui_Veloc.h"

namespace ui {

int Porcentaje(int posicion) {
  return sim::PorcentajeVelocidad(posicion);
}

TForm4::TForm4(QWidget* padre) : QDialog(padre), ui_(std::make_unique<Ui::TForm4>()) {
  ui_->setupUi(this);
  LetrasDeFormulario(this);
  Label1 = ui_->Label1;
  TrackBar1 = ui_->TrackBar1;
  Label2 = ui_->Label2;
  TrackBar2 = ui_->TrackBar2;
  BitBtn1 = ui_->BitBtn1;
  BitBtn2 = ui_->BitBtn2;
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

  connect(TrackBar1, &QSlider::valueChanged, this, &TForm4::TrackBar1Change);
  connect(TrackBar2, &QSlider::valueChanged, this, &TForm4::TrackBar2Change);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm4::BitBtn2Click);
}

TForm4::~TForm4() = default;

void TForm4::PonerVelocidades(int salida, int entrada) {
  const QSignalBlocker bloqueo1(TrackBar1);
  const QSignalBlocker bloqueo2(TrackBar2);
  TrackBar1->setValue(salida);
  TrackBar2->setValue(entrada);
}

void TForm4::TrackBar1Change() {
  Label1->setText(
      QStringLiteral("Velocidad de salida del actuador: %1%").arg(Porcentaje(TrackBar1->value())));
  Label1->adjustSize();
}

void TForm4::TrackBar2Change() {
  Label2->setText(
      QStringLiteral("Velocidad de entrada del actuador: %1%").arg(Porcentaje(TrackBar2->value())));
  Label2->adjustSize();
}

void TForm4::BitBtn1Click() {
  done(kResultadoAceptar);
}

void TForm4::BitBtn2Click() {
  done(kResultadoCancelar);
}

}  // namespace ui
