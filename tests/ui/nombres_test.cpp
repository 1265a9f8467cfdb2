// The names dialog, driven as a user would: typing into its boxes and
// closing it with a button or Escape while it runs modally.
#include "ui/nombres.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <string>

#include "render/escena.h"

namespace {

using ui::TForm5;

// The names command as the window gives it: the names taken on "Aceptar".
bool Pedir(sim::EstadoMaqueta& e) {
  const auto nombres = ui::PedirNombresActuadores(e.NombreActuador, nullptr);
  if (nombres) e.NombreActuador = *nombres;
  return nombres.has_value();
}

// Runs `usar` on the dialog once it is showing modally.
void CuandoSeAbra(std::function<void(TForm5&)> usar) {
  auto* espera = new QTimer;
  espera->setInterval(5);
  QObject::connect(espera, &QTimer::timeout, [espera, usar] {
    auto* dialogo = qobject_cast<TForm5*>(QApplication::activeModalWidget());
    if (dialogo == nullptr) return;
    espera->stop();
    espera->deleteLater();
    usar(*dialogo);
  });
  espera->start();
}

// Types the text key by key, one key per character (QTest::keyClicks takes
// only ASCII; a character beyond 16 bits is one key, not two halves).
void Escribir(QLineEdit* edit, const QString& texto) {
  edit->clear();
  for (const char32_t letra : texto.toUcs4()) {
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUcs4(&letra, 1),
                        Qt::NoModifier);
  }
}

// Pastes the text into the box with Ctrl+V, as from another program.
void Pegar(QLineEdit* edit, const QString& texto) {
  QGuiApplication::clipboard()->setText(texto);
  edit->clear();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

enum class Cierre { Aceptar, Cancelar, Escape };

struct Caso {
  const char* nombre;
  std::array<const char*, 4> tecleado;  // nullptr: box left as it is
  Cierre cierre;
  bool resultado;
  std::array<std::string, 4> nombres;
};

TEST(NombresActuadores, DialogoModal) {
  const Caso casos[] = {
      {"lower case typed, two upper-case letters kept",
       {"abc", nullptr, nullptr, nullptr},
       Cierre::Aceptar,
       true,
       {"AB", "Q", "R", "S"}},
      {"an empty box gives an empty name",
       {nullptr, "", nullptr, nullptr},
       Cierre::Aceptar,
       true,
       {"P", "", "R", "S"}},
      {"characters, not bytes",
       {nullptr, nullptr, "ñáé", "1x"},
       Cierre::Aceptar,
       true,
       {"P", "Q", "ÑÁ", "1X"}},
      {"Cancelar keeps the names",
       {"xy", "zz", "", "w"},
       Cierre::Cancelar,
       false,
       {"P", "Q", "R", "S"}},
      {"Escape keeps the names",
       {"xy", nullptr, nullptr, nullptr},
       Cierre::Escape,
       false,
       {"P", "Q", "R", "S"}},
  };
  for (const Caso& c : casos) {
    sim::EstadoMaqueta e;
    e.NombreActuador = {"P", "Q", "R", "S"};
    QString titulo;
    std::array<QString, 4> mostrados;
    CuandoSeAbra([&](TForm5& d) {
      titulo = d.windowTitle();
      const std::array<QLineEdit*, 4> edits{d.Edit1, d.Edit2, d.Edit3, d.Edit4};
      for (int k = 0; k < 4; ++k) {
        mostrados[k] = edits[k]->text();
        if (c.tecleado[k]) Escribir(edits[k], QString::fromUtf8(c.tecleado[k]));
      }
      switch (c.cierre) {
        case Cierre::Aceptar:
          QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
          break;
        case Cierre::Cancelar:
          QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
          break;
        case Cierre::Escape:
          QTest::keyClick(&d, Qt::Key_Escape);
          break;
      }
    });
    EXPECT_EQ(Pedir(e), c.resultado) << c.nombre;
    EXPECT_EQ(e.NombreActuador, c.nombres) << c.nombre;
    EXPECT_EQ(titulo, QStringLiteral("Nombre de los actuadores")) << c.nombre;
    EXPECT_EQ(mostrados, (std::array<QString, 4>{"P", "Q", "R", "S"})) << c.nombre;
  }
}

TEST(NombresActuadores, LasCajasPasanAMayusculasLoTecleado) {
  TForm5 dialogo;
  Escribir(dialogo.Edit3, QStringLiteral("mañana"));
  EXPECT_EQ(dialogo.Edit3->text(), QStringLiteral("MAÑANA")) << "no length limit in the box";
}

TEST(NombresActuadores, CualquierTextoQuedaEnDosCaracteres) {
  const struct {
    const char* caso;
    bool pegado;  // pasted, else typed
    QString texto;
    const char* nombre;  // as stored, UTF-8
  } casos[] = {
      {"long typed text", false, QStringLiteral("abcdefghijklmnopqrstuvwxyz"), "AB"},
      {"pasted beyond what the box takes", true, QString(100000, u'x'), "XX"},
      {"accents", false, QStringLiteral("ñandú"), "ÑA"},
      {"upper case lengthens sharp s", false, QStringLiteral("ß"), "SS"},
      {"typed emoji, one character each", false, QStringLiteral("😀😃x"), "😀😃"},
      {"pasted emoji then letters", true, QStringLiteral("😀ab"), "😀A"},
      {"combining accent counts apart", true, QStringLiteral("e\u0301x"), "E\u0301"},
      {"right to left", true, QStringLiteral("שלום"), "של"},
      {"control characters pasted", true, QStringLiteral("\u0001\tab"), "\x01\t"},
      {"line break pasted", true, QStringLiteral("\nab"), "\nA"},
      {"half of an emoji pasted", true, QString(QChar(0xD83D)) + QStringLiteral("ab"), "?A"},
      {"blanks", false, QStringLiteral("   "), "  "},
      {"emptied", false, QString(), ""},
  };
  render::Escena escena;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    sim::EstadoMaqueta e;
    CuandoSeAbra([&](TForm5& d) {
      c.pegado ? Pegar(d.Edit2, c.texto) : Escribir(d.Edit2, c.texto);
      QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(Pedir(e));
    EXPECT_EQ(e.NombreActuador, (std::array<std::string, 4>{"A", c.nombre, "C", "D"}));

    // The dialog shows the stored name again, and the scene draws it.
    QString mostrado;
    CuandoSeAbra([&](TForm5& d) {
      mostrado = d.Edit2->text();
      QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
    });
    EXPECT_FALSE(Pedir(e));
    EXPECT_EQ(mostrado, QString::fromUtf8(c.nombre));
    EXPECT_FALSE(escena.Dibujar(e).isNull());
  }
}

}  // namespace
