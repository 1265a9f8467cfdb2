// The communications dialog: tests of the PLC link ("Pruebas de
// comunicación") and its configuration ("Configuración"): serial line, PLC
// mode and the two PLC channels, and below them the protocol the PLC button
// connects with (Host Link, Modbus RTU, Modbus TCP, the simulated CQM1)
// with the Modbus settings and map, the serial device and the simulated
// CQM1's program. Created once at start, shown modally, its controls keep
// their state between openings.
//
// The line groups edit the line of the protocol chosen: Modbus RTU has a
// line of its own (8 data bits, 9600 8E1 at the start), every other choice
// shows Host Link's. The port is the same for both.
//
// The dialog works on a copy of the session's settings and gives it back on
// "Aceptar"; the session applies it. What reaches the PLC (the mode
// command, the model query, the test) runs on the exchange thread;
// meanwhile and while an answer is on show the test buttons take no click,
// and the window goes on.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "link/ajustes.h"
#include "link/sesion.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QPushButton;
class QRadioButton;

namespace Ui {
class TForm3;
}

namespace ui {

// A captioned group of radio buttons with one selected item, laid out in
// one column, as the classic radio group: its items and the selected one
// are properties, set in the form.
class GrupoRadio : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QStringList elementos READ Elementos WRITE PonerElementos)
  Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex)
 public:
  explicit GrupoRadio(QWidget* padre = nullptr);

  QStringList Elementos() const;
  // One radio button per item, in the group's font but never bold: only
  // the caption is.
  void PonerElementos(const QStringList& elementos);
  int ItemIndex() const;
  void SetItemIndex(int indice);
  QRadioButton* Elemento(int indice) const { return botones_.at(indice); }
  int Cuenta() const { return static_cast<int>(botones_.size()); }

 signals:
  void Click();

 protected:
  void changeEvent(QEvent* evento) override;

 private:
  void LetraElementos();
  QButtonGroup* grupo_;
  std::vector<QRadioButton*> botones_;
  int indice_ = -1;  // the item last asked to be selected
};

// Reads the time-out field: a decimal integer, or 500 when the text is not
// one (a number out of range is returned as it is, for the range check).
int EsperaDeTexto(const QString& texto);

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  // How long a test button shows its answer.
  static constexpr int kMuestraRespuestaMs = 750;

  // The settings come from `sesion` and go back to it; the link's state
  // (open, busy) decides what may change.
  explicit TForm3(enlace::Sesion& sesion, QWidget* padre = nullptr);
  ~TForm3() override;

  // Loads the session's settings, shows the dialog and hands them back on
  // "Aceptar". A mode change for an open link goes to the PLC first; the
  // rest is applied when it was accepted.
  void Configuracin1Click();
  // The controls set from `a`, and the settings the controls show now
  // (with `a`'s values where no control shows them).
  void Cargar(const enlace::Ajustes& a);
  enlace::Ajustes Leido(const enlace::Ajustes& a) const;
  // The time-out field is not loaded with the others at each opening: it
  // keeps what was typed in it. It shows the session's at the start and
  // after "Valores iniciales".
  void PonerEspera(int ms);
  // Every control from the session's settings, the time-out too.
  void Recargar();
  void RadioGroup1Click();
  // The protocol group: the line groups show the chosen protocol's line and
  // only the fields of that protocol are enabled: Host Link's mode, time-out,
  // channels and data bits (the simulated CQM1 speaks Host Link too),
  // Modbus RTU's slave, Modbus TCP's address, port and unit, the simulated
  // CQM1's program and pace; the line for all but Modbus TCP, the port and
  // the device for the two that go out on a cable; the time without
  // requests for both Modbus.
  void RadioGroup8Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  // True while a test button's command runs or its answer is on show: the
  // test buttons take no click then.
  bool Probando() const { return probando_; }

 signals:
  // The configuration accepted was applied, wholly (true) or up to a step
  // that failed.
  void Aplicado(bool completo);
  // The communication test's answer, for the main window's status line.
  void EstadoComunicacion(const QString& texto);

 public:
  GrupoRadio* RadioGroup1;
  QWidget* Panel1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QWidget* Panel2;
  GrupoRadio* RadioGroup2;  // port
  GrupoRadio* RadioGroup3;  // PLC mode
  GrupoRadio* RadioGroup4;  // stop bits
  GrupoRadio* RadioGroup5;  // speed
  GrupoRadio* RadioGroup6;  // parity
  GrupoRadio* RadioGroup7;  // data bits
  QLabel* Label6;
  QLineEdit* Edit1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QLabel* Label12;
  QLineEdit* MaskEdit1;
  QLabel* Label11;
  QLineEdit* MaskEdit2;
  // Protocol and Modbus settings.
  GrupoRadio* RadioGroup8;  // Host Link, Modbus RTU, Modbus TCP, CQM1 simulado
  QGroupBox* GroupBox1;     // the Modbus settings
  QLabel* Label13;
  QLineEdit* Edit2;  // TCP address
  QLabel* Label14;
  QSpinBox* SpinEdit1;  // TCP port
  QLabel* Label15;
  QSpinBox* SpinEdit2;  // TCP unit id
  QLabel* Label16;
  QSpinBox* SpinEdit3;  // RTU slave id
  QLabel* Label17;
  QDoubleSpinBox* SpinEdit4;  // seconds without a request; 0 never
  QLabel* Label21;
  QLineEdit* Edit4;  // TCP clients never evicted: the PLC's addresses
  QLabel* Label18;   // the map
  // Another serial device than COM1 to COM4: the USB adapters present, by
  // their stable names, or a path typed in; empty: the COM port chosen.
  QLabel* Label19;
  QComboBox* ComboBox1;
  // The simulated CQM1: its program file, and whether its line is paced.
  QLabel* Label20;
  QLineEdit* Edit3;
  QPushButton* BitBtn3;
  QCheckBox* CheckBox1;

 protected:
  // Whatever opens it, the protocol controls follow the PLC link of now.
  void showEvent(QShowEvent* evento) override;

 private:
  void Conectar();
  void ListarDispositivos(const std::string& elegido);
  std::string DispositivoElegido() const;
  void AceptarClick();
  // The line groups: what they show now, and a line put into them.
  struct Linea {
    int velocidad, paridad, bits, stop;
  };
  Linea LineaMostrada() const;
  void MostrarLinea(const Linea& linea);
  Linea& BorradorDe(int protocolo);
  void ActualizarProtocolo();
  void ActualizarPruebas();
  void PonerProbando(bool probando);
  // Runs `orden` with the PLC on the exchange thread; `respuesta` then gets
  // its answer on this thread. An error goes to the error box and leaves the
  // button as it was.
  void Preguntar(std::function<QString(io::TCurPLC&)> orden,
                 std::function<void(const QString&)> respuesta);
  // Shows `texto` in the button's caption for kMuestraRespuestaMs, then
  // `original`.
  void MostrarRespuesta(QPushButton* boton, const QString& texto, const QString& original);

  std::unique_ptr<Ui::TForm3> ui_;
  enlace::Sesion& sesion_;
  enlace::EnlacePLC& plc_;
  enlace::Modos& modos_;
  bool probando_ = false;
  // The lines being edited, Host Link's and Modbus RTU's, and the protocol
  // whose line the groups show.
  Linea linea_host_link_{};
  Linea linea_rtu_{};
  int protocolo_mostrado_ = 0;
};

}  // namespace ui
