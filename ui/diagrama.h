// "Diagrama de señales": the signal record drawn live, as a logic analyser
// would show it. One track per signal (outputs red and detectors lime, as
// on the panels; the piece in the hand and the hand's place; the operator
// panel's controls in orange, each under its name), then the four
// actuators as a displacement-step diagram (espacio-fase): the position of
// each over time, with the steps marked where a detector changes. A time
// axis at the foot; two cursors that read the time between two edges.
//
// The drawing is a function of a copy of the record and a view
// (PintarDiagrama), so that it can be tested pixel by pixel and exported
// as it is shown. The window pulls the record on a timer while it is shown
// and not paused.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "link/historial.h"

class QLabel;
class QPainter;
class QPushButton;
class QScrollBar;
class QTimer;

namespace Ui {
class DiagramaSenales;
}

namespace ui {

// An input a practice presses, as a track under the time axis: the
// intervals it is on, [from, to).
struct PistaEstimulo {
  QString nombre;  // "010.00"
  std::vector<std::pair<std::int64_t, std::int64_t>> encendida;
};

// A check's mark: a line at its moment, green when it was met, red when
// not, with a short text at the top.
struct MarcaDiagrama {
  std::int64_t ms = 0;
  QString texto;
  bool cumplida = true;
};

// What part of the record a drawing shows.
struct VistaDiagrama {
  std::int64_t desde = 0;    // time at the left edge of the tracks, in ms
  double msPorPixel = 20.0;  // zoom
  std::optional<std::int64_t> cursor1, cursor2;
  std::array<QString, 4> nombres{"A", "B", "C", "D"};
  std::vector<PistaEstimulo> estimulos;
  std::vector<MarcaDiagrama> marcas;
  // The operator panel's controls, in the panel's order: one track each
  // (signals Panel0 and on), under these names; at most
  // enlace::kMandosRegistro.
  std::vector<QString> mandos;
};

// Where everything lies in a drawing of a given size. The tracks have a
// fixed height; the width sets how much time is shown.
class GeometriaDiagrama {
 public:
  static constexpr int kIzquierda = 72;  // the names' margin
  static constexpr int kDerecha = 8;
  static constexpr int kAltoPista = 14;
  static constexpr int kPasoPista = 18;
  static constexpr int kAltoFila = 40;
  static constexpr int kPasoFila = 52;
  static constexpr int kAltoEje = 26;
  // The height all tracks need, with `mandos` tracks of the panel.
  static int AltoMinimo(int mandos = 0);
  // The height of `v`: its panel's tracks, and a practice's inputs under
  // the axis.
  static int Alto(const VistaDiagrama& v);

  explicit GeometriaDiagrama(QSize tamano, int mandos = 0) : tamano_(tamano), mandos_(mandos) {}

  // The band of a flag or the hand's place: S0..S9, D0..D7, PiezaEnMano,
  // ManoEn (the signals before enlace::kPosicionA), then the panel's
  // controls (enlace::kPanel0 and on) right below.
  QRect Pista(int senal) const;
  // The band of the step numbers, above the actuators' rows.
  QRect Pasos() const;
  // The row of actuator a (0 to 3): position 0 at its foot, the end of the
  // stroke at its top.
  QRect Fila(int actuador) const;
  QRect Eje() const;
  // The track of a practice's input k, under the axis.
  QRect Estimulo(int k) const;
  int Izquierda() const { return kIzquierda; }
  int Derecha() const { return tamano_.width() - kDerecha; }
  int AnchoTiempo() const { return Derecha() - Izquierda(); }

  // Pixel column of a time, and time of a pixel column (the core's rule,
  // which the web page's diagram follows too).
  static enlace::EscalaDiagrama Escala(const VistaDiagrama& v);
  int X(std::int64_t ms, const VistaDiagrama& v) const;
  std::int64_t Ms(int x, const VistaDiagrama& v) const;
  // The time shown at the right edge.
  std::int64_t Hasta(const VistaDiagrama& v) const;

 private:
  QSize tamano_;
  int mandos_;
};

// Colours, as on the panels and the rig's drawing.
constexpr QRgb kFondoDiagrama = 0x000000;
constexpr QRgb kColorSalida = 0xFF0000;    // clRed
constexpr QRgb kColorDetector = 0x00FF00;  // clLime
constexpr QRgb kColorPieza = 0xFFFF00;     // clYellow
constexpr QRgb kColorLugar = 0x00FFFF;     // clAqua
constexpr QRgb kColorMando = 0xFF8000;     // the panel's controls
constexpr QRgb kColorActuador = 0xFFFFFF;
constexpr QRgb kColorPaso = 0x808080;
constexpr QRgb kColorCursor1 = 0xFFFF00;
constexpr QRgb kColorCursor2 = 0xFF00FF;
// The inside of a track while its signal is on: the colour at a third.
QRgb Relleno(QRgb color);

// The panel's tracks a view shows.
int PistasPanel(const VistaDiagrama& v);
// At `porcentaje` the drawing is that of 100 % scaled, its text drawn at
// the larger size.
void PintarDiagrama(QPainter& p, QSize tamano, const enlace::Traza& t, const VistaDiagrama& v,
                    int porcentaje = 100);
QImage ImagenDiagrama(const enlace::Traza& t, const VistaDiagrama& v, QSize tamano);

// Seconds with a decimal comma: Segundos(12340, 3) is "12,340 s".
QString Segundos(std::int64_t ms, int decimales);
// The time of the change nearest to `ms` within `tolerancia` ms, if any.
std::optional<std::int64_t> FlancoCercano(const enlace::Traza& t, std::int64_t ms,
                                          std::int64_t tolerancia);
// What the cursors read: "Cursor 1: 12,340 s   Cursor 2: 13,580 s   Δ 1,240 s".
QString LecturaCursores(const VistaDiagrama& v);

// The canvas of the window: draws the view and sets the cursors with the
// mouse (left button cursor 1, right button cursor 2, snapped to the
// nearest edge), zooms with the wheel. Its drawing keeps its own pixels
// whatever the window's zoom.
class LienzoDiagrama : public QWidget {
  Q_OBJECT
 public:
  explicit LienzoDiagrama(QWidget* padre = nullptr);
  // The record and the view it draws; both must outlive the canvas.
  void Mostrar(const enlace::Traza* traza, VistaDiagrama* vista);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The zoom it draws at (that of its window, or less where the screen
  // would hide the last tracks), and its size in the pixels of the 100 %
  // drawing, which the geometry and the clicks use.
  int Ampliacion() const;
  QSize Logico() const;

 signals:
  void CursorMovido();
  void Zoom(int pasos, int x);

 protected:
  void paintEvent(QPaintEvent* evento) override;
  void mousePressEvent(QMouseEvent* evento) override;
  void wheelEvent(QWheelEvent* evento) override;
  void changeEvent(QEvent* evento) override;

 private:
  int Mandos() const;
  int AltoVista() const;

  const enlace::Traza* traza_ = nullptr;
  VistaDiagrama* vista_ = nullptr;
};

class DiagramaSenales : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefresco_ms = 100;
  static constexpr double kMinimoMsPorPixel = 0.5;
  static constexpr double kMaximoMsPorPixel = 60000;

  // The record must outlive the window.
  explicit DiagramaSenales(const enlace::HistorialSenales& historial, QWidget* padre = nullptr);
  ~DiagramaSenales() override;

  // Takes what is new in the record and, unless paused, follows its end;
  // true when anything changed. The window's timer calls it.
  bool Refrescar();
  // Paused, the view stays put and the record is not read; resuming
  // catches up and follows the end again.
  void Pausar(bool pausado);
  bool Pausado() const { return pausado_; }
  void Acercar(int x = -1);  // around the pixel column x; -1: the right edge
  void Alejar(int x = -1);
  void VerTodo();
  // Shows the record from `desde` at the given zoom, paused.
  void Mostrar(std::int64_t desde, double msPorPixel);
  void PonerCursor(int cual, std::optional<std::int64_t> ms);
  void PonerNombres(const std::array<QString, 4>& nombres);
  // A practice's inputs and its checks' marks, drawn with the record.
  void PonerPractica(std::vector<PistaEstimulo> estimulos, std::vector<MarcaDiagrama> marcas);
  // The names of the panel's tracks (VistaDiagrama::mandos); and where
  // Refrescar reads them again, so that a panel renamed or rewired shows.
  void PonerMandos(std::vector<QString> mandos);
  void PonerFuenteMandos(std::function<std::vector<QString>()> fuente);

  const enlace::Traza& Traza() const { return traza_; }
  const VistaDiagrama& Vista() const { return vista_; }
  // The drawing as the window shows it.
  QImage Imagen() const;

  // The whole record to VCD or CSV, all of it up to the last cycle noted,
  // paused or not (recording goes on while the view is paused); the view
  // as shown to PNG. The files are written by enlace::GuardarFichero,
  // which never writes through a link. On failure raise
  // std::runtime_error with a Spanish message naming the file. The menu's
  // entries ask for the file and call these; their failure reaches the
  // application's error box.
  void ExportarVCD(const QString& ruta) const;
  void ExportarCSV(const QString& ruta) const;
  void ExportarPNG(const QString& ruta) const;

  LienzoDiagrama* Lienzo;
  QPushButton* BotonPausa;
  QPushButton* BotonAcercar;
  QPushButton* BotonAlejar;
  QPushButton* BotonTodo;
  QPushButton* BotonExportar;  // its menu: VCD, CSV, PNG
  QScrollBar* Barra;
  QLabel* Lectura;

 protected:
  void showEvent(QShowEvent* evento) override;
  void hideEvent(QHideEvent* evento) override;

 private:
  void Seguir();
  void Escalar(double factor, int x);
  void ActualizarBarra();
  void ActualizarLectura();
  void AlMoverBarra(int valor);
  enlace::Traza TodoLoAnotado() const;
  void Exportar(const QString& titulo, const QString& filtro, const QString& extension,
                void (DiagramaSenales::*exportar)(const QString&) const);

  std::unique_ptr<Ui::DiagramaSenales> ui_;
  const enlace::HistorialSenales& historial_;
  enlace::Traza traza_;
  VistaDiagrama vista_;
  bool pausado_ = false;
  bool moviendoBarra_ = false;
  QTimer* reloj_;
  std::function<std::vector<QString>()> fuente_mandos_;
};

}  // namespace ui
