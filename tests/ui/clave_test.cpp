// The teacher's password: kept only as a salted PBKDF2 hash in the
// settings, chosen on first use, checked on every access. Each test has a
// settings file of its own.
#include "ui/clave.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPasswordDigestor>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "modales.h"

namespace {

using prueba::Guion;
using prueba::Paso;
using ui::DialogoClave;

const QString kClave = QStringLiteral("Tiza roja ñ");

QString Ajuste(const char* nombre) {
  return QStringLiteral("%1/%2").arg(QLatin1String(ui::kGrupoClave), QLatin1String(nombre));
}

QByteArray Bytes(QSettings& ajustes, const char* nombre) {
  return QByteArray::fromBase64(ajustes.value(Ajuste(nombre)).toString().toLatin1());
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

  EXPECT_EQ(ajustes.allKeys(), (QStringList{Ajuste("algoritmo"), Ajuste("iteraciones"),
                                            Ajuste("resumen"), Ajuste("sal")}));
  EXPECT_EQ(ajustes.value(Ajuste("algoritmo")).toString(), QStringLiteral("pbkdf2-sha256"));
  const int iteraciones = ajustes.value(Ajuste("iteraciones")).toInt();
  EXPECT_GE(iteraciones, 100000);
  const QByteArray sal = Bytes(ajustes, "sal");
  ASSERT_EQ(sal.size(), 16);
  // The stored hash is PBKDF2-HMAC-SHA256 of the password, as Qt computes
  // it, and nothing weaker.
  EXPECT_EQ(Bytes(ajustes, "resumen"),
            QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, kClave.toUtf8(), sal,
                                               iteraciones, 32));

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
  EXPECT_NE(Bytes(ajustes, "sal"), Bytes(otros, "sal"));
  EXPECT_NE(Bytes(ajustes, "resumen"), Bytes(otros, "resumen"));
  EXPECT_TRUE(ui::ComprobarClaveProfesor(ajustes, kClave));
  EXPECT_TRUE(ui::ComprobarClaveProfesor(otros, kClave));
}

TEST_F(Clave, OnlyThePasswordItselfMatches) {
  // The record another PBKDF2-HMAC-SHA256 program (Python's hashlib) writes
  // for kClave, at the fewest rounds accepted.
  ajustes.setValue(Ajuste("algoritmo"), QStringLiteral("pbkdf2-sha256"));
  ajustes.setValue(Ajuste("iteraciones"), QStringLiteral("100000"));
  ajustes.setValue(Ajuste("sal"), QStringLiteral("EBESExQVFhcYGRobHB0eHw=="));
  ajustes.setValue(Ajuste("resumen"),
                   QStringLiteral("tqUAhzFIvS+cOJMrkNSOCrXOV4hkwLNWes5JRzck8HQ="));
  const std::pair<QString, bool> casos[] = {
      {kClave, true},
      // The same letters with the accent typed as a separate mark.
      {QStringLiteral("Tiza roja n\u0303"), true},
      {QString(), false},
      {QStringLiteral("Tiza roja"), false},
      {QStringLiteral("tiza roja ñ"), false},
      {kClave + QStringLiteral(" "), false},
      {QStringLiteral("Tiza roja n"), false},
  };
  for (const auto& [candidata, correcta] : casos) {
    EXPECT_EQ(ui::ComprobarClaveProfesor(ajustes, candidata), correcta) << candidata.toStdString();
  }
}

// A record that was edited or cut short opens nothing, does not count as
// "no password yet" (which would let anyone choose one), and is refused at
// once, however many rounds it claims.
TEST_F(Clave, ADamagedRecordOpensNothing) {
  const std::pair<const char*, QString> casos[] = {
      {"algoritmo", QStringLiteral("md5")},
      {"iteraciones", QStringLiteral("1000")},
      {"iteraciones", QStringLiteral("2000000000")},
      {"iteraciones", QStringLiteral("muchas")},
      {"sal", QStringLiteral("***")},
      {"sal", QString::fromLatin1(QByteArray(8, 'x').toBase64())},
      {"resumen", QString::fromLatin1(QByteArray(31, 'x').toBase64())},
      {"resumen", QString()},
  };
  ASSERT_TRUE(ui::GuardarClaveProfesor(ajustes, kClave));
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

TEST_F(Clave, OnFirstUseThePasswordIsChosenTypedTwice) {
  QStringList textos;
  bool guardadaAntes = true;
  const auto hechos = Guion({
      Teclear(QStringLiteral("abc"), QStringLiteral("abc"), DialogoClave::kPrimera),
      Paso::En<QMessageBox>([&](QMessageBox* caja) {
        guardadaAntes = ui::HayClaveProfesor(ajustes);
        textos << caja->text();
        caja->accept();
      }),
      Paso::En<DialogoClave>([](DialogoClave* d) {
        // The dialog stays open, its fields emptied for another try.
        EXPECT_TRUE(d->Campo1->text().isEmpty());
        EXPECT_TRUE(d->Campo2->text().isEmpty());
        QTest::keyClicks(d->Campo1, QStringLiteral("tiza-1"));
        QTest::keyClicks(d->Campo2, QStringLiteral("tiza-2"));
        QTest::mouseClick(d->BotonAceptar, Qt::LeftButton);
      }),
      Caja(textos),
      Teclear(QStringLiteral("tiza-1"), QStringLiteral("tiza-1"), DialogoClave::kPrimera),
  });
  EXPECT_TRUE(ui::PedirClaveProfesor(ajustes, nullptr));
  EXPECT_EQ(*hechos, 5);
  EXPECT_FALSE(guardadaAntes);
  EXPECT_EQ(textos,
            (QStringList{QStringLiteral("La clave debe tener al menos 4 caracteres."),
                         QStringLiteral("Las dos claves no son iguales; escríbalas otra vez.")}));
  EXPECT_TRUE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("tiza-1")));
  EXPECT_FALSE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("tiza-2")));
  EXPECT_FALSE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("abc")));
  // Another access asks for it.
  const auto otra = Guion({Teclear(QStringLiteral("tiza-1"), {}, DialogoClave::kPedir)});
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
      {kClave, true}, {QStringLiteral("Tiza roja"), false}, {QString(), false}};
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
  const auto hechos =
      Guion({Teclear(QStringLiteral("tiza-1"), QStringLiteral("tiza-1"), DialogoClave::kPrimera),
             Caja(textos)});
  EXPECT_FALSE(ui::PedirClaveProfesor(imposibles, nullptr));
  EXPECT_EQ(*hechos, 2);
  ASSERT_EQ(textos.size(), 1);
  EXPECT_TRUE(textos[0].startsWith(QStringLiteral("No se ha podido guardar la clave del profesor")))
      << textos[0].toStdString();
}

TEST_F(Clave, ChangingThePasswordReplacesItsHashAndSalt) {
  ASSERT_TRUE(ui::GuardarClaveProfesor(ajustes, kClave));
  const QByteArray salAntes = Bytes(ajustes, "sal");
  const auto hechos = Guion(
      {Teclear(QStringLiteral("nueva-1"), QStringLiteral("nueva-1"), DialogoClave::kCambiar)});
  EXPECT_TRUE(ui::CambiarClaveProfesor(ajustes, nullptr));
  EXPECT_EQ(*hechos, 1);
  EXPECT_NE(Bytes(ajustes, "sal"), salAntes);
  EXPECT_TRUE(ui::ComprobarClaveProfesor(ajustes, QStringLiteral("nueva-1")));
  EXPECT_FALSE(ui::ComprobarClaveProfesor(ajustes, kClave));
}

}  // namespace
