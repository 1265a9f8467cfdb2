// The interface face draws every letter as it is: no pair of letters
// becomes one sign of the font file ("TM" as "™", "..." as "…"), in the
// program's own texts nor in Qt's dialogs.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include "ui/letras.h"

namespace {

// The text drawn at once, or letter by letter, each at the advance of the
// letters before it; black on white, on a canvas wide enough for both.
QImage Dibujar(const QFont& letra, const QString& texto, bool letraALetra) {
  const QFontMetrics m(letra);
  int ancho = 0;
  for (QChar c : texto) ancho += m.horizontalAdvance(QString(c));
  QImage imagen(ancho + 20, m.height(), QImage::Format_RGB32);
  imagen.fill(Qt::white);
  QPainter p(&imagen);
  p.setFont(letra);
  p.setPen(Qt::black);
  if (!letraALetra) {
    p.drawText(0, m.ascent(), texto);
  } else {
    int x = 0;
    for (QChar c : texto) {
      p.drawText(x, m.ascent(), QString(c));
      x += m.horizontalAdvance(QString(c));
    }
  }
  return imagen;
}

void LetraALetra(const QFont& letra, const QString& texto, const char* donde) {
  EXPECT_EQ(Dibujar(letra, texto, false), Dibujar(letra, texto, true))
      << donde << ": \"" << qPrintable(texto) << "\" is not drawn letter by letter";
  EXPECT_EQ(QFontMetrics(letra).horizontalAdvance(texto), Dibujar(letra, texto, true).width() - 20)
      << donde << ": " << qPrintable(texto);
}

class CaraUi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::CargarCaraUi()) << "install fonts-wine (scripts/setup.sh)";
    ASSERT_EQ(QFontInfo(ui::LetraUi(11)).family(), QString::fromLatin1(ui::kCaraUi));
  }
};

TEST_F(CaraUi, SinLigaduras) {
  for (bool negrita : {false, true}) {
    for (const char* texto : {"TM", "HTML:", "Configuración...", "a...b", "ATMOSFERA"}) {
      LetraALetra(ui::LetraUi(11, negrita), QString::fromUtf8(texto),
                  negrita ? "LetraUi(11, true)" : "LetraUi(11)");
    }
  }
}

// The colour dialog takes the application's face; its "&HTML:" caption
// must read "HTML:".
TEST_F(CaraUi, ElRotuloHtmlDelDialogoDeColores) {
  QColorDialog dialogo;
  dialogo.setOption(QColorDialog::DontUseNativeDialog);
  const QLabel* html = nullptr;
  for (const QLabel* l : dialogo.findChildren<QLabel*>()) {
    if (l->text().remove(QChar('&')) == QStringLiteral("HTML:")) html = l;
  }
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(QFontInfo(html->font()).family(), QString::fromLatin1(ui::kCaraUi));
  LetraALetra(html->font(), QStringLiteral("HTML:"), "the colour dialog");
}

}  // namespace
