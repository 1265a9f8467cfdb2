// "Programa del autómata": the program of the simulated CQM1 in one window.
// On the left the mnemonic text, edited with undo, line numbers and
// colours, and checked as it is typed: each error and warning is listed
// with its line and marked in the text, and a click on one goes there. On
// the right the program the PLC runs as a live ladder diagram
// (ui/escalera.h) and a table of the words it uses with their values, both
// refreshed from the PLC on a timer while the window is shown. A rung
// selected in the diagram selects its lines in the text, and the reverse.
//
// Under the text, the names of the bits (the ";@" lines of the text, see
// plc::LeerSimbolos), edited as a table and saved with the program; the
// diagram shows them over the contacts and coils, and the word table beside
// each word. In PROGRAM the PLC is stopped: the status says so and the
// diagram shows no power.
//
// "Cargar en el autómata" hands the text to the PLC; a program with errors
// leaves the one running as it was. RUN, MONITOR and PROGRAM change the
// PLC's mode and show the mode it is in. The examples that come with the
// program are one click away under "Ejemplos".
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/cqm1.h"
#include "link/forzados.h"
#include "plc/escalera.h"

class QMenu;
class QTableWidgetItem;
class QTimer;

namespace Ui {
class VentanaPrograma;
}

namespace ui {

class DiagramaEscalera;
class TForm1;

// A plain-text editor with the line numbers in a margin on its left.
class EditorPrograma : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit EditorPrograma(QWidget* padre = nullptr);
  int AnchoMargen() const;
  void PintarMargen(QPaintEvent* evento);

 protected:
  void resizeEvent(QResizeEvent* evento) override;
  void changeEvent(QEvent* evento) override;

 private:
  void PonerMargen();
  QWidget* margen_;
};

class VentanaPrograma : public QWidget {
  Q_OBJECT

 public:
  // How often the diagram and the table are refreshed while shown.
  static constexpr int kRefrescoMs = 100;

  explicit VentanaPrograma(enlace::CQM1Simulado& cqm1, QWidget* padre = nullptr);
  ~VentanaPrograma() override;

  // Where the shipped example programs are: installed beside the program
  // (share/doc/maqueta/examples/plc), or in the source tree it was built
  // from. Empty when there are none.
  static QString CarpetaEjemplos();

  // Reads a file into the editor (not into the PLC); false, with the
  // message in the status line, when it cannot be read.
  bool AbrirFichero(const QString& ruta);
  // Writes the editor's text to `ruta`, which becomes the file's name.
  bool GuardarEn(const QString& ruta);
  // Loads the editor's text into the PLC, as the button does; true when
  // it was loaded.
  bool CargarEnAutomata();
  // Checks the text now (it is also checked shortly after each change).
  void Comprobar();
  // One refresh now: diagram, table, mode; the diagram at the zoom of
  // the window (that of the main window it belongs to).
  void Refrescar();
  // A function saying, when it is not so, how to make the rig use this
  // PLC (shown under the buttons); empty: it does.
  void PonerIndicacion(std::function<QString()> indicacion) { indicacion_ = std::move(indicacion); }
  // How the window reaches the rig: whether the rig works with this PLC
  // now, and what makes it do so (the PLC button, from manual mode). A
  // program loaded with "Cargar en el autómata" is then the one that runs.
  void PonerConexion(std::function<bool()> conectada, std::function<void()> conectar) {
    conectada_ = std::move(conectada);
    conectar_ = std::move(conectar);
  }
  // Forcing by hand from the ladder and the word table, as the PLC
  // maker's tool offers it (the session's; none: no such menus).
  void PonerForzados(enlace::ForzadosManuales* forzados);
  // The menus of a contact or coil and of a row of the word table, as a
  // right click shows them (the tests take them without showing them).
  std::unique_ptr<QMenu> MenuDeElemento(std::size_t elemento);
  std::unique_ptr<QMenu> MenuDePalabra(int fila);

  QString Ruta() const { return ruta_; }
  QString Estado() const;  // the status line

  // Before the program ends: with changes not saved, asks whether to save
  // them; false when the user cancels (or the saving did not happen), and
  // the program must go on.
  bool PuedeTerminar();
  // The same before the text is replaced (another file, an example):
  // `antes_de` says what waits ("salir", "abrir otro").
  bool GuardarCambios(const QString& antes_de);

  Ui::VentanaPrograma& Formulario() { return *ui_; }
  EditorPrograma* Editor() const;
  DiagramaEscalera* Diagrama() const;

 protected:
  void showEvent(QShowEvent* evento) override;
  void hideEvent(QHideEvent* evento) override;

 private:
  void AbrirClick();
  void GuardarClick();
  void GuardarComoClick();
  void PonerModo(plc::ModoPLC modo);
  // RUN while the rig works with this PLC: the PLC will refuse the
  // detectors; says so and asks first. False: stay as it is.
  bool ConfirmarRun();
  void Mensajes(const plc::ProgramaLeido& leido);
  void Marcar();
  void IrALinea(int linea);
  void LineaCambiada();
  void RedElegida(int red);
  // What a forcing request answered: a refusal in a box, and a refresh.
  void TrasForzar(std::optional<std::string> error);
  void CambiarValor(int palabra);
  // The bit-name table from the ";@" lines of `texto`, and an edit in it
  // written back to the text.
  void LlenarSimbolos(const std::string& texto);
  void SimboloEditado(QTableWidgetItem* item);
  // The diagram and the table for `programa`, read from `texto`.
  void PonerPrograma(const plc::Programa& programa, const std::string& nombre);
  // The PLC took a program the window did not give it (the PLC button):
  // its file shown in the diagram.
  void SeguirAlAutomata();
  void LlenarEjemplos(QMenu* menu);
  void PonerEstado(const QString& texto);
  void ActualizarTitulo();

  std::unique_ptr<Ui::VentanaPrograma> ui_;
  enlace::CQM1Simulado& cqm1_;
  QTimer* refresco_;
  QTimer* comprobacion_;
  QString ruta_;                // the file the text is from or was saved to
  std::string nombre_cargado_;  // the name the PLC's program was loaded with
  // The text the diagram was drawn from: while the editor holds it, its
  // lines and the rungs go together.
  QString texto_cargado_;
  std::vector<plc::PalabraUsada> palabras_;
  std::vector<int> lineas_error_, lineas_aviso_;
  std::function<QString()> indicacion_;
  std::function<bool()> conectada_;
  std::function<void()> conectar_;
  enlace::ForzadosManuales* forzados_ = nullptr;
  bool moviendo_ = false;            // the cursor is moved by the window, not the user
  std::vector<int> lineas_simbolo_;  // the text line of each row of the name table; 0: new
  bool editando_simbolo_ = false;
};

// The "Programa del autómata…" item in `menu` of the main window, opening
// the window on the session's simulated CQM1 (one window, shown again).
void CrearMenuPrograma(TForm1& ventana, QMenu* menu);
// The window of `ventana`, created when first asked for.
VentanaPrograma* MostrarVentanaPrograma(TForm1& ventana);
// Whether the program may end: the program window, if it was opened, keeps
// no unsaved text the user wants (see VentanaPrograma::PuedeTerminar).
bool ProgramaPermiteSalir(TForm1& ventana);

}  // namespace ui
