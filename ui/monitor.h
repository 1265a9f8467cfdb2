// "Monitor de tramas": every frame sent to the PLC and received from it,
// with its time, its direction, its bytes (control characters shown) and
// its meaning in Spanish; time-outs and faults in red. In board mode, the
// register writes and reads, decoded; in Modbus mode, the server's requests
// and replies (their CRC in the FCS column).
//
// The exchange thread feeds an io::ColaTramas; the window drains it on
// the GUI thread on a timer while it is shown, decoding each event into a
// row of ModeloMonitor.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>

#include "io/registros_decodificar.h"
#include "io/tramas.h"
#include "io/tramas_observadas.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace Ui {
class MonitorTramas;
}

namespace ui {

struct FilaMonitor {
  double segundos = 0;  // since the monitor's origin
  QString sentido;      // "→" sent or written, "←" received or read, "!" a failure
  QString trama;        // the bytes as text, or the register access
  QString fcs;          // "correcto", "incorrecto" or empty
  QString significado;
  bool error = false;
};

class ModeloMonitor : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Columna { kTiempo, kSentido, kTrama, kFcs, kSignificado, kColumnas };
  // Rows kept; beyond this the oldest go.
  static constexpr int kMaximoFilas = 20000;

  explicit ModeloMonitor(QObject* padre = nullptr);

  int rowCount(const QModelIndex& padre = {}) const override;
  int columnCount(const QModelIndex& padre = {}) const override;
  QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
  QVariant headerData(int seccion, Qt::Orientation orientacion,
                      int rol = Qt::DisplayRole) const override;

  // The time zero of the rows.
  void PonerOrigen(io::Instante origen) { origen_ = origen; }
  // What the meanings name: the PLC's channels and the board's base address.
  void PonerCanales(const io::CanalesPLC& canales) { tramas_.PonerCanales(canales); }
  void PonerBaseLPT(int base) { registros_.PonerBase(base); }

  // Decodes the events into rows at the end. `perdidos`: events the queue
  // dropped before them, shown as one row in red.
  void Anadir(const std::vector<io::EventoTrama>& eventos, std::size_t perdidos = 0);
  void Borrar();

  const FilaMonitor& Fila(int i) const { return filas_[static_cast<std::size_t>(i)]; }
  int Errores() const { return errores_; }
  // Everything as text: one line a row, fields separated by tabs.
  QString Texto() const;

 private:
  FilaMonitor Decodificar(const io::EventoTrama& e);
  void Recortar();

  std::deque<FilaMonitor> filas_;
  io::Instante origen_;
  io::DecodificadorTramas tramas_;
  io::DecodificadorRegistros registros_;
  int errores_ = 0;
};

class MonitorTramas : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefresco_ms = 100;

  // The queue must outlive the window; its origin is the window's time zero.
  explicit MonitorTramas(io::ColaTramas& cola, QWidget* padre = nullptr);
  ~MonitorTramas() override;

  ModeloMonitor& Modelo() { return *modelo_; }
  // Takes what waits in the queue (unless paused); the timer calls it.
  void Drenar();
  void Pausar(bool pausado);
  bool Pausado() const { return pausado_; }
  // Writes Modelo().Texto() to a file, UTF-8, whole or not at all
  // (io::EscribirFichero); raises std::runtime_error with a Spanish message
  // naming the file when it cannot.
  void Guardar(const QString& ruta) const;

  QPushButton* BotonPausa;
  QPushButton* BotonBorrar;
  QPushButton* BotonGuardar;
  QCheckBox* CasillaSeguir;  // keeps the newest row in view
  QTableView* Tabla;
  QLabel* Resumen;

 protected:
  void showEvent(QShowEvent* evento) override;
  void hideEvent(QHideEvent* evento) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void MedirTabla();
  void ActualizarResumen();
  void GuardarComo();

  std::unique_ptr<Ui::MonitorTramas> ui_;
  io::ColaTramas& cola_;
  ModeloMonitor* modelo_;
  QTimer* reloj_;
  bool pausado_ = false;
  std::vector<io::EventoTrama> eventos_;  // reused between drains
};

}  // namespace ui
