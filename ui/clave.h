// The teacher's password, which guards the fault dialog. Only a slow
// salted hash of it is kept (libsodium's crypto_pwhash_str: Argon2id, its
// salt and cost in the string):
//
//   [clave-profesor]
//   algoritmo = argon2id
//   resumen   = $argon2id$v=19$m=65536,t=3,p=1$<salt>$<hash>
//
// Two places may hold it. The computer's own, for exam rooms, is that group
// in a file the administrator writes (sudo maqueta --clave-profesor); while
// it exists it is the only password, and a file that root alone could not
// have written is refused. Otherwise each user has one in their settings,
// chosen on first use. It is never what opens a sealed exam: each has a
// code of its own (link/sellado.h).
//
// The settings and the computer's file are passed in, so that tests use
// files of their own.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

#include "link/sellado.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

namespace Ui {
class DialogoClave;
}

namespace ui {

constexpr char kGrupoClave[] = "clave-profesor";
constexpr char kAlgoritmoClave[] = "argon2id";
// What earlier versions kept (PBKDF2-HMAC-SHA256), now refused: told apart
// from a damaged record only to say so.
constexpr char kAlgoritmoAnterior[] = "pbkdf2-sha256";
// A password shorter than this is refused when it is chosen: the hash of
// the computer's password is readable by every user, and a passphrase of
// 12 characters or more stays out of reach of trying them all.
constexpr int kLargoMinimoClave = 12;

// The computer's own password file, and who may own it and its folders
// besides root (only tests name another user).
constexpr char kRutaClaveSistema[] = "/etc/maqueta/clave-profesor";
struct ClaveSistema {
  QString ruta = QString::fromLatin1(kRutaClaveSistema);
  uid_t propietario = 0;
};

// A password record: the crypto_pwhash_str string.
struct RegistroClave {
  QByteArray resumen;
};

// What the computer's password file gives.
struct LecturaClaveSistema {
  enum Estado { kNoHay, kValida, kNoValida };
  Estado estado = kNoHay;
  RegistroClave registro;  // kValida
  // kNoValida: why, and what the administrator must do, in Spanish.
  QString problema;
};

// Reads the computer's password file. It is valid only when it and every
// folder above it belong to root (or to `propietario`), no one else may
// write to them (a folder may also be sticky, as /tmp), and it holds a
// valid record. A file that does not exist is kNoHay.
LecturaClaveSistema LeerClaveSistema(const ClaveSistema& sistema);
// Writes the computer's password file with the hash of `clave`: readable
// by all, writable by its owner alone (0644), and its folder made if
// missing (0755). False, with the reason in `error`, when it cannot.
bool GuardarClaveSistema(const ClaveSistema& sistema, const QString& clave, QString& error);

// Why `clave` cannot be a new password (too short), in Spanish; empty
// when it can.
QString ProblemaClaveNueva(const QString& clave);
// Whether `clave` is too short for a new password.
bool ClaveCorta(const QString& clave);
// Whether `clave` is the password of `registro`.
bool Coincide(const RegistroClave& registro, const enlace::Secreto& clave);
bool Coincide(const RegistroClave& registro, QString clave);

// Whether a password record exists, valid or not. When it does not, the
// next access chooses the password.
bool HayClaveProfesor(QSettings& ajustes);
// Whether the record is complete and within the accepted parameters.
bool ClaveProfesorValida(QSettings& ajustes);
// Stores the hash of `clave` with a fresh salt, replacing any previous
// record. False, with nothing stored, when the settings cannot be written.
bool GuardarClaveProfesor(QSettings& ajustes, const enlace::Secreto& clave);
bool GuardarClaveProfesor(QSettings& ajustes, QString clave);
// Whether `clave` is the stored password; false without a valid record.
bool ComprobarClaveProfesor(QSettings& ajustes, QString clave);

// Asks the teacher for the password, modally. With the computer's password
// it must match that one, and nothing is asked of the user's settings. A
// computer's file that cannot be trusted, is damaged or is of an earlier
// version opens nothing. Else it is the user's: without a record the
// teacher chooses one (typed twice) and it is stored; with one it must
// match. A wrong password, a damaged record or settings that cannot be
// written give a Spanish message in the error box. True when the teacher
// may go on. The password is wiped once checked: nothing else needs it.
bool PedirClaveProfesor(QSettings& ajustes, QWidget* padre, const ClaveSistema& sistema = {});
// Asks for a new password twice and stores it; true when it was changed.
bool CambiarClaveProfesor(QSettings& ajustes, QWidget* padre);
// Asks for the exam code of the sealed exam in the file `nombre`, with
// `explicacion` in place of the usual text when given; nothing when the
// teacher cancels.
std::optional<enlace::Secreto> PedirCodigoExamen(const QString& nombre, QWidget* padre,
                                                 const QString& explicacion = {});

// The password dialog: one field to type the password, or two to choose
// a new one. A new one is accepted only when long enough and typed the same
// twice; otherwise the error box says why and the dialog stays open.
class DialogoClave : public QDialog {
  Q_OBJECT
 public:
  // kCodigo asks for an exam code, in one field.
  enum Modo { kPedir, kPrimera, kCambiar, kCodigo };
  // `explicacion` replaces the mode's own text when given. The process is
  // made non-dumpable here, before anything is typed (link/sellado.h).
  DialogoClave(Modo modo, QWidget* padre = nullptr, const QString& explicacion = {});
  ~DialogoClave() override;

  // What was typed in the first field, taken out of it: the fields are
  // emptied (with their undo history) and the text's characters wiped.
  enlace::Secreto TomarClave();
  Modo ModoDialogo() const { return modo_; }

  QLabel* Explicacion = nullptr;
  QLineEdit* Campo1 = nullptr;
  QLineEdit* Campo2 = nullptr;  // null when asking for the password
  QPushButton* BotonAceptar = nullptr;
  QPushButton* BotonCancelar = nullptr;

 private:
  void AceptarClick();

  std::unique_ptr<Ui::DialogoClave> ui_;
  Modo modo_;
};

}  // namespace ui
