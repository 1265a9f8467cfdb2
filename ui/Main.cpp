#include "ui/Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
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
#include <utility>

#include "ui/Veloc.h"
#include "ui/ampliacion.h"
#include "ui/aplicacion.h"
#include "ui/averias.h"
#include "ui/ayuda.h"
#include "ui/ayudas.h"
#include "ui/boton.h"
#include "ui/diagrama.h"
#include "ui/glifos.h"
#include "ui/intro.h"
#include "ui/letras.h"
#include "ui/monitor.h"
#include "ui/nombres.h"
#include "ui/panel.h"
#include "ui/practicas.h"
#include "ui/programa.h"
#include "ui_Main.h"

namespace ui {

namespace {

const char* const kAyudaPantalla = "Haz click sobre la Pantalla para desplazar";
// The start captions of the speed items of the actuators.
const char* const kActuadoresIniciales[4] = {"Actuador 'A'", "Actuador 'B' ", "Actuador 'C'",
                                             "Actuador 'D'"};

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
      ui_(std::make_unique<Ui::TForm1>()),
      propia_(std::move(propia)),
      sesion_(ajena != nullptr ? *ajena : *propia_),
      estado_(sesion_.Estado()),
      CurPLC1(sesion_.Enlaces().PLC()),
      Inves1(sesion_.Enlaces().Inves()) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  LetrasDeFormulario(this);
  TomarControles();
  NombrarMenus();
  // The window keeps the size of its controls, whatever the zoom.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  ::ui::PonerAmpliacion(this, 100);

  const Glifo valvula = GlifoValvula();
  for (BotonRapido* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) {
    b->PonerGlifo(valvula);
  }
  SpeedButton5->PonerGlifo(GlifoMano());
  SpeedButton11->PonerGlifo(GlifoPieza());
  SpeedButton7->PonerGlifo(GlifoComunicacion());
  BotonManual->PonerGlifo(GlifoManual());
  BotonSerie->PonerGlifo(GlifoPLC());
  Botoninves->PonerGlifo(GlifoControladora());
  // Shown instead of the valve buttons, when asked for.
  Panel3->hide();
  Pantalla->PonerImagen(&imagen_);
  Practica->Actualizar(estado_.Averias);
  Panel6->installEventFilter(this);
  Label22->installEventFilter(this);

  TimerDemo = sesion_.TimerDemo();
  TimerCiclo = sesion_.TimerCiclo();
  ColorDialog1 = new QColorDialog(this);
  ColorDialog1->setObjectName("ColorDialog1");
  ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

  pitido_ = &QApplication::beep;
  ayudas_ = new FiltroAyudas(this);
  Form3 = new TForm3(sesion_, this);
  CrearMenuPracticas(MainMenu1, sesion_, this, N3->menuAction());
  Conectar();
  ConectarSesion();
  FormCreate();

  adjustSize();
  if (const QScreen* pantalla = screen()) {
    move(pantalla->availableGeometry().center() - rect().center());
  }
}

// The form's controls, by the names the window's handlers and tests use.
void TForm1::TomarControles() {
  Panel = ui_->Panel;
  Pantalla = ui_->Pantalla;
  Practica = ui_->Practica;
  Panel1 = ui_->Panel1;
  SpeedButton1 = ui_->SpeedButton1;
  SpeedButton2 = ui_->SpeedButton2;
  SpeedButton3 = ui_->SpeedButton3;
  SpeedButton4 = ui_->SpeedButton4;
  SpeedButton5 = ui_->SpeedButton5;
  SpeedButton11 = ui_->SpeedButton11;
  Panel2 = ui_->Panel2;
  BotonManual = ui_->BotonManual;
  BotonSerie = ui_->BotonSerie;
  Botoninves = ui_->Botoninves;
  Panel6 = ui_->Panel6;
  Label22 = ui_->Label22;
  SpeedButton7 = ui_->SpeedButton7;
  Panel5 = ui_->Panel5;
  Label20 = ui_->Label20;
  Label23 = ui_->Label23;
  Bevel1 = ui_->Bevel1;
  Bevel2 = ui_->Bevel2;
  Bevel4 = ui_->Bevel4;
  Bevel5 = ui_->Bevel5;
  Label10 = ui_->Label10;
  Label11 = ui_->Label11;
  Label12 = ui_->Label12;
  Label13 = ui_->Label13;
  Label14 = ui_->Label14;
  Label15 = ui_->Label15;
  Label16 = ui_->Label16;
  Label17 = ui_->Label17;
  Label18 = ui_->Label18;
  Label19 = ui_->Label19;
  Label25 = ui_->Label25;
  Label26 = ui_->Label26;
  Label27 = ui_->Label27;
  Label28 = ui_->Label28;
  Label29 = ui_->Label29;
  Label30 = ui_->Label30;
  Panel4 = ui_->Panel4;
  Label9 = ui_->Label9;
  Label24 = ui_->Label24;
  Bevel3 = ui_->Bevel3;
  Shape1 = ui_->Shape1;
  Shape2 = ui_->Shape2;
  Shape3 = ui_->Shape3;
  Shape4 = ui_->Shape4;
  Shape5 = ui_->Shape5;
  Shape6 = ui_->Shape6;
  Shape7 = ui_->Shape7;
  Shape8 = ui_->Shape8;
  Label1 = ui_->Label1;
  Label2 = ui_->Label2;
  Label3 = ui_->Label3;
  Label4 = ui_->Label4;
  Label5 = ui_->Label5;
  Label6 = ui_->Label6;
  Label7 = ui_->Label7;
  Label8 = ui_->Label8;
  Label35 = ui_->Label35;
  Label36 = ui_->Label36;
  Label37 = ui_->Label37;
  Label38 = ui_->Label38;
  Label39 = ui_->Label39;
  Label40 = ui_->Label40;
  Label41 = ui_->Label41;
  Label42 = ui_->Label42;
  Panel3 = ui_->Panel3;
  Label21 = ui_->Label21;
  Label31 = ui_->Label31;
  Pizarra = ui_->Pizarra;

  MainMenu1 = ui_->MainMenu1;
  Fichero1 = ui_->Fichero1;
  Salir1 = ui_->Salir1;
  Maqueta1 = ui_->Maqueta1;
  Dibujar1 = ui_->Dibujar1;
  Base1 = ui_->Base1;
  Grua1 = ui_->Grua1;
  Brazo1 = ui_->Brazo1;
  Mano1 = ui_->Mano1;
  Independientes1 = ui_->Independientes1;
  Aire1 = ui_->Aire1;
  Nombres2 = ui_->Nombres2;
  ActuadoresTransparentes1 = ui_->ActuadoresTransparentes1;
  Nombres1 = ui_->Nombres1;
  Colores2 = ui_->Colores2;
  ColordelasPiezas1 = ui_->ColordelasPiezas1;
  Embolo1 = ui_->Embolo1;
  ColordelAire2 = ui_->ColordelAire2;
  DelAireComprimido1 = ui_->DelAireComprimido1;
  Sonido2 = ui_->Sonido2;
  Averias1 = ui_->Averias1;
  ValoresIniciales1 = ui_->ValoresIniciales1;
  Velocidad1 = ui_->Velocidad1;
  General1 = ui_->General1;
  Extrema1 = ui_->Extrema1;
  Muyalta2 = ui_->Muyalta2;
  Alta2 = ui_->Alta2;
  Media2 = ui_->Media2;
  Baja2 = ui_->Baja2;
  MuyBaja1 = ui_->MuyBaja1;
  Actuadores1 = ui_->Actuadores1;
  ActuadorN11 = ui_->ActuadorN11;
  ActuadorN21 = ui_->ActuadorN21;
  ActuadorN31 = ui_->ActuadorN31;
  ActuadorN41 = ui_->ActuadorN41;
  Posicin1 = ui_->Posicin1;
  Clickenpantalla1 = ui_->Clickenpantalla1;
  Ver1 = ui_->Ver1;
  Ayudaenpantalla1 = ui_->Ayudaenpantalla1;
  Electrovalvulas1 = ui_->Electrovalvulas1;
  Informacin1 = ui_->Informacin1;
  Ampliacion100 = ui_->Ampliacion100;
  Ampliacion150 = ui_->Ampliacion150;
  Ampliacion200 = ui_->Ampliacion200;
  Demo1 = ui_->Demo1;
  DiagramaSenales1 = ui_->DiagramaSenales1;
  COM1 = ui_->COM1;
  Configuracin1 = ui_->Configuracin1;
  MonitorTramas1 = ui_->MonitorTramas1;
  CrearMenuPrograma(*this, COM1);
  CrearMenuPanel(*this, COM1);
  N3 = ui_->N3;
  Ayuda1 = ui_->Ayuda1;
  Presentacion1 = ui_->Presentacion1;
}

// A menu's item in the bar or in the menu above it is named as the menu,
// and shows the menu's hint; the separators take their names in order.
void TForm1::NombrarMenus() {
  for (QMenu* menu : MainMenu1->findChildren<QMenu*>()) {
    menu->menuAction()->setObjectName(menu->objectName());
    if (!menu->toolTip().isEmpty()) {
      menu->menuAction()->setToolTip(menu->toolTip());
      menu->menuAction()->setStatusTip(menu->toolTip());
      menu->setToolTip({});
    }
  }
  struct Separador {
    QAction** miembro;
    const char* nombre;
  };
  const std::pair<QMenu*, std::vector<Separador>> separadores[] = {
      {Dibujar1, {{&N1, "N1"}}},
      {Maqueta1, {{&N6, "N6"}, {&N4, "N4"}, {&N8, "N8"}}},
      {Velocidad1, {{&N5, "N5"}}},
      {Ver1, {{&N9, "N9"}, {&N2, "N2"}, {&N7, "N7"}}},
  };
  for (const auto& [menu, nombres] : separadores) {
    std::size_t k = 0;
    for (QAction* item : menu->actions()) {
      if (!item->isSeparator() || k == nombres.size()) continue;
      *nombres[k].miembro = item;
      item->setObjectName(QString::fromLatin1(nombres[k].nombre));
      ++k;
    }
  }
}

TForm1::~TForm1() {
  FormDestroy();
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
      {Presentacion1, &TForm1::Presentacion1Click},
  };
  for (const auto& [item, manejador] : items) ConectarManejador(item, manejador);

  connect(Pantalla, &::ui::Pantalla::Pintura, this, &TForm1::PantallaPaint);
  connect(Pantalla, &::ui::Pantalla::Pulsada, this, [this](int x, int y) {
    Despertar();
    PantallaMouseDown(x, y);
  });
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
  pistaPantalla_ = sesion_.AjustesUsuario().vista.click_en_pantalla;
  MostrarAjustes();
  const enlace::Ajustes a = sesion_.AjustesUsuario();
  if (a.nombres != enlace::Sesion::AjustesIniciales().nombres) ActualizarNombres();
  PonerRotulosValvulas(enlace::RotulosValvulas(estado_));
}

void TForm1::FormDestroy() {
  sesion_.CerrarAlSalir();
}

// Quitting closes the windows, and this one asks in its close event: the
// answer given here stands for it, so that the question comes once.
void TForm1::Salir1Click() {
  if (!ProgramaPermiteSalir(*this)) return;
  salidaConfirmada_ = true;
  QCoreApplication::quit();
}

void TForm1::closeEvent(QCloseEvent* evento) {
  if (std::exchange(salidaConfirmada_, false) || ProgramaPermiteSalir(*this)) {
    QMainWindow::closeEvent(evento);
  } else {
    evento->ignore();
  }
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
  // The channels are applied first, whatever fails after them: the frame
  // monitor follows them in any case.
  connect(Form3, &TForm3::Aplicado, this, [this](bool completo) {
    if (completo) {
      RotulosModo();
    } else {
      ActualizarMonitor();
    }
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
    PonerRotulosValvulas(r.rotulos_valvulas);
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

void TForm1::PonerRotulosValvulas(const std::array<std::optional<std::string>, 4>& rotulos) {
  QLabel* valvulas[4] = {Label25, Label26, Label27, Label28};
  for (std::size_t v = 0; v < 4; ++v) {
    if (rotulos[v]) PonerTexto(valvulas[v], QString::fromStdString(*rotulos[v]));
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
  // Whatever mode starts, the valve labels name the valves as they stand.
  PonerRotulosValvulas(enlace::RotulosValvulas(estado_));
  if (v.puerto_activo) puertoActivo_ = *v.puerto_activo;
  SpeedButton7->setEnabled(puertoActivo_ && !Conectando());
  if (v.modelo) PonerTexto(Label21, QString::fromStdString(*v.modelo));
  if (v.estado) PonerTexto(Label31, QString::fromStdString(*v.estado));
  if (v.puerto) SpeedButton7->setText(QString::fromStdString(*v.puerto));
  if (v.manual_pulsado) BotonManual->setChecked(true);
}

void TForm1::PonerConectando(bool conectando) {
  for (QWidget* w : {static_cast<QWidget*>(BotonSerie), static_cast<QWidget*>(Botoninves)}) {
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

// The paint box draws the scene as last composed; before the first cycle
// draws, it is composed here.
void TForm1::PantallaPaint() {
  if (imagen_.isNull()) escena_.Dibujar(estado_, imagen_);
}

bool TForm1::eventFilter(QObject* objeto, QEvent* evento) {
  if ((objeto == Label22 || objeto == Panel6) && evento->type() == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
      EjecutarManejador([this] { Label22Click(); });
    }
    return true;
  }
  return QMainWindow::eventFilter(objeto, evento);
}

// --- Zoom ----------------------------------------------------------------------

// The window and every window of its own (menus, dialogs, the diagram and
// the monitor) at the zoom; the drawing repeats each pixel of the scene.
void TForm1::PonerAmpliacion(int porcentaje) {
  if (porcentaje != 100 && porcentaje != 150 && porcentaje != 200) return;
  Ampliacion100->setChecked(porcentaje == 100);
  Ampliacion150->setChecked(porcentaje == 150);
  Ampliacion200->setChecked(porcentaje == 200);
  if (porcentaje == ampliacion_) return;
  ampliacion_ = porcentaje;
  ::ui::PonerAmpliacion(this, porcentaje);
  Pantalla->update();
}

void TForm1::Ampliacion100Click() {
  CambiarAjustes([](enlace::Ajustes& a) { a.vista.ampliacion = 100; });
}
void TForm1::Ampliacion150Click() {
  CambiarAjustes([](enlace::Ajustes& a) { a.vista.ampliacion = 150; });
}
void TForm1::Ampliacion200Click() {
  CambiarAjustes([](enlace::Ajustes& a) { a.vista.ampliacion = 200; });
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
  if (!marcado) {
    pistaPantalla_ = false;
  } else if (Ayudaenpantalla1->isChecked()) {
    pistaPantalla_ = true;
  }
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
  PonerAyudaPantalla(pistaPantalla_ && a.vista.ayuda_en_pantalla);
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

// The dialog takes the names and gives back the new ones on "Aceptar".
void TForm1::Nombres1Click() {
  const auto nombres = PedirNombresActuadores(estado_.NombreActuador, this);
  if (!nombres) return;
  CambiarAjustes([&nombres](enlace::Ajustes& a) { a.nombres = *nombres; });
  ActualizarNombres();
}

// The names as the speed items, the drawing and the signal diagram show
// them.
void TForm1::ActualizarNombres() {
  QAction* items[4] = {ActuadorN11, ActuadorN21, ActuadorN31, ActuadorN41};
  for (int k = 0; k < 4; ++k) {
    items[k]->setText(QStringLiteral("Actuador '%1'").arg(Nombre(estado_, k)));
  }
  PonerRotulosValvulas(enlace::RotulosValvulas(estado_));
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
  pistaPantalla_ = true;
  MostrarAjustes();
  QAction* items[4] = {ActuadorN11, ActuadorN21, ActuadorN31, ActuadorN41};
  for (int k = 0; k < 4; ++k) items[k]->setText(QString::fromUtf8(kActuadoresIniciales[k]));
  if (diagrama_ != nullptr) diagrama_->PonerNombres({"A", "B", "C", "D"});
  PonerRotulosValvulas(enlace::RotulosValvulas(estado_));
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

// A click while the PLC connects waits for the connection's end, as it
// would behind a window that the connection kept busy.
void TForm1::BotonManualClick() {
  if (Conectando()) {
    manualPendiente_ = true;
    return;
  }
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
        if (manualPendiente_) {
          manualPendiente_ = false;
          BotonManualClick();
        }
        if (error) MostrarError(QString::fromStdString(*error));
      }));
}

void TForm1::BotoninvesClick() {
  MostrarVista(sesion_.BotoninvesClick());
}

// The teacher's dialog, behind the teacher's password; the student sees only
// that a practice is active.
// A sealed exam's faults are never shown: its code only ends it.
void TForm1::Averias1Click() {
  if (examen_) {
    if (!TerminarExamen(*examen_, this)) return;
    examen_.reset();
    PonerAverias({});
    return;
  }
  sim::Averias averias = estado_.Averias;
  if (EditarAverias(averias, Ajustes(), this)) PonerAverias(averias);
}

void TForm1::PonerExamen(const sim::Averias& averias, ExamenSellado examen) {
  examen_ = std::move(examen);
  PonerAverias(averias);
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
    diagrama_->PonerFuenteMandos([this] { return NombresMandos(sesion_.Panel().Mandos()); });
  }
  diagrama_->PonerNombres(
      {Nombre(estado_, 0), Nombre(estado_, 1), Nombre(estado_, 2), Nombre(estado_, 3)});
  diagrama_->show();
  diagrama_->raise();
}

// --- Intro -------------------------------------------------------------------

// The help on what the program does now; the intro window, as it always
// was, is «? → Presentación» and the help's own button.
void TForm1::Ayuda1Click() {
  VentanaAyuda ayuda([this] { VentanaIntro(); }, this);
  ayuda.exec();
}

void TForm1::Presentacion1Click() {
  VentanaIntro();
}

// Ticking "no volver a ver" hides «? → Presentación».
void TForm1::VentanaIntro() {
  TForm2 intro(Presentacion1, pitido_, this);
  intro.exec();
}

}  // namespace ui
