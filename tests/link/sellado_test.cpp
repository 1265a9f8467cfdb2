// Sealed exams: each file opens with its own exam code and no other, any
// change to it opens nothing, a file of the earlier version (sealed with
// the teacher's password) is refused with what to do; the process guard,
// the wiping of what was typed, and the teacher's password record.
#include "link/sellado.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QSet>
#include <cstdlib>
#include <string>

namespace {

using enlace::Secreto;

const std::string kTexto = "detector.D5 = siempre-encendido\ncilindro.B = lento 4\n";

Secreto Codigo(const char* c) {
  return enlace::CodigoTecleado(QString::fromLatin1(c));
}

std::string Texto(const std::optional<Secreto>& s) {
  return s ? std::string(s->Vista()) : std::string("(nada)");
}

TEST(CodigoExamen, IsSixteenCharactersInGroupsWithoutLookAlikes) {
  const QRegularExpression forma(QStringLiteral("^[2-9A-HJKMNP-Z]{4}(-[2-9A-HJKMNP-Z]{4}){3}$"));
  QSet<QString> vistos;
  QSet<QChar> letras;
  for (int i = 0; i < 300; ++i) {
    const QString codigo = enlace::NuevoCodigoExamen();
    EXPECT_TRUE(forma.match(codigo).hasMatch()) << codigo.toStdString();
    vistos.insert(codigo);
    for (QChar c : codigo) letras.insert(c);
  }
  EXPECT_EQ(vistos.size(), 300);
  // Every one of the 31 characters comes up, and none of 0 O 1 I L.
  EXPECT_EQ(letras.size(), 31 + 1);
  for (QChar c : QStringLiteral("0O1IL")) EXPECT_FALSE(letras.contains(c)) << c.toLatin1();
}

TEST(CodigoExamen, IsReadAsTypedWithoutSpacesDashesOrCase) {
  const struct {
    const char* tecleado;
    const char* leido;
  } casos[] = {
      {"K7WP-3MHD-Q9XA-T2RB", "K7WP3MHDQ9XAT2RB"},
      {"k7wp 3mhd q9xa t2rb", "K7WP3MHDQ9XAT2RB"},
      {"  K7WP3MHD-q9xaT2RB \t", "K7WP3MHDQ9XAT2RB"},
      {"", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tecleado);
    EXPECT_EQ(Codigo(c.tecleado).Vista(), c.leido);
  }
  // A letter outside ASCII is not taken for another one.
  EXPECT_EQ(enlace::CodigoTecleado(QStringLiteral("K7WÑ")).Vista(), "K7W?");
}

TEST(Sellado, ACodeOpensItsOwnExamAndNoOther) {
  const QString codigo = enlace::NuevoCodigoExamen();
  const QString otro = enlace::NuevoCodigoExamen();
  const QByteArray sellado = enlace::Sellar(kTexto, enlace::CodigoTecleado(QString(codigo)));
  const QByteArray otroSellado =
      enlace::Sellar("presion = baja\n", enlace::CodigoTecleado(QString(otro)));

  const QList<QByteArray> lineas = sellado.split('\n');
  ASSERT_EQ(lineas.size(), 3);
  EXPECT_EQ(lineas[0], QByteArray("MAQUETA-SELLADO 2"));
  // Salt, nonce, the text padded to 4 KiB and the tag.
  EXPECT_EQ(QByteArray::fromBase64(lineas[1]).size(), 16 + 24 + 4096 + 16);
  EXPECT_EQ(otroSellado.size(), sellado.size());
  EXPECT_FALSE(sellado.contains(codigo.toLatin1()));

  EXPECT_EQ(Texto(enlace::AbrirSellado(sellado, enlace::CodigoTecleado(QString(codigo)))), kTexto);
  // As a teacher reads it out: small letters, spaces for the dashes.
  QString dicho = codigo.toLower();
  dicho.replace(QLatin1Char('-'), QLatin1Char(' '));
  EXPECT_EQ(Texto(enlace::AbrirSellado(sellado, enlace::CodigoTecleado(dicho))), kTexto);
  QString problema;
  EXPECT_FALSE(enlace::AbrirSellado(sellado, enlace::CodigoTecleado(QString(otro)), &problema));
  EXPECT_EQ(problema, QStringLiteral("el código no es correcto, o el fichero sellado se ha "
                                     "modificado"));
  EXPECT_FALSE(enlace::AbrirSellado(otroSellado, enlace::CodigoTecleado(QString(codigo))));
  // One character wrong opens nothing.
  QString casi = codigo;
  casi[0] = casi[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_FALSE(enlace::AbrirSellado(sellado, enlace::CodigoTecleado(casi)));

  // Sealed twice, nothing of it repeats.
  const QByteArray otraVez = enlace::Sellar(kTexto, enlace::CodigoTecleado(QString(codigo)));
  const QByteArray a = QByteArray::fromBase64(lineas[1]);
  const QByteArray b = QByteArray::fromBase64(otraVez.split('\n')[1]);
  for (const auto& [desde, largo] : {std::pair{0, 16}, {16, 24}, {40, 16}}) {
    EXPECT_NE(a.mid(desde, largo), b.mid(desde, largo)) << desde;
  }
}

// Any change opens nothing, even with the right code; a file of another
// version or cut short is told before any key is derived.
TEST(Sellado, AChangedFileOrAnotherVersionOpensNothing) {
  const Secreto codigo = Codigo("K7WP-3MHD-Q9XA-T2RB");
  const QByteArray sellado = enlace::Sellar(kTexto, codigo);
  const QByteArray cabecera = sellado.left(sellado.indexOf('\n') + 1);
  const QByteArray cuerpo = sellado.mid(cabecera.size()).trimmed();
  const QByteArray bytes = QByteArray::fromBase64(cuerpo);
  const auto sellar = [&](const QByteArray& b) { return cabecera + b.toBase64() + '\n'; };
  const auto cambiado = [&](qsizetype en) {
    QByteArray b = bytes;
    b[en] = static_cast<char>(b[en] ^ 0x01);
    return sellar(b);
  };
  const QByteArray otro =
      QByteArray::fromBase64(enlace::Sellar("presion = baja\n", codigo).split('\n')[1]);
  const char* kModificado = "el código no es correcto, o el fichero sellado se ha modificado";
  const char* kCortado = "el fichero sellado está cortado o se ha modificado";
  const struct {
    const char* caso;
    QByteArray fichero;
    const char* dice;
    bool deForma;
  } casos[] = {
      {"a bit of the salt", cambiado(3), kModificado, false},
      {"a bit of the nonce", cambiado(20), kModificado, false},
      {"a bit of the text", cambiado(100), kModificado, false},
      {"a bit of the tag", cambiado(bytes.size() - 1), kModificado, false},
      {"the end cut off", sellar(bytes.chopped(7)), kModificado, false},
      {"another exam's text under this salt and nonce", sellar(bytes.left(40) + otro.mid(40)),
       kModificado, false},
      {"the header of a later version", "MAQUETA-SELLADO 3\n" + cuerpo + '\n',
       "está sellado con otra versión de maqueta", true},
      {"sealed by the earlier version, with the teacher's password",
       "MAQUETA-SELLADO 1\n" + cuerpo + '\n', "Vuelve a sellarlo", true},
      {"only the header", cabecera, kCortado, true},
      {"shorter than its salt and nonce", sellar(bytes.left(50)), kCortado, true},
      {"a character that is not base64", cabecera + "*" + cuerpo + '\n', kCortado, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    EXPECT_TRUE(enlace::EsSellado(c.fichero));
    EXPECT_EQ(enlace::ProblemaForma(c.fichero).isEmpty(), !c.deForma);
    QString problema;
    EXPECT_FALSE(enlace::AbrirSellado(c.fichero, codigo, &problema));
    EXPECT_TRUE(problema.contains(QString::fromUtf8(c.dice))) << problema.toStdString();
  }
  EXPECT_EQ(Texto(enlace::AbrirSellado(sellado, codigo)), kTexto);
}

// Whether another process of the same user can open this one's memory.
bool OtroLeeMiMemoria() {
  const pid_t yo = getpid();
  const pid_t hijo = fork();
  if (hijo == 0) {
    const std::string ruta = "/proc/" + std::to_string(yo) + "/mem";
    const int fd = open(ruta.c_str(), O_RDONLY);
    _exit(fd >= 0 ? 0 : 1);
  }
  int estado = 0;
  return hijo > 0 && waitpid(hijo, &estado, 0) == hijo && WIFEXITED(estado) &&
         WEXITSTATUS(estado) == 0;
}

bool SinNucleo() {
  rlimit limite{};
  return getrlimit(RLIMIT_CORE, &limite) == 0 && limite.rlim_cur == 0 && limite.rlim_max == 0;
}

// Run as a user without privileges (root may read any process), with the
// memory readable to begin with, so that the change is the guard's.
void ComoUsuario() {
  if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(2);
  // A change of user makes a process non-dumpable by itself.
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  if (!OtroLeeMiMemoria()) std::exit(3);
}

bool Protegido() {
  return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && SinNucleo() && !OtroLeeMiMemoria();
}

// The guard is set at the step that takes a secret, in a child process of
// its own so that the rest of the suite runs as before.
TEST(ProtegerProceso, LeavesNoCoreAndNoMemoryToReadOnceASecretIsTaken) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ComoUsuario();
        const bool hecho = enlace::ProtegerProceso();
        std::exit(hecho && Protegido() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Opening a sealed exam sets it, before the text is in memory.
  const QByteArray sellado = enlace::Sellar(kTexto, Codigo("ABCD"));
  EXPECT_EXIT(
      {
        ComoUsuario();
        const bool abierto = enlace::AbrirSellado(sellado, Codigo("ABCD")).has_value();
        std::exit(abierto && Protegido() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// What was typed is wiped where it lay, unless another string shares it,
// which keeps its text.
TEST(Secreto, TakingTypedTextWipesItsCharacters) {
  QString tecleada = QStringLiteral("Tiza roja ñ, larga");
  tecleada.detach();
  const QChar* donde = tecleada.constData();
  const qsizetype largo = tecleada.size();
  const Secreto clave = Secreto::DeTexto(tecleada);
  EXPECT_EQ(clave.Vista(), "Tiza roja ñ, larga");
  EXPECT_TRUE(tecleada.isEmpty());
  ASSERT_EQ(tecleada.constData(), donde);
  for (qsizetype i = 0; i < largo; ++i) EXPECT_EQ(donde[i], QChar(0)) << i;

  QString compartida = QStringLiteral("otra clave larga");
  compartida.detach();
  const QString otra = compartida;
  EXPECT_EQ(Secreto::DeTexto(compartida).Vista(), "otra clave larga");
  EXPECT_TRUE(compartida.isEmpty());
  EXPECT_EQ(otra, QStringLiteral("otra clave larga"));
}

TEST(ResumenClave, IsArgon2idAtItsCostAndOnlyThePasswordMatches) {
  QString clave = QStringLiteral("aula de neumática");
  const QByteArray resumen = enlace::ResumenClave(Secreto::DeTexto(clave));
  EXPECT_TRUE(resumen.startsWith("$argon2id$v=19$m=65536,t=3,p=1$")) << resumen.toStdString();
  EXPECT_TRUE(enlace::ResumenValido(resumen));
  const std::pair<QString, bool> casos[] = {
      {QStringLiteral("aula de neumática"), true},
      // The accent typed as a separate mark.
      {QStringLiteral("aula de neuma\u0301tica"), true},
      {QStringLiteral("aula de neumatica"), false},
      {QStringLiteral("Aula de neumática"), false},
      {QString(), false},
  };
  for (auto [candidata, correcta] : casos) {
    SCOPED_TRACE(candidata.toStdString());
    EXPECT_EQ(enlace::CoincideResumen(resumen, Secreto::DeTexto(candidata)), correcta);
  }
  // A record of a lower cost, or of the same cost but another algorithm,
  // is not one of this program's, even with the right password.
  QByteArray barato = resumen;
  barato.replace("t=3", "t=1");
  QByteArray otro = resumen;
  otro.replace("$argon2id$", "$argon2i$");
  for (const QByteArray& malo : {barato, otro, QByteArray("$argon2id$"), QByteArray()}) {
    SCOPED_TRACE(malo.toStdString());
    EXPECT_FALSE(enlace::ResumenValido(malo));
    QString c = QStringLiteral("aula de neumática");
    EXPECT_FALSE(enlace::CoincideResumen(malo, Secreto::DeTexto(c)));
  }
}

}  // namespace
