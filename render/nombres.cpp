#include "render/nombres.h"

#include <QEvent>
#include <QPalette>
#include <QStyle>
#include <QValidator>
#include <array>

namespace {

// Accepts any text and turns it upper case as it is typed or pasted.
class Mayusculas : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& texto, int&) const override {
    texto = texto.toUpper();
    return Acceptable;
  }
};

QLineEdit* CrearEdit(QWidget* padre, const QRect& lugar, const char* texto,
                     QValidator* mayusculas) {
  auto* edit = new QLineEdit(QString::fromLatin1(texto), padre);
  edit->setGeometry(lugar);
  // Bold, 24 pixels from the top of the line to its bottom (ascent plus
  // descent): a pixel size of 21 in DejaVu Sans. The bitmap "MS Sans Serif"
  // has neither a bold face nor a strike of that height.
  QFont letra(QStringLiteral("DejaVu Sans"));
  letra.setBold(true);
  letra.setPixelSize(21);
  edit->setFont(letra);
  QPalette paleta = edit->palette();
  paleta.setColor(QPalette::Base, QColor::fromRgb(0xFF000000u | sim::clRed));
  paleta.setColor(QPalette::Text, QColor::fromRgb(0xFF000000u | sim::clSilver));
  edit->setPalette(paleta);
  edit->setValidator(mayusculas);
  return edit;
}

}  // namespace

TForm5::TForm5(QWidget* padre) : QDialog(padre) {
  setWindowTitle(QStringLiteral("Form5"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(205, 90);
  move(263, 295);

  auto* mayusculas = new Mayusculas(this);
  Edit1 = CrearEdit(this, {10, 8, 43, 37}, "A", mayusculas);
  Edit2 = CrearEdit(this, {58, 8, 42, 37}, "B", mayusculas);
  Edit3 = CrearEdit(this, {106, 8, 42, 37}, "C", mayusculas);
  Edit4 = CrearEdit(this, {154, 8, 42, 37}, "D", mayusculas);
  // Edit1 keeps the cursor where it is when it gets the focus, without
  // selecting its text.
  Edit1->installEventFilter(this);

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                            QStringLiteral("Aceptar"), this);
  BitBtn1->setGeometry(16, 56, 75, 25);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                            QStringLiteral("Cancelar"), this);
  BitBtn2->setGeometry(113, 56, 75, 25);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TForm5::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == Edit1 && evento->type() == QEvent::FocusIn) {
    QMetaObject::invokeMethod(Edit1, &QLineEdit::deselect, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(objeto, evento);
}

bool PedirNombresActuadores(sim::EstadoMaqueta& e, QWidget* padre) {
  TForm5 dialogo(padre);
  const std::array<QLineEdit*, 4> edits{dialogo.Edit1, dialogo.Edit2, dialogo.Edit3, dialogo.Edit4};
  for (int k = 0; k < 4; ++k) edits[k]->setText(QString::fromStdString(e.NombreActuador[k]));
  dialogo.setWindowTitle(QStringLiteral("Nombre de los actuadores"));
  if (dialogo.exec() != QDialog::Accepted) return false;
  // The state keeps the first two characters (not bytes) of each text.
  for (int k = 0; k < 4; ++k) sim::PonerNombreActuador(e, k, edits[k]->text().toStdString());
  return true;
}
