#include "ui/intro.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "ui/letras.h"

namespace ui {

namespace {

constexpr int kResultadoCerrar = 1;
constexpr QRgb kFondoAyuda = 0xFFFFE1;

struct Linea {
  QLabel* TForm2::*miembro;
  const char* nombre;
  int x, y;
  const char* texto;
  QFont letra;
};

}  // namespace

TForm2::TForm2(QAction* ayuda, std::function<void()> pitido, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint),
      ayuda_(ayuda),
      pitido_(std::move(pitido)) {
  setObjectName("Form2");
  setWindowTitle(QStringLiteral("Como trabajar con el Simulador ...."));
  setFixedSize(427, 241);
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, QColor(kFondoAyuda));
  setPalette(paleta);
  setAutoFillBackground(true);

  const QFont normal = LetraUi(11);
  const QFont negrita = LetraUi(11, true);
  const Linea lineas[] = {
      {&TForm2::Label1, "Label1", 4, 2, "Proceso a seguir:", LetraUi(16, true)},
      {&TForm2::Label2, "Label2", 4, 26,
       "1.- Conectar en LPT1 la controladora \"INVESTRONICA\" (la del  M.E.C.)", negrita},
      {&TForm2::Label3, "Label3", 5, 44,
       "2.- Conectar en las E/S de la controladora el dispositivo de control", negrita},
      {&TForm2::Label13, "Label13", 7, 61,
       "Es posible conectar directamente un PLC  Omron al PC con cable Serie.", negrita},
      {&TForm2::Label7, "Label7", 5, 74, "Aclaraciones:", LetraUi(13, true, true)},
      {&TForm2::Label4, "Label4", 8, 96,
       "Las salidas de la controladora se corresponden con la numeración de los 8 detectores.",
       normal},
      {&TForm2::Label5, "Label5", 8, 117,
       "Las electrovalvulas se corresponden con las 8 primeras entradas de la controladora",
       normal},
      {&TForm2::Label6, "Label6", 8, 137,
       "El brazo se activa con la entrada 9 de la controladora. La 10 Coloca pieza.", normal},
      {&TForm2::Label12, "Label12", 8, 158,
       "Es posible conectar a la controladora: cualquier Automata (PLC) ó  MicroControlador",
       normal},
      {&TForm2::Label8, "Label8", 8, 178,
       "El programa permite trabajar sin conectar la controladora. ", normal},
      {&TForm2::Label11, "Label11", 8, 200, "Haciendo click se cierra esta ventana", normal},
      {&TForm2::Label14, "Label14", 344, 211, "Ver 2.3.", LetraUi(16, true)},
  };
  for (const Linea& l : lineas) {
    auto* rotulo = new QLabel(QString::fromUtf8(l.texto), this);
    rotulo->setObjectName(l.nombre);
    rotulo->setFont(l.letra);
    rotulo->move(l.x, l.y);
    rotulo->adjustSize();
    this->*l.miembro = rotulo;
  }
  QPalette rojo = Label14->palette();
  rojo.setColor(QPalette::WindowText, Qt::red);
  Label14->setPalette(rojo);
  // The version is the one text that does not close the window.
  Label14->setAttribute(Qt::WA_NoMousePropagation);

  verintro =
      new QCheckBox(QStringLiteral("No Volver a mostrar esta ventana durante el trabajo"), this);
  verintro->setObjectName("verintro");
  verintro->setGeometry(8, 219, 273, 17);
  verintro->installEventFilter(this);
  connect(verintro, &QCheckBox::clicked, this, &TForm2::verintroClick);
}

void TForm2::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  if (const QScreen* pantalla = screen()) {
    move(pantalla->availableGeometry().center() - rect().center());
  }
  verintro->setFocus();
}

void TForm2::FormClick() {
  done(kResultadoCerrar);
}

void TForm2::verintroClick() {
  if (verintro->isChecked() && ayuda_) ayuda_->setVisible(false);
  if (pitido_) pitido_();
}

// Only the left button closes the window; each of the presses of a double
// click is a click of its own.
void TForm2::mouseReleaseEvent(QMouseEvent* evento) {
  if (evento->button() == Qt::LeftButton) FormClick();
}

void TForm2::keyPressEvent(QKeyEvent*) {
  FormClick();
}

// Any key closes the window, before the box can see it.
bool TForm2::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == verintro && evento->type() == QEvent::KeyPress) {
    FormClick();
    return true;
  }
  return QDialog::eventFilter(objeto, evento);
}

}  // namespace ui
