// Sealed scenario files: the text of a fault practice encrypted with the
// teacher's password, so that the file on a student's PC tells nothing of
// its faults. Two lines:
//
//   MAQUETA-SELLADO 1
//   base64 of: salt (16 bytes) | nonce (24 bytes) | sealed text and its tag
//
// The text is padded to whole blocks of 4 KiB first, so that the size does
// not tell how many faults there are.
// The key is Argon2id (libsodium's crypto_pwhash) of the password and the
// salt, at the fixed cost of version 1; the text is sealed with
// XChaCha20-Poly1305, with the first line as associated data, so that a
// change anywhere in the file, or a wrong password, opens nothing.
//
// Bytes in, bytes out: the caller reads and writes the file. Here rather
// than in the window, so that the command line opens them too.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace enlace {

inline constexpr char kCabeceraSellado[] = "MAQUETA-SELLADO 1";

// Whether `contenido` is meant as a sealed file, of this version or
// another one: it begins with "MAQUETA-SELLADO ".
bool EsSellado(const QByteArray& contenido);

// Why `sellado` cannot be opened whatever the password (another version,
// cut short, not base64), in Spanish, to follow a file's name; empty when
// it is well formed. Quick: no key is derived.
QString ProblemaForma(const QByteArray& sellado);

// The sealed file of `texto`, a fresh salt and nonce each time. The
// password is taken in Unicode's composed form, as the password record
// does. Throws std::runtime_error when libsodium cannot start or the memory
// for the key is not there.
QByteArray Sellar(const QByteArray& texto, const QString& clave);

// The text sealed in `sellado`; nothing when it cannot be opened, and why
// (in Spanish, to follow a file's name) in `problema`. A wrong password and
// a changed file are the same to the cipher, and are told as one.
std::optional<QByteArray> AbrirSellado(const QByteArray& sellado, const QString& clave,
                                       QString* problema = nullptr);

}  // namespace enlace
