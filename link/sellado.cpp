#include "link/sellado.h"

#include <sodium.h>

#include <stdexcept>

namespace enlace {

namespace {

constexpr char kPrefijo[] = "MAQUETA-SELLADO ";

// The cost of version 1's key, fixed by the version: 3 passes over 64 MiB,
// a fraction of a second on a school PC, and each guess of an attacker who
// holds the file costs the same.
constexpr unsigned long long kPasadas = 3;
constexpr std::size_t kMemoria = 64u * 1024 * 1024;

// The text is padded (ISO/IEC 7816-4) to a whole number of blocks before
// it is sealed, so that the file's size does not tell how many faults it
// holds: every practice a teacher writes fits one block.
constexpr std::size_t kBloque = 4096;

constexpr std::size_t kLargoSal = crypto_pwhash_SALTBYTES;
constexpr std::size_t kLargoNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kLargoEtiqueta = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kLargoClave = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

static_assert(kLargoSal == 16 && kLargoNonce == 24 && kLargoEtiqueta == 16);

void Iniciar() {
  if (sodium_init() < 0) throw std::runtime_error("No se ha podido iniciar libsodium");
}

const unsigned char* Bytes(const QByteArray& b) {
  return reinterpret_cast<const unsigned char*>(b.constData());
}

// The key of `clave` and `sal`, wiped when it goes.
class Clave {
 public:
  Clave(const QString& clave, const unsigned char* sal) {
    QByteArray texto = clave.normalized(QString::NormalizationForm_C).toUtf8();
    const int r = crypto_pwhash(clave_, sizeof clave_, texto.constData(),
                                static_cast<unsigned long long>(texto.size()), sal, kPasadas,
                                kMemoria, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(texto.data(), static_cast<std::size_t>(texto.size()));
    if (r != 0) {
      throw std::runtime_error("No hay memoria para derivar la clave del fichero sellado");
    }
  }
  ~Clave() { sodium_memzero(clave_, sizeof clave_); }
  Clave(const Clave&) = delete;
  Clave& operator=(const Clave&) = delete;
  const unsigned char* Datos() const { return clave_; }

 private:
  unsigned char clave_[kLargoClave];
};

}  // namespace

bool EsSellado(const QByteArray& contenido) {
  return contenido.startsWith(kPrefijo);
}

QByteArray Sellar(const QByteArray& texto, const QString& clave) {
  Iniciar();
  const QByteArray cabecera(kCabeceraSellado);
  const auto largoTexto = static_cast<std::size_t>(texto.size());
  QByteArray relleno = texto;
  relleno.resize(static_cast<qsizetype>((largoTexto / kBloque + 1) * kBloque));
  std::size_t largoRelleno = 0;
  sodium_pad(&largoRelleno, reinterpret_cast<unsigned char*>(relleno.data()), largoTexto, kBloque,
             static_cast<std::size_t>(relleno.size()));
  QByteArray cuerpo(static_cast<qsizetype>(kLargoSal + kLargoNonce + kLargoEtiqueta + largoRelleno),
                    '\0');
  auto* sal = reinterpret_cast<unsigned char*>(cuerpo.data());
  unsigned char* nonce = sal + kLargoSal;
  unsigned char* cifrado = nonce + kLargoNonce;
  randombytes_buf(sal, kLargoSal);
  randombytes_buf(nonce, kLargoNonce);
  const Clave llave(clave, sal);
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      cifrado, nullptr, Bytes(relleno), static_cast<unsigned long long>(largoRelleno),
      Bytes(cabecera), static_cast<unsigned long long>(cabecera.size()), nullptr, nonce,
      llave.Datos());
  return cabecera + '\n' + cuerpo.toBase64() + '\n';
}

namespace {

// The header line and the decoded body of a well-formed sealed file, or why
// it is not one.
struct Partes {
  QByteArray cabecera;
  QByteArray cuerpo;
  const char* problema = nullptr;
};

Partes Separar(const QByteArray& sellado) {
  Partes p;
  const qsizetype fin = sellado.indexOf('\n');
  p.cabecera = sellado.left(fin).trimmed();
  if (!EsSellado(p.cabecera)) {
    p.problema = "no es un fichero sellado de maqueta";
    return p;
  }
  if (p.cabecera != kCabeceraSellado) {
    p.problema = "está sellado con otra versión de maqueta, que este programa no sabe abrir";
    return p;
  }
  const auto cuerpo =
      QByteArray::fromBase64Encoding(fin < 0 ? QByteArray() : sellado.mid(fin + 1).trimmed(),
                                     QByteArray::AbortOnBase64DecodingErrors);
  if (!cuerpo ||
      static_cast<std::size_t>(cuerpo.decoded.size()) < kLargoSal + kLargoNonce + kLargoEtiqueta) {
    p.problema = "el fichero sellado está cortado o se ha modificado";
    return p;
  }
  p.cuerpo = cuerpo.decoded;
  return p;
}

}  // namespace

QString ProblemaForma(const QByteArray& sellado) {
  const Partes p = Separar(sellado);
  return p.problema == nullptr ? QString() : QString::fromUtf8(p.problema);
}

std::optional<QByteArray> AbrirSellado(const QByteArray& sellado, const QString& clave,
                                       QString* problema) {
  const auto fallo = [problema](const char* por) -> std::optional<QByteArray> {
    if (problema != nullptr) *problema = QString::fromUtf8(por);
    return std::nullopt;
  };
  const Partes partes = Separar(sellado);
  if (partes.problema != nullptr) return fallo(partes.problema);
  Iniciar();
  const unsigned char* sal = Bytes(partes.cuerpo);
  const unsigned char* nonce = sal + kLargoSal;
  const unsigned char* cifrado = nonce + kLargoNonce;
  const auto largoCifrado =
      static_cast<unsigned long long>(partes.cuerpo.size()) - kLargoSal - kLargoNonce;
  QByteArray texto(static_cast<qsizetype>(largoCifrado - kLargoEtiqueta), '\0');
  const Clave llave(clave, sal);
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(texto.data()), nullptr, nullptr, cifrado, largoCifrado,
          Bytes(partes.cabecera), static_cast<unsigned long long>(partes.cabecera.size()), nonce,
          llave.Datos()) != 0) {
    return fallo("la clave no es correcta, o el fichero sellado se ha modificado");
  }
  std::size_t largoTexto = 0;
  if (sodium_unpad(&largoTexto, reinterpret_cast<const unsigned char*>(texto.constData()),
                   static_cast<std::size_t>(texto.size()), kBloque) != 0) {
    return fallo("el fichero sellado está mal hecho");
  }
  texto.truncate(static_cast<qsizetype>(largoTexto));
  return texto;
}

}  // namespace enlace
