// The fixed windows as their forms lay them out: every object of the
// design is there, with its name, its caption and its place; zoomed, every
// text still fits its box, and what the program draws itself (the buttons'
// symbols, the lamps) grows with the window.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "comun.h"
#include "sim/averias.h"
#include "ui/MenuCom.h"
#include "ui/Veloc.h"
#include "ui/averias.h"
#include "ui/boton.h"
#include "ui/clave.h"
#include "ui/controles.h"
#include "ui/intro.h"
#include "ui/nombres.h"

namespace {

using prueba::Ventana;

// One object of a form: its name, the name of its parent, its box (a
// width of 0: as wide and high as its text) and its caption (nullptr: none
// to check).
struct Objeto {
  const char* nombre;
  const char* padre;
  QRect caja;
  const char* texto;
};

QString Texto(const QWidget* w) {
  if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  return {};
}

void Comprobar(const QWidget* formulario, const std::vector<Objeto>& objetos) {
  for (const Objeto& o : objetos) {
    SCOPED_TRACE(o.nombre);
    const auto* w = formulario->findChild<QWidget*>(QString::fromLatin1(o.nombre));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(o.padre));
    if (o.caja.width() == 0) {
      EXPECT_EQ(w->pos(), o.caja.topLeft());
      EXPECT_EQ(w->size(), w->sizeHint()) << "fits its text";
    } else {
      EXPECT_EQ(w->geometry(), o.caja);
    }
    if (o.texto != nullptr) {
      EXPECT_EQ(Texto(w), QString::fromUtf8(o.texto));
    }
  }
}

TEST_F(Ventana, TheMainWindowHasEveryObjectOfItsDesign) {
  std::vector<Objeto> objetos = {
      {"Panel", "Cliente", {0, 49, 524, 384}, nullptr},
      {"Pantalla", "Panel", {2, 2, 520, 380}, nullptr},
      {"Panel1", "Cliente", {1, 1, 522, 46}, nullptr},
      {"SpeedButton1", "Panel1", {3, 2, 95, 41}, "01             00"},
      {"SpeedButton2", "Panel1", {98, 2, 95, 41}, "03              02"},
      {"SpeedButton3", "Panel1", {193, 2, 95, 41}, "05              04"},
      {"SpeedButton4", "Panel1", {288, 2, 95, 41}, "07              06"},
      {"SpeedButton5", "Panel1", {383, 2, 95, 41}, "08                 "},
      {"SpeedButton11", "Panel1", {479, 2, 39, 41}, "Pieza"},
      {"Panel2", "Cliente", {527, 2, 104, 449}, nullptr},
      {"BotonManual", "Panel2", {3, 4, 32, 32}, ""},
      {"BotonSerie", "Panel2", {36, 4, 32, 32}, ""},
      {"Botoninves", "Panel2", {69, 4, 32, 32}, ""},
      {"Panel6", "Panel2", {4, 39, 95, 59}, nullptr},
      {"Label22", "Panel6", {12, 1, 0, 0}, "Comunicación:"},
      {"SpeedButton7", "Panel6", {6, 14, 83, 41}, "       "},
      {"Panel5", "Panel2", {4, 100, 95, 190}, nullptr},
      {"Label20", "Panel5", {4, 3, 0, 0}, "Salidas PLC :"},
      {"Label23", "Panel5", {3, 14, 0, 0}, "(A electrovalvulas)"},
      {"Bevel2", "Panel5", {4, 28, 87, 32}, nullptr},
      {"Bevel1", "Panel5", {4, 60, 87, 32}, nullptr},
      {"Bevel4", "Panel5", {4, 92, 87, 32}, nullptr},
      {"Bevel5", "Panel5", {4, 124, 87, 32}, nullptr},
      {"Label29", "Panel5", {4, 158, 0, 0}, "Man"},
      {"Label30", "Panel5", {5, 173, 0, 0}, "Piez"},
      {"Panel4", "Panel2", {4, 292, 97, 142}, nullptr},
      {"Label9", "Panel4", {4, 4, 0, 0}, "Entradas PLC"},
      {"Label24", "Panel4", {6, 16, 0, 0}, "(De Detectores)"},
      {"Bevel3", "Panel4", {18, 31, 25, 108}, nullptr},
      {"Panel3", "Cliente", {253, 3, 272, 45}, nullptr},
      {"Label21", "Panel3", {5, 7, 155, 14}, "Modelo: "},
      {"Label31", "Panel3", {5, 26, 155, 14}, "Estado: "},
      {"Pizarra", "Panel3", {162, 4, 106, 35}, nullptr},
  };
  // The valve labels name the valves from the start: their places only.
  const QPoint valvulas[4] = {{6, 37}, {7, 69}, {7, 102}, {8, 133}};
  const int salidas[10] = {30, 44, 62, 76, 94, 108, 126, 141, 158, 173};
  const int lamparas[8] = {33, 46, 60, 73, 86, 99, 113, 126};
  const int entradas[8] = {32, 45, 58, 71, 85, 98, 111, 124};
  const int detectores[8] = {31, 45, 58, 72, 85, 99, 112, 126};
  std::vector<QByteArray> nombres;  // keeps the names alive
  nombres.reserve(40);
  const auto nombre = [&nombres](const QString& n) {
    nombres.push_back(n.toLatin1());
    return nombres.back().constData();
  };
  std::vector<QByteArray> textos;
  textos.reserve(40);
  const auto texto = [&textos](const QString& t) {
    textos.push_back(t.toUtf8());
    return textos.back().constData();
  };
  for (int k = 0; k < 10; ++k) {
    objetos.push_back({nombre(QStringLiteral("Label%1").arg(k == 9 ? 10 : 11 + k)), "Panel5",
                       QRect(30, salidas[k], 59, 13), texto(QStringLiteral("Salida %1").arg(k))});
  }
  for (int k = 0; k < 8; ++k) {
    objetos.push_back({nombre(QStringLiteral("Shape%1").arg(k + 1)), "Panel4",
                       QRect(19, lamparas[k], 23, 12), nullptr});
    objetos.push_back({nombre(QStringLiteral("Label%1").arg(k + 1)), "Panel4",
                       QRect(45, entradas[k], 0, 0), texto(QStringLiteral("Entrada %1").arg(k))});
    objetos.push_back({nombre(QStringLiteral("Label%1").arg(35 + k)), "Panel4",
                       QRect(3, detectores[k], 0, 0), texto(QStringLiteral("D%1").arg(k))});
  }
  Comprobar(f.get(), objetos);
  for (int k = 0; k < 4; ++k) {
    QLabel* l = f->findChild<QLabel*>(QStringLiteral("Label%1").arg(25 + k));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->pos(), valvulas[k]);
  }
  EXPECT_EQ(f->centralWidget()->objectName(), "Cliente");
  EXPECT_EQ(f->centralWidget()->size(), QSize(632, 438));
  EXPECT_TRUE(f->Panel3->isHidden()) << "shown instead of the valve buttons, when asked for";
  EXPECT_TRUE(f->SpeedButton7->isChecked());
  EXPECT_FALSE(f->SpeedButton7->isEnabled());
  // The members are the form's objects.
  EXPECT_EQ(f->Label31, f->findChild<QLabel*>("Label31"));
  EXPECT_EQ(f->SpeedButton1, f->findChild<ui::BotonRapido*>("SpeedButton1"));
}

TEST_F(Ventana, TheIntroWindowHasEveryObjectOfItsDesign) {
  ui::TForm2 d(f->Ayuda1, {}, f.get());
  EXPECT_EQ(d.size(), QSize(427, 241));
  EXPECT_EQ(d.windowTitle(), "Como trabajar con el Simulador ....");
  Comprobar(&d, {
                    {"Label1", "Form2", {4, 2, 0, 0}, "Proceso a seguir:"},
                    {"Label2",
                     "Form2",
                     {4, 26, 0, 0},
                     "1.- Conectar en LPT1 la controladora \"INVESTRONICA\" (la del  M.E.C.)"},
                    {"Label3",
                     "Form2",
                     {5, 44, 0, 0},
                     "2.- Conectar en las E/S de la controladora el dispositivo de control"},
                    {"Label13",
                     "Form2",
                     {7, 61, 0, 0},
                     "Es posible conectar directamente un PLC  Omron al PC con cable Serie."},
                    {"Label7", "Form2", {5, 74, 0, 0}, "Aclaraciones:"},
                    {"Label4",
                     "Form2",
                     {8, 96, 0, 0},
                     "Las salidas de la controladora se corresponden con la numeración de los 8 "
                     "detectores."},
                    {"Label5",
                     "Form2",
                     {8, 117, 0, 0},
                     "Las electrovalvulas se corresponden con las 8 primeras entradas de la "
                     "controladora"},
                    {"Label6",
                     "Form2",
                     {8, 137, 0, 0},
                     "El brazo se activa con la entrada 9 de la controladora. La 10 Coloca pieza."},
                    {"Label12",
                     "Form2",
                     {8, 158, 0, 0},
                     "Es posible conectar a la controladora: cualquier Automata (PLC) ó  "
                     "MicroControlador"},
                    {"Label8",
                     "Form2",
                     {8, 178, 0, 0},
                     "El programa permite trabajar sin conectar la controladora. "},
                    {"Label11", "Form2", {8, 200, 0, 0}, "Haciendo click se cierra esta ventana"},
                    {"Label14", "Form2", {344, 211, 0, 0}, "Ver 2.3."},
                    {"verintro",
                     "Form2",
                     {8, 219, 273, 17},
                     "No Volver a mostrar esta ventana durante el trabajo"},
                });
  EXPECT_TRUE(d.Label1->font().bold());
  EXPECT_TRUE(d.Label7->font().italic());
  EXPECT_FALSE(d.Label4->font().bold());
}

TEST_F(Ventana, TheSpeedDialogHasEveryObjectOfItsDesign) {
  ui::TForm4 d(f.get());
  EXPECT_EQ(d.size(), QSize(264, 125));
  Comprobar(&d, {
                    {"Label1", "Form4", {16, 8, 0, 0}, "Velocidad de salida:"},
                    {"TrackBar1", "Form4", {10, 21, 241, 22}, nullptr},
                    {"Label2", "Form4", {16, 51, 0, 0}, "Velocidad de entrada:"},
                    {"TrackBar2", "Form4", {10, 66, 241, 22}, nullptr},
                    {"BitBtn1", "Form4", {37, 96, 75, 25}, "Aceptar"},
                    {"BitBtn2", "Form4", {146, 96, 75, 25}, "Cancelar"},
                });
  for (QSlider* barra : {d.TrackBar1, d.TrackBar2}) {
    EXPECT_EQ(barra->minimum(), 1);
    EXPECT_EQ(barra->maximum(), 80);
    EXPECT_EQ(barra->tickInterval(), 2);
    EXPECT_EQ(barra->tickPosition(), QSlider::TicksAbove);
  }
}

TEST_F(Ventana, TheNamesDialogHasEveryObjectOfItsDesign) {
  ui::TForm5 d(f.get());
  EXPECT_EQ(d.size(), QSize(205, 90));
  EXPECT_EQ(d.pos(), QPoint(263, 295));
  Comprobar(&d, {
                    {"Edit1", "Form5", {10, 8, 43, 37}, "A"},
                    {"Edit2", "Form5", {58, 8, 42, 37}, "B"},
                    {"Edit3", "Form5", {106, 8, 42, 37}, "C"},
                    {"Edit4", "Form5", {154, 8, 42, 37}, "D"},
                    {"BitBtn1", "Form5", {16, 56, 75, 25}, "Aceptar"},
                    {"BitBtn2", "Form5", {113, 56, 75, 25}, "Cancelar"},
                });
  EXPECT_TRUE(d.BitBtn1->isDefault());
}

// The fault dialog: every control where the form puts it, each radio
// button in its row's group with the fault's id, the signals named from
// the simulator's tables.
TEST_F(Ventana, TheFaultDialogHasEveryObjectOfItsDesign) {
  ui::DialogoAverias d({}, f->Ajustes(), f.get());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.windowTitle(), "Averías");
  EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "not resizable";
  const struct {
    const char* nombre;
    const char* padre;
    const char* texto;
  } objetos[] = {
      {"CajaDetectores", "DialogoAverias", "Detectores"},
      {"CabeceraFalla0", "CajaDetectores", "Sin avería"},
      {"CabeceraFalla1", "CajaDetectores", "Siempre encendido"},
      {"CabeceraFalla2", "CajaDetectores", "Siempre apagado"},
      {"CabeceraFalla3", "CajaDetectores", "Intermitente"},
      {"RotuloDetector0", "CajaDetectores", "D0 (A en 160)"},
      {"CajaCilindros", "DialogoAverias", "Cilindros"},
      {"RotuloCilindro3", "CajaCilindros", "D"},
      {"Cilindro0Falla0", "CajaCilindros", "Sin avería"},
      {"Cilindro1Falla1", "CajaCilindros", "Lento:"},
      {"Cilindro2Falla2", "CajaCilindros", "Atascado en:"},
      {"CajaBobinas", "DialogoAverias", "Bobinas que no actúan"},
      {"CajaOtras", "DialogoAverias", "Aire, mano, alimentador y cables"},
      {"PresionBaja", "CajaOtras", "Presión de aire baja"},
      {"ManoSueltaPieza", "CajaOtras", "La mano suelta la pieza"},
      {"AlimentadorVacio", "CajaOtras", "Alimentador vacío"},
      {"CruceEntradas", "CajaOtras", "Cables de entrada cambiados:"},
      {"CruceSalidas", "CajaOtras", "Cables de salida cambiados:"},
      {"BotonCargar", "DialogoAverias", "Cargar práctica…"},
      {"BotonGuardar", "DialogoAverias", "Guardar práctica…"},
      {"BotonGuardarSellado", "DialogoAverias", "Guardar sellado…"},
      {"BotonQuitar", "DialogoAverias", "Quitar todas"},
      {"BotonClave", "DialogoAverias", "Cambiar clave…"},
      {"BotonAplicar", "DialogoAverias", "Aplicar"},
      {"BotonCancelar", "DialogoAverias", "Cancelar"},
  };
  for (const auto& o : objetos) {
    SCOPED_TRACE(o.nombre);
    const auto* w = d.findChild<QWidget*>(QString::fromLatin1(o.nombre));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(o.padre));
    EXPECT_EQ(Texto(w), QString::fromUtf8(o.texto));
  }
  EXPECT_TRUE(d.BotonAplicar->isDefault());
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Texto(d.findChild<QLabel*>(QStringLiteral("RotuloDetector%1").arg(k))),
              QStringLiteral("D%1 (%2)").arg(k).arg(QString::fromUtf8(sim::kDetectorDonde[k])));
    for (int falla = 0; falla < 4; ++falla) {
      EXPECT_EQ(d.Detectores[k]->button(falla),
                d.findChild<QRadioButton*>(QStringLiteral("Detector%1Falla%2").arg(k).arg(falla)));
    }
  }
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    for (int falla = 0; falla < 3; ++falla) {
      EXPECT_EQ(d.Cilindros[k]->button(falla),
                d.findChild<QRadioButton*>(QStringLiteral("Cilindro%1Falla%2").arg(k).arg(falla)));
    }
    EXPECT_EQ(d.Factores[k], d.findChild<QSpinBox*>(QStringLiteral("Factor%1").arg(k)));
    EXPECT_EQ(d.Posiciones[k], d.findChild<QSpinBox*>(QStringLiteral("Posicion%1").arg(k)));
  }
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(d.Bobinas[k], d.findChild<QCheckBox*>(QStringLiteral("Bobina%1").arg(k)));
    EXPECT_EQ(d.Bobinas[k]->text(),
              QStringLiteral("S%1 (%2)").arg(k).arg(QString::fromUtf8(sim::kSalidaQueHace[k])));
  }
  for (QComboBox* lista : d.EntradasCruzadas) EXPECT_EQ(lista->count(), 8);
  for (QComboBox* lista : d.SalidasCruzadas) EXPECT_EQ(lista->count(), 10);
  EXPECT_EQ(d.EntradasCruzadas[1]->currentText(), "D1") << "two different wires to start with";
  EXPECT_EQ(d.SalidasCruzadas[1]->currentText(), "S1");
}

// The password dialog asks for the password in one field, or for a new
// one in two.
TEST_F(Ventana, ThePasswordDialogHasTheFieldsOfItsMode) {
  const struct {
    ui::DialogoClave::Modo modo;
    const char* rotulo;
    bool repetir;
  } casos[] = {
      {ui::DialogoClave::kPedir, "Clave:", false},
      {ui::DialogoClave::kPrimera, "Clave nueva:", true},
      {ui::DialogoClave::kCambiar, "Clave nueva:", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.rotulo);
    ui::DialogoClave d(c.modo, f.get());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), "Clave del profesor");
    EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "not resizable";
    EXPECT_EQ(Texto(d.findChild<QLabel*>("Rotulo1")), c.rotulo);
    EXPECT_EQ(d.Campo1, d.findChild<QLineEdit*>("Campo1"));
    EXPECT_EQ(d.Campo1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.Campo2 != nullptr, c.repetir);
    EXPECT_EQ(d.findChild<QLineEdit*>("Campo2"), d.Campo2);
    EXPECT_EQ(d.findChild<QLabel*>("Rotulo2") != nullptr, c.repetir);
    if (c.repetir) {
      EXPECT_EQ(Texto(d.findChild<QLabel*>("Rotulo2")), "Repite la clave:");
      EXPECT_EQ(d.Campo2->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(d.BotonAceptar->text(), "Aceptar");
    EXPECT_TRUE(d.BotonAceptar->isDefault());
    EXPECT_EQ(d.BotonCancelar->text(), "Cancelar");
    EXPECT_FALSE(d.Explicacion->text().isEmpty());
  }
}

// The signal diagram and the frame monitor: their toolbars in a row, left
// to right, above what they show, and their captions.
TEST_F(Ventana, TheDiagramAndTheMonitorHaveEveryObjectOfTheirDesign) {
  const struct {
    QAction* accion;
    const char* nombre;
    const char* titulo;
    std::vector<std::pair<const char*, const char*>> botones;  // name, caption
    std::vector<const char*> debajo;                           // below the row, top to bottom
  } ventanas[] = {
      {f->DiagramaSenales1,
       "DiagramaSenales",
       "Diagrama de señales",
       {{"BotonPausa", "Pausa"},
        {"BotonAcercar", "Acercar"},
        {"BotonAlejar", "Alejar"},
        {"BotonTodo", "Todo"},
        {"BotonExportar", "Exportar"}},
       {"Lienzo", "Barra", "Lectura"}},
      {f->MonitorTramas1,
       "MonitorTramas",
       "Monitor de tramas",
       {{"BotonPausa", "Pausa"},
        {"BotonBorrar", "Borrar"},
        {"BotonGuardar", "Guardar..."},
        {"CasillaSeguir", "Seguir la última"}},
       {"Tabla", "Resumen"}},
  };
  for (const auto& v : ventanas) {
    SCOPED_TRACE(v.nombre);
    v.accion->trigger();
    auto* ventana = f->findChild<QWidget*>(QString::fromLatin1(v.nombre));
    ASSERT_NE(ventana, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ventana));
    EXPECT_EQ(ventana->windowTitle(), QString::fromUtf8(v.titulo));
    int derecha = -1;
    int abajo = 0;
    for (const auto& [nombre, texto] : v.botones) {
      SCOPED_TRACE(nombre);
      auto* boton = ventana->findChild<QAbstractButton*>(QString::fromLatin1(nombre));
      ASSERT_NE(boton, nullptr);
      EXPECT_EQ(boton->text(), QString::fromUtf8(texto));
      const QRect caja(boton->mapTo(ventana, QPoint(0, 0)), boton->size());
      EXPECT_GT(caja.left(), derecha) << "right of the one before";
      derecha = caja.right();
      abajo = std::max(abajo, caja.bottom());
    }
    for (const char* nombre : v.debajo) {
      SCOPED_TRACE(nombre);
      auto* w = ventana->findChild<QWidget*>(QString::fromLatin1(nombre));
      ASSERT_NE(w, nullptr);
      const int arriba = w->mapTo(ventana, QPoint(0, 0)).y();
      EXPECT_GT(arriba, abajo) << "below the one before";
      abajo = arriba + w->height() - 1;
    }
    ventana->close();
  }
}

// The communications dialog lays its controls out as the design does
// (which stands beside or above which), each at least the design's size
// and grown to fit its text.
TEST_F(Ventana, TheCommunicationsDialogKeepsTheDesignsArrangement) {
  ui::TForm3& d = *f->Form3;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  const struct {
    const char* nombre;
    QRect diseno;  // in the dialog, as designed
    const char* texto;
    QStringList elementos;
  } objetos[] = {
      {"RadioGroup1", {2, 2, 183, 51}, "COM", {"Pruebas de comunicación", "Configuración"}},
      {"Panel1", {2, 57, 184, 119}, nullptr, {}},
      {"Button1", {10, 66, 169, 30}, "Text de conexión", {}},
      {"Button2", {10, 102, 169, 30}, "Modelo de PLC", {}},
      {"Button3", {10, 138, 169, 30}, "Prueba de comunicación", {}},
      {"Panel2", {189, 8, 243, 201}, nullptr, {}},
      {"RadioGroup2", {192, 10, 86, 79}, "Puerto Serie", {"COM 1", "COM 2", "COM 3", "COM 4"}},
      {"RadioGroup3", {279, 10, 76, 79}, "Modo", {"Run", "Monitor", "Program"}},
      {"RadioGroup7", {357, 10, 71, 80}, "Nº de bits", {"5", "6", "7", "8"}},
      {"RadioGroup6",
       {192, 91, 97, 105},
       "Paridad",
       {"Sin paridad", "Par", "Impar", "Marca", "Espacio"}},
      {"RadioGroup5", {291, 91, 70, 80}, "Velocidad", {"2400", "9600", "19200"}},
      {"RadioGroup4", {362, 91, 65, 57}, "Bits Stop", {"1", "2"}},
      {"Label6", {293, 181, 67, 13}, "Espera (msg): ", {}},
      {"Edit1", {374, 182, 32, 15}, "200", {}},
      {"BitBtn1", {11, 181, 75, 25}, "Aceptar", {}},
      {"BitBtn2", {99, 181, 75, 25}, "Cancelar", {}},
      {"Label12", {15, 219, 149, 13}, "Canal de Salida del PLC  :", {}},
      {"MaskEdit1", {168, 212, 41, 24}, "0100", {}},
      {"Label11", {221, 219, 148, 13}, "Canal de entradas al PLC:", {}},
      {"MaskEdit2", {376, 212, 41, 24}, "0000", {}},
      {"RadioGroup8",
       {2, 246, 104, 97},
       "Protocolo",
       {"Host Link", "Modbus RTU", "Modbus TCP", "CQM1 simulado"}},
      {"GroupBox1", {109, 246, 323, 79}, "Modbus", {}},
      {"Label18", {6, 347, 424, 30}, nullptr, {}},
      {"Label19", {6, 384, 80, 13}, "Otro dispositivo:", {}},
      {"ComboBox1", {110, 380, 318, 24}, nullptr, {}},
      {"Label20", {6, 412, 95, 13}, "Programa del CQM1:", {}},
      {"Edit3", {120, 408, 270, 24}, "", {}},
      {"BitBtn3", {394, 408, 34, 24}, "…", {}},
      {"CheckBox1",
       {120, 434, 308, 22},
       "Al ritmo de la línea (cada carácter tarda lo que en el cable)",
       {}},
  };
  std::vector<std::pair<QRect, QRect>> cajas;  // design, shown
  for (const auto& o : objetos) {
    SCOPED_TRACE(o.nombre);
    auto* w = d.findChild<QWidget*>(QString::fromLatin1(o.nombre));
    ASSERT_NE(w, nullptr);
    if (o.texto != nullptr) {
      EXPECT_EQ(Texto(w), QString::fromUtf8(o.texto));
    }
    if (auto* g = qobject_cast<ui::GrupoRadio*>(w)) {
      EXPECT_EQ(g->Elementos(), o.elementos);
    }
    EXPECT_GE(w->width(), o.diseno.width());
    EXPECT_GE(w->height(), o.diseno.height());
    cajas.emplace_back(o.diseno, QRect(w->mapTo(&d, QPoint(0, 0)), w->size()));
  }
  // Whatever stands beside another in the design, left of it, still does,
  // and whatever stands above another, over it.
  const auto solapan = [](int a0, int a1, int b0, int b1) { return a0 <= b1 && b0 <= a1; };
  for (std::size_t i = 0; i < cajas.size(); ++i) {
    for (std::size_t j = 0; j < cajas.size(); ++j) {
      const auto& [a, a_ahora] = cajas[i];
      const auto& [b, b_ahora] = cajas[j];
      SCOPED_TRACE(std::string(objetos[i].nombre) + " / " + objetos[j].nombre);
      if (a.right() < b.left() && solapan(a.top(), a.bottom(), b.top(), b.bottom())) {
        EXPECT_LT(a_ahora.right(), b_ahora.left());
      }
      if (a.bottom() < b.top() && solapan(a.left(), a.right(), b.left(), b.right())) {
        EXPECT_LT(a_ahora.bottom(), b_ahora.top());
      }
    }
  }
  EXPECT_EQ(d.windowTitle(), "Comunicaciones");
  EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "not resizable";
  d.hide();
}

// Each protocol leaves enabled only the fields it uses.
TEST_F(Ventana, TheCommunicationsDialogDisablesTheFieldsTheProtocolDoesNotUse) {
  ui::TForm3& d = *f->Form3;
  d.RadioGroup1->Elemento(1)->click();
  const std::vector<QWidget*> host_link = {d.RadioGroup3, d.Label6,  d.Edit1,    d.Label12,
                                           d.MaskEdit1,   d.Label11, d.MaskEdit2};
  const std::vector<QWidget*> serie = {d.RadioGroup4, d.RadioGroup5, d.RadioGroup6};
  const std::vector<QWidget*> cable = {d.RadioGroup2, d.Label19, d.ComboBox1};
  const std::vector<QWidget*> rtu = {d.Label16, d.SpinEdit3};
  const std::vector<QWidget*> tcp = {d.Label13, d.Edit2,     d.Label14, d.SpinEdit1,
                                     d.Label15, d.SpinEdit2, d.Label21, d.Edit4};
  const std::vector<QWidget*> modbus = {d.Label17, d.SpinEdit4};
  const std::vector<QWidget*> bits = {d.RadioGroup7};
  const std::vector<QWidget*> cqm1 = {d.Label20, d.Edit3, d.BitBtn3, d.CheckBox1};
  const struct {
    int protocolo;
    bool host_link, serie, cable, bits, rtu, tcp, modbus, cqm1;
  } casos[] = {
      {0, true, true, true, true, false, false, false, false},
      {1, false, true, true, false, true, false, true, false},
      {2, false, false, false, false, false, true, true, false},
      {3, true, true, false, true, false, false, false, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(d.RadioGroup8->Elementos().at(c.protocolo).toStdString());
    d.RadioGroup8->Elemento(c.protocolo)->click();
    const std::pair<const std::vector<QWidget*>&, bool> grupos[] = {
        {host_link, c.host_link}, {serie, c.serie}, {cable, c.cable}, {rtu, c.rtu}, {tcp, c.tcp},
        {modbus, c.modbus},       {bits, c.bits},   {cqm1, c.cqm1}};
    for (const auto& [controles, habilitados] : grupos) {
      for (QWidget* w : controles) {
        EXPECT_EQ(w->isEnabled(), habilitados) << w->objectName().toStdString();
      }
    }
  }
  d.RadioGroup8->Elemento(0)->click();
  d.RadioGroup1->Elemento(0)->click();
  EXPECT_FALSE(d.RadioGroup2->isEnabled()) << "tests chosen: no configuration";
  EXPECT_TRUE(d.MaskEdit1->isEnabled()) << "the channels never follow the tests";
}

// What a control needs to show its text whole: a caption its size hint; a
// button the text, beside its icon or its indicator.
QSize Necesita(const QWidget* w) {
  const QFontMetrics m(w->font());
  const QString texto = Texto(w).remove(QLatin1Char('&'));
  const QStyle* estilo = w->style();
  if (const auto* boton = qobject_cast<const QPushButton*>(w)) {
    const int icono = boton->icon().isNull() ? 0 : boton->iconSize().width() + 4;
    return {m.horizontalAdvance(texto) + icono + 6, m.height()};
  }
  const bool radio = qobject_cast<const QRadioButton*>(w) != nullptr;
  if (radio || qobject_cast<const QCheckBox*>(w)) {
    QStyleOptionButton opcion;
    opcion.initFrom(w);
    const int indicador = estilo->pixelMetric(
        radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &opcion, w);
    const int separacion = estilo->pixelMetric(
        radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &opcion, w);
    return {indicador + separacion + m.horizontalAdvance(texto), std::max(indicador, m.height())};
  }
  return w->sizeHint();
}

// No caption, radio button, check box or button is cut, at any zoom: each
// is at least as large as its text needs, and wholly inside its window,
// and the window fits a 1280 x 1024 screen.
void TodoCabe(QWidget* ventana) {
  // On a 1280 x 1024 screen, with room for the frame and the title bar.
  EXPECT_LE(ventana->width(), 1280 - 10) << "fits the screen";
  EXPECT_LE(ventana->height(), 1024 - 40) << "fits the screen";
  for (QWidget* w : ventana->findChildren<QWidget*>()) {
    const bool texto = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
    if (!texto || !w->isVisibleTo(ventana) || Texto(w).isEmpty()) continue;
    if (qobject_cast<ui::BotonRapido*>(w)) continue;  // captions set around a symbol
    SCOPED_TRACE(w->objectName().toStdString() + " \"" + Texto(w).toStdString() + "\"");
    const QSize necesita = Necesita(w);
    const auto* rotulo = qobject_cast<QLabel*>(w);
    if (rotulo != nullptr && rotulo->wordWrap()) {
      EXPECT_GE(w->height(), rotulo->heightForWidth(w->width()));
    } else {
      EXPECT_GE(w->width(), necesita.width());
      EXPECT_GE(w->height(), necesita.height());
    }
    const QRect caja(w->mapTo(ventana, QPoint(0, 0)), w->size());
    EXPECT_TRUE(ventana->rect().contains(caja)) << "inside the window";
  }
}

TEST_F(Ventana, EveryTextOfTheDialogsFitsAtEveryZoom) {
  QAction* ampliaciones[] = {f->Ampliacion100, f->Ampliacion150, f->Ampliacion200};
  for (QAction* ampliacion : ampliaciones) {
    SCOPED_TRACE(ampliacion->text().toStdString());
    ampliacion->trigger();
    ui::TForm3& d = *f->Form3;
    for (int pruebas : {0, 1}) {
      d.RadioGroup1->Elemento(pruebas)->click();
      for (int protocolo : {0, 1, 2, 3}) {
        d.RadioGroup8->Elemento(protocolo)->click();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        TodoCabe(&d);
      }
    }
    d.RadioGroup8->Elemento(0)->click();
    d.RadioGroup1->Elemento(0)->click();
    d.hide();
    ui::TForm2 intro(f->Ayuda1, {}, f.get());
    ui::TForm4 velocidad(f.get());
    ui::TForm5 nombres(f.get());
    ui::DialogoAverias averias({}, f->Ajustes(), f.get());
    ui::DialogoClave clave(ui::DialogoClave::kPrimera, f.get());
    for (QWidget* dialogo :
         std::initializer_list<QWidget*>{&intro, &velocidad, &nombres, &averias, &clave}) {
      SCOPED_TRACE(dialogo->objectName().toStdString());
      dialogo->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogo));
      TodoCabe(dialogo);
      dialogo->hide();
    }
    TodoCabe(f.get());
  }
}

// Zoomed, the dialogs, the menus and the panels' lamps grow with the
// window; the symbols of the buttons are drawn at the zoomed size.
TEST_F(Ventana, TheDialogsMenusSymbolsAndLampsFollowTheZoom) {
  const int menu = QFontInfo(f->Maqueta1->font()).pixelSize();
  f->Ampliacion200->trigger();
  ui::TForm4 velocidad(f.get());
  velocidad.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&velocidad));
  EXPECT_EQ(velocidad.size(), QSize(528, 250));
  EXPECT_EQ(velocidad.TrackBar1->geometry(), QRect(20, 42, 482, 44));
  f->Maqueta1->ensurePolished();
  EXPECT_GE(QFontInfo(f->Maqueta1->font()).pixelSize(), 3 * menu / 2);

  EXPECT_EQ(f->Shape1->size(), QSize(46, 24));
  const QImage lampara = f->Shape1->grab().toImage();
  EXPECT_EQ(lampara.pixelColor(0, 12), Qt::black) << "a rim two pixels wide";
  EXPECT_EQ(lampara.pixelColor(1, 12), Qt::black);
  EXPECT_EQ(lampara.pixelColor(2, 12), ui::AColor(f->Shape1->Color()));

  const ui::Glifo& valvula = f->SpeedButton1->GlifoActual();
  for (int porcentaje : {100, 150, 200}) {
    SCOPED_TRACE(porcentaje);
    const QPixmap dibujo = ui::PintarGlifo(valvula, ui::EstadoGlifo::kArriba, porcentaje);
    EXPECT_EQ(dibujo.size(), QSize(valvula.tamano.width() * porcentaje / 100,
                                   valvula.tamano.height() * porcentaje / 100));
  }
  EXPECT_EQ(f->SpeedButton1->GlifoDelEstado().size(), QSize(162, 42)) << "as shown at 200 %";
  EXPECT_EQ(f->BotonManual->GlifoDelEstado().size(), QSize(48, 48));

  f->Ampliacion100->trigger();
  EXPECT_EQ(QFontInfo(f->Maqueta1->font()).pixelSize(), menu);
  EXPECT_EQ(f->SpeedButton1->GlifoDelEstado().size(), QSize(81, 21));
  EXPECT_EQ(f->Shape1->size(), QSize(23, 12));
}

}  // namespace
