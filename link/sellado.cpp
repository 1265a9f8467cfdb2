#include "link/sellado.h"

#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace enlace {

namespace {

constexpr char kPrefijo[] = "MAQUETA-SELLADO ";
constexpr char kCabeceraVersion1[] = "MAQUETA-SELLADO 1";

// The cost of the key, fixed by the version: 3 passes over 64 MiB, a
// fraction of a second on a school PC. The code alone is out of reach of
// guessing; the cost is there for a code written down carelessly short.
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

// Letters and digits that are not read as one another: no 0 or O, 1, I or L.
constexpr char kAlfabetoCodigo[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr std::size_t kCaracteresCodigo = 16;
constexpr std::size_t kGrupoCodigo = 4;

void Iniciar() {
  if (sodium_init() < 0) throw std::runtime_error("No se ha podido iniciar libsodium");
}

const unsigned char* Bytes(const char* b) {
  return reinterpret_cast<const unsigned char*>(b);
}

unsigned char* Bytes(char* b) {
  return reinterpret_cast<unsigned char*>(b);
}

// The key of `codigo` and `sal`, in guarded memory.
Secreto Llave(const Secreto& codigo, const unsigned char* sal) {
  Secreto llave(kLargoClave);
  if (crypto_pwhash(Bytes(llave.Datos()), kLargoClave, codigo.Datos(), codigo.Largo(), sal,
                    kPasadas, kMemoria, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("No hay memoria para derivar la clave del fichero sellado");
  }
  return llave;
}

}  // namespace

bool ProtegerProceso() {
  const rlimit sinNucleo{0, 0};
  const bool nucleo = setrlimit(RLIMIT_CORE, &sinNucleo) == 0;
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && nucleo;
}

Secreto::Secreto(std::size_t largo) : largo_(largo) {
  Iniciar();
  // One byte more, so that even an empty secret has its memory.
  datos_ = static_cast<char*>(sodium_malloc(largo + 1));
  if (datos_ == nullptr) throw std::bad_alloc();
  sodium_memzero(datos_, largo + 1);
}

Secreto::Secreto(const char* datos, std::size_t largo) : Secreto(largo) {
  if (largo > 0) std::memcpy(datos_, datos, largo);
}

Secreto::~Secreto() {
  // sodium_free wipes the memory before it gives it back.
  if (datos_ != nullptr) sodium_free(datos_);
}

Secreto::Secreto(Secreto&& otro) noexcept
    : datos_(std::exchange(otro.datos_, nullptr)), largo_(std::exchange(otro.largo_, 0)) {}

Secreto& Secreto::operator=(Secreto&& otro) noexcept {
  if (this != &otro) {
    if (datos_ != nullptr) sodium_free(datos_);
    datos_ = std::exchange(otro.datos_, nullptr);
    largo_ = std::exchange(otro.largo_, 0);
  }
  return *this;
}

void Secreto::Acortar(std::size_t largo) {
  if (largo >= largo_) return;
  sodium_memzero(datos_ + largo, largo_ - largo);
  largo_ = largo;
}

bool Secreto::operator==(const Secreto& otro) const {
  return largo_ == otro.largo_ && (largo_ == 0 || sodium_memcmp(datos_, otro.datos_, largo_) == 0);
}

Secreto Secreto::DeTexto(QString& texto) {
  // The same password typed with composed or decomposed accents is the same.
  QString compuesto = texto.normalized(QString::NormalizationForm_C);
  QByteArray utf8 = compuesto.toUtf8();
  Secreto r(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  Borrar(utf8);
  Borrar(compuesto);
  Borrar(texto);
  return r;
}

void Borrar(QString& texto) {
  if (texto.isDetached() && !texto.isEmpty()) {
    sodium_memzero(texto.data(), static_cast<std::size_t>(texto.size()) * sizeof(QChar));
  }
  texto.truncate(0);
}

void Borrar(QByteArray& texto) {
  if (texto.isDetached() && !texto.isEmpty()) {
    sodium_memzero(texto.data(), static_cast<std::size_t>(texto.size()));
  }
  texto.truncate(0);
}

void Borrar(std::string& texto) {
  if (!texto.empty()) sodium_memzero(texto.data(), texto.size());
  texto.clear();
}

QString NuevoCodigoExamen() {
  Iniciar();
  QString codigo;
  for (std::size_t i = 0; i < kCaracteresCodigo; ++i) {
    if (i > 0 && i % kGrupoCodigo == 0) codigo += QLatin1Char('-');
    codigo += QLatin1Char(kAlfabetoCodigo[randombytes_uniform(sizeof kAlfabetoCodigo - 1)]);
  }
  return codigo;
}

Secreto CodigoTecleado(QString& tecleado) {
  Secreto r(static_cast<std::size_t>(tecleado.size()));
  std::size_t n = 0;
  for (const QChar c : std::as_const(tecleado)) {
    if (c.isSpace() || c == QLatin1Char('-')) continue;
    const QChar mayuscula = c.toUpper();
    // Anything else is kept as typed, and opens nothing.
    r.Datos()[n++] = mayuscula.unicode() < 0x80 ? static_cast<char>(mayuscula.unicode()) : '?';
  }
  r.Acortar(n);
  Borrar(tecleado);
  return r;
}

Secreto CodigoTecleado(QString&& tecleado) {
  return CodigoTecleado(tecleado);
}

bool EsSellado(const QByteArray& contenido) {
  return contenido.startsWith(kPrefijo);
}

QByteArray Sellar(std::string_view texto, const Secreto& codigo) {
  Iniciar();
  const QByteArray cabecera(kCabeceraSellado);
  const std::size_t largoTexto = texto.size();
  Secreto relleno((largoTexto / kBloque + 1) * kBloque);
  if (largoTexto > 0) std::memcpy(relleno.Datos(), texto.data(), largoTexto);
  std::size_t largoRelleno = 0;
  sodium_pad(&largoRelleno, Bytes(relleno.Datos()), largoTexto, kBloque, relleno.Largo());
  QByteArray cuerpo(static_cast<qsizetype>(kLargoSal + kLargoNonce + kLargoEtiqueta + largoRelleno),
                    '\0');
  auto* sal = Bytes(cuerpo.data());
  unsigned char* nonce = sal + kLargoSal;
  unsigned char* cifrado = nonce + kLargoNonce;
  randombytes_buf(sal, kLargoSal);
  randombytes_buf(nonce, kLargoNonce);
  const Secreto llave = Llave(codigo, sal);
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      cifrado, nullptr, Bytes(relleno.Datos()), static_cast<unsigned long long>(largoRelleno),
      Bytes(cabecera.constData()), static_cast<unsigned long long>(cabecera.size()), nullptr, nonce,
      Bytes(llave.Datos()));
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
  if (p.cabecera == kCabeceraVersion1) {
    p.problema =
        "está sellado con la clave del profesor, como lo hacía una versión anterior de maqueta, "
        "y esa clave ya no se escribe en el puesto del alumno. Vuelve a sellarlo: carga la "
        "práctica sin sellar en «Averías…» y guárdala con «Guardar sellado…», que le da su "
        "propio código de examen";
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

std::optional<Secreto> AbrirSellado(const QByteArray& sellado, const Secreto& codigo,
                                    QString* problema) {
  const auto fallo = [problema](const char* por) -> std::optional<Secreto> {
    if (problema != nullptr) *problema = QString::fromUtf8(por);
    return std::nullopt;
  };
  const Partes partes = Separar(sellado);
  if (partes.problema != nullptr) return fallo(partes.problema);
  Iniciar();
  ProtegerProceso();
  const unsigned char* sal = Bytes(partes.cuerpo.constData());
  const unsigned char* nonce = sal + kLargoSal;
  const unsigned char* cifrado = nonce + kLargoNonce;
  const auto largoCifrado =
      static_cast<unsigned long long>(partes.cuerpo.size()) - kLargoSal - kLargoNonce;
  Secreto texto(static_cast<std::size_t>(largoCifrado - kLargoEtiqueta));
  const Secreto llave = Llave(codigo, sal);
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          Bytes(texto.Datos()), nullptr, nullptr, cifrado, largoCifrado,
          Bytes(partes.cabecera.constData()),
          static_cast<unsigned long long>(partes.cabecera.size()), nonce,
          Bytes(llave.Datos())) != 0) {
    return fallo("el código no es correcto, o el fichero sellado se ha modificado");
  }
  std::size_t largoTexto = 0;
  if (sodium_unpad(&largoTexto, Bytes(texto.Datos()), texto.Largo(), kBloque) != 0) {
    return fallo("el fichero sellado está mal hecho");
  }
  texto.Acortar(largoTexto);
  return texto;
}

QByteArray ResumenClave(const Secreto& clave) {
  Iniciar();
  char resumen[crypto_pwhash_STRBYTES] = {};
  if (crypto_pwhash_str(resumen, clave.Datos(), clave.Largo(), kPasadasResumen, kMemoriaResumen) !=
      0) {
    return {};
  }
  return QByteArray(resumen);
}

bool ResumenValido(const QByteArray& resumen) {
  Iniciar();
  return resumen.startsWith("$argon2id$") && resumen.size() < crypto_pwhash_STRBYTES &&
         crypto_pwhash_str_needs_rehash(resumen.constData(), kPasadasResumen, kMemoriaResumen) == 0;
}

bool CoincideResumen(const QByteArray& resumen, const Secreto& clave) {
  if (!ResumenValido(resumen)) return false;
  return crypto_pwhash_str_verify(resumen.constData(), clave.Datos(), clave.Largo()) == 0;
}

}  // namespace enlace
