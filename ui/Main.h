// The main window: the rig drawing, the valve and mode buttons, the lamp
// panels and the menu bar from which everything else is opened. It shows a
// session (link/sesion.h), which holds the rig state, the settings, the
// devices and the cycle: the window hands every command to it and paints
// what each cycle returns.
//
// The controls and menus are the form's (Main.ui); every one is a public
// member named as its component, which is also its objectName. Menu items that carry a tick are
// checkable actions: the menu inverts the tick before the item's handler runs.
#pragma once

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "io/linea_serie.h"
#include "io/registros.h"
#include "link/sesion.h"
#include "render/escena.h"
#include "sim/estado.h"
#include "sim/maqueta.h"
#include "ui/MenuCom.h"
#include "ui/averias.h"
#include "ui/controles.h"

namespace Ui {
class TForm1;
}

class QAction;
class QColorDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QSettings;
class QTimer;

namespace ui {

class BotonRapido;
class RotuloPractica;
class DiagramaSenales;
class FiltroAyudas;
class MonitorTramas;

using enlace::kPeriodoCicloMs;
using enlace::kPeriodoDemoMs;

class TForm1 : public QMainWindow {
  Q_OBJECT

  std::unique_ptr<Ui::TForm1> ui_;
  // First, so that the members below can refer to it.
  std::unique_ptr<enlace::Sesion> propia_;  // when the window made its own
  enlace::Sesion& sesion_;
  sim::EstadoMaqueta& estado_;

 public:
  // A window with a session of its own, on the user's settings file.
  // `registros` reaches the controller board's port (ppdev by default; tests
  // pass a simulated register file), `linea` the PLC's serial line.
  explicit TForm1(QWidget* padre = nullptr,
                  std::unique_ptr<io::RegistrosPuerto> registros = io::CrearRegistrosPpdev(),
                  std::unique_ptr<io::LineaSerie> linea = io::CrearLineaTermios());
  // A window on `sesion`, which must outlive it.
  explicit TForm1(enlace::Sesion& sesion, QWidget* padre = nullptr);
  ~TForm1() override;

  enlace::Sesion& Sesion() { return sesion_; }
  sim::EstadoMaqueta& Estado() { return estado_; }
  const render::Escena& Escena() const { return escena_; }
  // The scene as last composed by Dibujar.
  const QImage& ImagenEscena() const { return imagen_; }
  // Cycles run since the start; for measuring the pace.
  long long CuentaCiclos() const { return sesion_.CicloMaqueta().Cuenta(); }
  // The cycle, the devices and the modes, with no widget.
  enlace::Enlace& Enlace() { return sesion_.Enlaces(); }
  // True while the rig is at rest in manual mode and the cycle sleeps.
  bool Dormido() const { return sesion_.Dormido(); }
  // True while the PLC connection's steps run.
  bool Conectando() const { return sesion_.Conectando(); }
  // The simple beep, for the sound option and the intro window.
  void PonerPitido(std::function<void()> pitido);
  // Chooses Modbus TCP on `direccion` and presses the PLC button, as the
  // user would after choosing it in the communications dialog (for
  // --modbus-tcp). A PLC link already open keeps the protocol: the error
  // box says so and the button is not pressed.
  void ConectarModbusTcp(const enlace::DireccionTcp& direccion);
  // The same for any settings of the command line (Modbus TCP, the
  // simulated CQM1 and its program): applied, not kept, and the PLC button
  // pressed.
  void ConectarConAjustes(const enlace::Ajustes& a);
  // Sets the faults of a fault-finding practice (none: an empty set).
  void PonerAverias(const sim::Averias& averias);
  // Sets the faults of a sealed exam: from then on the fault menu neither
  // shows nor changes them, and only the exam's code ends it.
  void PonerExamen(const sim::Averias& averias, ExamenSellado examen);
  bool HayExamen() const { return examen_.has_value(); }
  // The user's settings file (the teacher's password lives there).
  QSettings& Ajustes();
  // What the session keeps between runs, each as stored ("comunicaciones/
  // puerto" -> "1"): the communication settings, the actuator names, the
  // colours, the display options, the zoom and the speeds.
  QMap<QString, QString> Preferencias() const;
  // The zoom of the window in per cent: 100, 150 or 200.
  int Ampliacion() const { return ampliacion_; }
  void PonerAmpliacion(int porcentaje);

  // The two device links and the communications dialog.
  enlace::EnlacePLC& CurPLC1;
  enlace::EnlaceInves& Inves1;
  TForm3* Form3;

  // Drawing area.
  QFrame* Panel;
  ::ui::Pantalla* Pantalla;
  // Over the drawing's empty top-left corner: "Práctica de averías activa"
  // while faults are set, and nothing else about them.
  RotuloPractica* Practica;
  // Valve buttons.
  QFrame* Panel1;
  BotonRapido* SpeedButton1;
  BotonRapido* SpeedButton2;
  BotonRapido* SpeedButton3;
  BotonRapido* SpeedButton4;
  BotonRapido* SpeedButton5;
  BotonRapido* SpeedButton11;
  // Right-hand column: modes, communication, output and input panels.
  QFrame* Panel2;
  BotonRapido* BotonManual;
  BotonRapido* BotonSerie;
  BotonRapido* Botoninves;
  QFrame* Panel6;
  QLabel* Label22;
  BotonRapido* SpeedButton7;
  QFrame* Panel5;
  QLabel* Label20;
  QLabel* Label23;
  QFrame* Bevel1;
  QFrame* Bevel2;
  QFrame* Bevel4;
  QFrame* Bevel5;
  QLabel* Label10;
  QLabel* Label11;
  QLabel* Label12;
  QLabel* Label13;
  QLabel* Label14;
  QLabel* Label15;
  QLabel* Label16;
  QLabel* Label17;
  QLabel* Label18;
  QLabel* Label19;
  QLabel* Label25;
  QLabel* Label26;
  QLabel* Label27;
  QLabel* Label28;
  QLabel* Label29;
  QLabel* Label30;
  QFrame* Panel4;
  QLabel* Label9;
  QLabel* Label24;
  QFrame* Bevel3;
  Lampara* Shape1;
  Lampara* Shape2;
  Lampara* Shape3;
  Lampara* Shape4;
  Lampara* Shape5;
  Lampara* Shape6;
  Lampara* Shape7;
  Lampara* Shape8;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label35;
  QLabel* Label36;
  QLabel* Label37;
  QLabel* Label38;
  QLabel* Label39;
  QLabel* Label40;
  QLabel* Label41;
  QLabel* Label42;
  // Status box, shown instead of the valve buttons.
  QFrame* Panel3;
  QLabel* Label21;
  QLabel* Label31;
  ::ui::Pizarra* Pizarra;
  // Non-visual components; the two timers are the session's.
  QTimer* TimerDemo;
  QTimer* TimerCiclo;
  QColorDialog* ColorDialog1;

  // Menu bar.
  QMenuBar* MainMenu1;
  QMenu* Fichero1;
  QAction* Salir1;
  QMenu* Maqueta1;
  QMenu* Dibujar1;
  QAction* Base1;
  QAction* Grua1;
  QAction* Brazo1;
  QAction* Mano1;
  QAction* Independientes1;
  QAction* N1;
  QAction* Aire1;
  QAction* Nombres2;
  QAction* ActuadoresTransparentes1;
  QAction* N6;
  QAction* Nombres1;
  QAction* N4;
  QMenu* Colores2;
  QAction* ColordelasPiezas1;
  QAction* Embolo1;
  QAction* ColordelAire2;
  QAction* DelAireComprimido1;
  QAction* Sonido2;
  QAction* N8;
  QAction* Averias1;
  QAction* ValoresIniciales1;
  QMenu* Velocidad1;
  QMenu* General1;
  QAction* Extrema1;
  QAction* Muyalta2;
  QAction* Alta2;
  QAction* Media2;
  QAction* Baja2;
  QAction* MuyBaja1;
  QAction* N5;
  QMenu* Actuadores1;
  QAction* ActuadorN11;
  QAction* ActuadorN21;
  QAction* ActuadorN31;
  QAction* ActuadorN41;
  QMenu* Posicin1;
  QAction* Clickenpantalla1;
  QMenu* Ver1;
  QAction* Ayudaenpantalla1;
  QAction* Electrovalvulas1;
  QAction* Informacin1;
  QAction* N9;
  QAction* Ampliacion100;
  QAction* Ampliacion150;
  QAction* Ampliacion200;
  QAction* N2;
  QAction* Demo1;
  QAction* N7;
  QAction* DiagramaSenales1;
  QMenu* COM1;
  QAction* Configuracin1;
  QAction* MonitorTramas1;
  QMenu* N3;
  QAction* Ayuda1;
  QAction* Presentacion1;

 public slots:
  // The simulation cycle, run by TimerCiclo.
  void Animador();
  // Starts the cycle again if it sleeps: something may change.
  void Despertar();
  // Composes the scene of the rig as it is now, or as `e` holds it, and
  // shows it at once.
  void Dibujar();
  void Dibujar(const sim::EstadoMaqueta& e);
  void ControlSpeedButtons();

  // Manual operation.
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void SpeedButton11Click();
  void PantallaMouseDown(int X, int Y);
  void Clickenpantalla1Click();
  void Electrovalvulas1Click();
  void Sonido1Click();

  // Presets: they set valve outputs only.
  void ira0();
  void ira1();
  void ira2();
  void ira3();
  void ira4();
  void ira5();
  void ira6();
  void ira7();
  void ira8();
  void ira9();
  void IrA00();
  void IrA90();
  void IrA180();
  void irA270();

  // Demo.
  void Demo1Click();
  void TimerDemoTimer();

  // Display options.
  void DibujarBase1Click();
  void DibujarGrua1Click();
  void DibujarBrazo1Click();
  void DibujarMano1Click();
  void DibujarAire1Click();
  void Nombres2Click();
  void ActuadoresTransparentes1Click();
  void Independientes1Click();
  void ColorPieza1Click();
  void Embolo1Click();
  void ColorAire1Click();
  void Colordelaire1Click();
  void Ayudaenpantalla1Click();
  void Nombres1Click();

  // Speeds; the handler names do not match the captions of their items.
  void VelocidadExtrema1Click();
  void VelocidadMuyAlta1Click();
  void Baja1Click();
  void Media1Click();
  void Alta1Click();
  void MuyAlta1Click();
  void ActuadorN11Click();
  void ActuadorN21Click();
  void ActuadorN31Click();
  void ActuadorN41Click();

  // Connection modes and communications.
  void BotonManualClick();
  void BotonSerieClick();
  void BotoninvesClick();
  void Label22Click();
  void SpeedButton7Click();
  void Configuracin1Click();
  void Averias1Click();
  // Back to the start values, after a confirmation; the stored settings
  // are cleared, the teacher's password kept.
  void ValoresIniciales1Click();
  void Ampliacion100Click();
  void Ampliacion150Click();
  void Ampliacion200Click();
  void MonitorTramas1Click();
  void DiagramaSenales1Click();

  void Salir1Click();
  void Ayuda1Click();
  void Presentacion1Click();
  void VentanaIntro();

 signals:
  // Emitted after every Dibujar, with the state drawn.
  void Dibujado(const sim::EstadoMaqueta& dibujado);

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  // Closing the window ends the program: nothing unsaved is lost unasked.
  void closeEvent(QCloseEvent* evento) override;

 private:
  void TomarControles();
  void NombrarMenus();
  TForm1(std::unique_ptr<enlace::Sesion> propia, enlace::Sesion* ajena, QWidget* padre);
  void Conectar();
  void ConectarSesion();
  void FormCreate();
  void FormDestroy();

  void PantallaPaint();
  // A setting changed as the user changes it: in the session's record,
  // applied and kept there.
  void CambiarAjustes(const std::function<void(enlace::Ajustes&)>& cambio);
  void AlternarOpcion(bool sim::OpcionesDibujo::*opcion);
  void ElegirColor(sim::Color sim::OpcionesDibujo::*color);
  void PonerVelocidadGeneral(int pasos);
  void AjustarVelocidad(int actuador);
  void PonerAyudaPantalla(bool activa);
  void ConectarManejador(QObject* emisor, void (TForm1::*manejador)());
  // The controls that show a setting, as the session's record has it.
  void MostrarAjustes();
  void ActualizarNombres();
  void PonerElectrovalvulas(bool visibles);

  // What the cycle and the mode changes ask the window to show.
  void Pintar(const enlace::ResultadoCiclo& r);
  void MostrarVista(const enlace::VistaModo& v);
  void PonerRotulos(const enlace::Rotulos& r);
  void PonerRotulosValvulas(const std::array<std::optional<std::string>, 4>& rotulos);
  void RotulosModo();
  // While the PLC connection runs: the PLC and board buttons and the
  // communication controls are disabled and the cycle is detached. The
  // manual button takes its click, carried out when the connection ends.
  void PonerConectando(bool conectando);
  void ActualizarMonitor();

  render::Escena escena_;
  QImage imagen_;
  FiltroAyudas* ayudas_;
  std::unique_ptr<QSettings> ajustes_;   // opened when first needed
  std::optional<ExamenSellado> examen_;  // the sealed exam on, if any
  DiagramaSenales* diagrama_ = nullptr;  // created when first asked for
  MonitorTramas* monitor_ = nullptr;
  std::function<void()> pitido_;
  sim::Color colorElegido_ = sim::clBlue;
  bool puertoActivo_ = false;
  bool manualPendiente_ = false;  // BotonManual clicked while the PLC connects
  // The drawing's own hint switch, apart from the application's: clearing
  // "Click en pantalla" turns it off, and ticking it again turns it on only
  // while "Ayuda en pantalla" is ticked.
  bool pistaPantalla_ = true;
  bool salidaConfirmada_ = false;  // «Salir» asked already
  int ampliacion_ = 100;
};

}  // namespace ui
