// Sealed exams: the text of a fault practice encrypted with an exam code
// of its own, so that the file on a student's PC tells nothing of its
// faults, and a code typed there opens that exam and no other. Two lines:
//
//   MAQUETA-SELLADO 2
//   base64 of: salt (16 bytes) | nonce (24 bytes) | sealed text and its tag
//
// The text is padded to whole blocks of 4 KiB first, so that the size does
// not tell how many faults there are.
// The key is Argon2id (libsodium's crypto_pwhash) of the code and the
// salt, at the fixed cost of the version; the text is sealed with
// XChaCha20-Poly1305, with the first line as associated data, so that a
// change anywhere in the file, or a wrong code, opens nothing.
// Version 1 sealed with the teacher's own password, which then had to be
// typed at the student's PC: it is refused, with a message to seal again.
//
// Also here: the memory that secrets live in, the process guard that keeps
// other processes of the same user out of it, and the teacher's password
// record (Argon2id, libsodium's crypto_pwhash_str).
//
// Bytes in, bytes out: the caller reads and writes the file. Here rather
// than in the window, so that the command line opens them too.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace enlace {

inline constexpr char kCabeceraSellado[] = "MAQUETA-SELLADO 2";

// Makes the process non-dumpable and its core limit 0, before a secret
// enters it: no core file, and no other process of the same user reads its
// memory (/proc/PID/mem) or traces it. Once set, it stays for the life of
// the process. False when the system refuses.
bool ProtegerProceso();

// Bytes in libsodium's guarded memory (locked out of swap and core files,
// with guard pages around it), wiped when they go. Move only.
class Secreto {
 public:
  Secreto() = default;
  explicit Secreto(std::size_t largo);
  Secreto(const char* datos, std::size_t largo);
  ~Secreto();
  Secreto(Secreto&& otro) noexcept;
  Secreto& operator=(Secreto&& otro) noexcept;
  Secreto(const Secreto&) = delete;
  Secreto& operator=(const Secreto&) = delete;

  // The UTF-8 of `texto` in Unicode's composed form; then wipes `texto`'s
  // own characters when no other string shares them, and empties it.
  static Secreto DeTexto(QString& texto);

  char* Datos() { return datos_; }
  const char* Datos() const { return datos_; }
  std::size_t Largo() const { return largo_; }
  bool Vacio() const { return largo_ == 0; }
  std::string_view Vista() const { return {datos_, largo_}; }
  void Acortar(std::size_t largo);
  bool operator==(const Secreto& otro) const;

 private:
  char* datos_ = nullptr;
  std::size_t largo_ = 0;
};

// Overwrites the characters of `texto` with zeros where no other string
// shares them, and empties it, keeping its buffer.
void Borrar(QString& texto);
void Borrar(QByteArray& texto);
void Borrar(std::string& texto);

// A new exam code: 16 characters in groups of 4, such as "K7WP-3MHD-Q9XA-
// T2RB", drawn from letters and digits that cannot be taken for one another
// (no 0, O, 1, I or L): about 79 bits, beyond any guessing.
QString NuevoCodigoExamen();
// The exam code as typed: spaces and dashes dropped, letters in capitals,
// so that "k7wp 3mhd…" opens as "K7WP-3MHD-…". Wipes `tecleado`.
Secreto CodigoTecleado(QString& tecleado);
Secreto CodigoTecleado(QString&& tecleado);

// Whether `contenido` is meant as a sealed file, of this version or
// another one: it begins with "MAQUETA-SELLADO ".
bool EsSellado(const QByteArray& contenido);

// Why `sellado` cannot be opened whatever the code (another version, cut
// short, not base64), in Spanish, to follow a file's name; empty when it is
// well formed. Quick: no key is derived.
QString ProblemaForma(const QByteArray& sellado);

// The sealed file of `texto` under `codigo` (CodigoTecleado), a fresh salt
// and nonce each time. Throws std::runtime_error when libsodium cannot start
// or the memory for the key is not there.
QByteArray Sellar(std::string_view texto, const Secreto& codigo);

// The text sealed in `sellado`, in guarded memory; nothing when it cannot
// be opened, and why (in Spanish, to follow a file's name) in `problema`.
// A wrong code and a changed file are the same to the cipher, and are told
// as one.
std::optional<Secreto> AbrirSellado(const QByteArray& sellado, const Secreto& codigo,
                                    QString* problema = nullptr);

// The teacher's password record: libsodium's crypto_pwhash_str of the
// password (Argon2id, its salt and cost in the string), at the cost below.
inline constexpr char kAlgoritmoResumen[] = "argon2id";
inline constexpr unsigned long long kPasadasResumen = 3;
inline constexpr std::size_t kMemoriaResumen = 64u * 1024 * 1024;
// The record of `clave`; empty when there is no memory to compute it.
QByteArray ResumenClave(const Secreto& clave);
// Whether `resumen` is a record of this program's algorithm and cost: one
// with another cost (made weaker, or made to freeze the window) is not.
bool ResumenValido(const QByteArray& resumen);
// Whether `clave` is the password of the record `resumen` (valid).
bool CoincideResumen(const QByteArray& resumen, const Secreto& clave);

}  // namespace enlace
