// The teacher's password, which guards the fault dialog. There is no
// built-in password: the first time, the teacher chooses one. Only a salted
// slow hash of it is kept, in the user's settings:
//
//   [clave-profesor]
//   algoritmo   = pbkdf2-sha256
//   iteraciones = 200000
//   sal         = 16 random bytes, base64
//   resumen     = the 32-byte PBKDF2-HMAC-SHA256 key, base64
//
// The settings are passed in, so that tests use a file of their own.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

namespace ui {

constexpr char kGrupoClave[] = "clave-profesor";
constexpr char kAlgoritmoClave[] = "pbkdf2-sha256";
// A password shorter than this is refused when it is chosen.
constexpr int kLargoMinimoClave = 4;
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

// Asks the teacher for the password, modally. Without a record the teacher
// chooses one (typed twice) and it is stored; with one it must match. A
// wrong password, a damaged record or settings that cannot be written give
// a Spanish message in the error box. True when the teacher may go on.
bool PedirClaveProfesor(QSettings& ajustes, QWidget* padre);
// Asks for a new password twice and stores it; true when it was changed.
bool CambiarClaveProfesor(QSettings& ajustes, QWidget* padre);

// The password dialog: one field to type the password, or two to choose
// a new one. A new one is accepted only when long enough and typed the same
// twice; otherwise the error box says why and the dialog stays open.
class DialogoClave : public QDialog {
  Q_OBJECT
 public:
  enum Modo { kPedir, kPrimera, kCambiar };
  DialogoClave(Modo modo, QWidget* padre = nullptr);

  QString Clave() const;
  Modo ModoDialogo() const { return modo_; }

  QLabel* Explicacion = nullptr;
  QLineEdit* Campo1 = nullptr;
  QLineEdit* Campo2 = nullptr;  // null when asking for the password
  QPushButton* BotonAceptar = nullptr;
  QPushButton* BotonCancelar = nullptr;

 private:
  void AceptarClick();

  Modo modo_;
};

}  // namespace ui
