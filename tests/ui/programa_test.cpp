// The program window of the simulated CQM1: the text, its errors and
// warnings, loading it into the PLC, the modes, the examples, and the live
// ladder diagram beside the text.
#include "ui/programa.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include "comun.h"
#include "modales.h"
#include "ui/boton.h"
#include "ui/escalera.h"
#include "ui_programa.h"

namespace {

using plc::Area;

const QString kEjemplos = QStringLiteral(MAQUETA_EJEMPLOS);

class Programa : public prueba::Ventana {
 protected:
  Programa() {
    QAction* item = f->findChild<QAction*>(QStringLiteral("Programa1"));
    EXPECT_NE(item, nullptr);
    if (item != nullptr) item->trigger();
    v = f->findChild<ui::VentanaPrograma*>(QStringLiteral("VentanaPrograma"));
  }

  enlace::CQM1Simulado& CQM1() { return f->Enlace().CQM1(); }
  void Escribir(const QString& texto) { v->Editor()->setPlainText(texto); }
  QStringList Lista() const {
    QStringList l;
    for (int i = 0; i < v->Formulario().Lista->count(); ++i) {
      l << v->Formulario().Lista->item(i)->text();
    }
    return l;
  }
  // Until the PLC has run a few scans after now, then one refresh.
  void Escanear() {
    const std::uint64_t antes = CQM1().Mirar().ciclos;
    for (int i = 0; i < 200 && CQM1().Mirar().ciclos < antes + 3; ++i) QTest::qWait(5);
    v->Refrescar();
  }
  void Forzar(int bit, bool valor) {
    CQM1().Con([&](plc::CQM1& c, std::int64_t) { c.Datos().Forzar(Area::kIR, 0, bit, valor); });
  }
  bool Salida(int bit) { return CQM1().Mirar().memoria.LeerBit(Area::kIR, 100, bit); }
  // The window on the PLC alone: loading does not connect the rig, whose
  // detectors would write the input word the test sets.
  void SinMaqueta() { v->PonerConexion({}, {}); }
  ui::VentanaPrograma* v = nullptr;
};

TEST_F(Programa, TheMenuItemOpensOneWindowOnTheSessionsPLC) {
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(v->windowTitle().startsWith(QStringLiteral("Programa del autómata")));
  f->findChild<QAction*>(QStringLiteral("Programa1"))->trigger();
  EXPECT_EQ(f->findChildren<ui::VentanaPrograma*>().size(), 1);
  // The rig does not use this PLC until the program is loaded: the window
  // says which button does it all.
  v->Refrescar();
  EXPECT_TRUE(
      v->Formulario().Indicacion->text().contains(QStringLiteral("«Cargar en el autómata»")));
}

TEST_F(Programa, TheExamplesAreOneClickAwayAndLoadIntoThePLC) {
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(QDir(ui::VentanaPrograma::CarpetaEjemplos()).canonicalPath(),
            QDir(kEjemplos).canonicalPath());
  QMenu* menu = v->Formulario().Ejemplos->menu();
  ASSERT_NE(menu, nullptr);
  QStringList nombres;
  for (QAction* a : menu->actions()) nombres << a->text();
  EXPECT_EQ(nombres, (QStringList{"carreras_a.txt", "ciclo_completo.txt", "contador_piezas.txt",
                                  "marcha_paro_a.txt"}));
  menu->actions().at(3)->trigger();
  EXPECT_TRUE(v->Editor()->toPlainText().contains(QStringLiteral("marcha_paro_a.txt")));
  EXPECT_EQ(Lista(), QStringList{"Sin errores ni avisos."});
  ASSERT_TRUE(v->CargarEnAutomata()) << v->Estado().toStdString();
  EXPECT_TRUE(CQM1().TienePrograma());
  EXPECT_TRUE(v->Estado().startsWith(QStringLiteral("Programa cargado en el autómata")));
  EXPECT_FALSE(v->Diagrama()->Escalera().redes.empty());
  EXPECT_GT(v->Formulario().Palabras->rowCount(), 2);
  // The table of the words it uses, the inputs first.
  EXPECT_EQ(v->Formulario().Palabras->item(0, 0)->text(), "000");
  EXPECT_EQ(v->Formulario().Palabras->item(0, 1)->text(), "entradas");
}

// Each value is read whole after a load, not «00… 00…» until the column
// is widened by hand; and when forced bits lengthen a value, the column
// grows with it.
TEST_F(Programa, TheValueColumnFitsItsValues) {
  ASSERT_NE(v, nullptr);
  SinMaqueta();
  v->show();
  QTableWidget* tabla = v->Formulario().Palabras;
  const auto cabe = [&] {
    for (int fila = 0; fila < tabla->rowCount(); ++fila) {
      const QString texto = tabla->item(fila, 2)->text();
      EXPECT_FALSE(texto.isEmpty());
      // The item's text and its margins, as the view draws it.
      const int ancho =
          tabla->fontMetrics().horizontalAdvance(texto) +
          2 * tabla->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tabla) + 2;
      if (tabla->columnWidth(2) < ancho) return testing::AssertionFailure() << texto.toStdString();
    }
    return testing::AssertionSuccess();
  };
  for (const char* texto : {"LD 000.00\nOUT 100.00\nEND(01)\n",
                            "LD 000.00\nTIM 000 #0050\nLD TIM 000\nOUT 100.01\nEND(01)\n"}) {
    Escribir(QString::fromLatin1(texto));
    ASSERT_TRUE(v->CargarEnAutomata());
    Escanear();
    EXPECT_TRUE(cabe()) << texto;
  }
  Forzar(3, true);
  Escanear();
  EXPECT_TRUE(tabla->item(0, 2)->text().contains(QStringLiteral("forzados")));
  EXPECT_TRUE(cabe());
}

TEST_F(Programa, ErrorsAndWarningsAreListedWithTheirLinesAndAClickGoesThere) {
  ASSERT_NE(v, nullptr);
  Escribir(
      QStringLiteral("LD 000.00\nOUT 100.00\nLD 000.01\nFOO 1\nOUT 100.00\nTIM 000 0020\n"
                     "END(01)\n"));
  v->Comprobar();
  const QStringList lista = Lista();
  ASSERT_EQ(lista.size(), 3) << lista.join(" | ").toStdString();
  EXPECT_TRUE(lista[0].startsWith(QStringLiteral("línea 4: instrucción desconocida «FOO»")));
  EXPECT_TRUE(lista[1].startsWith(QStringLiteral("aviso, línea 5: OUT 100.00 escribe el mismo")));
  EXPECT_TRUE(lista[2].startsWith(QStringLiteral("aviso, línea 6: la consigna de TIM 000")));
  // The lines are marked in the text.
  QList<int> marcadas;
  for (const QTextEdit::ExtraSelection& s : v->Editor()->extraSelections()) {
    marcadas << s.cursor.blockNumber() + 1;
  }
  std::sort(marcadas.begin(), marcadas.end());
  EXPECT_EQ(marcadas, (QList<int>{4, 5, 6}));
  // A click on one puts the cursor on its line.
  QListWidget* l = v->Formulario().Lista;
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(2)).center());
  EXPECT_EQ(v->Editor()->textCursor().blockNumber() + 1, 6);
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(0)).center());
  EXPECT_EQ(v->Editor()->textCursor().blockNumber() + 1, 4);
  // Typing checks the text again after a short pause.
  Escribir(QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Lista() == QStringList{"Sin errores ni avisos."}; }));
}

TEST_F(Programa, AProgramWithErrorsLeavesTheOneRunningAndAGoodOneReplacesIt) {
  ASSERT_NE(v, nullptr);
  Escribir(QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n"));
  ASSERT_TRUE(v->CargarEnAutomata());
  Forzar(0, true);
  Escanear();
  EXPECT_TRUE(Salida(0));
  const std::size_t redes = v->Diagrama()->Escalera().redes.size();

  Escribir(QStringLiteral("LD 000.00\nOUT 100.01\nAND\nEND(01)\n"));
  EXPECT_FALSE(v->CargarEnAutomata());
  EXPECT_EQ(v->Estado(), QStringLiteral("No se carga: el programa tiene un error. El autómata "
                                        "sigue con el programa que tenía."));
  EXPECT_TRUE(Lista().at(0).startsWith(QStringLiteral("línea 3: a AND le falta su operando")));
  Forzar(0, false);
  Escanear();
  EXPECT_FALSE(Salida(0)) << "the old program goes on";
  Forzar(0, true);
  Escanear();
  EXPECT_TRUE(Salida(0));
  EXPECT_FALSE(Salida(1));
  EXPECT_EQ(v->Diagrama()->Escalera().redes.size(), redes);

  Escribir(QStringLiteral("LD 000.00\nOUT 100.01\nLD NOT 000.00\nOUT 100.02\nEND(01)\n"));
  ASSERT_TRUE(v->CargarEnAutomata());
  Escanear();
  EXPECT_FALSE(Salida(0)) << "a new program starts afresh";
  EXPECT_TRUE(Salida(1));
  EXPECT_EQ(v->Diagrama()->Escalera().redes.size(), 3u);
}

TEST_F(Programa, TheModeButtonsChangeAndShowThePLCsMode) {
  ASSERT_NE(v, nullptr);
  SinMaqueta();
  Escribir(QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n"));
  ASSERT_TRUE(v->CargarEnAutomata());
  Forzar(0, true);
  Escanear();
  auto& fm = v->Formulario();
  EXPECT_TRUE(fm.Run->isChecked());
  struct Caso {
    QPushButton* boton;
    plc::ModoPLC modo;
    bool salida;
  };
  for (const Caso& c :
       {Caso{fm.Program, plc::ModoPLC::kProgram, false},
        Caso{fm.Monitor, plc::ModoPLC::kMonitor, true}, Caso{fm.Run, plc::ModoPLC::kRun, true}}) {
    QTest::mouseClick(c.boton, Qt::LeftButton);
    Escanear();
    EXPECT_EQ(CQM1().Modo(), c.modo);
    EXPECT_EQ(Salida(0), c.salida);
    for (QPushButton* b : {fm.Run, fm.Monitor, fm.Program}) {
      EXPECT_EQ(b->isChecked(), b == c.boton) << b->text().toStdString();
    }
  }
  // A mode changed elsewhere (the PLC button sets MONITOR) shows too.
  CQM1().PonerModo(plc::ModoPLC::kProgram);
  v->Refrescar();
  EXPECT_TRUE(fm.Program->isChecked());
}

// The centre of element `elemento`'s symbol: a contact's in its cell, a
// coil's against the right rail, on the element's wire.
QPoint Simbolo(ui::DiagramaEscalera* d, std::size_t elemento) {
  const QRect r = d->RectElemento(elemento);
  const int z = d->Ampliacion();
  const plc::Figura f = d->Escalera().elementos[elemento].figura;
  const bool contacto = f == plc::Figura::kContactoAbierto || f == plc::Figura::kContactoCerrado;
  return {contacto ? r.left() + 46 * z / 100 : r.right() + 1 - 46 * z / 100,
          r.top() + 24 * z / 100};
}

TEST_F(Programa, TheLadderColoursPowerFromThePLCsMemory) {
  ASSERT_NE(v, nullptr);
  SinMaqueta();
  v->resize(1100, 700);
  Escribir(QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n"));
  ASSERT_TRUE(v->CargarEnAutomata());
  Escanear();
  ui::DiagramaEscalera* d = v->Diagrama();
  const auto pixel = [d](std::size_t elemento, int dx) {
    const QImage imagen = d->grab().toImage();
    return imagen.pixelColor(Simbolo(d, elemento) + QPoint(dx, 0));
  };
  using D = ui::DiagramaEscalera;
  // Off: an open contact, a white coil.
  EXPECT_EQ(pixel(0, 0), QColor(Qt::white));
  EXPECT_EQ(pixel(1, 0), QColor(Qt::white));
  // The input forced ON: the contact closes, the coil is energised, and
  // the forced bit is marked (grey: forced in the PLC's memory, not by the
  // student's hand).
  Forzar(0, true);
  Escanear();
  EXPECT_EQ(pixel(0, 0), D::kColorRelleno);
  EXPECT_EQ(pixel(1, 0), D::kColorEnergia);
  const QImage imagen = d->grab().toImage();
  const QRect r = d->RectElemento(0);
  bool marca = false;
  for (int x = r.right() - 20; x <= r.right(); ++x) {
    for (int y = r.top(); y < r.top() + 16; ++y)
      marca = marca || imagen.pixelColor(x, y) == D::kColorForzadoSimulador;
  }
  EXPECT_TRUE(marca) << "the forced bit is marked";
  // The wire into the coil carries the power: green, left of the coil.
  EXPECT_EQ(pixel(1, -12 * d->Ampliacion() / 100), D::kColorEnergia);
  // PROGRAM: the PLC is stopped; the ladder shows no power at all, though
  // the input stays forced, and the status says it is stopped.
  QTest::mouseClick(v->Formulario().Program, Qt::LeftButton);
  Escanear();
  EXPECT_FALSE(d->ConFlujo());
  EXPECT_EQ(pixel(1, 0), QColor(Qt::white));
  EXPECT_EQ(pixel(0, 0), QColor(Qt::white));
  EXPECT_EQ(pixel(1, -12 * d->Ampliacion() / 100), D::kColorSinEnergia);
  EXPECT_TRUE(v->Estado().startsWith(QStringLiteral("El autómata está parado (PROGRAM)")))
      << v->Estado().toStdString();
  EXPECT_FALSE(v->Estado().contains(QStringLiteral("ejecuta el programa en")));
  QTest::mouseClick(v->Formulario().Monitor, Qt::LeftButton);
  Escanear();
  EXPECT_EQ(pixel(1, 0), D::kColorEnergia);
  EXPECT_EQ(v->Estado(), QStringLiteral("El autómata ejecuta el programa en MONITOR."));
}

// The window with a shipped example loaded and running, for README's
// picture: with MAQUETA_CAPTURAS set to a folder, written there as
// escalera.png (under Xvfb: QT_QPA_PLATFORM=xcb).
TEST_F(Programa, TheWindowWithAnExampleCanBePictured) {
  ASSERT_NE(v, nullptr);
  const QString ejemplos = ui::VentanaPrograma::CarpetaEjemplos();
  if (ejemplos.isEmpty()) GTEST_SKIP() << "no examples";
  v->resize(1100, 700);
  v->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
  ASSERT_TRUE(v->AbrirFichero(QDir(ejemplos).filePath(QStringLiteral("marcha_paro_a.txt"))));
  ASSERT_TRUE(v->CargarEnAutomata());
  Escanear();
  const plc::Escalera& e = v->Diagrama()->Escalera();
  ASSERT_FALSE(e.redes.empty());
  EXPECT_FALSE(e.redes[0].comentarios.empty());
  EXPECT_EQ(e.elementos[1].nombre, "marcha");
  const QString carpeta = qEnvironmentVariable("MAQUETA_CAPTURAS");
  if (carpeta.isEmpty()) return;
  // The rungs with the outputs in view.
  v->Formulario().Desplazamiento->ensureVisible(0, v->Diagrama()->RectRed(4).bottom(), 0, 0);
  v->Refrescar();
  QTest::qWait(200);
  ASSERT_TRUE(v->grab().save(QDir(carpeta).filePath(QStringLiteral("escalera.png"))));
}

// A coil is filled by the power its condition gives it; its bit's state is
// the lamp beside it. A bit SET and then left alone: both its SET and its
// RSET coils are empty (no condition on), both lamps lit.
TEST_F(Programa, ACoilShowsItsConditionAndItsBitApart) {
  ASSERT_NE(v, nullptr);
  v->resize(1100, 700);
  Escribir(QStringLiteral("LD 000.00\nSET 100.01\nLD 000.01\nRSET 100.01\nEND(01)\n"));
  ASSERT_TRUE(v->CargarEnAutomata());
  ui::DiagramaEscalera* d = v->Diagrama();
  using D = ui::DiagramaEscalera;
  const int z = d->Ampliacion();
  const auto color = [d](std::size_t elemento, QPoint desplazamiento) {
    return d->grab().toImage().pixelColor(Simbolo(d, elemento) + desplazamiento);
  };
  const QPoint lampara(18 * z / 100, 10 * z / 100);
  const QPoint relleno(-7 * z / 100, -3 * z / 100);  // inside the coil, beside its letter
  Forzar(0, true);
  Escanear();
  EXPECT_EQ(color(1, relleno), D::kColorEnergia);   // SET with power
  EXPECT_EQ(color(1, lampara), D::kColorBit);       // its bit ON
  EXPECT_EQ(color(3, relleno), QColor(Qt::white));  // RSET without
  EXPECT_EQ(color(3, lampara), D::kColorBit);       // the same bit, ON
  Forzar(0, false);
  Escanear();
  EXPECT_EQ(color(1, relleno), QColor(Qt::white));
  EXPECT_EQ(color(3, relleno), QColor(Qt::white)) << "an RSET coil is not lit by its bit";
  EXPECT_EQ(color(3, lampara), D::kColorBit);
  Forzar(1, true);
  Escanear();
  EXPECT_EQ(color(3, relleno), D::kColorEnergia);
  EXPECT_EQ(color(3, lampara), QColor(Qt::white));  // reset
}

// The names of the bits: typed in the table, they become ";@" lines of
// the text (saved with it), and show over the contacts and coils and in
// the word table; the rung's comment shows above it.
TEST_F(Programa, BitNamesAreEditedInTheTableAndKeptInTheText) {
  ASSERT_NE(v, nullptr);
  v->resize(1100, 700);
  Escribir(QStringLiteral("; Arranque\nLD 000.00\nOUT 100.00\nEND(01)\n"));
  v->Comprobar();
  QTableWidget* t = v->Formulario().Simbolos;
  ASSERT_EQ(t->rowCount(), 1);  // the row to add one
  t->item(0, 0)->setText(QStringLiteral("000.00"));
  t->item(0, 1)->setText(QStringLiteral("marcha"));
  EXPECT_EQ(v->Editor()->toPlainText(),
            QStringLiteral(";@ 000.00 marcha\n; Arranque\nLD 000.00\nOUT 100.00\nEND(01)\n"));
  EXPECT_TRUE(QTest::qWaitFor([t] { return t->rowCount() == 2; }));
  t->item(1, 0)->setText(QStringLiteral("100.00"));
  t->item(1, 1)->setText(QStringLiteral("motor"));
  EXPECT_TRUE(v->Editor()->toPlainText().startsWith(
      QStringLiteral(";@ 000.00 marcha\n;@ 100.00 motor\n; Arranque\n")));
  // A name changed in the table changes its line.
  EXPECT_TRUE(QTest::qWaitFor([t] { return t->rowCount() == 3; }));
  t->item(0, 1)->setText(QStringLiteral("pulsador de marcha"));
  EXPECT_TRUE(v->Editor()->toPlainText().startsWith(
      QStringLiteral(";@ 000.00 pulsador de marcha\n;@ 100.00 motor\n")));
  ASSERT_TRUE(v->CargarEnAutomata());
  const plc::Escalera& e = v->Diagrama()->Escalera();
  ASSERT_EQ(e.elementos.size(), 3u);
  EXPECT_EQ(e.elementos[0].nombre, "pulsador de marcha");
  EXPECT_EQ(e.elementos[1].nombre, "motor");
  EXPECT_EQ(e.redes[0].comentarios, std::vector<std::string>{"Arranque"});
  QTableWidget* palabras = v->Formulario().Palabras;
  QStringList nombres;
  for (int f = 0; f < palabras->rowCount(); ++f) nombres << palabras->item(f, 3)->text();
  EXPECT_EQ(nombres, (QStringList{"00 pulsador de marcha", "00 motor"}));
  // Emptied, a row takes its line away.
  EXPECT_TRUE(QTest::qWaitFor([t] { return t->rowCount() == 3; }));
  t->item(1, 1)->setText(QString());
  t->item(1, 0)->setText(QString());
  EXPECT_TRUE(v->Editor()->toPlainText().startsWith(
      QStringLiteral(";@ 000.00 pulsador de marcha\n; Arranque\n")));
}

TEST_F(Programa, ARungSelectedInTheLadderSelectsItsLinesAndTheReverse) {
  ASSERT_NE(v, nullptr);
  v->resize(1100, 700);
  Escribir(
      QStringLiteral("; marcha\nLD 000.00\nOR 100.00\nAND NOT 000.01\nOUT 100.00\n\n"
                     "LD 100.00\nTIM 000 #0010\nEND(01)\n"));
  ASSERT_TRUE(v->CargarEnAutomata());
  ui::DiagramaEscalera* d = v->Diagrama();
  QTest::mouseClick(d, Qt::LeftButton, {}, d->RectRed(1).center());
  EXPECT_EQ(d->RedSeleccionada(), 1);
  EXPECT_EQ(v->Editor()->textCursor().blockNumber() + 1, 7);
  // Every line the marks cover (a run of lines is one mark).
  QList<int> marcadas;
  QTextDocument* documento = v->Editor()->document();
  for (const QTextEdit::ExtraSelection& s : v->Editor()->extraSelections()) {
    const int desde = documento->findBlock(s.cursor.selectionStart()).blockNumber();
    const int hasta = documento->findBlock(s.cursor.selectionEnd()).blockNumber();
    for (int b = desde; b <= hasta; ++b) marcadas << b + 1;
  }
  EXPECT_EQ(marcadas, (QList<int>{7, 8}));
  // The cursor on a line of the first rung selects it.
  QTextCursor cursor(v->Editor()->document()->findBlockByNumber(3));
  v->Editor()->setTextCursor(cursor);
  EXPECT_EQ(d->RedSeleccionada(), 0);
  // Once the text changes its lines no longer match the diagram: nothing
  // is selected from them.
  v->Editor()->insertPlainText(QStringLiteral("LD 000.05\nOUT 100.05\n"));
  v->Editor()->setTextCursor(QTextCursor(v->Editor()->document()->findBlockByNumber(7)));
  EXPECT_EQ(d->RedSeleccionada(), 0);
}

// At every zoom the line numbers' margin is as wide as its digits in the
// zoomed font, and the text starts after it, not under it.
TEST_F(Programa, TheLineNumbersHideNoTextAtAnyZoom) {
  ASSERT_NE(v, nullptr);
  Escribir(QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n"));
  ui::EditorPrograma* editor = v->Editor();
  for (int porcentaje : {150, 200, 100}) {
    f->PonerAmpliacion(porcentaje);
    v->show();
    QCoreApplication::processEvents();
    const int cifras = editor->fontMetrics().horizontalAdvance(QStringLiteral("999"));
    EXPECT_GE(editor->AnchoMargen(), cifras) << porcentaje;
    EXPECT_EQ(editor->viewport()->x() - editor->contentsRect().left(), editor->AnchoMargen())
        << porcentaje;
    const auto* margen = editor->findChild<QWidget*>(QStringLiteral("MargenLineas"));
    ASSERT_NE(margen, nullptr);
    EXPECT_LE(margen->geometry().right(), editor->viewport()->geometry().left()) << porcentaje;
  }
}

// Every text of the window follows the zoom: the notice line and the
// table's header as the rest.
TEST_F(Programa, TheNoticeAndTheTableHeaderFollowTheZoom) {
  ASSERT_NE(v, nullptr);
  const auto alto = [](const QWidget* w) { return QFontInfo(w->font()).pixelSize(); };
  QWidget* cabecera = v->Formulario().Palabras->horizontalHeader();
  v->Refrescar();
  const int estado = alto(v->Formulario().EstadoPrograma);
  const int indicacion = alto(v->Formulario().Indicacion), titulos = alto(cabecera);
  for (int porcentaje : {150, 200}) {
    f->PonerAmpliacion(porcentaje);
    QCoreApplication::processEvents();
    SCOPED_TRACE(porcentaje);
    const int crece = alto(v->Formulario().EstadoPrograma) - estado;
    EXPECT_GT(crece, 0);
    EXPECT_GE(alto(v->Formulario().Indicacion) - indicacion, crece - 1);
    EXPECT_GE(alto(cabecera) - titulos, crece - 1);
  }
}

TEST_F(Programa, TheLadderFollowsTheWindowsZoom) {
  ASSERT_NE(v, nullptr);
  Escribir(QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n"));
  ASSERT_TRUE(v->CargarEnAutomata());
  const QSize antes = v->Diagrama()->sizeHint();
  f->PonerAmpliacion(200);
  v->Refrescar();
  EXPECT_EQ(v->Diagrama()->Ampliacion(), 200);
  EXPECT_EQ(v->Diagrama()->sizeHint(), antes * 2);
}

}  // namespace

namespace {

// A text changed and not saved is not lost unasked when the program ends:
// closing the window asks; Cancelar keeps the program running, Descartar
// lets it end, and Guardar writes the file before it ends.
TEST_F(Programa, ClosingWithUnsavedTextAsksFirst) {
  ASSERT_NE(v, nullptr);
  f->show();
  QTemporaryDir dir;
  const QString ruta = dir.filePath(QStringLiteral("mio.txt"));
  ASSERT_TRUE(v->GuardarEn(ruta));
  // Typed, as a user changes it (setting the text whole is no change).
  const auto teclear = [this](const QString& texto) {
    v->Editor()->selectAll();
    v->Editor()->insertPlainText(texto);
  };
  teclear(QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n"));

  const auto responder = [](QMessageBox::StandardButton boton, QString* texto) {
    return prueba::Paso::En<QMessageBox>([boton, texto](QMessageBox* m) {
      *texto = m->text();
      m->button(boton)->click();
    });
  };
  QString pregunta;
  auto hechos = prueba::Guion({responder(QMessageBox::Cancel, &pregunta)});
  EXPECT_FALSE(f->close());
  EXPECT_EQ(*hechos, 1);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(pregunta,
            "El programa mio.txt tiene cambios sin guardar.\n¿Quieres guardarlos antes de salir?");

  hechos = prueba::Guion({responder(QMessageBox::Save, &pregunta)});
  EXPECT_TRUE(f->close());
  EXPECT_EQ(*hechos, 1);
  QFile fichero(ruta);
  ASSERT_TRUE(fichero.open(QIODevice::ReadOnly));
  EXPECT_EQ(fichero.readAll(), "LD 000.00\nOUT 100.00\nEND(01)\n");

  f->show();
  teclear(QStringLiteral("END(01)\n"));
  hechos = prueba::Guion({responder(QMessageBox::Discard, &pregunta)});
  EXPECT_TRUE(f->close());
  EXPECT_EQ(*hechos, 1);
  // Saved or unchanged: no question.
  f->show();
  ASSERT_TRUE(v->GuardarEn(ruta));
  prueba::Rechazar<QMessageBox> ninguna;
  EXPECT_TRUE(f->close());
  EXPECT_EQ(ninguna.Veces(), 0);
}

// An example or another file replaces the text only once the edits are
// saved or given up: the window asks as it does before the program ends.
TEST_F(Programa, OpeningAnExampleOverEditedTextAsksFirst) {
  ASSERT_NE(v, nullptr);
  QTemporaryDir dir;
  const QString ruta = dir.filePath(QStringLiteral("mio.txt"));
  ASSERT_TRUE(v->GuardarEn(ruta));
  QAction* ejemplo =
      v->Formulario().Ejemplos->menu()->findChild<QAction*>(QStringLiteral("marcha_paro_a.txt"));
  ASSERT_NE(ejemplo, nullptr);
  const QString mio = QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n");
  const auto editar = [&] {
    v->Editor()->selectAll();
    v->Editor()->insertPlainText(mio);
  };
  const auto responder = [](QMessageBox::StandardButton boton, QString* texto) {
    return prueba::Paso::En<QMessageBox>([boton, texto](QMessageBox* m) {
      *texto = m->text();
      m->button(boton)->click();
    });
  };
  QString pregunta;
  editar();
  auto hechos = prueba::Guion({responder(QMessageBox::Cancel, &pregunta)});
  ejemplo->trigger();
  EXPECT_EQ(*hechos, 1);
  EXPECT_EQ(pregunta,
            "El programa mio.txt tiene cambios sin guardar.\n¿Quieres guardarlos antes de abrir "
            "otro?");
  EXPECT_EQ(v->Editor()->toPlainText(), mio) << "the edits are kept";
  {
    // «Abrir…» asks too, before its file dialog.
    hechos = prueba::Guion({responder(QMessageBox::Cancel, &pregunta)});
    prueba::Rechazar<QFileDialog> dialogo;
    v->Formulario().Abrir->click();
    EXPECT_EQ(*hechos, 1);
    EXPECT_EQ(dialogo.Veces(), 0);
  }

  hechos = prueba::Guion({responder(QMessageBox::Save, &pregunta)});
  ejemplo->trigger();
  EXPECT_EQ(*hechos, 1);
  QFile fichero(ruta);
  ASSERT_TRUE(fichero.open(QIODevice::ReadOnly));
  EXPECT_EQ(fichero.readAll(), mio.toUtf8());
  EXPECT_TRUE(v->Editor()->toPlainText().contains(QStringLiteral("marcha_paro_a.txt")));

  editar();
  hechos = prueba::Guion({responder(QMessageBox::Discard, &pregunta)});
  ejemplo->trigger();
  EXPECT_EQ(*hechos, 1);
  EXPECT_TRUE(v->Editor()->toPlainText().contains(QStringLiteral("marcha_paro_a.txt")));
  // Unchanged since: no question.
  prueba::Rechazar<QMessageBox> ninguna;
  ejemplo->trigger();
  EXPECT_EQ(ninguna.Veces(), 0);
}

// «Fichero → Salir» asks once, as closing the window does, not once for
// the item and again as the quitting closes the window. The quitting's
// close is given by hand: the application's loop, which quitting ends, is
// not the test's to end.
TEST_F(Programa, QuittingFromTheMenuAsksOnce) {
  ASSERT_NE(v, nullptr);
  f->show();
  v->Editor()->insertPlainText(QStringLiteral("LD 000.00\n"));
  ASSERT_TRUE(v->Editor()->document()->isModified());
  int preguntas = 0;
  QTimer vigia;
  vigia.setInterval(2);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++preguntas;
      m->button(QMessageBox::Discard)->click();
    }
  });
  vigia.start();
  f->Salir1->trigger();
  EXPECT_TRUE(f->close());
  EXPECT_EQ(preguntas, 1);
}

}  // namespace

// The program typed in the window is the one the rig runs: "Cargar en el
// autómata" from manual mode connects the rig to the simulated CQM1, with
// nothing chosen in the communications dialog, and the PLC button later
// keeps that program until another file is chosen there.
TEST_F(Programa, TheProgramLoadedFromTheEditorIsTheOneThePLCButtonRuns) {
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(f->Sesion().AjustesUsuario().cqm1.programa.empty());
  prueba::Rechazar<QMessageBox> cajas;
  Escribir(
      QStringLiteral("; A a 160 mientras 010.15 no esté\nLD NOT 010.15\nOUT 100.01\nEND(01)\n"));
  // Before: the notice sends the student to the button that does it all,
  // not to the communications dialog.
  v->Refrescar();
  const QString indicacion = v->Formulario().Indicacion->text();
  EXPECT_TRUE(indicacion.contains(QStringLiteral("«Cargar en el autómata»")))
      << indicacion.toStdString();
  EXPECT_FALSE(indicacion.contains(QStringLiteral("Configuración"))) << indicacion.toStdString();
  ASSERT_TRUE(v->CargarEnAutomata());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Conectando(); }, 10000));
  EXPECT_EQ(cajas.Veces(), 0) << "no box: nothing was missing";
  EXPECT_TRUE(f->Estado().ModoSerie);
  EXPECT_EQ(f->Sesion().AjustesUsuario().modbus.protocolo, enlace::Protocolo::kCQM1Simulado);
  for (int i = 0; i < 200 && e.Posiciones[0] != 160; ++i) {
    Ciclos(1);
    QTest::qWait(5);
  }
  EXPECT_EQ(e.Posiciones[0], 160) << "the editor's program drives A to 160";
  v->Refrescar();
  EXPECT_TRUE(v->Formulario().Indicacion->isHidden()) << "the rig works with this PLC";

  // Back to manual and the PLC button again: the same program, no box.
  f->BotonManual->click();
  f->BotonSerie->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Conectando(); }, 10000));
  EXPECT_EQ(cajas.Veces(), 0);
  EXPECT_TRUE(f->Estado().ModoSerie);
  EXPECT_EQ(CQM1().Nombre(), "(programa sin nombre)");
}

TEST(CQM1Simulado, ThePLCButtonKeepsTheEditorsProgramUntilAnotherFileIsChosen) {
  const std::string ejemplo = std::string(MAQUETA_EJEMPLOS) + "/marcha_paro_a.txt";
  enlace::CQM1Simulado cqm1;
  EXPECT_FALSE(cqm1.ConservaPrograma(""));
  ASSERT_TRUE(cqm1.CargarFichero(ejemplo).programa);
  EXPECT_TRUE(cqm1.ConservaPrograma(ejemplo));
  EXPECT_FALSE(cqm1.ConservaPrograma("/otro.txt")) << "another file is loaded";
  ASSERT_TRUE(cqm1.CargarTexto("LD 000.00\nOUT 100.00\nEND(01)\n", "editado").programa);
  EXPECT_TRUE(cqm1.ConservaPrograma(""));
  EXPECT_TRUE(cqm1.ConservaPrograma(ejemplo)) << "the text being edited is the program";
  cqm1.PonerAjustes({ejemplo, false});
  EXPECT_FALSE(cqm1.ConservaPrograma(ejemplo)) << "a file chosen since then is loaded";
}

// RUN while the rig works with the simulated CQM1: the window says first
// that the PLC will refuse the detectors, and asks; staying in MONITOR
// keeps the rig connected, going on gives the PLC's real refusal.
TEST_F(Programa, RunWhileTheRigIsConnectedAsksFirst) {
  ASSERT_NE(v, nullptr);
  Escribir(QStringLiteral("LD 000.00\nOUT 100.00\nEND(01)\n"));
  ASSERT_TRUE(v->CargarEnAutomata());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Conectando(); }, 10000));
  ASSERT_TRUE(f->Estado().ModoSerie);
  ASSERT_EQ(CQM1().Modo(), plc::ModoPLC::kMonitor);

  const auto responder = [](const QString& boton, QString* texto) {
    return prueba::Paso::En<QMessageBox>([boton, texto](QMessageBox* caja) {
      *texto = caja->text();
      for (QAbstractButton* b : caja->buttons()) {
        if (b->text() == boton) b->click();
      }
    });
  };
  QString aviso;
  auto pasos = prueba::Guion({responder(QStringLiteral("Seguir en MONITOR"), &aviso)});
  QTest::mouseClick(v->Formulario().Run, Qt::LeftButton);
  EXPECT_EQ(*pasos, 1);
  EXPECT_TRUE(aviso.contains(QStringLiteral("MONITOR"))) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains(QStringLiteral("forzar"))) << aviso.toStdString();
  EXPECT_EQ(CQM1().Modo(), plc::ModoPLC::kMonitor);
  EXPECT_TRUE(v->Formulario().Monitor->isChecked());

  pasos = prueba::Guion({responder(QStringLiteral("Pasar a RUN"), &aviso)});
  QTest::mouseClick(v->Formulario().Run, Qt::LeftButton);
  EXPECT_EQ(*pasos, 1);
  EXPECT_EQ(CQM1().Modo(), plc::ModoPLC::kRun);

  // Manual mode: nothing to ask.
  CQM1().PonerModo(plc::ModoPLC::kMonitor);
  f->BotonManual->click();
  prueba::Rechazar<QMessageBox> cajas;
  QTest::mouseClick(v->Formulario().Run, Qt::LeftButton);
  EXPECT_EQ(cajas.Veces(), 0);
  EXPECT_EQ(CQM1().Modo(), plc::ModoPLC::kRun);
}
