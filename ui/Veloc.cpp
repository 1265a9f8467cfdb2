#include "ui/Veloc.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>

#include "ui/controles.h"
#include "ui/letras.h"

namespace ui {

namespace {

constexpr int kMinimo = 1;
constexpr int kMaximo = 80;

QSlider* Barra(QWidget* padre, const char* nombre, int y) {
  auto* barra = new QSlider(Qt::Horizontal, padre);
  barra->setObjectName(nombre);
  barra->setGeometry(10, y, 241, 22);
  barra->setRange(kMinimo, kMaximo);
  barra->setTickInterval(2);
  barra->setTickPosition(QSlider::TicksAbove);
  return barra;
}

QLabel* Titulo(QWidget* padre, const char* nombre, int y, const QString& texto, sim::Color c) {
  auto* rotulo = new QLabel(texto, padre);
  rotulo->setObjectName(nombre);
  rotulo->setFont(LetraUi(11, true));
  QPalette paleta = rotulo->palette();
  paleta.setColor(QPalette::WindowText, AColor(c));
  rotulo->setPalette(paleta);
  rotulo->move(16, y);
  rotulo->adjustSize();
  return rotulo;
}

QPushButton* Boton(QWidget* padre, const char* nombre, int x, const QString& texto,
                   QStyle::StandardPixmap icono, sim::Color c) {
  auto* boton = new QPushButton(padre->style()->standardIcon(icono), texto, padre);
  boton->setObjectName(nombre);
  boton->setGeometry(x, 96, 75, 25);
  QPalette paleta = boton->palette();
  paleta.setColor(QPalette::ButtonText, AColor(c));
  boton->setPalette(paleta);
  return boton;
}

}  // namespace

int Porcentaje(int posicion) {
  return posicion * 125 / 100;
}

TForm4::TForm4(QWidget* padre) : QDialog(padre) {
  setObjectName("Form4");
  setWindowTitle(QStringLiteral("Ajuste Actuadores"));
  setFixedSize(264, 125);
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, AColor(sim::clSilver));
  setPalette(paleta);
  setAutoFillBackground(true);

  Label1 = Titulo(this, "Label1", 8, QStringLiteral("Velocidad de salida:"), sim::clNavy);
  TrackBar1 = Barra(this, "TrackBar1", 21);
  Label2 = Titulo(this, "Label2", 51, QStringLiteral("Velocidad de entrada:"), 0x008000);
  TrackBar2 = Barra(this, "TrackBar2", 66);
  BitBtn1 =
      Boton(this, "BitBtn1", 37, QStringLiteral("Aceptar"), QStyle::SP_DialogOkButton, 0x008000);
  BitBtn1->setDefault(true);
  BitBtn2 = Boton(this, "BitBtn2", 146, QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton,
                  sim::clRed);

  connect(TrackBar1, &QSlider::valueChanged, this, &TForm4::TrackBar1Change);
  connect(TrackBar2, &QSlider::valueChanged, this, &TForm4::TrackBar2Change);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm4::BitBtn2Click);
}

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
