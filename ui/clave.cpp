#include "ui/clave.h"

#include <QCryptographicHash>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPasswordDigestor>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QVBoxLayout>
#include <array>
#include <optional>

#include "ui/aplicacion.h"

namespace ui {

namespace {

struct ClaveGuardada {
  int iteraciones = 0;
  QByteArray sal;
  QByteArray resumen;
};

QString ClaveAjuste(const char* nombre) {
  return QStringLiteral("%1/%2").arg(QLatin1String(kGrupoClave), QLatin1String(nombre));
}

std::optional<QByteArray> Base64(const QVariant& valor, int largo) {
  const auto r = QByteArray::fromBase64Encoding(valor.toString().toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!r || r.decoded.size() != largo) return std::nullopt;
  return r.decoded;
}

std::optional<ClaveGuardada> LeerClaveGuardada(QSettings& ajustes) {
  if (ajustes.value(ClaveAjuste("algoritmo")).toString() != QLatin1String(kAlgoritmoClave)) {
    return std::nullopt;
  }
  bool ok = false;
  const int iteraciones = ajustes.value(ClaveAjuste("iteraciones")).toString().toInt(&ok, 10);
  if (!ok || iteraciones < kIteracionesMinimas || iteraciones > kIteracionesMaximas) {
    return std::nullopt;
  }
  const auto sal = Base64(ajustes.value(ClaveAjuste("sal")), kLargoSal);
  const auto resumen = Base64(ajustes.value(ClaveAjuste("resumen")), kLargoResumen);
  if (!sal || !resumen) return std::nullopt;
  return ClaveGuardada{iteraciones, *sal, *resumen};
}

QByteArray Derivar(const QString& clave, const QByteArray& sal, int iteraciones) {
  // The same password typed with composed or decomposed accents is the same.
  QByteArray texto = clave.normalized(QString::NormalizationForm_C).toUtf8();
  const QByteArray r = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, texto, sal,
                                                          iteraciones, kLargoResumen);
  texto.fill('\0');
  return r;
}

// Every byte is looked at whatever the others hold, so that the time taken
// tells nothing of where two hashes differ.
bool IgualesEnTiempoConstante(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  volatile unsigned char diferencia = 0;
  for (qsizetype i = 0; i < a.size(); ++i) {
    diferencia = diferencia | static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diferencia == 0;
}

QByteArray SalNueva() {
  std::array<quint32, kLargoSal / 4> palabras{};
  QRandomGenerator::system()->fillRange(palabras.data(), palabras.size());
  return QByteArray(reinterpret_cast<const char*>(palabras.data()), kLargoSal);
}

int Caracteres(const QString& texto) {
  return static_cast<int>(texto.toUcs4().size());
}

QLineEdit* CampoClave(QWidget* padre, const char* nombre) {
  auto* campo = new QLineEdit(padre);
  campo->setObjectName(QLatin1String(nombre));
  campo->setEchoMode(QLineEdit::Password);
  campo->setMinimumWidth(180);
  return campo;
}

// Stores the password and says so when it could not.
bool GuardarConAviso(QSettings& ajustes, const QString& clave) {
  if (GuardarClaveProfesor(ajustes, clave)) return true;
  MostrarError(QStringLiteral("No se ha podido guardar la clave del profesor en %1")
                   .arg(ajustes.fileName()));
  return false;
}

}  // namespace

bool HayClaveProfesor(QSettings& ajustes) {
  ajustes.beginGroup(QLatin1String(kGrupoClave));
  const bool hay = !ajustes.childKeys().isEmpty();
  ajustes.endGroup();
  return hay;
}

bool ClaveProfesorValida(QSettings& ajustes) {
  return LeerClaveGuardada(ajustes).has_value();
}

bool GuardarClaveProfesor(QSettings& ajustes, const QString& clave) {
  if (!ajustes.isWritable()) return false;
  const QByteArray sal = SalNueva();
  const QByteArray resumen = Derivar(clave, sal, kIteracionesClave);
  ajustes.remove(QLatin1String(kGrupoClave));
  ajustes.setValue(ClaveAjuste("algoritmo"), QLatin1String(kAlgoritmoClave));
  ajustes.setValue(ClaveAjuste("iteraciones"), QString::number(kIteracionesClave));
  ajustes.setValue(ClaveAjuste("sal"), QString::fromLatin1(sal.toBase64()));
  ajustes.setValue(ClaveAjuste("resumen"), QString::fromLatin1(resumen.toBase64()));
  ajustes.sync();
  return ajustes.status() == QSettings::NoError;
}

bool ComprobarClaveProfesor(QSettings& ajustes, const QString& clave) {
  const std::optional<ClaveGuardada> guardada = LeerClaveGuardada(ajustes);
  if (!guardada) return false;
  return IgualesEnTiempoConstante(Derivar(clave, guardada->sal, guardada->iteraciones),
                                  guardada->resumen);
}

bool PedirClaveProfesor(QSettings& ajustes, QWidget* padre) {
  if (!HayClaveProfesor(ajustes)) {
    DialogoClave dialogo(DialogoClave::kPrimera, padre);
    return dialogo.exec() == QDialog::Accepted && GuardarConAviso(ajustes, dialogo.Clave());
  }
  if (!ClaveProfesorValida(ajustes)) {
    MostrarError(QStringLiteral("La clave del profesor guardada en %1 está dañada. Para elegir "
                                "otra, borre de ese fichero el grupo [%2]")
                     .arg(ajustes.fileName(), QLatin1String(kGrupoClave)));
    return false;
  }
  DialogoClave dialogo(DialogoClave::kPedir, padre);
  if (dialogo.exec() != QDialog::Accepted) return false;
  if (ComprobarClaveProfesor(ajustes, dialogo.Clave())) return true;
  MostrarError(QStringLiteral("La clave no es correcta"));
  return false;
}

bool CambiarClaveProfesor(QSettings& ajustes, QWidget* padre) {
  DialogoClave dialogo(DialogoClave::kCambiar, padre);
  return dialogo.exec() == QDialog::Accepted && GuardarConAviso(ajustes, dialogo.Clave());
}

DialogoClave::DialogoClave(Modo modo, QWidget* padre) : QDialog(padre), modo_(modo) {
  setObjectName(QStringLiteral("DialogoClave"));
  setWindowTitle(QStringLiteral("Clave del profesor"));
  const QString minimo = QString::number(kLargoMinimoClave);
  const QString explicacion =
      modo == kPedir ? QStringLiteral(
                           "Escriba la clave del profesor para ver y cambiar las "
                           "averías.")
      : modo == kPrimera ? QStringLiteral(
                               "Todavía no hay clave del profesor. Elija una, de al menos %1 "
                               "caracteres, y escríbala dos veces. Se pedirá cada vez que se abran "
                               "las averías.")
                               .arg(minimo)
                         : QStringLiteral(
                               "Escriba dos veces la clave nueva del profesor, de al menos %1 "
                               "caracteres.")
                               .arg(minimo);
  Explicacion = new QLabel(explicacion, this);
  Explicacion->setWordWrap(true);
  Explicacion->setMinimumWidth(300);

  auto* campos = new QFormLayout;
  Campo1 = CampoClave(this, "Campo1");
  campos->addRow(modo == kPedir ? QStringLiteral("Clave:") : QStringLiteral("Clave nueva:"),
                 Campo1);
  if (modo != kPedir) {
    Campo2 = CampoClave(this, "Campo2");
    campos->addRow(QStringLiteral("Repita la clave:"), Campo2);
  }

  BotonAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
  BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
  BotonAceptar->setDefault(true);
  BotonCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
  auto* botones = new QHBoxLayout;
  botones->addStretch();
  botones->addWidget(BotonAceptar);
  botones->addWidget(BotonCancelar);

  auto* columna = new QVBoxLayout(this);
  columna->addWidget(Explicacion);
  columna->addLayout(campos);
  columna->addLayout(botones);
  setFixedSize(sizeHint());

  connect(BotonAceptar, &QPushButton::clicked, this,
          [this] { EjecutarManejador([this] { AceptarClick(); }); });
  connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

QString DialogoClave::Clave() const {
  return Campo1->text();
}

void DialogoClave::AceptarClick() {
  if (modo_ == kPedir) {
    accept();
    return;
  }
  QString problema;
  if (Caracteres(Campo1->text()) < kLargoMinimoClave) {
    problema = QStringLiteral("La clave debe tener al menos %1 caracteres").arg(kLargoMinimoClave);
  } else if (Campo1->text() != Campo2->text()) {
    problema = QStringLiteral("Las dos claves no son iguales; escríbalas otra vez");
  }
  if (problema.isEmpty()) {
    accept();
    return;
  }
  Campo1->clear();
  Campo2->clear();
  Campo1->setFocus();
  MostrarError(problema);
}

}  // namespace ui
