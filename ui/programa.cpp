#include "ui/programa.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>
#include <variant>

#include "io/fichero.h"
#include "io/fichero_programa.h"
#include "link/palabras.h"
#include "ui/Main.h"
#include "ui/MenuCom.h"
#include "ui/ampliacion.h"
#include "ui/aplicacion.h"
#include "ui/boton.h"
#include "ui/carpetas.h"
#include "ui/escalera.h"
#include "ui_programa.h"

namespace ui {

namespace {

constexpr int kEsperaComprobacionMs = 400;

const QString kEstadoParado = QStringLiteral(
    "El autómata está parado (PROGRAM): no ejecuta el programa y el esquema no muestra "
    "energía. Pulsa RUN o MONITOR para que vuelva a ejecutarlo.");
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
                       "TIMH|TIM|CNTR|CNT|SFT|MOV|CMP|ADD|SUB|INC|DEC|STC|CLC|END|NOP)"
                       "(\\s+(NOT|LD)\\b)?(\\s*\\(\\d*\\))?)"),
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
  ui_->DivisionTexto->setStretchFactor(2, 1);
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
  connect(ui_->Escalera, &DiagramaEscalera::MenuElemento, this,
          [this](std::size_t elemento, const QPoint& global) {
            if (const std::unique_ptr<QMenu> menu = MenuDeElemento(elemento)) menu->exec(global);
          });
  ui_->Palabras->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui_->Palabras, &QWidget::customContextMenuRequested, this, [this](const QPoint& punto) {
    const int fila = ui_->Palabras->rowAt(punto.y());
    if (const std::unique_ptr<QMenu> menu = MenuDePalabra(fila)) {
      menu->exec(ui_->Palabras->viewport()->mapToGlobal(punto));
    }
  });
  connect(ui_->Simbolos, &QTableWidget::itemChanged, this, &VentanaPrograma::SimboloEditado);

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
  const io::LecturaFichero leido =
      io::LeerFichero(QFile::encodeName(ruta).toStdString(), plc::kTamanoMaximoPrograma);
  if (leido.demasiadoGrande) {
    PonerEstado(QStringLiteral("%1 ocupa más de 1 MiB: no es un programa (¿es el fichero "
                               "correcto?).")
                    .arg(info.fileName()));
    return false;
  }
  if (!leido) {
    PonerEstado(
        QStringLiteral("No se puede abrir %1: %2.").arg(ruta, QString::fromStdString(leido.error)));
    return false;
  }
  QByteArray bytes = QByteArray::fromStdString(leido.texto);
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
  const QByteArray bytes = ui_->Texto->toPlainText().toUtf8();
  const std::optional<io::FalloEscritura> fallo = io::EscribirFichero(
      QFile::encodeName(ruta).toStdString(),
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (fallo) {
    const QString mensaje = QStringLiteral("No se puede guardar %1: %2.")
                                .arg(ruta, QString::fromStdString(fallo->motivo));
    PonerEstado(mensaje);
    MostrarError(mensaje);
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
  const std::string texto = ui_->Texto->toPlainText().toStdString();
  Mensajes(plc::LeerPrograma(texto));
  LlenarSimbolos(texto);
}

// --- The bit names ---------------------------------------------------------------
//
// The table shows the text's ";@" lines, and one empty row to add a name.
// An edit rewrites its line in the text (undo takes it back); a new name
// goes under the last one, or at the top; a row emptied loses its line.

void VentanaPrograma::LlenarSimbolos(const std::string& texto) {
  if (editando_simbolo_) return;
  const std::vector<plc::Simbolo> simbolos = plc::LeerSimbolos(texto);
  QTableWidget* tabla = ui_->Simbolos;
  const QSignalBlocker bloqueo(tabla);
  tabla->setRowCount(static_cast<int>(simbolos.size()) + 1);
  lineas_simbolo_.clear();
  for (std::size_t i = 0; i <= simbolos.size(); ++i) {
    const bool nueva = i == simbolos.size();
    const QString bit = nueva ? QString() : QString::fromStdString(plc::TextoBit(simbolos[i].bit));
    const QString nombre = nueva ? QString() : QString::fromStdString(simbolos[i].nombre);
    for (int c = 0; c < 2; ++c) {
      QTableWidgetItem* item = tabla->item(static_cast<int>(i), c);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        tabla->setItem(static_cast<int>(i), c, item);
      }
      item->setText(c == 0 ? bit : nombre);
    }
    lineas_simbolo_.push_back(nueva ? 0 : simbolos[i].linea);
  }
}

void VentanaPrograma::SimboloEditado(QTableWidgetItem* item) {
  QTableWidget* tabla = ui_->Simbolos;
  const int fila = item->row();
  if (fila < 0 || static_cast<std::size_t>(fila) >= lineas_simbolo_.size()) return;
  const auto celda = [&](int c) {
    const QTableWidgetItem* i = tabla->item(fila, c);
    return i == nullptr ? QString() : i->text().simplified();
  };
  const QString bit = celda(0), nombre = celda(1);
  const int linea = lineas_simbolo_[static_cast<std::size_t>(fila)];
  // A new row waits for both its bit and its name.
  if (linea == 0 && (bit.isEmpty() || nombre.isEmpty())) return;
  QTextDocument* documento = ui_->Texto->document();
  QTextCursor cursor(documento);
  const QString nueva = QStringLiteral("%1 %2 %3")
                            .arg(QString::fromUtf8(plc::kMarcaSimbolo.data(),
                                                   static_cast<int>(plc::kMarcaSimbolo.size())),
                                 bit, nombre);
  editando_simbolo_ = true;
  if (linea > 0) {
    const QTextBlock bloque = documento->findBlockByNumber(linea - 1);
    if (!bloque.isValid()) {
      editando_simbolo_ = false;
      return;
    }
    cursor.setPosition(bloque.position());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (bit.isEmpty() && nombre.isEmpty()) {
      // The line goes, with its end.
      cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    } else {
      cursor.insertText(nueva);
    }
  } else {
    int despues = 0;  // the last name line; 0: at the top
    for (int l : lineas_simbolo_) despues = std::max(despues, l);
    if (despues > 0) {
      cursor.setPosition(documento->findBlockByNumber(despues - 1).position());
      cursor.movePosition(QTextCursor::EndOfBlock);
      cursor.insertText(QStringLiteral("\n") + nueva);
    } else {
      cursor.movePosition(QTextCursor::Start);
      cursor.insertText(nueva + QStringLiteral("\n"));
    }
  }
  editando_simbolo_ = false;
  const std::string texto = ui_->Texto->toPlainText().toStdString();
  // The table again from the text, once this edit is over.
  QTimer::singleShot(0, this, [this, texto] { LlenarSimbolos(texto); });
}

bool VentanaPrograma::CargarEnAutomata() {
  comprobacion_->stop();
  const std::string nombre =
      ruta_.isEmpty() ? std::string("(programa sin nombre)") : ruta_.toStdString();
  const plc::ProgramaLeido leido =
      cqm1_.CargarTexto(ui_->Texto->toPlainText().toStdString(), nombre);
  Mensajes(leido);
  LlenarSimbolos(ui_->Texto->toPlainText().toStdString());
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
  const std::string texto = texto_cargado_.toStdString();
  ui_->Escalera->PonerEscalera(plc::TrazarEscalera(programa, texto));
  const std::vector<enlace::FilaPalabra> filas = enlace::TablaPalabras(programa, texto);
  palabras_.clear();
  QTableWidget* tabla = ui_->Palabras;
  tabla->setRowCount(static_cast<int>(filas.size()));
  for (std::size_t i = 0; i < filas.size(); ++i) {
    const enlace::FilaPalabra& f = filas[i];
    palabras_.push_back(f.palabra);
    tabla->setItem(static_cast<int>(i), 0, new QTableWidgetItem(QString::fromStdString(f.nombre)));
    tabla->setItem(static_cast<int>(i), 1, new QTableWidgetItem(QString::fromStdString(f.uso)));
    tabla->setItem(static_cast<int>(i), 2, new QTableWidgetItem(QString()));
    tabla->setItem(static_cast<int>(i), 3, new QTableWidgetItem(QString::fromStdString(f.nombres)));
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
    PonerEstado(cqm1_.Mirar().modo == plc::ModoPLC::kProgram
                    ? QStringLiteral("El autómata tiene %1, parado en PROGRAM.")
                          .arg(QFileInfo(ruta_).fileName())
                    : QStringLiteral("El autómata ejecuta %1.").arg(QFileInfo(ruta_).fileName()));
  }
  texto_cargado_.clear();
  if (const io::LecturaFichero cargado = io::LeerFichero(nombre, plc::kTamanoMaximoPrograma)) {
    QString texto = QString::fromStdString(cargado.texto);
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
  const bool parado = vista.modo == plc::ModoPLC::kProgram;
  ui_->Escalera->Actualizar(vista.memoria, !parado);
  if (parado && Estado().startsWith(QStringLiteral("El autómata ejecuta"))) {
    PonerEstado(kEstadoParado);
  }
  ui_->Run->setChecked(vista.modo == plc::ModoPLC::kRun);
  ui_->Monitor->setChecked(vista.modo == plc::ModoPLC::kMonitor);
  ui_->Program->setChecked(vista.modo == plc::ModoPLC::kProgram);
  QTableWidget* tabla = ui_->Palabras;
  bool otro_largo = false;  // the column fits its values as they come
  for (std::size_t i = 0; i < palabras_.size() && static_cast<int>(i) < tabla->rowCount(); ++i) {
    const plc::PalabraUsada& w = palabras_[i];
    const QString valor = QString::fromStdString(enlace::ValorPalabra(vista.memoria, w));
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
  if (modo == plc::ModoPLC::kProgram) {
    PonerEstado(kEstadoParado);
  } else if (cqm1_.TienePrograma()) {
    PonerEstado(
        QStringLiteral("El autómata ejecuta el programa en %1.")
            .arg(modo == plc::ModoPLC::kRun ? QStringLiteral("RUN") : QStringLiteral("MONITOR")));
  }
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
  // Lines `linea` to `hasta`, one selection: a rung may take thousands.
  const auto marcar = [&](int linea, const QColor& fondo, int hasta = 0) {
    const QTextBlock bloque = documento->findBlockByNumber(linea - 1);
    if (!bloque.isValid()) return;
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(bloque);
    if (hasta > linea) {
      const QTextBlock ultimo = documento->findBlockByNumber(hasta - 1);
      if (ultimo.isValid()) {
        s.cursor.setPosition(ultimo.position() + ultimo.length() - 1, QTextCursor::KeepAnchor);
      }
    }
    s.format.setBackground(fondo);
    s.format.setProperty(QTextFormat::FullWidthSelection, true);
    marcas.append(s);
  };
  const int red = ui_->Escalera->RedSeleccionada();
  if (red >= 0 && ui_->Texto->toPlainText() == texto_cargado_) {
    const std::vector<int>& lineas =
        ui_->Escalera->Escalera().redes[static_cast<std::size_t>(red)].lineas;
    for (std::size_t i = 0; i < lineas.size();) {
      std::size_t j = i;
      while (j + 1 < lineas.size() && lineas[j + 1] == lineas[j] + 1) ++j;
      marcar(lineas[i], kFondoRed, lineas[j]);
      i = j + 1;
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

// --- Forcing by hand ----------------------------------------------------------------

void VentanaPrograma::PonerForzados(enlace::ForzadosManuales* forzados) {
  forzados_ = forzados;
  if (forzados_ == nullptr) {
    ui_->Escalera->PonerForzadoAMano({});
    return;
  }
  ui_->Escalera->PonerForzadoAMano(
      [this](int palabra, int bit) { return forzados_->Forzado(palabra, bit).has_value(); });
}

// A contact's or an output's bit, when it is one Host Link forces: an IR
// or SR bit (not a TR, HR, LR, AR, timer or counter).
std::unique_ptr<QMenu> VentanaPrograma::MenuDeElemento(std::size_t elemento) {
  const plc::Escalera& escalera = ui_->Escalera->Escalera();
  if (forzados_ == nullptr || elemento >= escalera.elementos.size()) return nullptr;
  const std::optional<plc::OperandoBit> forzable =
      enlace::BitDeElemento(escalera.elementos[elemento]);
  if (!forzable) return nullptr;
  const plc::OperandoBit bit = *forzable;
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName(QStringLiteral("MenuForzar"));
  const QString nombre = QString::fromStdString(escalera.elementos[elemento].rotulo);
  menu->addSection(nombre);
  if (!enlace::SeFuerza(bit)) {
    QAction* nada = menu->addAction(QString::fromUtf8(enlace::kSoloBitsIR));
    nada->setEnabled(false);
    return menu;
  }
  const auto forzar = [this, bit](bool valor) {
    forzados_->Forzar(bit.palabra, bit.bit, valor,
                      [this](std::optional<std::string> error) { TrasForzar(std::move(error)); });
  };
  menu->addAction(QStringLiteral("Forzar a &1"), this, [forzar] { forzar(true); })
      ->setObjectName(QStringLiteral("ForzarA1"));
  menu->addAction(QStringLiteral("Forzar a &0"), this, [forzar] { forzar(false); })
      ->setObjectName(QStringLiteral("ForzarA0"));
  QAction* quitar = menu->addAction(QStringLiteral("&Quitar forzado"), this, [this, bit] {
    forzados_->Quitar(bit.palabra, bit.bit,
                      [this](std::optional<std::string> error) { TrasForzar(std::move(error)); });
  });
  quitar->setObjectName(QStringLiteral("QuitarForzado"));
  // Only what was forced by hand: the rig's detectors are forced bits too.
  quitar->setEnabled(forzados_->Forzado(bit.palabra, bit.bit).has_value());
  return menu;
}

std::unique_ptr<QMenu> VentanaPrograma::MenuDePalabra(int fila) {
  if (forzados_ == nullptr || fila < 0 || fila >= static_cast<int>(palabras_.size())) {
    return nullptr;
  }
  const plc::PalabraUsada w = palabras_[static_cast<std::size_t>(fila)];
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName(QStringLiteral("MenuPalabra"));
  QAction* cambiar = menu->addAction(QStringLiteral("&Cambiar valor…"), this,
                                     [this, w] { CambiarValor(w.palabra); });
  cambiar->setObjectName(QStringLiteral("CambiarValor"));
  if (w.area != plc::Area::kIR) {
    cambiar->setEnabled(false);
    cambiar->setText(QStringLiteral("Cambiar valor… (solo palabras IR)"));
  }
  return menu;
}

void VentanaPrograma::CambiarValor(int palabra) {
  const std::uint16_t actual = cqm1_.Mirar().memoria.Palabra(plc::Area::kIR, palabra);
  bool aceptado = false;
  const QString texto = QInputDialog::getText(
      this, QStringLiteral("Cambiar valor"),
      QStringLiteral("Nuevo valor de la palabra %1, en hexadecimal (cuatro cifras, como #00FF):")
          .arg(Cifras(palabra, 3)),
      QLineEdit::Normal, QString::fromStdString(enlace::TextoHex(actual)), &aceptado);
  if (!aceptado) return;
  const auto valor = enlace::LeerValorPalabra(texto.toStdString());
  if (const auto* error = std::get_if<std::string>(&valor)) {
    QMessageBox::warning(this, QStringLiteral("Cambiar valor"), QString::fromStdString(*error));
    return;
  }
  forzados_->CambiarPalabra(
      palabra, std::get<std::uint16_t>(valor),
      [this](std::optional<std::string> error) { TrasForzar(std::move(error)); });
}

void VentanaPrograma::TrasForzar(std::optional<std::string> error) {
  if (error) {
    QString texto = QString::fromStdString(*error);
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox::warning(this, QStringLiteral("Programa"), texto);
  }
  Refrescar();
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
            "La maqueta no está conectada a este autómata: pulsa «Cargar en el autómata» "
            "para cargarle el programa y conectarla a él.");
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
    v->PonerForzados(&ventana.Sesion().Forzados());
    v->show();
    // The first time, beside the rig rather than over it.
    if (const QScreen* pantalla = ventana.screen()) {
      const QSize marco = v->frameGeometry().size() - v->size();
      if (const auto sitio = SitioAlLado(ventana.frameGeometry(), v->frameGeometry().size(),
                                         v->minimumSizeHint().expandedTo(v->minimumSize()) + marco,
                                         pantalla->availableGeometry())) {
        v->move(sitio->topLeft());
        v->resize(sitio->size() - marco);
      }
    }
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
