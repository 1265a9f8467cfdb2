// Qt's own texts in Spanish once the program has installed Qt's catalogue:
// the buttons of the message boxes and the colour dialog.
#include "app/traduccion.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTranslator>

namespace {

QString SinAtajo(QString texto) {
  return texto.remove(QChar('&'));
}

class Traduccion : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString catalogo = app::CarpetaTraduccionesQt() + QStringLiteral("/") +
                             QString::fromLatin1(app::kCatalogoQt) + QStringLiteral(".qm");
    ASSERT_TRUE(QFileInfo::exists(catalogo))
        << qPrintable(catalogo) << " is missing: install qt6-translations-l10n (scripts/setup.sh)";
    ASSERT_TRUE(app::TraducirQt());
  }
};

TEST_F(Traduccion, SeInstalaUnaSolaVez) {
  EXPECT_TRUE(app::TraducirQt());
  const auto traductores = QCoreApplication::instance()->findChildren<QTranslator*>(
      QString::fromLatin1(app::kCatalogoQt), Qt::FindDirectChildrenOnly);
  EXPECT_EQ(traductores.size(), 1);
}

TEST_F(Traduccion, LosBotonesDeLasCajasDeMensajeEnEspanol) {
  QMessageBox caja(QMessageBox::Critical, QStringLiteral("Maqueta"), QStringLiteral("Error."),
                   QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  const struct {
    QMessageBox::StandardButton boton;
    const char* texto;
  } casos[] = {
      {QMessageBox::Ok, "Aceptar"},
      {QMessageBox::Cancel, "Cancelar"},
      {QMessageBox::Yes, "Sí"},
      {QMessageBox::No, "No"},
  };
  for (const auto& c : casos) {
    QAbstractButton* boton = caja.button(c.boton);
    ASSERT_NE(boton, nullptr) << c.texto;
    EXPECT_EQ(SinAtajo(boton->text()), QString::fromUtf8(c.texto));
  }
  // The error box of the program has Ok alone.
  QMessageBox error(QMessageBox::Critical, QStringLiteral("Maqueta"), QStringLiteral("Error."),
                    QMessageBox::Ok);
  EXPECT_EQ(SinAtajo(error.button(QMessageBox::Ok)->text()), QStringLiteral("Aceptar"));
}

TEST_F(Traduccion, ElDialogoDeColoresEnEspanol) {
  QColorDialog dialogo;
  dialogo.setOption(QColorDialog::DontUseNativeDialog);
  QStringList rotulos;
  for (const QLabel* l : dialogo.findChildren<QLabel*>()) rotulos << SinAtajo(l->text());
  for (const QPushButton* b : dialogo.findChildren<QPushButton*>()) rotulos << SinAtajo(b->text());
  const QString todos = rotulos.join(QStringLiteral("|"));
  for (const char* espanol :
       {"Rojo:", "Verde:", "Azul:", "Tono:", "Colores básicos", "Aceptar", "Cancelar"}) {
    EXPECT_TRUE(rotulos.contains(QString::fromUtf8(espanol)))
        << espanol << " in " << qPrintable(todos);
  }
  for (const char* ingles : {"Red:", "Green:", "Blue:", "Basic colors", "OK", "Cancel"}) {
    EXPECT_FALSE(rotulos.contains(QString::fromUtf8(ingles))) << ingles;
  }
}

}  // namespace
