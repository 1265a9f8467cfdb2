// Bold captions as they come on the screen: every letter stands apart, as
// in the regular face ("Salida" must not read "Safida").
#include <QLabel>
#include <QTest>
#include <vector>

#include "comun.h"
#include "ui/letras.h"

namespace {

using prueba::Ventana;

// A picture of the widget as it paints itself.
QImage Captura(QWidget* w) {
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels of the text: far from the background's shade, which is taken
// from the top-left corner.
std::vector<std::vector<bool>> Tinta(const QImage& img) {
  const int fondo = qGray(img.pixel(0, 0));
  std::vector<std::vector<bool>> tinta(static_cast<std::size_t>(img.width()),
                                       std::vector<bool>(static_cast<std::size_t>(img.height())));
  for (int x = 0; x < img.width(); ++x) {
    for (int y = 0; y < img.height(); ++y) {
      tinta[x][y] = std::abs(qGray(img.pixel(x, y)) - fondo) > 64;
    }
  }
  return tinta;
}

// Runs of columns with ink, separated by blank columns: one per letter
// when the letters stand apart.
int Tramos(const std::vector<std::vector<bool>>& tinta) {
  int tramos = 0;
  bool antes = false;
  for (const auto& columna : tinta) {
    const bool hay = std::find(columna.begin(), columna.end(), true) != columna.end();
    tramos += hay && !antes;
    antes = hay;
  }
  return tramos;
}

// Pieces of ink that touch, diagonals included.
int Piezas(std::vector<std::vector<bool>> tinta) {
  const int ancho = static_cast<int>(tinta.size());
  const int alto = ancho > 0 ? static_cast<int>(tinta[0].size()) : 0;
  int piezas = 0;
  for (int x = 0; x < ancho; ++x) {
    for (int y = 0; y < alto; ++y) {
      if (!tinta[x][y]) continue;
      ++piezas;
      std::vector<QPoint> pendientes{{x, y}};
      tinta[x][y] = false;
      while (!pendientes.empty()) {
        const QPoint p = pendientes.back();
        pendientes.pop_back();
        for (int dx = -1; dx <= 1; ++dx) {
          for (int dy = -1; dy <= 1; ++dy) {
            const int i = p.x() + dx, j = p.y() + dy;
            if (i < 0 || j < 0 || i >= ancho || j >= alto || !tinta[i][j]) continue;
            tinta[i][j] = false;
            pendientes.push_back({i, j});
          }
        }
      }
    }
  }
  return piezas;
}

struct Forma {
  int tramos, piezas;
  bool operator==(const Forma&) const = default;
};

void PrintTo(const Forma& f, std::ostream* os) {
  *os << f.tramos << " runs of columns, " << f.piezas << " pieces";
}

Forma FormaDe(QLabel* rotulo, const QString& texto) {
  rotulo->setText(texto);
  rotulo->adjustSize();
  const auto tinta = Tinta(Captura(rotulo));
  return {Tramos(tinta), Piezas(tinta)};
}

// The words the collisions spoilt, with their letters and the pieces of
// ink they have (the dot of an "i" is a piece of its own).
const struct {
  const char* palabra;
  Forma forma;
} kPalabras[] = {{"Salida", {6, 7}}, {"posible", {7, 8}}};

TEST(Negrita, BoldLettersStandApartAsInTheRegularFace) {
  for (const auto& caso : kPalabras) {
    SCOPED_TRACE(caso.palabra);
    QLabel normal, negrita;
    normal.setFont(ui::LetraUi(11));
    negrita.setFont(ui::LetraUi(11, true));
    ASSERT_TRUE(negrita.font().bold());
    const Forma regular = FormaDe(&normal, caso.palabra);
    EXPECT_EQ(regular, caso.forma);
    EXPECT_EQ(FormaDe(&negrita, caso.palabra), regular);
    EXPECT_GT(negrita.width(), normal.width()) << "bold is wider";
  }
}

// The window's own bold captions: the title of the outputs panel, and an
// output's caption as the panel shows it.
TEST_F(Ventana, TheBoldCaptionsOfTheWindowKeepTheirLettersApart) {
  ASSERT_TRUE(f->Label20->font().bold());
  for (const auto& caso : kPalabras) {
    SCOPED_TRACE(caso.palabra);
    EXPECT_EQ(FormaDe(f->Label20, caso.palabra), caso.forma);
  }
  ASSERT_TRUE(f->Label11->font().bold());
  ASSERT_EQ(f->Label11->text(), "Salida 0");
  const auto tinta = Tinta(Captura(f->Label11));
  EXPECT_EQ((Forma{Tramos(tinta), Piezas(tinta)}), (Forma{7, 8})) << "Salida 0";
}

// The right-hand column is bold, but its subtitles, the inputs' captions
// and the detectors' names are set in the regular face, and must come out
// regular: a font set on a widget takes from its parent only what it left
// unset.
TEST_F(Ventana, TheRegularCaptionsOfTheRightHandColumnAreNotBold) {
  ASSERT_TRUE(f->Panel2->font().bold());
  std::vector<QLabel*> normales = {f->Label23, f->Label24};
  for (QLabel* l : {f->Label1, f->Label2, f->Label3, f->Label4, f->Label5, f->Label6, f->Label7,
                    f->Label8, f->Label35, f->Label36, f->Label37, f->Label38, f->Label39,
                    f->Label40, f->Label41, f->Label42}) {
    normales.push_back(l);
  }
  QLabel regular;
  regular.setFont(ui::LetraUi(11));
  for (QLabel* l : normales) {
    SCOPED_TRACE(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"");
    EXPECT_FALSE(l->font().bold());
    regular.setText(l->text());
    EXPECT_EQ(l->sizeHint().width(), regular.sizeHint().width()) << "as wide as the regular face";
  }
}

}  // namespace
