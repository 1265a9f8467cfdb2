// The teacher's password: kept only as a salted Argon2id hash in the
// settings, chosen on first use, checked on every access; or the
// computer's own, which only root can have written, and which then is the
// only one. Each test has a settings file, and a computer's file, of its
// own.
#include "ui/clave.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "modales.h"

namespace {

using prueba::Guion;
using prueba::Paso;
using ui::DialogoClave;

const QString kClave = QStringLiteral("Tiza roja ñ larga");

QString Ajuste(const char* nombre) {
  return QStringLiteral("%1/%2").arg(QLatin1String(ui::kGrupoClave), QLatin1String(nombre));
}

QString Resumen(QSettings& ajustes) {
  return ajustes.value(Ajuste("resumen")).toString();
}

// Types into the password dialog's fields and presses "Aceptar".
Paso Teclear(const QString& clave, const QString& repetida, DialogoClave::Modo modo) {
  return Paso::En<DialogoClave>([=](DialogoClave* d) {
    EXPECT_EQ(d->ModoDialogo(), modo);
    EXPECT_EQ(d->Campo1->echoMode(), QLineEdit::Password);
    d->Campo1->insert(clave);
    if (d->Campo2 != nullptr) {
      EXPECT_EQ(d->Campo2->echoMode(), QLineEdit::Password);
      d->Campo2->insert(repetida);
    }
    QTest::mouseClick(d->BotonAceptar, Qt::LeftButton);
  });
}

// Keeps the text of an error box and closes it.
Paso Caja(QStringList& textos) {
  return Paso::En<QMessageBox>([&textos](QMessageBox* caja) {
    textos << caja->text();
    caja->accept();
  });
}

class Clave : public ::testing::Test {
 protected:
  QString Fichero() const { return carpeta.filePath(QStringLiteral("maqueta.ini")); }

  QTemporaryDir carpeta;
  QSettings ajustes{Fichero(), QSettings::IniFormat};
};

TEST_F(Clave, StoresOnlyASaltedSlowHashOfThePassword) {
  ASSERT_TRUE(ui::GuardarClaveProfesor(ajustes, kClave));

  EXPECT_EQ(ajustes.allKeys(), (QStringList{Ajuste("algoritmo"), Ajuste("resumen")}));
  EXPECT_EQ(ajustes.value(Ajuste("algoritmo")).toString(), QStringLiteral("argon2id"));
  // Argon2id over 64 MiB, three passes, with a salt of its own: libsodium's
  // crypto_pwhash_str at the cost the program accepts, and nothing weaker.
  EXPECT_TRUE(Resumen(ajustes).startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=3,p=1$")))
      << Resumen(ajustes).toStdString();

  QFile fichero(Fichero());
  ASSERT_TRUE(fichero.open(QIODevice::ReadOnly));
  const QByteArray escrito = fichero.readAll();
  const QByteArray clave = kClave.toUtf8();
  for (const QByteArray& forma : {clave, QByteArray("Tiza"), QByteArray("tiza"), clave.toBase64(),
                                  clave.toHex(), clave.toPercentEncoding()}) {
    EXPECT_FALSE(escrito.contains(forma)) << forma.toStdString();
  }
}

TEST_F(Clave, TheSaltDiffersBetweenTwoSettingsFilesWithTheSamePassword) {
  QSettings otros(carpeta.filePath(QStringLiteral("otra.ini")), QSettings::IniFormat);
  ASSERT_TRUE(ui::GuardarClaveProfesor(ajustes, kClave));
  ASSERT_TRUE(ui::GuardarClaveProfesor(otros, kClave));
  EXPECT_NE(Resumen(ajustes), Resumen(otros));
  EXPECT_TRUE(ui::ComprobarClaveProfesor(ajustes, kClave));
  EXPECT_TRUE(ui::ComprobarClaveProfesor(otros, kClave));
}

// The record another program writes for kClave with libsodium's own
// crypto_pwhash_str (Python through ctypes), at the same cost.
const char kRegistroAjeno[] =
    "$argon2id$v=19$m=65536,t=3,p=1$soplOkMw2msEKOQB9TEAgA$"
    "I446b4zndv83cRiXQH3GzSbsi0k2YMUEjGob0eua1OM";

TEST_F(Clave, OnlyThePasswordItselfMatches) {
  ajustes.setValue(Ajuste("algoritmo"), QStringLiteral("argon2id"));
  ajustes.setValue(Ajuste("resumen"), QString::fromLatin1(kRegistroAjeno));
  const std::pair<QString, bool> casos[] = {
      {kClave, true},
      // The same letters with the accent typed as a separate mark.
      {QStringLiteral("Tiza roja n\u0303 larga"), true},
      {QString(), false},
      {QStringLiteral("Tiza roja larga"), false},
      {QStringLiteral("tiza roja ñ larga"), false},
      {kClave + QStringLiteral(" "), false},
      {QStringLiteral("Tiza roja n larga"), false},
  };
  for (const auto& [candidata, correcta] : casos) {
    EXPECT_EQ(ui::ComprobarClaveProfesor(ajustes, candidata), correcta) << candidata.toStdString();
  }
}

// A record that was edited or cut short opens nothing, does not count as
// "no password yet" (which would let anyone choose one), and is refused at
// once, whatever cost it claims: a cheaper one is easier to guess from, a
// dearer one would freeze the window.
TEST_F(Clave, ADamagedRecordOpensNothing) {
  QString barato = QString::fromLatin1(kRegistroAjeno);
  barato.replace(QStringLiteral("t=3"), QStringLiteral("t=1"));
  QString caro = QString::fromLatin1(kRegistroAjeno);
  caro.replace(QStringLiteral("m=65536"), QStringLiteral("m=4194304"));
  const std::pair<const char*, QString> casos[] = {
      {"algoritmo", QStringLiteral("md5")},
      {"algoritmo", QString()},
      {"resumen", barato},
      {"resumen", caro},
      {"resumen", QString::fromLatin1(kRegistroAjeno).chopped(5)},
      {"resumen", QStringLiteral("***")},
      {"resumen", QString()},
  };
  ajustes.setValue(Ajuste("algoritmo"), QStringLiteral("argon2id"));
  ajustes.setValue(Ajuste("resumen"), QString::fromLatin1(kRegistroAjeno));
  QVariantMap sano;
  for (const QString& k : ajustes.allKeys()) sano[k] = ajustes.value(k);
  for (const auto& [nombre, valor] : casos) {
    SCOPED_TRACE(std::string(nombre) + " = " + valor.toStdString());
    for (auto it = sano.cbegin(); it != sano.cend(); ++it) ajustes.setValue(it.key(), it.value());
    ASSERT_TRUE(ui::ClaveProfesorValida(ajustes));
    if (valor.isEmpty()) {
      ajustes.remove(Ajuste(nombre));
    } else {
      ajustes.setValue(Ajuste(nombre), valor);
    }
    EXPECT_TRUE(ui::HayClaveProfesor(ajustes));
    EXPECT_FALSE(ui::ClaveProfesorValida(ajustes));
    EXPECT_FALSE(ui::ComprobarClaveProfesor(ajustes, kClave));

    QStringList textos;
    prueba::Rechazar<DialogoClave> pedidas;
    const auto hechos = Guion({Caja(textos)});
    EXPECT_FALSE(ui::PedirClaveProfesor(ajustes, nullptr));
    EXPECT_EQ(*hechos, 1);
    EXPECT_EQ(pedidas.Veces(), 0);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].contains(QStringLiteral("está dañada"))) << textos[0].toStdString();
  }
}

// The PBKDF2 record of earlier versions (the one Python's hashlib writes
// for "Tiza roja ñ") opens nothing, even with its password: the teacher is
// told to choose another one.
TEST_F(Clave, ARecordOfAnEarlierVersionIsRefusedWithWhatToDo) {
  ajustes.setValue(Ajuste("algoritmo"), QStringLiteral("pbkdf2-sha256"));
  ajustes.setValue(Ajuste("iteraciones"), QStringLiteral("100000"));
  ajustes.setValue(Ajuste("sal"), QStringLiteral("EBESExQVFhcYGRobHB0eHw=="));
  ajustes.setValue(Ajuste("resumen"),
                   QStringLiteral("tqUAhzFIvS+cOJMrkNSOCrXOV4hkwLNWes5JRzck8HQ="));
  EXPECT_FALSE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("Tiza roja ñ")));
  QStringList textos;
  prueba::Rechazar<DialogoClave> pedidas;
  const auto hechos = Guion({Caja(textos)});
  EXPECT_FALSE(ui::PedirClaveProfesor(ajustes, nullptr));
  EXPECT_EQ(*hechos, 1);
  EXPECT_EQ(pedidas.Veces(), 0);
  ASSERT_EQ(textos.size(), 1);
  EXPECT_EQ(textos[0].toStdString(),
            "La clave del profesor guardada en " + Fichero().toStdString() +
                " es de una versión anterior de maqueta, que la guardaba de una forma más fácil "
                "de adivinar. Para elegir otra, de al menos 12 caracteres, borra de ese fichero "
                "el grupo [clave-profesor].");
}

// What is typed leaves the dialog's fields, their undo history too, and the
// process can no longer be read by another of the user's: the guard is set
// as the dialog opens, before a key is pressed.
TEST_F(Clave, TheDialogGuardsTheProcessAndTakesWhatWasTypedOutOfItsFields) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        DialogoClave d(DialogoClave::kPedir);
        std::exit(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  const struct {
    DialogoClave::Modo modo;
    const char* tecleado;
    const char* tomado;
  } casos[] = {
      {DialogoClave::kPedir, "Tiza roja n\u0303 larga", "Tiza roja ñ larga"},
      {DialogoClave::kPrimera, "nueva clave larga", "nueva clave larga"},
      {DialogoClave::kCodigo, "k7wp 3mhd-q9xa t2rb", "K7WP3MHDQ9XAT2RB"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tecleado);
    DialogoClave d(c.modo);
    d.Campo1->insert(QString::fromUtf8(c.tecleado));
    if (d.Campo2 != nullptr) d.Campo2->insert(QString::fromUtf8(c.tecleado));
    const enlace::Secreto tomado = d.TomarClave();
    EXPECT_EQ(tomado.Vista(), c.tomado);
    EXPECT_TRUE(d.Campo1->text().isEmpty());
    d.Campo1->undo();
    EXPECT_TRUE(d.Campo1->text().isEmpty());
    if (d.Campo2 != nullptr) {
      EXPECT_TRUE(d.Campo2->text().isEmpty());
    }
  }
}

TEST_F(Clave, OnFirstUseThePasswordIsChosenTypedTwice) {
  QStringList textos;
  bool guardadaAntes = true;
  const auto hechos = Guion({
      Teclear(QStringLiteral("tiza-12345"), QStringLiteral("tiza-12345"), DialogoClave::kPrimera),
      Paso::En<QMessageBox>([&](QMessageBox* caja) {
        guardadaAntes = ui::HayClaveProfesor(ajustes);
        textos << caja->text();
        caja->accept();
      }),
      Paso::En<DialogoClave>([](DialogoClave* d) {
        // The dialog stays open, its fields emptied for another try.
        EXPECT_TRUE(d->Campo1->text().isEmpty());
        EXPECT_TRUE(d->Campo2->text().isEmpty());
        QTest::keyClicks(d->Campo1, QStringLiteral("tiza-blanca-123"));
        QTest::keyClicks(d->Campo2, QStringLiteral("tiza-blanca-456"));
        QTest::mouseClick(d->BotonAceptar, Qt::LeftButton);
      }),
      Caja(textos),
      Teclear(QStringLiteral("tiza-blanca-123"), QStringLiteral("tiza-blanca-123"),
              DialogoClave::kPrimera),
  });
  EXPECT_TRUE(ui::PedirClaveProfesor(ajustes, nullptr));
  EXPECT_EQ(*hechos, 5);
  EXPECT_FALSE(guardadaAntes);
  EXPECT_EQ(textos,
            (QStringList{QStringLiteral("La clave debe tener al menos 12 caracteres."),
                         QStringLiteral("Las dos claves no son iguales; escríbelas otra vez.")}));
  EXPECT_TRUE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("tiza-blanca-123")));
  EXPECT_FALSE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("tiza-blanca-456")));
  EXPECT_FALSE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("tiza-12345")));
  // Another access asks for it.
  const auto otra = Guion({Teclear(QStringLiteral("tiza-blanca-123"), {}, DialogoClave::kPedir)});
  EXPECT_TRUE(ui::PedirClaveProfesor(ajustes, nullptr));
  EXPECT_EQ(*otra, 1);
}

TEST_F(Clave, CancellingTheFirstUseStoresNothing) {
  const auto hechos = Guion({Paso::En<DialogoClave>([](DialogoClave* d) {
    QTest::keyClicks(d->Campo1, QStringLiteral("tiza-1"));
    QTest::mouseClick(d->BotonCancelar, Qt::LeftButton);
  })});
  EXPECT_FALSE(ui::PedirClaveProfesor(ajustes, nullptr));
  EXPECT_EQ(*hechos, 1);
  EXPECT_FALSE(ui::HayClaveProfesor(ajustes));
}

TEST_F(Clave, TheRightPasswordOpensAndAWrongOneDoesNot) {
  ASSERT_TRUE(ui::GuardarClaveProfesor(ajustes, kClave));
  const std::pair<QString, bool> casos[] = {
      {kClave, true}, {QStringLiteral("Tiza roja larga"), false}, {QString(), false}};
  for (const auto& [tecleada, abre] : casos) {
    SCOPED_TRACE(tecleada.toStdString());
    QStringList textos;
    std::vector<Paso> pasos{Teclear(tecleada, {}, DialogoClave::kPedir)};
    if (!abre) pasos.push_back(Caja(textos));
    const auto hechos = Guion(std::move(pasos));
    EXPECT_EQ(ui::PedirClaveProfesor(ajustes, nullptr), abre);
    EXPECT_EQ(*hechos, abre ? 1 : 2);
    EXPECT_EQ(textos,
              abre ? QStringList() : QStringList{QStringLiteral("La clave no es correcta.")});
  }
  EXPECT_TRUE(ui::ComprobarClaveProfesor(ajustes, kClave));
}

TEST_F(Clave, SettingsThatCannotBeWrittenRefuseTheNewPassword) {
  // A settings file below a plain file: its folder can never be made.
  QFile tapon(carpeta.filePath(QStringLiteral("tapon")));
  ASSERT_TRUE(tapon.open(QIODevice::WriteOnly));
  tapon.close();
  QSettings imposibles(carpeta.filePath(QStringLiteral("tapon/maqueta.ini")), QSettings::IniFormat);
  QStringList textos;
  const auto hechos = Guion({Teclear(QStringLiteral("tiza-muy-larga"),
                                     QStringLiteral("tiza-muy-larga"), DialogoClave::kPrimera),
                             Caja(textos)});
  EXPECT_FALSE(ui::PedirClaveProfesor(imposibles, nullptr));
  EXPECT_EQ(*hechos, 2);
  ASSERT_EQ(textos.size(), 1);
  EXPECT_TRUE(textos[0].startsWith(QStringLiteral("No se ha podido guardar la clave del profesor")))
      << textos[0].toStdString();
}

TEST_F(Clave, ChangingThePasswordReplacesItsHashAndSalt) {
  ASSERT_TRUE(ui::GuardarClaveProfesor(ajustes, kClave));
  const QString antes = Resumen(ajustes);
  const auto hechos = Guion({Teclear(QStringLiteral("nueva clave larga"),
                                     QStringLiteral("nueva clave larga"), DialogoClave::kCambiar)});
  EXPECT_TRUE(ui::CambiarClaveProfesor(ajustes, nullptr));
  EXPECT_EQ(*hechos, 1);
  EXPECT_NE(Resumen(ajustes), antes);
  EXPECT_TRUE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("nueva clave larga")));
  EXPECT_FALSE(ui::ComprobarClaveProfesor(ajustes, kClave));
}

// The computer's password, in a file of the test's own that the test
// trusts as if it were root's.
class ClaveSistema : public Clave {
 protected:
  ClaveSistema() {
    sistema.ruta = carpeta.filePath(QStringLiteral("etc/maqueta/clave-profesor"));
    sistema.propietario = getuid();
  }
  QString CarpetaSistema() const { return QFileInfo(sistema.ruta).absolutePath(); }

  ui::ClaveSistema sistema;
};

const QString kClaveAula = QStringLiteral("aula de neumática");

TEST_F(ClaveSistema, IsWrittenReadableByAllAndWritableByItsOwnerAlone) {
  // A strict umask does not lock the students out.
  const mode_t antes = umask(077);
  QString error;
  const bool guardada = ui::GuardarClaveSistema(sistema, kClaveAula, error);
  umask(antes);
  ASSERT_TRUE(guardada) << error.toStdString();
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(sistema.ruta).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(stat(QFile::encodeName(CarpetaSistema()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  const ui::LecturaClaveSistema leida = ui::LeerClaveSistema(sistema);
  ASSERT_EQ(leida.estado, ui::LecturaClaveSistema::kValida) << leida.problema.toStdString();
  EXPECT_TRUE(ui::Coincide(leida.registro, kClaveAula));
  // The same record as in the user's settings, which QSettings reads too.
  QSettings comoAjustes(sistema.ruta, QSettings::IniFormat);
  EXPECT_TRUE(ui::ComprobarClaveProfesor(comoAjustes, kClaveAula));
  QFile fichero(sistema.ruta);
  ASSERT_TRUE(fichero.open(QIODevice::ReadOnly));
  const QByteArray escrito = fichero.readAll();
  EXPECT_FALSE(escrito.contains(kClaveAula.toUtf8()));
  EXPECT_FALSE(escrito.contains("neum"));

  // Written again over a file of another mode, it is replaced whole, and
  // readable by all again.
  ASSERT_EQ(chmod(QFile::encodeName(sistema.ruta).constData(), 0600), 0);
  ASSERT_TRUE(ui::GuardarClaveSistema(sistema, QStringLiteral("otra clave larga"), error));
  ASSERT_EQ(stat(QFile::encodeName(sistema.ruta).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_NE(ui::LeerClaveSistema(sistema).registro.resumen, leida.registro.resumen);
}

// While the computer has a password, it alone opens: a user's own does not,
// and a user without one is never offered to choose one.
TEST_F(ClaveSistema, TheComputersPasswordBeatsTheUsersOwn) {
  QString error;
  ASSERT_TRUE(ui::GuardarClaveSistema(sistema, kClaveAula, error)) << error.toStdString();
  QSettings alumno(carpeta.filePath(QStringLiteral("alumno.ini")), QSettings::IniFormat);
  ASSERT_TRUE(ui::GuardarClaveProfesor(ajustes, QStringLiteral("la mía propia")));
  const QString propia = Resumen(ajustes);
  const struct {
    QSettings* usuario;
    QString tecleada;
    bool abre;
  } casos[] = {
      {&ajustes, QStringLiteral("la mía propia"), false},
      {&ajustes, kClaveAula, true},
      {&alumno, kClaveAula, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.usuario->fileName().toStdString() + " " + c.tecleada.toStdString());
    QStringList textos;
    QString explicacion;
    std::vector<Paso> pasos{Paso::En<DialogoClave>([&](DialogoClave* d) {
      explicacion = d->Explicacion->text();
      EXPECT_EQ(d->Campo2, nullptr);
      d->Campo1->insert(c.tecleada);
      QTest::mouseClick(d->BotonAceptar, Qt::LeftButton);
    })};
    if (!c.abre) pasos.push_back(Caja(textos));
    const auto hechos = Guion(std::move(pasos));
    EXPECT_EQ(ui::PedirClaveProfesor(*c.usuario, nullptr, sistema), c.abre);
    EXPECT_EQ(*hechos, c.abre ? 1 : 2);
    EXPECT_TRUE(explicacion.contains(QStringLiteral("de este ordenador")));
    EXPECT_EQ(textos,
              c.abre ? QStringList() : QStringList{QStringLiteral("La clave no es correcta.")});
  }
  EXPECT_FALSE(ui::HayClaveProfesor(alumno));
  EXPECT_EQ(Resumen(ajustes), propia);
}

// A file that anyone but root could have written or replaced is not
// trusted, nor is a damaged one: nothing opens, not even the user's own
// password, and the error box says what the administrator must do.
TEST_F(ClaveSistema, AFileOthersCouldHaveWrittenOrADamagedOneOpensNothing) {
  const auto modo = [](const QString& ruta, mode_t m) {
    ASSERT_EQ(chmod(QFile::encodeName(ruta).constData(), m), 0) << ruta.toStdString();
  };
  const QString fichero = sistema.ruta;
  const QString etc = QFileInfo(CarpetaSistema()).absolutePath();
  const QString ajena = carpeta.filePath(QStringLiteral("ajena"));
  const struct {
    const char* caso;
    std::function<void()> preparar;
    const char* dice;
  } casos[] = {
      {"writable by the group", [&] { modo(fichero, 0664); },
       "otros usuarios pueden cambiar el fichero"},
      {"writable by all", [&] { modo(fichero, 0646); }, "otros usuarios pueden cambiar el fichero"},
      {"its folder writable by all", [&] { modo(CarpetaSistema(), 0777); },
       "otros usuarios pueden cambiar la carpeta"},
      {"a folder above writable by the group", [&] { modo(etc, 0775); },
       "otros usuarios pueden cambiar la carpeta"},
      {"a link into a folder all may write",
       [&] {
         QDir().mkpath(ajena);
         modo(ajena, 0777);
         QFile::rename(fichero, ajena + QStringLiteral("/clave"));
         QFile::link(ajena + QStringLiteral("/clave"), fichero);
       },
       "otros usuarios pueden cambiar la carpeta"},
      {"a folder, not a file",
       [&] {
         QFile::remove(fichero);
         QDir().mkpath(fichero);
       },
       "no es un fichero normal"},
      {"damaged",
       [&] {
         QFile f(fichero);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write("[clave-profesor]\nalgoritmo=argon2id\nresumen=\"$argon2id$v=19$m=8,t=1\"\n");
       },
       "está dañada"},
      {"of an earlier version",
       [&] {
         QFile f(fichero);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(
             "[clave-profesor]\nalgoritmo=pbkdf2-sha256\niteraciones=200000\n"
             "sal=EBESExQVFhcYGRobHB0eHw==\n"
             "resumen=tqUAhzFIvS+cOJMrkNSOCrXOV4hkwLNWes5JRzck8HQ=\n");
       },
       "es de una versión anterior de maqueta, que la guardaba de una forma más fácil de "
       "adivinar. El administrador tiene que escribirla de nuevo, de al menos 12 caracteres: "
       "sudo maqueta --clave-profesor"},
      {"empty",
       [&] {
         QFile f(fichero);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
       },
       "está dañada"},
  };
  ASSERT_TRUE(ui::GuardarClaveProfesor(ajustes, QStringLiteral("la mía propia")));
  QString error;
  ASSERT_TRUE(ui::GuardarClaveSistema(sistema, kClaveAula, error)) << error.toStdString();
  const QByteArray sana = [&] {
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // The file as written, each time: hashing it anew would take longer.
  const auto reponer = [&] {
    QDir(carpeta.filePath(QStringLiteral("etc"))).removeRecursively();
    QDir(ajena).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(CarpetaSistema()));
    modo(etc, 0755);
    modo(CarpetaSistema(), 0755);
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sana);
    f.close();
    modo(fichero, 0644);
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    reponer();
    ASSERT_EQ(ui::LeerClaveSistema(sistema).estado, ui::LecturaClaveSistema::kValida);
    c.preparar();
    const ui::LecturaClaveSistema leida = ui::LeerClaveSistema(sistema);
    EXPECT_EQ(leida.estado, ui::LecturaClaveSistema::kNoValida);
    EXPECT_TRUE(leida.problema.contains(QString::fromUtf8(c.dice))) << leida.problema.toStdString();

    QStringList textos;
    prueba::Rechazar<DialogoClave> pedidas;
    const auto hechos = Guion({Caja(textos)});
    EXPECT_FALSE(ui::PedirClaveProfesor(ajustes, nullptr, sistema));
    EXPECT_EQ(*hechos, 1);
    EXPECT_EQ(pedidas.Veces(), 0);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].contains(QString::fromUtf8(c.dice))) << textos[0].toStdString();
  }
  // A sticky folder that all may write, as /tmp, is fine: no one can
  // replace what another user put in it.
  reponer();
  modo(etc, 01777);
  EXPECT_EQ(ui::LeerClaveSistema(sistema).estado, ui::LecturaClaveSistema::kValida);
}

TEST_F(ClaveSistema, AFileOfAnotherUserIsNotTrusted) {
  if (getuid() == 0) GTEST_SKIP() << "root's files are trusted whoever runs the test";
  QString error;
  ASSERT_TRUE(ui::GuardarClaveSistema(sistema, kClaveAula, error));
  sistema.propietario = getuid() + 1;
  const ui::LecturaClaveSistema leida = ui::LeerClaveSistema(sistema);
  EXPECT_EQ(leida.estado, ui::LecturaClaveSistema::kNoValida);
  EXPECT_TRUE(leida.problema.contains(QStringLiteral("no es del administrador (root)")))
      << leida.problema.toStdString();
}

TEST_F(ClaveSistema, WithoutTheFileTheUsersOwnPasswordOpens) {
  EXPECT_EQ(ui::LeerClaveSistema(sistema).estado, ui::LecturaClaveSistema::kNoHay);
  ASSERT_TRUE(ui::GuardarClaveProfesor(ajustes, kClave));
  const auto hechos = Guion({Teclear(kClave, {}, DialogoClave::kPedir)});
  EXPECT_TRUE(ui::PedirClaveProfesor(ajustes, nullptr, sistema));
  EXPECT_EQ(*hechos, 1);
}

}  // namespace
