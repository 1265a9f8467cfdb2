#include "ui/nombres.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QValidator>

#include "sim/estado.h"
#include "ui_nombres.h"

namespace ui {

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

}  // namespace

TForm5::TForm5(QWidget* padre) : QDialog(padre), ui_(std::make_unique<Ui::TForm5>()) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  Edit1 = ui_->Edit1;
  Edit2 = ui_->Edit2;
  Edit3 = ui_->Edit3;
  Edit4 = ui_->Edit4;
  BitBtn1 = ui_->BitBtn1;
  BitBtn2 = ui_->BitBtn2;
  // Where the dialog has always opened on the screen.
  move(263, 295);
  // Bold, 24 pixels from the top of the line to its bottom (ascent plus
  // descent): a pixel size of 21 in DejaVu Sans, which a form cannot say
  // (it counts in points). The bitmap "MS Sans Serif" has neither a bold
  // face nor a strike of that height.
  QFont letra(QStringLiteral("DejaVu Sans"));
  letra.setBold(true);
  letra.setPixelSize(21);
  auto* mayusculas = new Mayusculas(this);
  for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4}) {
    edit->setFont(letra);
    edit->setValidator(mayusculas);
  }
  // Edit1 keeps the cursor where it is when it gets the focus, without
  // selecting its text.
  Edit1->installEventFilter(this);
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm5::~TForm5() = default;

bool TForm5::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == Edit1 && evento->type() == QEvent::FocusIn) {
    QMetaObject::invokeMethod(Edit1, &QLineEdit::deselect, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(objeto, evento);
}

std::optional<std::array<std::string, 4>> PedirNombresActuadores(
    const std::array<std::string, 4>& nombres, QWidget* padre) {
  TForm5 dialogo(padre);
  const std::array<QLineEdit*, 4> edits{dialogo.Edit1, dialogo.Edit2, dialogo.Edit3, dialogo.Edit4};
  for (std::size_t k = 0; k < 4; ++k) edits[k]->setText(QString::fromStdString(nombres[k]));
  dialogo.setWindowTitle(QStringLiteral("Nombre de los actuadores"));
  if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
  // The first two characters (not bytes) of each text, as the rig keeps
  // them.
  sim::EstadoMaqueta e;
  for (std::size_t k = 0; k < 4; ++k) {
    sim::PonerNombreActuador(e, static_cast<int>(k), edits[k]->text().toStdString());
  }
  return e.NombreActuador;
}

}  // namespace ui
