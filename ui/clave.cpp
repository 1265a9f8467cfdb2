#include "ui/clave.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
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

// The hash as stored: QSettings reads a value with commas as a list.
QByteArray Resumen(const QVariant& valor) {
  const QString texto = valor.metaType().id() == QMetaType::QStringList
                            ? valor.toStringList().join(QLatin1Char(','))
                            : valor.toString();
  return texto.toLatin1();
}

std::optional<RegistroClave> LeerRegistroClave(QSettings& ajustes) {
  if (ajustes.value(ClaveAjuste("algoritmo")).toString() != QLatin1String(kAlgoritmoClave)) {
    return std::nullopt;
  }
  const QByteArray resumen = Resumen(ajustes.value(ClaveAjuste("resumen")));
  if (!enlace::ResumenValido(resumen)) return std::nullopt;
  return RegistroClave{resumen};
}

bool Anterior(QSettings& ajustes) {
  return ajustes.value(ClaveAjuste("algoritmo")).toString() == QLatin1String(kAlgoritmoAnterior);
}

int Caracteres(const QString& texto) {
  return static_cast<int>(texto.toUcs4().size());
}

// Stores the password and says so when it could not.
bool GuardarConAviso(QSettings& ajustes, enlace::Secreto clave) {
  if (GuardarClaveProfesor(ajustes, clave)) return true;
  MostrarError(QStringLiteral("No se ha podido guardar la clave del profesor en %1")
                   .arg(ajustes.fileName()));
  return false;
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
  if (leidos.status() == QSettings::NoError && Anterior(leidos)) {
    r.problema = QStringLiteral(
                     "La clave del profesor de este ordenador, en %1, es de una versión anterior "
                     "de maqueta, que la guardaba de una forma más fácil de adivinar. El "
                     "administrador tiene que escribirla de nuevo, de al menos %2 caracteres: "
                     "sudo maqueta --clave-profesor")
                     .arg(sistema.ruta)
                     .arg(kLargoMinimoClave);
    return r;
  }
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
  QString copia = clave;
  const QByteArray resumen = enlace::ResumenClave(enlace::Secreto::DeTexto(copia));
  if (resumen.isEmpty()) {
    error = QStringLiteral("No hay memoria para calcular el resumen de la clave");
    return false;
  }
  const QString texto =
      QStringLiteral(
          "; La clave del profesor de este ordenador, para las prácticas de averías de\n"
          "; maqueta: solo su resumen, nunca la clave. La escribe el administrador con\n"
          ";   sudo maqueta --clave-profesor\n"
          "[%1]\n"
          "algoritmo=%2\n"
          "resumen=\"%3\"\n")
          .arg(QLatin1String(kGrupoClave), QLatin1String(kAlgoritmoClave),
               QString::fromLatin1(resumen));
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

bool Coincide(const RegistroClave& registro, const enlace::Secreto& clave) {
  return enlace::CoincideResumen(registro.resumen, clave);
}

bool Coincide(const RegistroClave& registro, QString clave) {
  return Coincide(registro, enlace::Secreto::DeTexto(clave));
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

bool GuardarClaveProfesor(QSettings& ajustes, const enlace::Secreto& clave) {
  if (!ajustes.isWritable()) return false;
  const QByteArray resumen = enlace::ResumenClave(clave);
  if (resumen.isEmpty()) return false;
  ajustes.remove(QLatin1String(kGrupoClave));
  ajustes.setValue(ClaveAjuste("algoritmo"), QLatin1String(kAlgoritmoClave));
  ajustes.setValue(ClaveAjuste("resumen"), QString::fromLatin1(resumen));
  ajustes.sync();
  return ajustes.status() == QSettings::NoError;
}

bool GuardarClaveProfesor(QSettings& ajustes, QString clave) {
  return GuardarClaveProfesor(ajustes, enlace::Secreto::DeTexto(clave));
}

bool ComprobarClaveProfesor(QSettings& ajustes, QString clave) {
  const std::optional<RegistroClave> guardada = LeerRegistroClave(ajustes);
  return guardada && Coincide(*guardada, enlace::Secreto::DeTexto(clave));
}

namespace {

// The password typed against the computer's record.
bool PedirClaveDelSistema(const RegistroClave& registro, QWidget* padre) {
  DialogoClave dialogo(DialogoClave::kPedir, padre,
                       QStringLiteral("Escribe la clave del profesor de este ordenador para ver y "
                                      "cambiar las averías."));
  if (dialogo.exec() != QDialog::Accepted) return false;
  if (!Coincide(registro, dialogo.TomarClave())) {
    MostrarError(QStringLiteral("La clave no es correcta"));
    return false;
  }
  return true;
}

// The user's own password, chosen on first use.
bool PedirClaveDelUsuario(QSettings& ajustes, QWidget* padre) {
  if (!HayClaveProfesor(ajustes)) {
    DialogoClave dialogo(DialogoClave::kPrimera, padre);
    return dialogo.exec() == QDialog::Accepted && GuardarConAviso(ajustes, dialogo.TomarClave());
  }
  if (Anterior(ajustes)) {
    MostrarError(QStringLiteral("La clave del profesor guardada en %1 es de una versión anterior "
                                "de maqueta, que la guardaba de una forma más fácil de adivinar. "
                                "Para elegir otra, de al menos %2 caracteres, borra de ese "
                                "fichero el grupo [%3]")
                     .arg(ajustes.fileName())
                     .arg(kLargoMinimoClave)
                     .arg(QLatin1String(kGrupoClave)));
    return false;
  }
  if (!ClaveProfesorValida(ajustes)) {
    MostrarError(QStringLiteral("La clave del profesor guardada en %1 está dañada. Para elegir "
                                "otra, borra de ese fichero el grupo [%2]")
                     .arg(ajustes.fileName(), QLatin1String(kGrupoClave)));
    return false;
  }
  DialogoClave dialogo(DialogoClave::kPedir, padre);
  if (dialogo.exec() != QDialog::Accepted) return false;
  const std::optional<RegistroClave> guardada = LeerRegistroClave(ajustes);
  if (!guardada || !Coincide(*guardada, dialogo.TomarClave())) {
    MostrarError(QStringLiteral("La clave no es correcta"));
    return false;
  }
  return true;
}

}  // namespace

bool PedirClaveProfesor(QSettings& ajustes, QWidget* padre, const ClaveSistema& sistema) {
  const LecturaClaveSistema delSistema = LeerClaveSistema(sistema);
  switch (delSistema.estado) {
    case LecturaClaveSistema::kNoValida:
      MostrarError(delSistema.problema);
      return false;
    case LecturaClaveSistema::kValida:
      return PedirClaveDelSistema(delSistema.registro, padre);
    case LecturaClaveSistema::kNoHay:
      break;
  }
  return PedirClaveDelUsuario(ajustes, padre);
}

bool CambiarClaveProfesor(QSettings& ajustes, QWidget* padre) {
  DialogoClave dialogo(DialogoClave::kCambiar, padre);
  return dialogo.exec() == QDialog::Accepted && GuardarConAviso(ajustes, dialogo.TomarClave());
}

std::optional<enlace::Secreto> PedirCodigoExamen(const QString& nombre, QWidget* padre,
                                                 const QString& explicacion) {
  DialogoClave dialogo(
      DialogoClave::kCodigo, padre,
      !explicacion.isEmpty()
          ? explicacion
          : QStringLiteral("«%1» es un examen sellado. Escribe su código de examen, el que se "
                           "dio al profesor al sellarlo.")
                .arg(nombre));
  if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
  return dialogo.TomarClave();
}

DialogoClave::DialogoClave(Modo modo, QWidget* padre, const QString& explicacion)
    : QDialog(padre), ui_(std::make_unique<Ui::DialogoClave>()), modo_(modo) {
  // Before anything is typed: no other process of the user reads it.
  enlace::ProtegerProceso();
  ui_->setupUi(this);
  Explicacion = ui_->Explicacion;
  Campo1 = ui_->Campo1;
  BotonAceptar = ui_->BotonAceptar;
  BotonCancelar = ui_->BotonCancelar;
  const QString minimo = QString::number(kLargoMinimoClave);
  const QString propia =
      modo == kCodigo  ? QStringLiteral("Escribe el código del examen sellado.")
      : modo == kPedir ? QStringLiteral(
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
  if (modo == kPedir || modo == kCodigo) {
    // One field: the password or the code, without repeating it.
    ui_->Rotulo1->setText(modo == kCodigo ? QStringLiteral("Código:") : QStringLiteral("Clave:"));
    ui_->Campos->removeRow(1);
  } else {
    Campo2 = ui_->Campo2;
  }

  connect(BotonAceptar, &QPushButton::clicked, this,
          [this] { EjecutarManejador([this] { AceptarClick(); }); });
  connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

DialogoClave::~DialogoClave() = default;

enlace::Secreto DialogoClave::TomarClave() {
  QString texto = Campo1->text();
  // setText, unlike clear, also drops the field's undo history; the text
  // then shares its characters with nobody, and is wiped.
  Campo1->setText(QString());
  if (Campo2 != nullptr) Campo2->setText(QString());
  return modo_ == kCodigo ? enlace::CodigoTecleado(texto) : enlace::Secreto::DeTexto(texto);
}

void DialogoClave::AceptarClick() {
  if (modo_ == kPedir || modo_ == kCodigo) {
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
