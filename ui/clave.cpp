#include "ui/clave.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPasswordDigestor>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>
#include <QVBoxLayout>
#include <array>
#include <cerrno>
#include <cstring>

#include "io/fichero.h"
#include "ui/aplicacion.h"
#include "ui_clave.h"

namespace ui {

namespace {

QString ClaveAjuste(const char* nombre) {
  return QStringLiteral("%1/%2").arg(QLatin1String(kGrupoClave), QLatin1String(nombre));
}

std::optional<QByteArray> Base64(const QVariant& valor, int largo) {
  const auto r = QByteArray::fromBase64Encoding(valor.toString().toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!r || r.decoded.size() != largo) return std::nullopt;
  return r.decoded;
}

std::optional<RegistroClave> LeerRegistroClave(QSettings& ajustes) {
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
  return RegistroClave{iteraciones, *sal, *resumen};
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

// Stores the password and says so when it could not.
bool GuardarConAviso(QSettings& ajustes, const QString& clave) {
  if (GuardarClaveProfesor(ajustes, clave)) return true;
  MostrarError(QStringLiteral("No se ha podido guardar la clave del profesor en %1")
                   .arg(ajustes.fileName()));
  return false;
}

RegistroClave RegistroNuevo(const QString& clave) {
  const QByteArray sal = SalNueva();
  return {kIteracionesClave, sal, Derivar(clave, sal, kIteracionesClave)};
}

// What makes a file or folder of the computer's password untrustworthy,
// and what the administrator does about it.
struct Desconfianza {
  QString que;
  QString arreglo;
};

QString Errno() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

bool DeConfianza(const struct stat& st, uid_t propietario) {
  return st.st_uid == 0 || st.st_uid == propietario;
}

// The folders from the one holding `ruta` up to "/": each must belong to
// root and be writable by it alone, or be sticky (no one may then rename
// or remove what another user put in it).
std::optional<Desconfianza> ProblemaCarpetas(const QString& ruta, uid_t propietario) {
  QString carpeta = QFileInfo(ruta).absolutePath();
  for (;;) {
    struct stat st {};
    if (::stat(QFile::encodeName(carpeta).constData(), &st) != 0) {
      return Desconfianza{
          QStringLiteral("no se puede ver la carpeta %1 (%2)").arg(carpeta, Errno()),
          QStringLiteral("que cualquier usuario pueda entrar en ella: sudo chmod "
                         "755 %1")
              .arg(carpeta)};
    }
    if (!DeConfianza(st, propietario)) {
      return Desconfianza{
          QStringLiteral("la carpeta %1 no es del administrador (root)").arg(carpeta),
          QStringLiteral("devolvérsela a root: sudo chown root:root %1").arg(carpeta)};
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
      return Desconfianza{
          QStringLiteral("otros usuarios pueden cambiar la carpeta %1").arg(carpeta),
          QStringLiteral("quitarles ese permiso: sudo chmod go-w %1").arg(carpeta)};
    }
    if (carpeta == QLatin1String("/")) return std::nullopt;
    carpeta = QFileInfo(carpeta).absolutePath();
  }
}

// The file itself, then the folders above it and, when it is reached
// through a symbolic link, above where the link leads.
std::optional<Desconfianza> ProblemaFichero(const QString& ruta, uid_t propietario) {
  const QString absoluta = QFileInfo(ruta).absoluteFilePath();
  struct stat st {};
  if (::stat(QFile::encodeName(absoluta).constData(), &st) != 0) {
    return Desconfianza{QStringLiteral("no se puede ver el fichero %1 (%2)").arg(absoluta, Errno()),
                        QStringLiteral("escribirlo de nuevo: sudo maqueta --clave-profesor")};
  }
  const QString arreglo =
      QStringLiteral(
          "dejarlo de root y solo de lectura para los demás: sudo chown root:root %1 "
          "&& sudo chmod 644 %1")
          .arg(absoluta);
  if (!S_ISREG(st.st_mode)) {
    return Desconfianza{QStringLiteral("%1 no es un fichero normal").arg(absoluta),
                        QStringLiteral("escribirlo de nuevo: sudo maqueta --clave-profesor")};
  }
  if (!DeConfianza(st, propietario)) {
    return Desconfianza{
        QStringLiteral("el fichero %1 no es del administrador (root)").arg(absoluta), arreglo};
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return Desconfianza{QStringLiteral("otros usuarios pueden cambiar el fichero %1").arg(absoluta),
                        arreglo};
  }
  if (auto problema = ProblemaCarpetas(absoluta, propietario)) return problema;
  const QString canonica = QFileInfo(absoluta).canonicalFilePath();
  if (!canonica.isEmpty() && canonica != absoluta) return ProblemaCarpetas(canonica, propietario);
  return std::nullopt;
}

}  // namespace

LecturaClaveSistema LeerClaveSistema(const ClaveSistema& sistema) {
  LecturaClaveSistema r;
  struct stat st {};
  if (::lstat(QFile::encodeName(sistema.ruta).constData(), &st) != 0 && errno == ENOENT) {
    return r;
  }
  r.estado = LecturaClaveSistema::kNoValida;
  if (const auto problema = ProblemaFichero(sistema.ruta, sistema.propietario)) {
    r.problema = QStringLiteral(
                     "No se puede confiar en la clave del profesor de este ordenador: %1, y "
                     "cualquiera podría haberla puesto. Hasta que el administrador lo corrija, las "
                     "averías no se abren. Para corregirlo, hay que %2")
                     .arg(problema->que, problema->arreglo);
    return r;
  }
  QFile fichero(sistema.ruta);
  if (!fichero.open(QIODevice::ReadOnly)) {
    r.problema = QStringLiteral(
                     "No se puede leer la clave del profesor de este ordenador, en %1: %2. Todos "
                     "los usuarios tienen que poder leerla: sudo chmod 644 %1")
                     .arg(sistema.ruta, fichero.errorString());
    return r;
  }
  fichero.close();
  QSettings leidos(sistema.ruta, QSettings::IniFormat);
  const std::optional<RegistroClave> registro = LeerRegistroClave(leidos);
  if (leidos.status() != QSettings::NoError || !registro) {
    r.problema = QStringLiteral(
                     "La clave del profesor de este ordenador, en %1, está dañada. El "
                     "administrador tiene que escribirla de nuevo: sudo maqueta --clave-profesor")
                     .arg(sistema.ruta);
    return r;
  }
  r.estado = LecturaClaveSistema::kValida;
  r.registro = *registro;
  return r;
}

bool GuardarClaveSistema(const ClaveSistema& sistema, const QString& clave, QString& error) {
  const QString carpeta = QFileInfo(sistema.ruta).absolutePath();
  const auto kLecturaParaTodos =
      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  const auto kEntradaParaTodos =
      kLecturaParaTodos | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  // Made by hand so that a strict umask does not lock the users out.
  if (!QFileInfo::exists(carpeta) &&
      (!QDir().mkpath(carpeta) || !QFile::setPermissions(carpeta, kEntradaParaTodos))) {
    error = QStringLiteral("No se puede crear la carpeta %1").arg(carpeta);
    return false;
  }
  const RegistroClave r = RegistroNuevo(clave);
  const QString texto =
      QStringLiteral(
          "; La clave del profesor de este ordenador, para las prácticas de averías de\n"
          "; maqueta: solo su resumen, nunca la clave. La escribe el administrador con\n"
          ";   sudo maqueta --clave-profesor\n"
          "[%1]\n"
          "algoritmo=%2\n"
          "iteraciones=%3\n"
          "sal=%4\n"
          "resumen=%5\n")
          .arg(QLatin1String(kGrupoClave), QLatin1String(kAlgoritmoClave))
          .arg(r.iteraciones)
          .arg(QString::fromLatin1(r.sal.toBase64()), QString::fromLatin1(r.resumen.toBase64()));
  const QByteArray bytes = texto.toUtf8();
  // The new file keeps an old one's mode; it is set once it is in place.
  if (const std::optional<io::FalloEscritura> fallo = io::EscribirFichero(
          QFile::encodeName(sistema.ruta).toStdString(),
          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    error = QStringLiteral("No se puede escribir %1: %2")
                .arg(sistema.ruta, QString::fromStdString(fallo->motivo));
    return false;
  }
  if (!QFile::setPermissions(sistema.ruta, kLecturaParaTodos)) {
    error = QStringLiteral("No se pueden poner los permisos de %1 (644)").arg(sistema.ruta);
    return false;
  }
  return true;
}

QString ProblemaClaveNueva(const QString& clave) {
  if (!ClaveCorta(clave)) return {};
  return QStringLiteral("La clave debe tener al menos %1 caracteres").arg(kLargoMinimoClave);
}

bool ClaveCorta(const QString& clave) {
  return Caracteres(clave) < kLargoMinimoClave;
}

bool Coincide(const RegistroClave& registro, const QString& clave) {
  return IgualesEnTiempoConstante(Derivar(clave, registro.sal, registro.iteraciones),
                                  registro.resumen);
}

bool HayClaveProfesor(QSettings& ajustes) {
  ajustes.beginGroup(QLatin1String(kGrupoClave));
  const bool hay = !ajustes.childKeys().isEmpty();
  ajustes.endGroup();
  return hay;
}

bool ClaveProfesorValida(QSettings& ajustes) {
  return LeerRegistroClave(ajustes).has_value();
}

bool GuardarClaveProfesor(QSettings& ajustes, const QString& clave) {
  if (!ajustes.isWritable()) return false;
  const RegistroClave r = RegistroNuevo(clave);
  ajustes.remove(QLatin1String(kGrupoClave));
  ajustes.setValue(ClaveAjuste("algoritmo"), QLatin1String(kAlgoritmoClave));
  ajustes.setValue(ClaveAjuste("iteraciones"), QString::number(r.iteraciones));
  ajustes.setValue(ClaveAjuste("sal"), QString::fromLatin1(r.sal.toBase64()));
  ajustes.setValue(ClaveAjuste("resumen"), QString::fromLatin1(r.resumen.toBase64()));
  ajustes.sync();
  return ajustes.status() == QSettings::NoError;
}

bool ComprobarClaveProfesor(QSettings& ajustes, const QString& clave) {
  const std::optional<RegistroClave> guardada = LeerRegistroClave(ajustes);
  return guardada && Coincide(*guardada, clave);
}

namespace {

// The password typed against the computer's record. One shorter than new
// ones may be still opens, since only the administrator can change it, but
// the teacher is told.
std::optional<QString> PedirClaveDelSistema(const RegistroClave& registro, QWidget* padre) {
  DialogoClave dialogo(DialogoClave::kPedir, padre,
                       QStringLiteral("Escribe la clave del profesor de este ordenador para ver y "
                                      "cambiar las averías."));
  if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
  if (!Coincide(registro, dialogo.Clave())) {
    MostrarError(QStringLiteral("La clave no es correcta"));
    return std::nullopt;
  }
  if (ClaveCorta(dialogo.Clave())) {
    QMessageBox::warning(padre, QStringLiteral("Maqueta"),
                         QStringLiteral("La clave del profesor de este ordenador tiene menos de %1 "
                                        "caracteres y es fácil de adivinar. El administrador "
                                        "debería cambiarla por otra más larga con:\nsudo maqueta "
                                        "--clave-profesor")
                             .arg(kLargoMinimoClave));
  }
  return dialogo.Clave();
}

// The user's own password, chosen on first use; one shorter than new ones
// may be must be changed before going on.
std::optional<QString> PedirClaveDelUsuario(QSettings& ajustes, QWidget* padre) {
  if (!HayClaveProfesor(ajustes)) {
    DialogoClave dialogo(DialogoClave::kPrimera, padre);
    if (dialogo.exec() != QDialog::Accepted || !GuardarConAviso(ajustes, dialogo.Clave())) {
      return std::nullopt;
    }
    return dialogo.Clave();
  }
  if (!ClaveProfesorValida(ajustes)) {
    MostrarError(QStringLiteral("La clave del profesor guardada en %1 está dañada. Para elegir "
                                "otra, borra de ese fichero el grupo [%2]")
                     .arg(ajustes.fileName(), QLatin1String(kGrupoClave)));
    return std::nullopt;
  }
  DialogoClave dialogo(DialogoClave::kPedir, padre);
  if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
  if (!ComprobarClaveProfesor(ajustes, dialogo.Clave())) {
    MostrarError(QStringLiteral("La clave no es correcta"));
    return std::nullopt;
  }
  if (!ClaveCorta(dialogo.Clave())) return dialogo.Clave();
  DialogoClave cambio(
      DialogoClave::kCambiar, padre,
      QStringLiteral("La clave del profesor tiene menos de %1 caracteres y es fácil de adivinar. "
                     "Para seguir, elige otra más larga y escríbela dos veces.")
          .arg(kLargoMinimoClave));
  if (cambio.exec() != QDialog::Accepted || !GuardarConAviso(ajustes, cambio.Clave())) {
    return std::nullopt;
  }
  return cambio.Clave();
}

}  // namespace

bool PedirClaveProfesor(QSettings& ajustes, QWidget* padre, QString* tecleada,
                        const ClaveSistema& sistema) {
  const LecturaClaveSistema delSistema = LeerClaveSistema(sistema);
  std::optional<QString> clave;
  switch (delSistema.estado) {
    case LecturaClaveSistema::kNoValida:
      MostrarError(delSistema.problema);
      return false;
    case LecturaClaveSistema::kValida:
      clave = PedirClaveDelSistema(delSistema.registro, padre);
      break;
    case LecturaClaveSistema::kNoHay:
      clave = PedirClaveDelUsuario(ajustes, padre);
      break;
  }
  if (!clave) return false;
  if (tecleada != nullptr) *tecleada = *clave;
  return true;
}

bool CambiarClaveProfesor(QSettings& ajustes, QWidget* padre, QString* nueva) {
  DialogoClave dialogo(DialogoClave::kCambiar, padre);
  if (dialogo.exec() != QDialog::Accepted || !GuardarConAviso(ajustes, dialogo.Clave())) {
    return false;
  }
  if (nueva != nullptr) *nueva = dialogo.Clave();
  return true;
}

std::optional<QString> PedirClavePractica(const QString& nombre, QWidget* padre) {
  DialogoClave dialogo(DialogoClave::kPedir, padre,
                       QStringLiteral("La práctica de averías «%1» está sellada. Escribe la clave "
                                      "del profesor con la que se selló.")
                           .arg(nombre));
  if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
  return dialogo.Clave();
}

DialogoClave::DialogoClave(Modo modo, QWidget* padre, const QString& explicacion)
    : QDialog(padre), ui_(std::make_unique<Ui::DialogoClave>()), modo_(modo) {
  ui_->setupUi(this);
  Explicacion = ui_->Explicacion;
  Campo1 = ui_->Campo1;
  BotonAceptar = ui_->BotonAceptar;
  BotonCancelar = ui_->BotonCancelar;
  const QString minimo = QString::number(kLargoMinimoClave);
  const QString propia =
      modo == kPedir ? QStringLiteral(
                           "Escribe la clave del profesor para ver y cambiar las "
                           "averías.")
      : modo == kPrimera ? QStringLiteral(
                               "Todavía no hay clave del profesor. Elige una, de al menos %1 "
                               "caracteres, y escríbela dos veces. Se pedirá cada vez que se abran "
                               "las averías.")
                               .arg(minimo)
                         : QStringLiteral(
                               "Escribe dos veces la clave nueva del profesor, de al menos %1 "
                               "caracteres.")
                               .arg(minimo);
  Explicacion->setText(explicacion.isEmpty() ? propia : explicacion);
  if (modo == kPedir) {
    // One field: the password, without repeating it.
    ui_->Rotulo1->setText(QStringLiteral("Clave:"));
    ui_->Campos->removeRow(1);
  } else {
    Campo2 = ui_->Campo2;
  }

  connect(BotonAceptar, &QPushButton::clicked, this,
          [this] { EjecutarManejador([this] { AceptarClick(); }); });
  connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

DialogoClave::~DialogoClave() = default;

QString DialogoClave::Clave() const {
  return Campo1->text();
}

void DialogoClave::AceptarClick() {
  if (modo_ == kPedir) {
    accept();
    return;
  }
  QString problema = ProblemaClaveNueva(Campo1->text());
  if (problema.isEmpty() && Campo1->text() != Campo2->text()) {
    problema = QStringLiteral("Las dos claves no son iguales; escríbelas otra vez");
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
