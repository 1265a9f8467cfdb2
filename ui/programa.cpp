#include "ui/programa.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>
#include <map>

#include "io/fichero_programa.h"
#include "ui/Main.h"
#include "ui/MenuCom.h"
#include "ui/ampliacion.h"
#include "ui/boton.h"
#include "ui/carpetas.h"
#include "ui/escalera.h"
#include "ui_programa.h"

namespace ui {

namespace {

constexpr int kEsperaComprobacionMs = 400;
const QColor kFondoError{255, 205, 205};
const QColor kFondoAviso{255, 240, 180};
const QColor kFondoRed{215, 230, 255};
constexpr char kAjusteCarpeta[] = "dialogos/programas";  // the last folder opened from
constexpr char kFiltro[] = "Programas en nemónicos (*.txt *.nem *.mne);;Todos los ficheros (*)";

// The margin of EditorPrograma.
class MargenLineas : public QWidget {
 public:
  explicit MargenLineas(EditorPrograma* editor) : QWidget(editor), editor_(editor) {
    setObjectName(QStringLiteral("MargenLineas"));
  }
  QSize sizeHint() const override { return {editor_->AnchoMargen(), 0}; }

 protected:
  void paintEvent(QPaintEvent* evento) override { editor_->PintarMargen(evento); }

 private:
  EditorPrograma* editor_;
};

// Colours for the mnemonics: instruction names, operand areas, constants,
// addresses and comments.
class ColoresNemonicos : public QSyntaxHighlighter {
 public:
  explicit ColoresNemonicos(QTextDocument* documento) : QSyntaxHighlighter(documento) {
    nombre_.setForeground(QColor(0, 0, 170));
    nombre_.setFontWeight(QFont::Bold);
    area_.setForeground(QColor(0, 120, 130));
    constante_.setForeground(QColor(150, 0, 150));
    direccion_.setForeground(QColor(140, 60, 0));
    comentario_.setForeground(QColor(110, 110, 110));
    comentario_.setFontItalic(true);
  }

 protected:
  void highlightBlock(const QString& texto) override {
    static const QRegularExpression kDireccion(QStringLiteral("\\b\\d{1,4}(\\.\\d{1,2})?\\b"));
    static const QRegularExpression kArea(QStringLiteral("\\b(HR|LR|AR|TIM|CNT|TR|DM)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kConstante(QStringLiteral("#[0-9A-Fa-f]*"));
    static const QRegularExpression kNombre(
        QStringLiteral("^\\s*(\\d+\\s+)?(@?(LD|AND|OR|OUT|SET|RSET|KEEP|DIFU|DIFD|ILC|IL|JMP|JME|"
                       "TIM|CNTR|CNT|MOV|CMP|END|NOP)(\\s+(NOT|LD)\\b)?(\\s*\\(\\d*\\))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const qsizetype fin = texto.indexOf(QLatin1Char(';'));
    const QString codigo = fin < 0 ? texto : texto.left(fin);
    for (const auto& [expresion, formato] :
         {std::pair{&kDireccion, &direccion_}, {&kArea, &area_}, {&kConstante, &constante_}}) {
      for (auto it = expresion->globalMatch(codigo); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()),
                  *formato);
      }
    }
    const QRegularExpressionMatch m = kNombre.match(codigo);
    if (m.hasMatch()) {
      setFormat(static_cast<int>(m.capturedStart(2)), static_cast<int>(m.capturedLength(2)),
                nombre_);
    }
    if (fin >= 0)
      setFormat(static_cast<int>(fin), static_cast<int>(texto.size() - fin), comentario_);
  }

 private:
  QTextCharFormat nombre_, area_, constante_, direccion_, comentario_;
};

// "línea 7: ..." → 7; 0 for a message of no line.
int LineaDe(const std::string& error) {
  static const QRegularExpression kLinea(QStringLiteral("^línea (\\d+): "));
  const QRegularExpressionMatch m = kLinea.match(QString::fromStdString(error));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString Bits(std::uint16_t valor) {
  QString s = QStringLiteral("%1").arg(valor, 16, 2, QLatin1Char('0'));
  for (int k = 12; k > 0; k -= 4) s.insert(k, QLatin1Char(' '));
  return s;
}

QString Cifras(int n, int ancho) {
  return QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0'));
}

}  // namespace

// --- The editor ---------------------------------------------------------------

EditorPrograma::EditorPrograma(QWidget* padre)
    : QPlainTextEdit(padre), margen_(new MargenLineas(this)) {
  QFont letra(QStringLiteral("Monospace"));
  letra.setStyleHint(QFont::TypeWriter);
  setFont(letra);
  new ColoresNemonicos(document());
  connect(this, &QPlainTextEdit::blockCountChanged, this, &EditorPrograma::PonerMargen);
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
    if (dy != 0) {
      margen_->scroll(0, dy);
    } else {
      margen_->update(0, r.y(), margen_->width(), r.height());
    }
  });
  setViewportMargins(AnchoMargen(), 0, 0, 0);
}

int EditorPrograma::AnchoMargen() const {
  int cifras = 1;
  for (int n = std::max(1, blockCount()); n >= 10; n /= 10) ++cifras;
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, cifras);
}

void EditorPrograma::resizeEvent(QResizeEvent* evento) {
  QPlainTextEdit::resizeEvent(evento);
  PonerMargen();
}

// The zoom changes the font: the margin widens with its digits, and the
// text moves over so that the margin covers none of it.
void EditorPrograma::changeEvent(QEvent* evento) {
  QPlainTextEdit::changeEvent(evento);
  if (evento->type() == QEvent::FontChange) PonerMargen();
}

void EditorPrograma::PonerMargen() {
  setViewportMargins(AnchoMargen(), 0, 0, 0);
  const QRect r = contentsRect();
  margen_->setGeometry(r.left(), r.top(), AnchoMargen(), r.height());
}

void EditorPrograma::PintarMargen(QPaintEvent* evento) {
  QPainter p(margen_);
  p.fillRect(evento->rect(), QColor(240, 240, 240));
  p.setPen(Qt::gray);
  QTextBlock bloque = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(bloque).translated(contentOffset()).top());
  while (bloque.isValid() && top <= evento->rect().bottom()) {
    const int alto = qRound(blockBoundingRect(bloque).height());
    if (bloque.isVisible() && top + alto >= evento->rect().top()) {
      p.drawText(0, top, margen_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                 QString::number(bloque.blockNumber() + 1));
    }
    bloque = bloque.next();
    top += alto;
  }
}

// --- The window ----------------------------------------------------------------

VentanaPrograma::VentanaPrograma(enlace::CQM1Simulado& cqm1, QWidget* padre)
    : QWidget(padre, Qt::Window),
      ui_(std::make_unique<Ui::VentanaPrograma>()),
      cqm1_(cqm1),
      refresco_(new QTimer(this)),
      comprobacion_(new QTimer(this)) {
  ui_->setupUi(this);
  ui_->Division->setStretchFactor(0, 2);
  ui_->Division->setStretchFactor(1, 3);
  ui_->DivisionTexto->setStretchFactor(0, 4);
  ui_->DivisionTexto->setStretchFactor(1, 1);
  ui_->DivisionEscalera->setStretchFactor(0, 3);
  ui_->DivisionEscalera->setStretchFactor(1, 1);
  ui_->Indicacion->hide();
  auto* ejemplos = new QMenu(ui_->Ejemplos);
  ejemplos->setObjectName(QStringLiteral("MenuEjemplos"));
  ui_->Ejemplos->setMenu(ejemplos);
  LlenarEjemplos(ejemplos);
  connect(ejemplos, &QMenu::aboutToShow, this, [this, ejemplos] { LlenarEjemplos(ejemplos); });

  refresco_->setInterval(kRefrescoMs);
  connect(refresco_, &QTimer::timeout, this, &VentanaPrograma::Refrescar);
  comprobacion_->setSingleShot(true);
  comprobacion_->setInterval(kEsperaComprobacionMs);
  connect(comprobacion_, &QTimer::timeout, this, &VentanaPrograma::Comprobar);

  connect(ui_->Abrir, &QPushButton::clicked, this, &VentanaPrograma::AbrirClick);
  connect(ui_->Guardar, &QPushButton::clicked, this, &VentanaPrograma::GuardarClick);
  connect(ui_->GuardarComo, &QPushButton::clicked, this, &VentanaPrograma::GuardarComoClick);
  connect(ui_->Cargar, &QPushButton::clicked, this, [this] { CargarEnAutomata(); });
  connect(ui_->Run, &QPushButton::clicked, this, [this] { PonerModo(plc::ModoPLC::kRun); });
  connect(ui_->Monitor, &QPushButton::clicked, this, [this] { PonerModo(plc::ModoPLC::kMonitor); });
  connect(ui_->Program, &QPushButton::clicked, this, [this] { PonerModo(plc::ModoPLC::kProgram); });
  connect(ui_->Texto, &QPlainTextEdit::textChanged, this, [this] {
    comprobacion_->start();
    ActualizarTitulo();
  });
  connect(ui_->Texto, &QPlainTextEdit::cursorPositionChanged, this,
          &VentanaPrograma::LineaCambiada);
  connect(ui_->Lista, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { IrALinea(item->data(Qt::UserRole).toInt()); });
  connect(ui_->Escalera, &DiagramaEscalera::RedElegida, this, &VentanaPrograma::RedElegida);

  // What the PLC runs already (the PLC button may have loaded it), or the
  // program chosen in the communications dialog.
  SeguirAlAutomata();
  if (ui_->Texto->document()->isEmpty() && !cqm1_.Ajustes().programa.empty()) {
    AbrirFichero(QString::fromStdString(cqm1_.Ajustes().programa));
  }
  ActualizarTitulo();
}

VentanaPrograma::~VentanaPrograma() = default;

EditorPrograma* VentanaPrograma::Editor() const {
  return ui_->Texto;
}

DiagramaEscalera* VentanaPrograma::Diagrama() const {
  return ui_->Escalera;
}

QString VentanaPrograma::Estado() const {
  return ui_->EstadoPrograma->text();
}

QString VentanaPrograma::CarpetaEjemplos() {
  return ui::CarpetaEjemplos(QStringLiteral("plc"));
}

void VentanaPrograma::LlenarEjemplos(QMenu* menu) {
  menu->clear();
  const QString carpeta = CarpetaEjemplos();
  const QStringList ficheros =
      carpeta.isEmpty()
          ? QStringList()
          : QDir(carpeta).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
  if (ficheros.isEmpty()) {
    menu->addAction(QStringLiteral("(no se encuentran los ejemplos)"))->setEnabled(false);
    return;
  }
  for (const QString& f : ficheros) {
    const QString ruta = QDir(carpeta).filePath(f);
    QAction* a = menu->addAction(f);
    a->setObjectName(f);
    connect(a, &QAction::triggered, this, [this, ruta] {
      if (GuardarCambios(QStringLiteral("abrir otro"))) AbrirFichero(ruta);
    });
  }
}

bool VentanaPrograma::AbrirFichero(const QString& ruta) {
  const QFileInfo info(ruta);
  if (!info.isFile()) {
    PonerEstado(QStringLiteral("No se puede abrir %1: no es un fichero.").arg(ruta));
    return false;
  }
  QFile fichero(ruta);
  if (!fichero.open(QIODevice::ReadOnly)) {
    PonerEstado(QStringLiteral("No se puede abrir %1: %2.").arg(ruta, fichero.errorString()));
    return false;
  }
  QByteArray bytes = fichero.read(static_cast<qint64>(plc::kTamanoMaximoPrograma) + 1);
  if (bytes.size() > static_cast<qsizetype>(plc::kTamanoMaximoPrograma)) {
    PonerEstado(QStringLiteral("%1 ocupa más de 1 MiB: no es un programa (¿es el fichero "
                               "correcto?).")
                    .arg(info.fileName()));
    return false;
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QString texto = QString::fromUtf8(bytes);
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  ui_->Texto->setPlainText(texto);
  ui_->Texto->document()->setModified(false);
  ruta_ = info.absoluteFilePath();
  Comprobar();
  PonerEstado(QStringLiteral("Abierto %1. Pulsa «Cargar en el autómata» para que lo ejecute.")
                  .arg(info.fileName()));
  ActualizarTitulo();
  return true;
}

bool VentanaPrograma::GuardarEn(const QString& ruta) {
  QSaveFile fichero(ruta);
  const QByteArray bytes = ui_->Texto->toPlainText().toUtf8();
  const bool bien = fichero.open(QIODevice::WriteOnly) && fichero.write(bytes) == bytes.size() &&
                    fichero.commit();
  if (!bien) {
    PonerEstado(QStringLiteral("No se puede guardar %1: %2.").arg(ruta, fichero.errorString()));
    return false;
  }
  ruta_ = QFileInfo(ruta).absoluteFilePath();
  ui_->Texto->document()->setModified(false);
  PonerEstado(QStringLiteral("Guardado en %1.").arg(ruta_));
  ActualizarTitulo();
  return true;
}

void VentanaPrograma::AbrirClick() {
  if (!GuardarCambios(QStringLiteral("abrir otro"))) return;
  QFileDialog dialogo(this, QStringLiteral("Abrir programa"),
                      CarpetaDialogo(QString::fromLatin1(kAjusteCarpeta), QStringLiteral("plc")),
                      QString::fromUtf8(kFiltro));
  dialogo.setAcceptMode(QFileDialog::AcceptOpen);
  dialogo.setFileMode(QFileDialog::ExistingFile);
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  RecordarCarpetaDialogo(QString::fromLatin1(kAjusteCarpeta), dialogo.selectedFiles().constFirst());
  AbrirFichero(dialogo.selectedFiles().constFirst());
}

void VentanaPrograma::GuardarClick() {
  // The examples are the program's own, read-only: a copy goes elsewhere.
  const QString ejemplos = CarpetaEjemplos();
  if (ruta_.isEmpty() || (!ejemplos.isEmpty() && QFileInfo(ruta_).path() == ejemplos)) {
    GuardarComoClick();
    return;
  }
  GuardarEn(ruta_);
}

bool VentanaPrograma::PuedeTerminar() {
  return GuardarCambios(QStringLiteral("salir"));
}

bool VentanaPrograma::GuardarCambios(const QString& antes_de) {
  if (!ui_->Texto->document()->isModified()) return true;
  const QString nombre =
      ruta_.isEmpty() ? QStringLiteral("del autómata") : QFileInfo(ruta_).fileName();
  show();
  raise();
  const auto respuesta = QMessageBox::question(
      this, QStringLiteral("Programa"),
      QStringLiteral("El programa %1 tiene cambios sin guardar.\n¿Quieres guardarlos antes de %2?")
          .arg(nombre, antes_de),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (respuesta == QMessageBox::Discard) return true;
  if (respuesta != QMessageBox::Save) return false;
  GuardarClick();
  return !ui_->Texto->document()->isModified();
}

void VentanaPrograma::GuardarComoClick() {
  const QString ejemplos = CarpetaEjemplos();
  QString inicio = ruta_.isEmpty() ? QDir::homePath() : ruta_;
  if (!ejemplos.isEmpty() && QFileInfo(ruta_).path() == ejemplos) {
    inicio = QDir::home().filePath(QFileInfo(ruta_).fileName());
  }
  QFileDialog dialogo(this, QStringLiteral("Guardar programa"), inicio, QString::fromUtf8(kFiltro));
  dialogo.setAcceptMode(QFileDialog::AcceptSave);
  dialogo.setFileMode(QFileDialog::AnyFile);
  dialogo.setDefaultSuffix(QStringLiteral("txt"));
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  GuardarEn(dialogo.selectedFiles().constFirst());
}

void VentanaPrograma::Comprobar() {
  comprobacion_->stop();
  Mensajes(plc::LeerPrograma(ui_->Texto->toPlainText().toStdString()));
}

bool VentanaPrograma::CargarEnAutomata() {
  comprobacion_->stop();
  const std::string nombre =
      ruta_.isEmpty() ? std::string("(programa sin nombre)") : ruta_.toStdString();
  const plc::ProgramaLeido leido =
      cqm1_.CargarTexto(ui_->Texto->toPlainText().toStdString(), nombre);
  Mensajes(leido);
  if (!leido.programa) {
    const int n = static_cast<int>(leido.errores.size());
    PonerEstado(QStringLiteral("No se carga: %1. %2")
                    .arg(n == 1 ? QStringLiteral("el programa tiene un error")
                                : QStringLiteral("el programa tiene %1 errores").arg(n),
                         cqm1_.TienePrograma()
                             ? QStringLiteral("El autómata sigue con el programa que tenía.")
                             : QStringLiteral("El autómata sigue sin programa.")));
    return false;
  }
  texto_cargado_ = ui_->Texto->toPlainText();
  PonerPrograma(*leido.programa, nombre);
  const int avisos = static_cast<int>(leido.avisos.size());
  PonerEstado(QStringLiteral("Programa cargado en el autómata: %1 instrucciones%2. Empieza de "
                             "nuevo, como al pasar de PROGRAM a RUN.")
                  .arg(leido.programa->instrucciones.size())
                  .arg(avisos == 0   ? QString()
                       : avisos == 1 ? QStringLiteral(", con un aviso")
                                     : QStringLiteral(", con %1 avisos").arg(avisos)));
  if (conectar_ && conectada_ && !conectada_()) conectar_();
  Refrescar();
  return true;
}

void VentanaPrograma::PonerPrograma(const plc::Programa& programa, const std::string& nombre) {
  nombre_cargado_ = nombre;
  ui_->Escalera->PonerEscalera(plc::TrazarEscalera(programa));
  palabras_ = plc::PalabrasUsadas(programa);
  std::map<int, plc::Codigo> contadores;
  std::map<int, std::string> consignas;
  for (const plc::Instruccion& ins : programa.instrucciones) {
    if (ins.codigo == plc::Codigo::kTim || ins.codigo == plc::Codigo::kCnt ||
        ins.codigo == plc::Codigo::kCntr) {
      contadores[ins.numero] = ins.codigo;
      consignas[ins.numero] = plc::TextoPalabra(ins.primero);
    }
  }
  QTableWidget* tabla = ui_->Palabras;
  tabla->setRowCount(static_cast<int>(palabras_.size()));
  for (std::size_t i = 0; i < palabras_.size(); ++i) {
    const plc::PalabraUsada& w = palabras_[i];
    QString nombre_palabra, uso;
    switch (w.area) {
      case plc::Area::kIR:
        nombre_palabra = Cifras(w.palabra, 3);
        uso = w.palabra <= 15                        ? QStringLiteral("entradas")
              : w.palabra >= 100 && w.palabra <= 115 ? QStringLiteral("salidas")
                                                     : QStringLiteral("trabajo");
        break;
      case plc::Area::kHR:
        nombre_palabra = QStringLiteral("HR ") + Cifras(w.palabra, 2);
        uso = QStringLiteral("retención");
        break;
      case plc::Area::kLR:
        nombre_palabra = QStringLiteral("LR ") + Cifras(w.palabra, 2);
        uso = QStringLiteral("enlace");
        break;
      case plc::Area::kAR:
        nombre_palabra = QStringLiteral("AR ") + Cifras(w.palabra, 2);
        uso = QStringLiteral("auxiliar");
        break;
      case plc::Area::kTC: {
        const auto c = contadores.find(w.palabra);
        const bool tim = c == contadores.end() || c->second == plc::Codigo::kTim;
        nombre_palabra =
            (tim ? QStringLiteral("TIM ") : QStringLiteral("CNT ")) + Cifras(w.palabra, 3);
        uso = tim ? QStringLiteral("temporizador") : QStringLiteral("contador");
        if (consignas.count(w.palabra)) {
          uso += QStringLiteral(", consigna ") + QString::fromStdString(consignas[w.palabra]);
        }
        break;
      }
    }
    tabla->setItem(static_cast<int>(i), 0, new QTableWidgetItem(nombre_palabra));
    tabla->setItem(static_cast<int>(i), 1, new QTableWidgetItem(uso));
    tabla->setItem(static_cast<int>(i), 2, new QTableWidgetItem(QString()));
  }
  tabla->resizeColumnsToContents();
  Marcar();
}

void VentanaPrograma::SeguirAlAutomata() {
  const std::string nombre = cqm1_.Nombre();
  if (nombre == nombre_cargado_) return;
  nombre_cargado_ = nombre;
  if (nombre.empty()) return;
  const plc::ProgramaLeido leido = io::LeerFicheroPrograma(nombre);
  if (!leido.programa) {
    // Loaded from a text that is not in its file (or no longer): nothing
    // to draw it from.
    ui_->Escalera->PonerEscalera({});
    palabras_.clear();
    ui_->Palabras->setRowCount(0);
    texto_cargado_.clear();
    return;
  }
  if (ui_->Texto->document()->isEmpty() && !ui_->Texto->document()->isModified() &&
      AbrirFichero(QString::fromStdString(nombre))) {
    PonerEstado(QStringLiteral("El autómata ejecuta %1.").arg(QFileInfo(ruta_).fileName()));
  }
  texto_cargado_.clear();
  QFile fichero(QString::fromStdString(nombre));
  if (fichero.open(QIODevice::ReadOnly)) {
    QString texto =
        QString::fromUtf8(fichero.read(static_cast<qint64>(plc::kTamanoMaximoPrograma)));
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    texto_cargado_ = texto;
  }
  PonerPrograma(*leido.programa, nombre);
}

void VentanaPrograma::Refrescar() {
  SeguirAlAutomata();
  ui_->Escalera->PonerAmpliacion(AmpliacionDe(this));
  const QString indicacion = indicacion_ ? indicacion_() : QString();
  ui_->Indicacion->setText(indicacion);
  ui_->Indicacion->setVisible(!indicacion.isEmpty());
  const enlace::CQM1Simulado::Vista vista = cqm1_.Mirar();
  ui_->Escalera->Actualizar(vista.memoria);
  ui_->Run->setChecked(vista.modo == plc::ModoPLC::kRun);
  ui_->Monitor->setChecked(vista.modo == plc::ModoPLC::kMonitor);
  ui_->Program->setChecked(vista.modo == plc::ModoPLC::kProgram);
  QTableWidget* tabla = ui_->Palabras;
  bool otro_largo = false;  // the column fits its values as they come
  for (std::size_t i = 0; i < palabras_.size() && static_cast<int>(i) < tabla->rowCount(); ++i) {
    const plc::PalabraUsada& w = palabras_[i];
    QString valor;
    if (w.area == plc::Area::kTC) {
      valor = QStringLiteral("PV %1   fin %2")
                  .arg(vista.memoria.ValorActual(w.palabra), 4, 16, QLatin1Char('0'))
                  .arg(vista.memoria.LeerBit(plc::Area::kTC, w.palabra, 0) ? 1 : 0);
    } else {
      const std::uint16_t v = vista.memoria.Palabra(w.area, w.palabra);
      valor = QStringLiteral("%1   #%2").arg(Bits(v)).arg(v, 4, 16, QLatin1Char('0')).toUpper();
      const std::uint16_t forzados = vista.memoria.Forzados(w.area, w.palabra);
      if (forzados != 0) valor += QStringLiteral("   forzados %1").arg(Bits(forzados));
    }
    QTableWidgetItem* item = tabla->item(static_cast<int>(i), 2);
    if (item != nullptr && item->text() != valor) {
      otro_largo = otro_largo || item->text().size() != valor.size();
      item->setText(valor);
    }
  }
  if (otro_largo) tabla->resizeColumnToContents(2);
}

void VentanaPrograma::PonerModo(plc::ModoPLC modo) {
  if (modo == plc::ModoPLC::kRun && cqm1_.Modo() != plc::ModoPLC::kRun && !ConfirmarRun()) {
    Refrescar();
    return;
  }
  cqm1_.PonerModo(modo);
  Refrescar();
}

bool VentanaPrograma::ConfirmarRun() {
  if (!conectada_ || !conectada_()) return true;
  QMessageBox caja(QMessageBox::Question, QStringLiteral("Programa"),
                   QStringLiteral("En RUN el CQM1 no deja forzar bits, y el simulador le escribe "
                                  "los detectores como bits forzados: el autómata rechazará la "
                                  "siguiente escritura y la maqueta volverá al modo manual.\n\n"
                                  "Para que la maqueta siga trabajando con el programa, déjalo en "
                                  "MONITOR: ejecuta el programa igual que en RUN."),
                   QMessageBox::NoButton, this);
  caja.setObjectName(QStringLiteral("AvisoRun"));
  QPushButton* run = caja.addButton(QStringLiteral("Pasar a RUN"), QMessageBox::AcceptRole);
  QPushButton* monitor =
      caja.addButton(QStringLiteral("Seguir en MONITOR"), QMessageBox::RejectRole);
  caja.setDefaultButton(monitor);
  caja.exec();
  return caja.clickedButton() == run;
}

void VentanaPrograma::Mensajes(const plc::ProgramaLeido& leido) {
  QListWidget* lista = ui_->Lista;
  lista->clear();
  lineas_error_.clear();
  lineas_aviso_.clear();
  for (const std::string& e : leido.errores) {
    auto* item = new QListWidgetItem(QString::fromStdString(e), lista);
    const int linea = LineaDe(e);
    item->setData(Qt::UserRole, linea);
    item->setForeground(QColor(190, 0, 0));
    if (linea > 0) lineas_error_.push_back(linea);
  }
  for (const plc::Aviso& a : leido.avisos) {
    auto* item = new QListWidgetItem(
        QStringLiteral("aviso, ") + QString::fromStdString(plc::TextoAviso(a)), lista);
    item->setData(Qt::UserRole, a.linea);
    item->setForeground(QColor(150, 90, 0));
    if (a.linea > 0) lineas_aviso_.push_back(a.linea);
  }
  if (leido.errores.empty() && leido.avisos.empty()) {
    auto* item = new QListWidgetItem(QStringLiteral("Sin errores ni avisos."), lista);
    item->setData(Qt::UserRole, 0);
    item->setForeground(QColor(0, 120, 0));
  }
  Marcar();
}

// The lines of the errors, of the warnings and of the rung selected, in
// the text.
void VentanaPrograma::Marcar() {
  QList<QTextEdit::ExtraSelection> marcas;
  QTextDocument* documento = ui_->Texto->document();
  const auto marcar = [&](int linea, const QColor& fondo) {
    const QTextBlock bloque = documento->findBlockByNumber(linea - 1);
    if (!bloque.isValid()) return;
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(bloque);
    s.format.setBackground(fondo);
    s.format.setProperty(QTextFormat::FullWidthSelection, true);
    marcas.append(s);
  };
  const int red = ui_->Escalera->RedSeleccionada();
  if (red >= 0 && ui_->Texto->toPlainText() == texto_cargado_) {
    for (int linea : ui_->Escalera->Escalera().redes[static_cast<std::size_t>(red)].lineas) {
      marcar(linea, kFondoRed);
    }
  }
  for (int linea : lineas_aviso_) marcar(linea, kFondoAviso);
  for (int linea : lineas_error_) marcar(linea, kFondoError);
  ui_->Texto->setExtraSelections(marcas);
}

void VentanaPrograma::IrALinea(int linea) {
  if (linea <= 0) return;
  const QTextBlock bloque = ui_->Texto->document()->findBlockByNumber(linea - 1);
  if (!bloque.isValid()) return;
  ui_->Texto->setTextCursor(QTextCursor(bloque));
  ui_->Texto->centerCursor();
  ui_->Texto->setFocus();
}

void VentanaPrograma::LineaCambiada() {
  if (moviendo_ || ui_->Texto->toPlainText() != texto_cargado_) return;
  const int red = ui_->Escalera->Escalera().RedDeLinea(ui_->Texto->textCursor().blockNumber() + 1);
  if (red == ui_->Escalera->RedSeleccionada()) return;
  ui_->Escalera->SeleccionarRed(red);
  if (red >= 0) {
    const QRect r = ui_->Escalera->RectRed(red);
    ui_->Desplazamiento->ensureVisible(r.center().x() / 4, r.center().y(), 0, r.height() / 2);
  }
  Marcar();
}

void VentanaPrograma::RedElegida(int red) {
  if (red >= 0 && ui_->Texto->toPlainText() == texto_cargado_) {
    moviendo_ = true;
    IrALinea(ui_->Escalera->Escalera().redes[static_cast<std::size_t>(red)].primera_linea);
    moviendo_ = false;
  }
  Marcar();
}

void VentanaPrograma::PonerEstado(const QString& texto) {
  ui_->EstadoPrograma->setText(texto);
}

void VentanaPrograma::ActualizarTitulo() {
  const QString nombre =
      ruta_.isEmpty() ? QStringLiteral("sin nombre") : QFileInfo(ruta_).fileName();
  setWindowTitle(
      QStringLiteral("Programa del autómata — %1%2")
          .arg(nombre, ui_->Texto->document()->isModified() ? QStringLiteral(" *") : QString()));
}

void VentanaPrograma::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  Refrescar();
  refresco_->start();
}

void VentanaPrograma::hideEvent(QHideEvent* evento) {
  refresco_->stop();
  QWidget::hideEvent(evento);
}

// --- The main window's hook -----------------------------------------------------

namespace {

// From manual mode only: a rig driven by a real PLC, the board or Modbus is
// left to it (the window's notice says how to switch).
void ConectarCQM1Simulado(TForm1& ventana) {
  if (!ventana.Estado().ModoManual || ventana.Estado().ModoSerie || ventana.Conectando()) return;
  enlace::Ajustes a = ventana.Sesion().AjustesUsuario();
  if (a.modbus.protocolo != enlace::Protocolo::kCQM1Simulado) {
    a.modbus.protocolo = enlace::Protocolo::kCQM1Simulado;
    try {
      ventana.Sesion().PonerAjustes(a);
    } catch (const std::exception&) {
      return;  // a link still open: the notice stays
    }
    ventana.Form3->Recargar();
  }
  ventana.BotonSerie->click();
}

}  // namespace

VentanaPrograma* MostrarVentanaPrograma(TForm1& ventana) {
  auto* v = ventana.findChild<VentanaPrograma*>(QStringLiteral("VentanaPrograma"),
                                                Qt::FindDirectChildrenOnly);
  if (v == nullptr) {
    v = new VentanaPrograma(ventana.Enlace().CQM1(), &ventana);
    v->PonerIndicacion([&ventana]() -> QString {
      if (ventana.Sesion().AjustesUsuario().modbus.protocolo != enlace::Protocolo::kCQM1Simulado) {
        return QStringLiteral(
            "La maqueta no está conectada a este autómata: elige «CQM1 simulado» en "
            "Comunicaciones → Configuración y pulsa el botón del autómata.");
      }
      if (!ventana.Estado().ModoSerie) {
        return QStringLiteral("Pulsa el botón del autómata para que la maqueta trabaje con él.");
      }
      return {};
    });
    v->PonerConexion(
        [&ventana] {
          return ventana.Estado().ModoSerie && ventana.Sesion().AjustesUsuario().modbus.protocolo ==
                                                   enlace::Protocolo::kCQM1Simulado;
        },
        [&ventana] { ConectarCQM1Simulado(ventana); });
  }
  v->show();
  v->raise();
  v->activateWindow();
  return v;
}

bool ProgramaPermiteSalir(TForm1& ventana) {
  auto* v = ventana.findChild<VentanaPrograma*>(QStringLiteral("VentanaPrograma"),
                                                Qt::FindDirectChildrenOnly);
  return v == nullptr || v->PuedeTerminar();
}

void CrearMenuPrograma(TForm1& ventana, QMenu* menu) {
  auto* item = new QAction(QStringLiteral("&Programa del autómata…"), &ventana);
  item->setObjectName(QStringLiteral("Programa1"));
  menu->addAction(item);
  QObject::connect(item, &QAction::triggered, &ventana,
                   [&ventana] { MostrarVentanaPrograma(ventana); });
}

}  // namespace ui
