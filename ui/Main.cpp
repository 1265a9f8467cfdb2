#include "ui/Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <climits>
#include <cmath>

#include "render/nombres.h"
#include "ui/Veloc.h"
#include "ui/aplicacion.h"
#include "ui/averias.h"
#include "ui/ayudas.h"
#include "ui/boton.h"
#include "ui/diagrama.h"
#include "ui/glifos.h"
#include "ui/intro.h"
#include "ui/letras.h"
#include "ui/monitor.h"
#include "ui/programa.h"

namespace ui {

namespace {

constexpr int kAnchoCliente = 632;
constexpr int kAltoCliente = 438;
constexpr sim::Color clGreen = 0x008000;

const char* const kTitulo =
    "MAQUETA DE SIMULACIÓN         ( Departamento Industrial  del I.E.S. \"Valdemora\", "
    "Lorbes )";
const char* const kAyudaPantalla = "Haz click sobre la Pantalla para desplazar";
// The start captions of the speed items of the actuators.
const char* const kActuadoresIniciales[4] = {"Actuador 'A'", "Actuador 'B' ", "Actuador 'C'",
                                             "Actuador 'D'"};

enum class Bisel { Elevado, Hundido, Marco };

QFrame* NuevoPanel(QWidget* padre, const char* nombre, QRect geometria,
                   Bisel bisel = Bisel::Elevado) {
  auto* panel = new QFrame(padre);
  panel->setObjectName(nombre);
  panel->setGeometry(geometria);
  switch (bisel) {
    case Bisel::Elevado:
      panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
      panel->setLineWidth(1);
      break;
    case Bisel::Hundido:
      panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      panel->setLineWidth(2);
      break;
    case Bisel::Marco:
      panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
      panel->setLineWidth(1);
      break;
  }
  return panel;
}

// The colour of a control's text; a disabled control keeps the grey text.
void PonerColorTexto(QWidget* w, sim::Color c) {
  QPalette paleta = w->palette();
  for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
    paleta.setColor(grupo, QPalette::WindowText, AColor(c));
    paleta.setColor(grupo, QPalette::ButtonText, AColor(c));
  }
  w->setPalette(paleta);
}

// A caption that fits its text, as the window's labels do by default.
QLabel* NuevoRotulo(QWidget* padre, const char* nombre, int x, int y, const QString& texto) {
  auto* rotulo = new QLabel(texto, padre);
  rotulo->setObjectName(nombre);
  rotulo->move(x, y);
  rotulo->adjustSize();
  return rotulo;
}

QLabel* NuevoRotulo(QWidget* padre, const char* nombre, int x, int y, const QString& texto,
                    const QFont& letra, sim::Color color) {
  auto* rotulo = NuevoRotulo(padre, nombre, x, y, texto);
  rotulo->setFont(letra);
  PonerColorTexto(rotulo, color);
  rotulo->adjustSize();
  return rotulo;
}

BotonRapido* NuevoBoton(QWidget* padre, const char* nombre, QRect geometria, const QString& texto,
                        const Glifo& glifo) {
  auto* boton = new BotonRapido(padre);
  boton->setObjectName(nombre);
  boton->setGeometry(geometria);
  boton->setText(texto);
  boton->PonerGlifo(glifo);
  return boton;
}

// A speed button alone in a group that may not be all up: it is shown down
// and no click can raise it.
void FijarAbajo(BotonRapido* boton) {
  auto* grupo = new QButtonGroup(boton);
  grupo->setExclusive(true);
  grupo->addButton(boton);
  boton->setChecked(true);
}

QString Nombre(const sim::EstadoMaqueta& e, int actuador) {
  return QString::fromStdString(e.NombreActuador[static_cast<std::size_t>(actuador)]);
}

}  // namespace

TForm1::TForm1(QWidget* padre, std::unique_ptr<io::RegistrosPuerto> registros,
               std::unique_ptr<io::LineaSerie> linea)
    : TForm1(std::make_unique<enlace::Sesion>(
                 enlace::Dispositivos{std::move(registros), std::move(linea)},
                 enlace::CrearAlmacenUsuario()),
             nullptr, padre) {}

TForm1::TForm1(enlace::Sesion& sesion, QWidget* padre) : TForm1(nullptr, &sesion, padre) {}

TForm1::TForm1(std::unique_ptr<enlace::Sesion> propia, enlace::Sesion* ajena, QWidget* padre)
    : QMainWindow(padre),
      propia_(std::move(propia)),
      sesion_(ajena != nullptr ? *ajena : *propia_),
      estado_(sesion_.Estado()),
      CurPLC1(sesion_.Enlaces().PLC()),
      Inves1(sesion_.Enlaces().Inves()) {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8(kTitulo));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFont(LetraUi(11));

  auto* cliente = new QWidget(this);
  cliente->setFixedSize(kAnchoCliente, kAltoCliente);
  setCentralWidget(cliente);

  Panel = NuevoPanel(cliente, "Panel", QRect(0, 49, 524, 384), Bisel::Hundido);
  Pantalla = new QWidget(Panel);
  Pantalla->setObjectName("Pantalla");
  Pantalla->setGeometry(2, 2, render::kAnchoEscena, render::kAltoEscena);
  Pantalla->setAttribute(Qt::WA_OpaquePaintEvent);
  Pantalla->setCursor(Qt::SizeHorCursor);
  PonerAyudaPantalla(true);
  Pantalla->installEventFilter(this);
  Practica = new RotuloPractica(Pantalla);
  Practica->setObjectName("Practica");
  Practica->move(8, 6);
  Practica->Actualizar(estado_.Averias);

  CrearPanelValvulas(cliente);
  CrearColumnaDerecha(cliente);
  CrearPanelEstado(cliente);

  TimerDemo = sesion_.TimerDemo();
  TimerCiclo = sesion_.TimerCiclo();
  ColorDialog1 = new QColorDialog(this);
  ColorDialog1->setObjectName("ColorDialog1");
  ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

  CrearMenus();
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  pitido_ = &QApplication::beep;
  ayudas_ = new FiltroAyudas(this);
  Form3 = new TForm3(sesion_, this);
  Conectar();
  ConectarSesion();
  FormCreate();

  adjustSize();
  if (const QScreen* pantalla = screen()) {
    move(pantalla->availableGeometry().center() - rect().center());
  }
}

TForm1::~TForm1() {
  FormDestroy();
}

void TForm1::CrearPanelValvulas(QWidget* cliente) {
  Panel1 = NuevoPanel(cliente, "Panel1", QRect(1, 1, 522, 46));
  Panel1->setToolTip(QStringLiteral("Electo-Válvulas 4/2 Biestables"));
  const Glifo valvula = GlifoValvula();
  const char* nombres[4] = {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"};
  const char* textos[4] = {"01             00", "03              02", "05              04",
                           "07              06"};
  BotonRapido** botones[4] = {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4};
  for (int k = 0; k < 4; ++k) {
    *botones[k] = NuevoBoton(Panel1, nombres[k], QRect(3 + 95 * k, 2, 95, 41), textos[k], valvula);
  }
  SpeedButton5 = NuevoBoton(Panel1, "SpeedButton5", QRect(383, 2, 95, 41),
                            QStringLiteral("08                 "), GlifoMano());
  SpeedButton5->setToolTip(QStringLiteral("Electro-Válvula 3/2 Monoestable"));
  SpeedButton11 = NuevoBoton(Panel1, "SpeedButton11", QRect(479, 2, 39, 41),
                             QStringLiteral("Pieza"), GlifoPieza());
  SpeedButton11->setToolTip(QStringLiteral("Salida9 (al activarla coloca pieza)"));
  for (BotonRapido* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) {
    b->setFont(LetraUi(13, true));
    PonerColorTexto(b, sim::clNavy);
  }
}

void TForm1::CrearColumnaDerecha(QWidget* cliente) {
  Panel2 = NuevoPanel(cliente, "Panel2", QRect(527, 2, 104, 449));
  Panel2->setFont(LetraUi(11, true));
  PonerColorTexto(Panel2, clGreen);

  BotonManual = NuevoBoton(Panel2, "BotonManual", QRect(3, 4, 32, 32), {}, GlifoManual());
  BotonSerie = NuevoBoton(Panel2, "BotonSerie", QRect(36, 4, 32, 32), {}, GlifoPLC());
  Botoninves = NuevoBoton(Panel2, "Botoninves", QRect(69, 4, 32, 32), {}, GlifoControladora());
  BotonManual->setToolTip(QStringLiteral("Manual (sin conexión)"));
  BotonSerie->setToolTip(QStringLiteral("Conecta PC  <--->  PLC (serie)"));
  Botoninves->setToolTip(QStringLiteral("Conecta PC  <---->  Controladora Inves (LPT1)"));
  auto* modos = new QButtonGroup(this);
  modos->setObjectName("GrupoModos");
  modos->setExclusive(true);
  for (BotonRapido* b : {BotonManual, BotonSerie, Botoninves}) modos->addButton(b);
  BotonManual->setChecked(true);

  Panel6 = NuevoPanel(Panel2, "Panel6", QRect(4, 39, 95, 59));
  Panel6->installEventFilter(this);
  Label22 = NuevoRotulo(Panel6, "Label22", 12, 1, QStringLiteral("Comunicación:"));
  Label22->installEventFilter(this);
  SpeedButton7 = NuevoBoton(Panel6, "SpeedButton7", QRect(6, 14, 83, 41), QStringLiteral("       "),
                            GlifoComunicacion());
  SpeedButton7->setFont(LetraUi(11, true));
  PonerColorTexto(SpeedButton7, sim::clNavy);
  FijarAbajo(SpeedButton7);
  SpeedButton7->setEnabled(false);

  CrearPanelSalidas();
  CrearPanelEntradas();
}

void TForm1::CrearPanelSalidas() {
  Panel5 = NuevoPanel(Panel2, "Panel5", QRect(4, 100, 95, 190));
  PonerColorFondo(Panel5, sim::cl3DLight);
  Label20 = NuevoRotulo(Panel5, "Label20", 4, 3, QStringLiteral("Salidas PLC :"));
  Label23 = NuevoRotulo(Panel5, "Label23", 3, 14, QStringLiteral("(A electrovalvulas)"));
  Label23->setFont(LetraUi(11));
  Label23->adjustSize();

  const char* biseles[4] = {"Bevel2", "Bevel1", "Bevel4", "Bevel5"};
  QFrame** miembrosBisel[4] = {&Bevel2, &Bevel1, &Bevel4, &Bevel5};
  for (int k = 0; k < 4; ++k) {
    *miembrosBisel[k] = NuevoPanel(Panel5, biseles[k], QRect(4, 28 + 32 * k, 87, 32), Bisel::Marco);
  }

  const int tops[10] = {30, 44, 62, 76, 94, 108, 126, 141, 158, 173};
  const char* nombres[10] = {"Label11", "Label12", "Label13", "Label14", "Label15",
                             "Label16", "Label17", "Label18", "Label19", "Label10"};
  QLabel** salidas[10] = {&Label11, &Label12, &Label13, &Label14, &Label15,
                          &Label16, &Label17, &Label18, &Label19, &Label10};
  for (int k = 0; k < 10; ++k) {
    QLabel* l = NuevoRotulo(Panel5, nombres[k], 30, tops[k], QStringLiteral("Salida %1").arg(k),
                            LetraUi(11, true), sim::clBlack);
    l->setFixedSize(59, 13);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PonerColorFondo(l, sim::cl3DLight);
    *salidas[k] = l;
  }

  const QFont valvulas = LetraUi(11, true);
  Label25 = NuevoRotulo(Panel5, "Label25", 6, 37, "1", valvulas, sim::clNavy);
  Label26 = NuevoRotulo(Panel5, "Label26", 7, 69, "2", valvulas, sim::clNavy);
  Label27 = NuevoRotulo(Panel5, "Label27", 7, 102, "3", valvulas, sim::clNavy);
  Label28 = NuevoRotulo(Panel5, "Label28", 8, 133, "4", valvulas, sim::clNavy);
  Label29 = NuevoRotulo(Panel5, "Label29", 4, 158, "Man", valvulas, sim::clNavy);
  Label30 = NuevoRotulo(Panel5, "Label30", 5, 173, "Piez", valvulas, sim::clNavy);
}

void TForm1::CrearPanelEntradas() {
  Panel4 = NuevoPanel(Panel2, "Panel4", QRect(4, 292, 97, 142));
  Label9 = NuevoRotulo(Panel4, "Label9", 4, 4, QStringLiteral("Entradas PLC"));
  Label24 = NuevoRotulo(Panel4, "Label24", 6, 16, QStringLiteral("(De Detectores)"));
  Label24->setFont(LetraUi(11));
  Label24->adjustSize();
  Bevel3 = NuevoPanel(Panel4, "Bevel3", QRect(18, 31, 25, 108), Bisel::Marco);

  const int topsLampara[8] = {33, 46, 60, 73, 86, 99, 113, 126};
  const int topsEntrada[8] = {32, 45, 58, 71, 85, 98, 111, 124};
  const int topsD[8] = {31, 45, 58, 72, 85, 99, 112, 126};
  Lampara** lamparas[8] = {&Shape1, &Shape2, &Shape3, &Shape4, &Shape5, &Shape6, &Shape7, &Shape8};
  QLabel** entradas[8] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8};
  QLabel** detectores[8] = {&Label35, &Label36, &Label37, &Label38,
                            &Label39, &Label40, &Label41, &Label42};
  const QFont normal = LetraUi(11);
  for (int k = 0; k < 8; ++k) {
    auto* lampara = new Lampara(Panel4);
    lampara->setObjectName(QStringLiteral("Shape%1").arg(k + 1));
    lampara->move(19, topsLampara[k]);
    *lamparas[k] = lampara;
    *entradas[k] = NuevoRotulo(Panel4, "", 45, topsEntrada[k], QStringLiteral("Entrada %1").arg(k),
                               normal, sim::clNavy);
    (*entradas[k])->setObjectName(QStringLiteral("Label%1").arg(k + 1));
    *detectores[k] =
        NuevoRotulo(Panel4, "", 3, topsD[k], QStringLiteral("D%1").arg(k), normal, sim::clRed);
    (*detectores[k])->setObjectName(QStringLiteral("Label%1").arg(35 + k));
  }
}

void TForm1::CrearPanelEstado(QWidget* cliente) {
  Panel3 = NuevoPanel(cliente, "Panel3", QRect(253, 3, 272, 45));
  PonerColorFondo(Panel3, kColorResaltado);
  Label21 = NuevoRotulo(Panel3, "Label21", 5, 7, QStringLiteral("Modelo: "));
  Label31 = NuevoRotulo(Panel3, "Label31", 5, 26, QStringLiteral("Estado: "));
  for (QLabel* l : {Label21, Label31}) {
    l->setFixedSize(155, 14);
    PonerColorFondo(l, sim::clWhite);
  }
  Pizarra = new ::ui::Pizarra(Panel3);
  Pizarra->setObjectName("Pizarra");
  Pizarra->move(162, 4);
  Panel3->hide();
}

// --- Menus -----------------------------------------------------------------

namespace {

QMenu* NuevoMenu(QWidget* padre, const char* nombre, const QString& texto) {
  auto* menu = new QMenu(texto, padre);
  menu->setObjectName(nombre);
  menu->menuAction()->setObjectName(nombre);
  if (auto* barra = qobject_cast<QMenuBar*>(padre)) {
    barra->addMenu(menu);
  } else if (auto* superior = qobject_cast<QMenu*>(padre)) {
    superior->addMenu(menu);
  }
  return menu;
}

QAction* NuevoItem(QMenu* menu, const char* nombre, const QString& texto, bool marcado = false,
                   bool marcable = false) {
  QAction* item = menu->addAction(texto);
  item->setObjectName(nombre);
  item->setCheckable(marcado || marcable);
  item->setChecked(marcado);
  return item;
}

QAction* NuevoSeparador(QMenu* menu, const char* nombre) {
  QAction* separador = menu->addSeparator();
  separador->setObjectName(nombre);
  return separador;
}

}  // namespace

void TForm1::CrearMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");

  Fichero1 = NuevoMenu(MainMenu1, "Fichero1", QStringLiteral("&Fichero"));
  Salir1 = NuevoItem(Fichero1, "Salir1", QStringLiteral("&Salir"));
  CrearMenuMaqueta();
  CrearMenuVelocidad();

  Posicin1 = NuevoMenu(MainMenu1, "Posicin1", QStringLiteral("&Posición"));
  Clickenpantalla1 =
      NuevoItem(Posicin1, "Clickenpantalla1", QStringLiteral("Click en pantalla"), true);
  CrearMenuVer();

  COM1 = NuevoMenu(MainMenu1, "COM1", QStringLiteral("&Comunicaciones"));
  Configuracin1 = NuevoItem(COM1, "Configuracin1", QStringLiteral("Con&figuración"));
  MonitorTramas1 = NuevoItem(COM1, "MonitorTramas1", QStringLiteral("&Monitor de tramas"));
  CrearMenuPrograma(*this, COM1);
  N3 = NuevoMenu(MainMenu1, "N3", QStringLiteral("&?"));
  N3->menuAction()->setToolTip(QStringLiteral("Versión 2.2"));
  N3->menuAction()->setStatusTip(QStringLiteral("Versión 2.2"));
  Ayuda1 = NuevoItem(N3, "Ayuda1", QStringLiteral("A&yuda"));
}

void TForm1::CrearMenuMaqueta() {
  Maqueta1 = NuevoMenu(MainMenu1, "Maqueta1", QStringLiteral("&Maqueta"));
  Dibujar1 = NuevoMenu(Maqueta1, "Dibujar1", QStringLiteral("&Dibujar"));
  Base1 = NuevoItem(Dibujar1, "Base1", QStringLiteral("&Base"), true);
  Grua1 = NuevoItem(Dibujar1, "Grua1", QStringLiteral("&Grua"), true);
  Brazo1 = NuevoItem(Dibujar1, "Brazo1", QStringLiteral("B&razo"), true);
  Mano1 = NuevoItem(Dibujar1, "Mano1", QStringLiteral("&Mano"), true);
  Independientes1 =
      NuevoItem(Dibujar1, "Independientes1", QStringLiteral("Independientes"), false, true);
  N1 = NuevoSeparador(Dibujar1, "N1");
  Aire1 = NuevoItem(Dibujar1, "Aire1", QStringLiteral("&Aire"), true);
  Nombres2 = NuevoItem(Dibujar1, "Nombres2", QStringLiteral("Nombres"), true);
  ActuadoresTransparentes1 = NuevoItem(Dibujar1, "ActuadoresTransparentes1",
                                       QStringLiteral("Actuadores Transparentes"), false, true);
  N6 = NuevoSeparador(Maqueta1, "N6");
  Nombres1 = NuevoItem(Maqueta1, "Nombres1", QStringLiteral("Nombre Actuador"));
  N4 = NuevoSeparador(Maqueta1, "N4");
  Colores2 = NuevoMenu(Maqueta1, "Colores2", QStringLiteral("&Colores"));
  ColordelasPiezas1 = NuevoItem(Colores2, "ColordelasPiezas1", QStringLiteral("De las &Piezas"));
  Embolo1 = NuevoItem(Colores2, "Embolo1", QStringLiteral("De los E&mbolos"));
  ColordelAire2 = NuevoItem(Colores2, "ColordelAire2", QStringLiteral("Del &Aire"));
  DelAireComprimido1 =
      NuevoItem(Colores2, "DelAireComprimido1", QStringLiteral("Del Aire C&omprimido"));
  Sonido2 = NuevoItem(Maqueta1, "Sonido2", QStringLiteral("&Sonido"), false, true);
  N8 = NuevoSeparador(Maqueta1, "N8");
  Averias1 = NuevoItem(Maqueta1, "Averias1", QStringLiteral("&Averías…"));
  ValoresIniciales1 =
      NuevoItem(Maqueta1, "ValoresIniciales1", QStringLiteral("&Valores iniciales…"));
}

void TForm1::CrearMenuVelocidad() {
  Velocidad1 = NuevoMenu(MainMenu1, "Velocidad1", QStringLiteral("&Velocidad"));
  General1 = NuevoMenu(Velocidad1, "General1", QStringLiteral("&General"));
  Extrema1 = NuevoItem(General1, "Extrema1", QStringLiteral("E&xtrema"));
  Muyalta2 = NuevoItem(General1, "Muyalta2", QStringLiteral("M&uy alta"));
  Alta2 = NuevoItem(General1, "Alta2", QStringLiteral("A&lta"));
  Media2 = NuevoItem(General1, "Media2", QStringLiteral("&Media"));
  Baja2 = NuevoItem(General1, "Baja2", QStringLiteral("&Baja"));
  MuyBaja1 = NuevoItem(General1, "MuyBaja1", QStringLiteral("Mu&y Baja"));
  N5 = NuevoSeparador(Velocidad1, "N5");
  Actuadores1 = NuevoMenu(Velocidad1, "Actuadores1", QStringLiteral("&Actuadores .."));
  ActuadorN11 = NuevoItem(Actuadores1, "ActuadorN11", QString::fromUtf8(kActuadoresIniciales[0]));
  ActuadorN21 = NuevoItem(Actuadores1, "ActuadorN21", QString::fromUtf8(kActuadoresIniciales[1]));
  ActuadorN31 = NuevoItem(Actuadores1, "ActuadorN31", QString::fromUtf8(kActuadoresIniciales[2]));
  ActuadorN41 = NuevoItem(Actuadores1, "ActuadorN41", QString::fromUtf8(kActuadoresIniciales[3]));
}

void TForm1::CrearMenuVer() {
  Ver1 = NuevoMenu(MainMenu1, "Ver1", QStringLiteral("V&er"));
  Ayudaenpantalla1 = NuevoItem(Ver1, "Ayudaenpantalla1", QStringLiteral("Ayuda en pantalla"), true);
  Electrovalvulas1 = NuevoItem(Ver1, "Electrovalvulas1", QStringLiteral("Electrovalvulas"), true);
  Informacin1 = NuevoItem(Ver1, "Informacin1", QStringLiteral("&Información"), false, true);
  N9 = NuevoSeparador(Ver1, "N9");
  Ampliacion100 = NuevoItem(Ver1, "Ampliacion100", QStringLiteral("100 %"), true);
  Ampliacion150 = NuevoItem(Ver1, "Ampliacion150", QStringLiteral("150 %"), false, true);
  Ampliacion200 = NuevoItem(Ver1, "Ampliacion200", QStringLiteral("200 %"), false, true);
  auto* ampliaciones = new QActionGroup(this);
  ampliaciones->setExclusive(true);
  for (QAction* a : {Ampliacion100, Ampliacion150, Ampliacion200}) ampliaciones->addAction(a);
  N2 = NuevoSeparador(Ver1, "N2");
  Demo1 = NuevoItem(Ver1, "Demo1", QStringLiteral("Demo"), false, true);
  N7 = NuevoSeparador(Ver1, "N7");
  DiagramaSenales1 = NuevoItem(Ver1, "DiagramaSenales1", QStringLiteral("Diagrama de señales"));
}

void TForm1::Conectar() {
  const std::pair<QAbstractButton*, void (TForm1::*)()> botones[] = {
      {SpeedButton1, &TForm1::SpeedButton1Click}, {SpeedButton2, &TForm1::SpeedButton2Click},
      {SpeedButton3, &TForm1::SpeedButton3Click}, {SpeedButton4, &TForm1::SpeedButton4Click},
      {SpeedButton5, &TForm1::SpeedButton5Click}, {SpeedButton11, &TForm1::SpeedButton11Click},
      {BotonManual, &TForm1::BotonManualClick},   {BotonSerie, &TForm1::BotonSerieClick},
      {Botoninves, &TForm1::BotoninvesClick},     {SpeedButton7, &TForm1::SpeedButton7Click},
  };
  for (const auto& [boton, manejador] : botones) ConectarManejador(boton, manejador);

  const std::pair<QAction*, void (TForm1::*)()> items[] = {
      {Salir1, &TForm1::Salir1Click},
      {Base1, &TForm1::DibujarBase1Click},
      {Grua1, &TForm1::DibujarGrua1Click},
      {Brazo1, &TForm1::DibujarBrazo1Click},
      {Mano1, &TForm1::DibujarMano1Click},
      {Independientes1, &TForm1::Independientes1Click},
      {Aire1, &TForm1::DibujarAire1Click},
      {Nombres2, &TForm1::Nombres2Click},
      {ActuadoresTransparentes1, &TForm1::ActuadoresTransparentes1Click},
      {Nombres1, &TForm1::Nombres1Click},
      {ColordelasPiezas1, &TForm1::ColorPieza1Click},
      {Embolo1, &TForm1::Embolo1Click},
      {ColordelAire2, &TForm1::ColorAire1Click},
      {DelAireComprimido1, &TForm1::Colordelaire1Click},
      {Sonido2, &TForm1::Sonido1Click},
      {Averias1, &TForm1::Averias1Click},
      {ValoresIniciales1, &TForm1::ValoresIniciales1Click},
      {Extrema1, &TForm1::VelocidadExtrema1Click},
      {Muyalta2, &TForm1::VelocidadMuyAlta1Click},
      {Alta2, &TForm1::Baja1Click},
      {Media2, &TForm1::Media1Click},
      {Baja2, &TForm1::Alta1Click},
      {MuyBaja1, &TForm1::MuyAlta1Click},
      {ActuadorN11, &TForm1::ActuadorN11Click},
      {ActuadorN21, &TForm1::ActuadorN21Click},
      {ActuadorN31, &TForm1::ActuadorN31Click},
      {ActuadorN41, &TForm1::ActuadorN41Click},
      {Clickenpantalla1, &TForm1::Clickenpantalla1Click},
      {Ayudaenpantalla1, &TForm1::Ayudaenpantalla1Click},
      {Electrovalvulas1, &TForm1::Electrovalvulas1Click},
      {Informacin1, &TForm1::Electrovalvulas1Click},
      {Ampliacion100, &TForm1::Ampliacion100Click},
      {Ampliacion150, &TForm1::Ampliacion150Click},
      {Ampliacion200, &TForm1::Ampliacion200Click},
      {Demo1, &TForm1::Demo1Click},
      {Configuracin1, &TForm1::Configuracin1Click},
      {MonitorTramas1, &TForm1::MonitorTramas1Click},
      {DiagramaSenales1, &TForm1::DiagramaSenales1Click},
      {Ayuda1, &TForm1::Ayuda1Click},
  };
  for (const auto& [item, manejador] : items) ConectarManejador(item, manejador);
}

// Every handler runs through EjecutarManejador, so that an error reaches the
// error box without unwinding through Qt, and wakes the cycle before and
// after: whatever it changes (a modal dialog may close only much later) the
// cycle must see. A setting it changed the session writes at once.
void TForm1::ConectarManejador(QObject* emisor, void (TForm1::*manejador)()) {
  const auto ejecutar = [this, manejador] {
    Despertar();
    EjecutarManejador([&] { (this->*manejador)(); });
    Despertar();
  };
  if (auto* boton = qobject_cast<QAbstractButton*>(emisor)) {
    connect(boton, &QAbstractButton::clicked, this, ejecutar);
  } else if (auto* item = qobject_cast<QAction*>(emisor)) {
    connect(item, &QAction::triggered, this, ejecutar);
  }
}

void TForm1::PonerPitido(std::function<void()> pitido) {
  pitido_ = std::move(pitido);
}

// --- Start and end -----------------------------------------------------------

// The rig's start values are the session's; the window shows the settings
// the session started with (the stored ones, on a later run).
void TForm1::FormCreate() {
  ayudas_->PonerActivas(true);
  escena_.AlturaPanel = Panel->height();
  MostrarAjustes();
  const enlace::Ajustes a = sesion_.AjustesUsuario();
  if (a.nombres != enlace::Sesion::AjustesIniciales().nombres) ActualizarNombres();
}

void TForm1::FormDestroy() {
  sesion_.CerrarAlSalir();
}

void TForm1::Salir1Click() {
  QCoreApplication::quit();
}

// --- The cycle and the drawing ---------------------------------------------

// The session runs the cycle; its result comes back through Ciclado.
void TForm1::Animador() {
  sesion_.Animador();
}

void TForm1::Despertar() {
  sesion_.Despertar();
}

// What the window takes from the session: each cycle's result, a device
// that failed in a cycle (back to a working manual rig, then the error box
// once; nothing runs while it is open), and a device's notice.
void TForm1::ConectarSesion() {
  connect(&sesion_, &enlace::Sesion::Ciclado, this, &TForm1::Pintar);
  connect(&sesion_, &enlace::Sesion::FalloEnCiclo, this,
          [this](const enlace::VistaModo& v, const std::string& mensaje) {
            MostrarVista(v);
            MostrarError(QString::fromStdString(mensaje));
          });
  connect(&sesion_, &enlace::Sesion::Aviso, this,
          [](const std::string& mensaje) { MostrarError(QString::fromStdString(mensaje)); });
  if (Aplicacion* app = App()) {
    connect(app, &Aplicacion::CajaDeError, &sesion_, &enlace::Sesion::PonerPausa);
  }
  connect(Form3, &TForm3::Aplicado, this, [this](bool completo) {
    if (completo) RotulosModo();
  });
  connect(Form3, &TForm3::EstadoComunicacion, this,
          [this](const QString& texto) { PonerTexto(Label31, texto); });
}

void TForm1::Pintar(const enlace::ResultadoCiclo& r) {
  if (r.escena) Dibujar(*r.escena);
  const bool pizarra = !Panel3->isHidden();
  if (pizarra) Pizarra->BarraRoja();
  if (r.error) return;
  if (r.salidas_cambiadas) {
    if (pizarra) Pizarra->Texto(4, 21, QStringLiteral("Cambiando Salidas"));
    QLabel* valvulas[4] = {Label25, Label26, Label27, Label28};
    for (std::size_t v = 0; v < 4; ++v) {
      if (const auto& rotulo = r.rotulos_valvulas[v]) {
        PonerTexto(valvulas[v], QString::fromStdString(*rotulo));
      }
    }
    if (r.colores_salidas) {
      QLabel* salidas[10] = {Label11, Label12, Label13, Label14, Label15,
                             Label16, Label17, Label18, Label19, Label10};
      for (std::size_t k = 0; k < 10; ++k) PonerColorFondo(salidas[k], (*r.colores_salidas)[k]);
    }
    ControlSpeedButtons();
  }
  if (pizarra) Pizarra->BarraLima();
  if (r.detectores_cambiados) {
    if (pizarra) Pizarra->Texto(3, 3, QStringLiteral("Escribiendo Entradas"));
    if (r.pitido && pitido_) pitido_();
    Lampara* lamparas[8] = {Shape1, Shape2, Shape3, Shape4, Shape5, Shape6, Shape7, Shape8};
    for (std::size_t k = 0; k < 8; ++k) lamparas[k]->PonerColor(r.lamparas[k]);
  }
}

void TForm1::PonerRotulos(const enlace::Rotulos& r) {
  const auto texto = [](const std::string& t) { return QString::fromStdString(t); };
  PonerTexto(Label9, texto(r.titulo_entradas));
  PonerTexto(Label24, texto(r.subtitulo_entradas));
  QLabel* entradas[8] = {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8};
  for (std::size_t k = 0; k < 8; ++k) PonerTexto(entradas[k], texto(r.entradas[k]));
  PonerTexto(Label20, texto(r.titulo_salidas));
  PonerTexto(Label23, texto(r.subtitulo_salidas));
  QLabel* salidas[10] = {Label11, Label12, Label13, Label14, Label15,
                         Label16, Label17, Label18, Label19, Label10};
  for (std::size_t k = 0; k < 10; ++k) PonerTexto(salidas[k], texto(r.salidas[k]));
}

void TForm1::RotulosModo() {
  if (const auto r = sesion_.CicloMaqueta().RotulosModo()) PonerRotulos(*r);
  ActualizarMonitor();
}

void TForm1::MostrarVista(const enlace::VistaModo& v) {
  if (v.demo && Demo1->isEnabled() != *v.demo) Demo1->setEnabled(*v.demo);
  if (v.rotulos) PonerRotulos(*v.rotulos);
  if (v.puerto_activo) puertoActivo_ = *v.puerto_activo;
  SpeedButton7->setEnabled(puertoActivo_ && !Conectando());
  if (v.modelo) PonerTexto(Label21, QString::fromStdString(*v.modelo));
  if (v.estado) PonerTexto(Label31, QString::fromStdString(*v.estado));
  if (v.puerto) SpeedButton7->setText(QString::fromStdString(*v.puerto));
  if (v.manual_pulsado) BotonManual->setChecked(true);
}

void TForm1::PonerConectando(bool conectando) {
  for (QWidget* w : {static_cast<QWidget*>(BotonManual), static_cast<QWidget*>(BotonSerie),
                     static_cast<QWidget*>(Botoninves)}) {
    w->setEnabled(!conectando);
  }
  Configuracin1->setEnabled(!conectando);
  SpeedButton7->setEnabled(puertoActivo_ && !conectando);
}

void TForm1::Dibujar() {
  Dibujar(estado_);
}

void TForm1::Dibujar(const sim::EstadoMaqueta& e) {
  escena_.Dibujar(e, imagen_);
  Pantalla->repaint();
  emit Dibujado(e);
}

// Zoomed, each pixel of the scene becomes a block (nearest neighbour): a
// projector shows the same crisp drawing, only larger.
void TForm1::PantallaPaint() {
  if (imagen_.isNull()) escena_.Dibujar(estado_, imagen_);
  QPainter p(Pantalla);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(QPoint(0, 0), Pantalla->size()), imagen_);
}

bool TForm1::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == Pantalla && evento->type() == QEvent::Paint) {
    PantallaPaint();
    return true;
  }
  // Qt delivers the second press of a double click as a double-click
  // event: it is a press all the same.
  const bool pulsacion =
      evento->type() == QEvent::MouseButtonPress || evento->type() == QEvent::MouseButtonDblClick;
  if (objeto == Pantalla && pulsacion) {
    // Back to the drawing's own coordinates, whatever the zoom.
    const QPointF punto = static_cast<QMouseEvent*>(evento)->position() * 100.0 / ampliacion_;
    Despertar();
    PantallaMouseDown(static_cast<int>(std::floor(punto.x())),
                      static_cast<int>(std::floor(punto.y())));
    return true;
  }
  if ((objeto == Label22 || objeto == Panel6) && evento->type() == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
      EjecutarManejador([this] { Label22Click(); });
    }
    return true;
  }
  return QMainWindow::eventFilter(objeto, evento);
}

// --- Manual operation --------------------------------------------------------

void TForm1::SpeedButton1Click() {
  if (sesion_.ConmutarValvula(0)) Dibujar();
}
void TForm1::SpeedButton2Click() {
  if (sesion_.ConmutarValvula(1)) Dibujar();
}
void TForm1::SpeedButton3Click() {
  if (sesion_.ConmutarValvula(2)) Dibujar();
}
void TForm1::SpeedButton4Click() {
  if (sesion_.ConmutarValvula(3)) Dibujar();
}

void TForm1::SpeedButton5Click() {
  if (sesion_.ConmutarMano()) Dibujar();
}

void TForm1::SpeedButton11Click() {
  if (sesion_.ConmutarPieza()) Dibujar();
}

void TForm1::ControlSpeedButtons() {
  if (Panel1->isHidden()) return;
  const auto& s = estado_.Salidas;
  // Down exactly while the odd coil is off.
  SpeedButton1->setChecked(!s[1]);
  SpeedButton2->setChecked(!s[3]);
  SpeedButton3->setChecked(!s[5]);
  SpeedButton4->setChecked(!s[7]);
  SpeedButton5->setChecked(s[8]);
  SpeedButton11->setChecked(s[9]);
}

void TForm1::PantallaMouseDown(int X, int Y) {
  if (const auto dibujo = sesion_.PulsarEnPantalla(X, Y)) Dibujar(*dibujo);
}

void TForm1::Clickenpantalla1Click() {
  const bool marcado = Clickenpantalla1->isChecked();
  CambiarAjustes([marcado](enlace::Ajustes& a) { a.vista.click_en_pantalla = marcado; });
}

void TForm1::PonerAyudaPantalla(bool activa) {
  Pantalla->setToolTip(activa ? QString::fromUtf8(kAyudaPantalla) : QString());
}

void TForm1::Electrovalvulas1Click() {
  const bool visibles = Panel1->isHidden();
  CambiarAjustes([visibles](enlace::Ajustes& a) { a.vista.electrovalvulas = visibles; });
}

// The valve buttons, or the status box in their place. Shown again, the
// buttons take the outputs of now, whatever hid them.
void TForm1::PonerElectrovalvulas(bool visibles) {
  const bool aparecen = visibles && Panel1->isHidden();
  Panel1->setVisible(visibles);
  Panel3->setVisible(!visibles);
  Electrovalvulas1->setChecked(visibles);
  Informacin1->setChecked(!visibles);
  if (aparecen) ControlSpeedButtons();
}

void TForm1::Sonido1Click() {
  const bool sonido = Sonido2->isChecked();
  CambiarAjustes([sonido](enlace::Ajustes& a) { a.sonido = sonido; });
}

// --- Presets -----------------------------------------------------------------

void TForm1::ira0() {
  sesion_.IrALugar(0);
}
void TForm1::ira1() {
  sesion_.IrALugar(1);
}
void TForm1::ira2() {
  sesion_.IrALugar(2);
}
void TForm1::ira3() {
  sesion_.IrALugar(3);
}
void TForm1::ira4() {
  sesion_.IrALugar(4);
}
void TForm1::ira5() {
  sesion_.IrALugar(5);
}
void TForm1::ira6() {
  sesion_.IrALugar(6);
}
void TForm1::ira7() {
  sesion_.IrALugar(7);
}
void TForm1::ira8() {
  sesion_.IrALugar(8);
}
void TForm1::ira9() {
  sesion_.IrALugar(9);
}
void TForm1::IrA00() {
  sesion_.IrA00();
}
void TForm1::IrA90() {
  sesion_.IrA90();
}
void TForm1::IrA180() {
  sesion_.IrA180();
}
void TForm1::irA270() {
  sesion_.irA270();
}

// --- Demo --------------------------------------------------------------------

void TForm1::Demo1Click() {
  sesion_.Demo1Click();
  Demo1->setChecked(sesion_.DemoEnMarcha());
}

void TForm1::TimerDemoTimer() {
  sesion_.TimerDemoTimer();
}

// --- Settings ------------------------------------------------------------------

void TForm1::CambiarAjustes(const std::function<void(enlace::Ajustes&)>& cambio) {
  enlace::Ajustes a = sesion_.AjustesUsuario();
  cambio(a);
  struct AlSalir {
    TForm1& f;
    ~AlSalir() { f.MostrarAjustes(); }
  } al_salir{*this};
  sesion_.PonerAjustes(a);
}

// The controls that show a setting: the ticks of the drawing options, the
// sound and the views, the views themselves and the zoom.
void TForm1::MostrarAjustes() {
  const enlace::Ajustes a = sesion_.AjustesUsuario();
  const std::pair<QAction*, bool> marcas[] = {
      {Base1, a.dibujo.DibujarBase},
      {Grua1, a.dibujo.DibujarGrua},
      {Brazo1, a.dibujo.DibujarBrazo},
      {Mano1, a.dibujo.DibujarMano},
      {Aire1, a.dibujo.DibujarAire},
      {Nombres2, a.dibujo.DibujarNombres},
      {ActuadoresTransparentes1, a.dibujo.ActuadoresTransparentes},
      {Independientes1, a.dibujo.Independientes},
      {Sonido2, a.sonido},
      {Ayudaenpantalla1, a.vista.ayuda_en_pantalla},
      {Clickenpantalla1, a.vista.click_en_pantalla}};
  for (const auto& [item, marcado] : marcas) item->setChecked(marcado);
  ayudas_->PonerActivas(a.vista.ayuda_en_pantalla);
  Pantalla->setCursor(a.vista.click_en_pantalla ? Qt::SizeHorCursor : Qt::ArrowCursor);
  PonerAyudaPantalla(a.vista.click_en_pantalla && a.vista.ayuda_en_pantalla);
  if (a.vista.electrovalvulas == Panel1->isHidden()) PonerElectrovalvulas(a.vista.electrovalvulas);
  PonerAmpliacion(a.vista.ampliacion);
}

// --- Display options ---------------------------------------------------------

void TForm1::AlternarOpcion(bool sim::OpcionesDibujo::*opcion) {
  sesion_.PonerOpcionDibujo(opcion, !(estado_.Opciones.*opcion));
  MostrarAjustes();
  Dibujar();
}

void TForm1::DibujarBase1Click() {
  AlternarOpcion(&sim::OpcionesDibujo::DibujarBase);
}
void TForm1::DibujarGrua1Click() {
  AlternarOpcion(&sim::OpcionesDibujo::DibujarGrua);
}
void TForm1::DibujarBrazo1Click() {
  AlternarOpcion(&sim::OpcionesDibujo::DibujarBrazo);
}
void TForm1::DibujarMano1Click() {
  AlternarOpcion(&sim::OpcionesDibujo::DibujarMano);
}
void TForm1::DibujarAire1Click() {
  AlternarOpcion(&sim::OpcionesDibujo::DibujarAire);
}
void TForm1::Nombres2Click() {
  AlternarOpcion(&sim::OpcionesDibujo::DibujarNombres);
}

void TForm1::ActuadoresTransparentes1Click() {
  sesion_.PonerOpcionDibujo(&sim::OpcionesDibujo::ActuadoresTransparentes,
                            ActuadoresTransparentes1->isChecked());
  Dibujar();
}

// The redraw comes first, with the old value: turning the option on thus
// stores the carries of this moment.
void TForm1::Independientes1Click() {
  Dibujar();
  sesion_.PonerOpcionDibujo(&sim::OpcionesDibujo::Independientes, Independientes1->isChecked());
}

// The dialog opens on the colour last chosen in it, whichever command chose
// it; the scene is redrawn whether it was confirmed or not.
void TForm1::ElegirColor(sim::Color sim::OpcionesDibujo::*color) {
  ColorDialog1->setCurrentColor(AColor(colorElegido_));
  if (ColorDialog1->exec() == QDialog::Accepted) {
    colorElegido_ = DeColor(ColorDialog1->selectedColor());
    sesion_.PonerColor(color, colorElegido_);
  }
  Dibujar();
}

void TForm1::ColorPieza1Click() {
  ElegirColor(&sim::OpcionesDibujo::ColorPieza);
}
void TForm1::Embolo1Click() {
  ElegirColor(&sim::OpcionesDibujo::ColorEmbolo);
}
void TForm1::ColorAire1Click() {
  ElegirColor(&sim::OpcionesDibujo::ColorAire);
}
void TForm1::Colordelaire1Click() {
  ElegirColor(&sim::OpcionesDibujo::ColorAireComprimido);
}

void TForm1::Ayudaenpantalla1Click() {
  const bool marcado = Ayudaenpantalla1->isChecked();
  CambiarAjustes([marcado](enlace::Ajustes& a) { a.vista.ayuda_en_pantalla = marcado; });
}

// The dialog edits a copy of the names; the session takes them on
// "Aceptar".
void TForm1::Nombres1Click() {
  sim::EstadoMaqueta copia = estado_;
  if (!PedirNombresActuadores(copia, this)) return;
  CambiarAjustes([&copia](enlace::Ajustes& a) { a.nombres = copia.NombreActuador; });
  ActualizarNombres();
}

// The names as the speed items, the drawing and the signal diagram show
// them.
void TForm1::ActualizarNombres() {
  QAction* items[4] = {ActuadorN11, ActuadorN21, ActuadorN31, ActuadorN41};
  for (int k = 0; k < 4; ++k) {
    items[k]->setText(QStringLiteral("Actuador '%1'").arg(Nombre(estado_, k)));
  }
  if (estado_.Opciones.DibujarNombres) Dibujar();
  if (diagrama_ != nullptr) {
    diagrama_->PonerNombres(
        {Nombre(estado_, 0), Nombre(estado_, 1), Nombre(estado_, 2), Nombre(estado_, 3)});
  }
}

// Back to the start values, after a confirmation; the stored settings are
// forgotten, the teacher's password kept. The captions are the start ones
// again, as the window was built.
void TForm1::ValoresIniciales1Click() {
  if (!sesion_.PuedeVolverAValoresIniciales()) {
    QMessageBox::information(
        this, QStringLiteral("Maqueta"),
        QStringLiteral("Para volver a los valores iniciales, pasa antes al modo manual."));
    return;
  }
  const auto respuesta = QMessageBox::question(
      this, QStringLiteral("Maqueta"),
      QStringLiteral("¿Volver a los valores iniciales?\n\nLos nombres, los colores, las "
                     "velocidades, las opciones de dibujo y de vista y los ajustes de "
                     "comunicación guardados se perderán."),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (respuesta != QMessageBox::Yes) return;
  sesion_.ValoresIniciales();
  Form3->Recargar();
  colorElegido_ = sim::clBlue;
  MostrarAjustes();
  QAction* items[4] = {ActuadorN11, ActuadorN21, ActuadorN31, ActuadorN41};
  for (int k = 0; k < 4; ++k) items[k]->setText(QString::fromUtf8(kActuadoresIniciales[k]));
  if (diagrama_ != nullptr) diagrama_->PonerNombres({"A", "B", "C", "D"});
  RotulosModo();
  Dibujar();
}

// --- Speeds ------------------------------------------------------------------

void TForm1::PonerVelocidadGeneral(int pasos) {
  CambiarAjustes([pasos](enlace::Ajustes& a) { a.velocidad_general = pasos; });
}

void TForm1::VelocidadExtrema1Click() {
  PonerVelocidadGeneral(80);
}
void TForm1::VelocidadMuyAlta1Click() {
  PonerVelocidadGeneral(60);
}
void TForm1::Baja1Click() {
  PonerVelocidadGeneral(40);
}
void TForm1::Media1Click() {
  PonerVelocidadGeneral(20);
}
void TForm1::Alta1Click() {
  PonerVelocidadGeneral(4);
}
void TForm1::MuyAlta1Click() {
  PonerVelocidadGeneral(1);
}

// The dialog opens on the speeds the rig runs with now (the demo's, if it
// changed them).
void TForm1::AjustarVelocidad(int actuador) {
  const auto salida = static_cast<std::size_t>(2 * actuador);
  TForm4 dialogo(this);
  dialogo.PonerVelocidades(estado_.VelocidadPorSalida[salida],
                           estado_.VelocidadPorSalida[salida + 1]);
  dialogo.setWindowTitle(
      QStringLiteral("Ajuste de la velocidad del Actuador %1").arg(Nombre(estado_, actuador)));
  if (dialogo.exec() != TForm4::kResultadoAceptar) return;
  const int ida = dialogo.TrackBar1->value();
  const int vuelta = dialogo.TrackBar2->value();
  CambiarAjustes([salida, ida, vuelta](enlace::Ajustes& a) {
    a.velocidad_por_salida[salida] = ida;
    a.velocidad_por_salida[salida + 1] = vuelta;
  });
  estado_.VelocidadPorSalida[salida] = ida;
  estado_.VelocidadPorSalida[salida + 1] = vuelta;
}

void TForm1::ActuadorN11Click() {
  AjustarVelocidad(0);
}
void TForm1::ActuadorN21Click() {
  AjustarVelocidad(1);
}
void TForm1::ActuadorN31Click() {
  AjustarVelocidad(2);
}
void TForm1::ActuadorN41Click() {
  AjustarVelocidad(3);
}

// --- Connection modes --------------------------------------------------------

void TForm1::BotonManualClick() {
  MostrarVista(sesion_.BotonManualClick());
}

// No cycle runs while the link is being set up; the window stays
// responsive, with the mode and communication controls disabled.
void TForm1::BotonSerieClick() {
  PonerConectando(true);
  MostrarVista(
      sesion_.BotonSerieClick([this](enlace::VistaModo v, std::optional<std::string> error) {
        PonerConectando(false);
        MostrarVista(v);
        if (error) MostrarError(QString::fromStdString(*error));
      }));
}

void TForm1::BotoninvesClick() {
  MostrarVista(sesion_.BotoninvesClick());
}

// The teacher's dialog, behind the teacher's password; the student sees only
// that a practice is active.
void TForm1::Averias1Click() {
  sim::Averias averias = estado_.Averias;
  if (EditarAverias(averias, Ajustes(), this)) PonerAverias(averias);
}

void TForm1::PonerAverias(const sim::Averias& averias) {
  sesion_.PonerAverias(averias);
  Practica->Actualizar(estado_.Averias);
}

QSettings& TForm1::Ajustes() {
  if (!ajustes_) {
    ajustes_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("maqueta"), QStringLiteral("maqueta"));
  }
  return *ajustes_;
}

QMap<QString, QString> TForm1::Preferencias() const {
  QMap<QString, QString> valores;
  for (const auto& [clave, valor] : enlace::ATextos(sesion_.AjustesUsuario())) {
    valores.insert(QString::fromStdString(clave), QString::fromStdString(valor));
  }
  return valores;
}

void TForm1::ConectarModbusTcp(const enlace::DireccionTcp& direccion) {
  enlace::Ajustes a = sesion_.AjustesUsuario();
  a.modbus.protocolo = enlace::Protocolo::kModbusTcp;
  a.modbus.direccion = direccion.direccion;
  a.modbus.puerto = direccion.puerto;
  ConectarConAjustes(a);
}

void TForm1::ConectarConAjustes(const enlace::Ajustes& a) {
  bool elegido = false;
  EjecutarManejador([&] {
    // A choice of the command line, not of the user: not kept.
    sesion_.PonerAjustesDeOrden(a);
    elegido = true;
  });
  Form3->Recargar();
  if (elegido) BotonSerie->click();
}

// The communications dialog for its tests, only while the link is open.
void TForm1::Label22Click() {
  if (CurPLC1.Conectado() && !Conectando()) Form3->exec();
}

void TForm1::SpeedButton7Click() {
  if (!CurPLC1.Conectado() || Conectando()) return;
  Form3->BitBtn1->setEnabled(false);
  Form3->exec();
  Form3->BitBtn1->setEnabled(true);
}

void TForm1::Configuracin1Click() {
  Form3->Configuracin1Click();
}

// The monitor decodes with the channels and the board base in use.
void TForm1::ActualizarMonitor() {
  if (monitor_ == nullptr) return;
  monitor_->Modelo().PonerCanales({estado_.CanalSalidasPLC, estado_.CanalEntradasPLC});
  monitor_->Modelo().PonerBaseLPT(std::stoi(Inves1.BaseHexLPT1(), nullptr, 16));
}

// Both windows stay beside the main one and keep their contents when
// closed; asking again brings them to the front.
void TForm1::MonitorTramas1Click() {
  if (monitor_ == nullptr) {
    monitor_ = new MonitorTramas(Enlace().Tramas(), this);
    monitor_->setWindowFlag(Qt::Window);
    ActualizarMonitor();
  }
  monitor_->show();
  monitor_->raise();
}

void TForm1::DiagramaSenales1Click() {
  if (diagrama_ == nullptr) {
    diagrama_ = new DiagramaSenales(sesion_.CicloMaqueta().Historial(), this);
    diagrama_->setWindowFlag(Qt::Window);
  }
  diagrama_->PonerNombres(
      {Nombre(estado_, 0), Nombre(estado_, 1), Nombre(estado_, 2), Nombre(estado_, 3)});
  diagrama_->show();
  diagrama_->raise();
}

// --- Intro -------------------------------------------------------------------

void TForm1::Ayuda1Click() {
  VentanaIntro();
}

void TForm1::VentanaIntro() {
  TForm2 intro(Ayuda1, pitido_, this);
  intro.exec();
}

}  // namespace ui
