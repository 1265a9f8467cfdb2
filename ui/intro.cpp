#include "ui/intro.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "ui/letras.h"
#include "ui_intro.h"

namespace ui {

namespace {

constexpr int kResultadoCerrar = 1;

}  // namespace

TForm2::TForm2(QAction* ayuda, std::function<void()> pitido, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::TForm2>()),
      ayuda_(ayuda),
      pitido_(std::move(pitido)) {
  ui_->setupUi(this);
  LetrasDeFormulario(this);
  Label1 = ui_->Label1;
  Label2 = ui_->Label2;
  Label3 = ui_->Label3;
  Label13 = ui_->Label13;
  Label7 = ui_->Label7;
  Label4 = ui_->Label4;
  Label5 = ui_->Label5;
  Label6 = ui_->Label6;
  Label12 = ui_->Label12;
  Label8 = ui_->Label8;
  Label11 = ui_->Label11;
  Label14 = ui_->Label14;
  verintro = ui_->verintro;
  // The version is the one text that does not close the window.
  Label14->setAttribute(Qt::WA_NoMousePropagation);
  verintro->installEventFilter(this);
  connect(verintro, &QCheckBox::clicked, this, &TForm2::verintroClick);
}

TForm2::~TForm2() = default;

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
