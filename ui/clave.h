// The teacher's password, which guards the fault dialog and seals
// practices. Only a salted slow hash of it is kept:
//
//   [clave-profesor]
//   algoritmo   = pbkdf2-sha256
//   iteraciones = 200000
//   sal         = 16 random bytes, base64
//   resumen     = the 32-byte PBKDF2-HMAC-SHA256 key, base64
//
// Two places may hold it. The computer's own, for exam rooms, is that group
// in a file the administrator writes (sudo maqueta --clave-profesor); while
// it exists it is the only password, and a file that root alone could not
// have written is refused. Otherwise each user has one in their settings,
// chosen on first use.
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

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

namespace Ui {
class DialogoClave;
}

namespace ui {

constexpr char kGrupoClave[] = "clave-profesor";
constexpr char kAlgoritmoClave[] = "pbkdf2-sha256";
// A password shorter than this is refused when it is chosen, and one kept
// from before this rule must be changed when it is next typed: the hash of
// the computer's password is readable by every user, and a short password
// is found from it by trying them all.
constexpr int kLargoMinimoClave = 8;
// PBKDF2 rounds for a new password: twice the least accepted, about a
// quarter of a second on an idle school PC, which the teacher waits once
// per access.
constexpr int kIteracionesClave = 200000;
// A stored record is trusted only within these rounds: fewer would be a
// weakened record, more would freeze the window while it is checked.
constexpr int kIteracionesMinimas = 100000;
constexpr int kIteracionesMaximas = 5000000;
constexpr int kLargoSal = 16;
constexpr int kLargoResumen = 32;

// The computer's own password file, and who may own it and its folders
// besides root (only tests name another user).
constexpr char kRutaClaveSistema[] = "/etc/maqueta/clave-profesor";
struct ClaveSistema {
  QString ruta = QString::fromLatin1(kRutaClaveSistema);
  uid_t propietario = 0;
};

// A password record: its rounds, salt and hash.
struct RegistroClave {
  int iteraciones = 0;
  QByteArray sal;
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
// Whether `clave` is the password of `registro`, compared in constant time.
bool Coincide(const RegistroClave& registro, const QString& clave);

// Whether a password record exists, valid or not. When it does not, the
// next access chooses the password.
bool HayClaveProfesor(QSettings& ajustes);
// Whether the record is complete and within the accepted parameters.
bool ClaveProfesorValida(QSettings& ajustes);
// Stores the hash of `clave` with a fresh salt, replacing any previous
// record. False, with nothing stored, when the settings cannot be written.
bool GuardarClaveProfesor(QSettings& ajustes, const QString& clave);
// Whether `clave` is the stored password; false without a valid record. The
// hashes are compared in constant time.
bool ComprobarClaveProfesor(QSettings& ajustes, const QString& clave);

// Asks the teacher for the password, modally. With the computer's password
// it must match that one, and nothing is asked of the user's settings. A
// computer's file that cannot be trusted or is damaged opens nothing. Else
// it is the user's: without a record the teacher chooses one (typed twice)
// and it is stored; with one it must match, and a short one from before
// must then be changed to go on. A wrong password, a damaged record or
// settings that cannot be written give a Spanish message in the error box.
// True when the teacher may go on; `tecleada`, when given, then holds the
// password, to seal and open practices with.
bool PedirClaveProfesor(QSettings& ajustes, QWidget* padre, QString* tecleada = nullptr,
                        const ClaveSistema& sistema = {});
// Asks for a new password twice and stores it; true when it was changed.
bool CambiarClaveProfesor(QSettings& ajustes, QWidget* padre, QString* nueva = nullptr);
// Asks for the password a sealed practice, the file `nombre`, was sealed
// with; nothing when the teacher cancels.
std::optional<QString> PedirClavePractica(const QString& nombre, QWidget* padre);

// The password dialog: one field to type the password, or two to choose
// a new one. A new one is accepted only when long enough and typed the same
// twice; otherwise the error box says why and the dialog stays open.
class DialogoClave : public QDialog {
  Q_OBJECT
 public:
  enum Modo { kPedir, kPrimera, kCambiar };
  // `explicacion` replaces the mode's own text when given.
  DialogoClave(Modo modo, QWidget* padre = nullptr, const QString& explicacion = {});
  ~DialogoClave() override;

  QString Clave() const;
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
