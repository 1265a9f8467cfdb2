#include "nucleo.h"

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace arte {
namespace {

// The scene's face; render::LetraEscena() must stay the same (the render
// tests compare the two drawings of the same texts).
QFont LetraEscena() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(32);
  f.setStyleStrategy(QFont::NoSubpixelAntialias);
  return f;
}

// The characters of the atlas: printable ASCII and Latin-1, which hold every
// letter of Spanish, and the dashes, quotes, ellipsis and euro sign of
// typed text. Others draw nothing.
std::vector<char32_t> Juego() {
  std::vector<char32_t> juego;
  for (char32_t c = 0x20; c < 0x7F; ++c) juego.push_back(c);
  for (char32_t c = 0xA0; c <= 0xFF; ++c) juego.push_back(c);
  for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x20AC}) {
    juego.push_back(c);
  }
  return juego;
}

QString Texto(std::initializer_list<char32_t> cs) {
  QString s;
  for (char32_t c : cs) s += QString::fromUcs4(&c, 1);
  return s;
}

struct Trazado {
  QList<QGlyphRun> runs;
  qreal avance = 0;
  int glifos = 0;
};

Trazado Trazar(const QString& s, const QFont& f) {
  QTextLayout l(s, f);
  l.beginLayout();
  QTextLine linea = l.createLine();
  l.endLayout();
  Trazado t;
  t.runs = l.glyphRuns();
  t.avance = linea.horizontalAdvance();
  for (const QGlyphRun& r : t.runs) t.glifos += static_cast<int>(r.glyphIndexes().size());
  return t;
}

std::size_t Indice(const std::vector<char32_t>& juego, char32_t c) {
  return static_cast<std::size_t>(std::find(juego.begin(), juego.end(), c) - juego.begin());
}

// "{a,b,c},": one entry of a table.
std::string Fila(std::initializer_list<long long> valores) {
  std::string s = "{";
  for (long long v : valores) {
    s += std::to_string(v);
    s += ',';
  }
  s.back() = '}';
  s += ',';
  return s;
}

int A64(qreal x) {
  return qRound(x * 64);
}

// Runs of the pixels of `img` for which `toma` holds, relative to (x0, y0).
template <class F>
std::string Tramos(const QImage& img, int x0, int y0, F toma, std::size_t& n) {
  std::string s;
  n = 0;
  for (int y = 0; y < img.height(); ++y) {
    int inicio = -1;
    for (int x = 0; x <= img.width(); ++x) {
      const bool dentro = x < img.width() && toma(img.pixel(x, y));
      if (dentro && inicio < 0) inicio = x;
      if (!dentro && inicio >= 0) {
        char tramo[48];
        std::snprintf(tramo, sizeof tramo, "{%d,%d,%d},", y - y0, inicio - x0, x - 1 - x0);
        s += tramo;
        ++n;
        inicio = -1;
      }
    }
  }
  return s;
}

constexpr QRgb kBlanco = 0xFFFFFFFF, kNegro = 0xFF000000, kRelleno = 0xFFFFFF00;

// A shape drawn by `dibujar` on a white picture, black pen and yellow brush:
// its pen and brush pixels as runs, relative to (x0, y0).
template <class F>
std::string Sello(const char* nombre, int ancho, int alto, int x0, int y0, F dibujar) {
  QImage img(ancho, alto, QImage::Format_RGB32);
  img.fill(kBlanco);
  {
    QPainter p(&img);
    dibujar(p);
  }
  std::size_t np = 0, nr = 0;
  const std::string pluma = Tramos(
      img, x0, y0, [](QRgb c) { return c == kNegro; }, np);
  const std::string relleno = Tramos(
      img, x0, y0, [](QRgb c) { return c == kRelleno; }, nr);
  std::string s;
  s += "const Tramo kPluma" + std::string(nombre) + "[] = {" + (np ? pluma : "{0,0,-1}") + "};\n";
  s += "const Tramo kRelleno" + std::string(nombre) + "[] = {" + (nr ? relleno : "{0,0,-1}") +
       "};\n";
  s += "constexpr Sello kSello" + std::string(nombre) + "{kPluma" + nombre + ", " +
       std::to_string(np) + ", kRelleno" + nombre + ", " + std::to_string(nr) + "};\n";
  return s;
}

std::string Sellos() {
  std::string s;
  // The ring: box 24 x 21 with a margin for the 8-pixel pen.
  s += Sello("Anillo", 40, 37, 8, 8, [](QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 8));
    p.drawEllipse(QRect(8, 8, 23, 20));
  });
  const QPoint dedos[2][2][4] = {
      {{{0, 18}, {18, 39}, {19, 39}, {4, 18}}, {{39, 18}, {20, 39}, {19, 39}, {35, 18}}},
      {{{0, 18}, {0, 39}, {2, 39}, {4, 18}}, {{39, 18}, {39, 39}, {37, 39}, {35, 18}}}};
  for (int estado = 0; estado < 2; ++estado) {
    for (int lado = 0; lado < 2; ++lado) {
      const std::string nombre = "Dedo" + std::to_string(estado) + std::to_string(lado);
      s += Sello(nombre.c_str(), 40, 40, 0, 0, [&](QPainter& p) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor::fromRgb(kRelleno));
        p.drawPolygon(dedos[estado][lado], 4);
      });
    }
  }
  const auto elipse = [](QRect r) {
    return [r](QPainter& p) {
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor::fromRgb(kRelleno));
      p.drawEllipse(r);
    };
  };
  s += Sello("Pieza", 40, 40, 0, 0, elipse(QRect(6, 4, 27, 28)));
  s += Sello("Hueco", 40, 40, 0, 0, elipse(QRect(14, 12, 11, 12)));
  s += "}  // namespace\n\n";
  s += "const Sello kAnillo = kSelloAnillo;\n";
  s += "const Sello kDedos[2][2] = {{kSelloDedo00, kSelloDedo01}, {kSelloDedo10, kSelloDedo11}};\n";
  s += "const Sello kPiezaEnMano = kSelloPieza, kHuecoPieza = kSelloHueco;\n\n";
  return s;
}

bool Dibujos(const QDir& arte, std::string& s) {
  const struct {
    const char* archivo;
    const char* nombre;
    int ancho, alto;
  } dibujos[] = {{"base.png", "Base", 520, 250},
                 {"pie.png", "Pie", 100, 337},
                 {"brazo.png", "Brazo", 110, 100},
                 {"mano.png", "Mano", 40, 40}};
  for (const auto& d : dibujos) {
    const QImage img =
        QImage(arte.filePath(QString::fromLatin1(d.archivo))).convertToFormat(QImage::Format_RGB32);
    if (img.width() != d.ancho || img.height() != d.alto) {
      std::fprintf(stderr, "maqueta-arte: falta %s o no mide %dx%d\n", d.archivo, d.ancho, d.alto);
      return false;
    }
    std::string tramos;
    std::size_t n = 0;
    QRgb color = img.pixel(0, 0);
    std::uint32_t largo = 0;
    char buf[32];
    const auto cerrar = [&] {
      std::snprintf(buf, sizeof buf, "0x%08X,%u,", color, largo);
      tramos += buf;
      if (++n % 8 == 0) tramos += "\n";
    };
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        if (img.pixel(x, y) != color) {
          cerrar();
          color = img.pixel(x, y);
          largo = 0;
        }
        ++largo;
      }
    }
    cerrar();
    s += "const std::uint32_t kTramos" + std::string(d.nombre) + "[] = {\n" + tramos + "};\n";
    s += "}  // namespace\nconst Dibujo k" + std::string(d.nombre) + "{" + std::to_string(d.ancho) +
         ", " + std::to_string(d.alto) + ", kTramos" + d.nombre + ", " + std::to_string(n) +
         "};\nnamespace {\n\n";
  }
  return true;
}

// The atlas: every glyph drawn as the painter draws it, black on white, at
// each of the 64 fractions of a pixel its pen position can take; equal
// coverages are kept once.
std::string Atlas() {
  const QFont f = LetraEscena();
  // The atlas is what this machine draws; without the face (Debian's
  // fonts-dejavu-core) that is a substitute, which the scene then shows on
  // every machine the build runs on.
  if (QFontInfo(f).family() != f.family()) {
    std::fprintf(stderr, "maqueta-arte: falta la letra %s; el atlas usa %s\n",
                 qPrintable(f.family()), qPrintable(QFontInfo(f).family()));
  }
  const std::vector<char32_t> juego = Juego();
  constexpr int kMargen = 24, kLado = 96;

  // Glyph 0 is the empty one, for the characters that draw nothing.
  std::map<QByteArray, int> vistos{{QByteArray(2, 0), 0}};
  std::vector<std::tuple<int, int, QByteArray>> glifos{{0, 0, QByteArray()}};
  struct Entrada {
    char32_t codigo;
    int avance;
    std::array<std::tuple<int, int, int>, 64> fases;
  };
  std::vector<Entrada> entradas;

  const auto anadir = [&](char32_t codigo, const QGlyphRun& run, int indice, int avance) {
    QGlyphRun g;
    g.setRawFont(run.rawFont());
    g.setGlyphIndexes({run.glyphIndexes()[indice]});
    g.setPositions({QPointF(0, run.positions()[indice].y())});
    Entrada e{codigo, avance, {}};
    for (int k = 0; k < 64; ++k) {
      QImage img(kLado, kLado, QImage::Format_RGB32);
      img.fill(kBlanco);
      {
        QPainter p(&img);
        p.setPen(QColor(Qt::black));
        p.drawGlyphRun(QPointF(kMargen + k / 64.0, kMargen), g);
      }
      int l = kLado, t = kLado, r = -1, b = -1;
      for (int y = 0; y < kLado; ++y) {
        for (int x = 0; x < kLado; ++x) {
          if (img.pixel(x, y) == kBlanco) continue;
          l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        }
      }
      if (r < 0) l = t = kMargen, r = b = kMargen - 1;
      QByteArray cobertura;
      cobertura.append(static_cast<char>(r - l + 1)).append(static_cast<char>(b - t + 1));
      for (int y = t; y <= b; ++y) {
        for (int x = l; x <= r; ++x)
          cobertura.append(static_cast<char>(255 - qRed(img.pixel(x, y))));
      }
      auto [it, nuevo] = vistos.try_emplace(cobertura, static_cast<int>(glifos.size()));
      if (nuevo) glifos.emplace_back(r - l + 1, b - t + 1, cobertura.mid(2));
      e.fases[k] = {it->second, l - kMargen, t - kMargen};
    }
    entradas.push_back(e);
  };

  // Ligatures first: pairs the shaper draws as one glyph.
  std::string ligaduras;
  std::size_t n_ligaduras = 0;
  std::string pares;
  std::size_t n_pares = 0;
  std::map<char32_t, int> avances;
  std::vector<Trazado> solos;
  for (char32_t c : juego) {
    solos.push_back(Trazar(Texto({c}), f));
    avances[c] = A64(solos.back().avance);
  }
  for (char32_t a : juego) {
    for (char32_t b : juego) {
      const Trazado t = Trazar(Texto({a, b}), f);
      const bool dos = solos[Indice(juego, a)].glifos == 1 && solos[Indice(juego, b)].glifos == 1;
      if (dos && t.glifos == 1 && t.runs.size() == 1) {
        ligaduras += Fila({a, b, static_cast<long long>(entradas.size())});
        ++n_ligaduras;
        anadir(0, t.runs[0], 0, A64(t.avance));
        continue;
      }
      if (t.runs.size() != 1 || t.glifos != 2) continue;
      const int ajuste = A64(t.runs[0].positions()[1].x()) - avances[a];
      if (ajuste == 0) continue;
      pares += Fila({a, b, ajuste});
      if (++n_pares % 6 == 0) pares += "\n";
    }
  }
  for (std::size_t i = 0; i < juego.size(); ++i) {
    const Trazado& t = solos[i];
    if (t.glifos != 1) {
      entradas.push_back({juego[i], avances[juego[i]], {}});
      continue;
    }
    anadir(juego[i], t.runs[0], 0, avances[juego[i]]);
  }

  std::string s = "const std::uint8_t kCoberturas[] = {\n";
  std::string tabla_glifos;
  std::size_t inicio = 0;
  int en_fila = 0;
  for (const auto& [ancho, alto, cobertura] : glifos) {
    tabla_glifos += Fila({ancho, alto, static_cast<long long>(inicio)});
    for (char byte : cobertura) {
      s += std::to_string(static_cast<unsigned char>(byte));
      s += ',';
      if (++en_fila % 32 == 0) s += "\n";
    }
    inicio += cobertura.size();
  }
  s += "0};\nconst Glifo kGlifos[] = {" + tabla_glifos + "};\n";
  s += "const Caracter kCaracteres[] = {\n";
  for (const Entrada& e : entradas) {
    s += Fila({e.codigo, e.avance});
    s.pop_back();
    s.back() = ',';
    s += '{';
    for (const auto& [g, l, t] : e.fases) {
      s += Fila({g, l, t});
    }
    s += "}},\n";
  }
  s += "};\n";
  s += "const Ligadura kLigaduras[] = {" + (n_ligaduras ? ligaduras : "{0,0,0}") + "};\n";
  s += "const Par kPares[] = {\n" + (n_pares ? pares : "{0,0,0}") + "};\n";
  s += "}  // namespace\n\nconst Atlas kAtlas{kCaracteres, " + std::to_string(entradas.size()) +
       ", kGlifos, kCoberturas, kLigaduras, " + std::to_string(n_ligaduras) + ", kPares, " +
       std::to_string(n_pares) + "};\n";
  return s;
}

}  // namespace

bool EscribirNucleo(const QDir& arte, const QString& salida) {
  std::string s =
      "// Generated by maqueta-arte --nucleo from render/art/ and the scene's face: do not edit.\n"
      "#include \"render/datos_arte.h\"\n\nnamespace render::datos {\nnamespace {\n\n";
  if (!Dibujos(arte, s)) return false;
  s += Sellos();
  s += "namespace {\n\n" + Atlas() + "\n}  // namespace render::datos\n";
  const QByteArray texto = QByteArray::fromStdString(s);
  QFile f(salida);
  if (f.open(QIODevice::ReadOnly) && f.readAll() == texto) return true;
  f.close();
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto) != texto.size()) {
    std::fprintf(stderr, "maqueta-arte: no se pudo escribir %s\n", qPrintable(salida));
    return false;
  }
  return true;
}

}  // namespace arte
