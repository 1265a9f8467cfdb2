#include "ui/MenuCom.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "io/error.h"
#include "ui/aplicacion.h"
#include "ui/controles.h"
#include "ui/fuentes.h"

namespace ui {

namespace {

constexpr int kEsperaNoNumerica = 500;

void Colorear(QWidget* w, const QColor& texto) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, texto);
  w->setPalette(p);
}

void Fondo(QLineEdit* edit, const QColor& fondo) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, fondo);
  p.setColor(QPalette::Text, Qt::black);
  edit->setPalette(p);
}

QLabel* Rotulo(const QString& texto, int x, int y, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->move(x, y);
  l->adjustSize();
  return l;
}

QLineEdit* CampoCanal(QWidget* padre, const QString& nombre, const QColor& fondo, int x, int y) {
  auto* edit = new QLineEdit(padre);
  edit->setObjectName(nombre);
  edit->setInputMask(QStringLiteral("9999"));  // four required digits 0-9
  edit->setGeometry(x, y, 41, 24);
  edit->setFont(Negrita(edit->font()));
  Fondo(edit, fondo);
  return edit;
}

void HabilitarHijos(QWidget* panel, bool habilitar) {
  for (QWidget* hijo : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    hijo->setEnabled(habilitar);
  }
}

}  // namespace

GrupoRadio::GrupoRadio(const QString& titulo, const QStringList& elementos, QWidget* padre)
    : QGroupBox(titulo, padre), grupo_(new QButtonGroup(this)) {
  auto* columna = new QVBoxLayout(this);
  columna->setContentsMargins(6, 2, 4, 2);
  columna->setSpacing(0);
  for (int i = 0; i < elementos.size(); ++i) {
    auto* boton = new QRadioButton(elementos[i], this);
    grupo_->addButton(boton, i);
    columna->addWidget(boton);
    botones_.push_back(boton);
  }
  connect(grupo_, &QButtonGroup::idClicked, this, [this] { emit Click(); });
}

int GrupoRadio::ItemIndex() const {
  return grupo_->checkedId();
}

void GrupoRadio::SetItemIndex(int indice) {
  if (indice >= 0 && indice < static_cast<int>(botones_.size())) {
    botones_[indice]->setChecked(true);
  }
}

int EsperaDeTexto(const QString& texto) {
  bool ok = false;
  const int valor = texto.trimmed().toInt(&ok, 10);
  return ok ? valor : kEsperaNoNumerica;
}

TForm3::TForm3(sim::EstadoMaqueta& estado, enlace::EnlacePLC& plc, QLabel* label31,
               std::function<void()> rotulos_modo, QWidget* padre)
    : QDialog(padre),
      e_(estado),
      plc_(plc),
      label31_(label31),
      rotulos_modo_(std::move(rotulos_modo)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Comunicaciones"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(434, 242);
  CrearControles();
}

void TForm3::CrearControles() {
  RadioGroup1 = new GrupoRadio(
      QStringLiteral("COM"),
      {QStringLiteral("Pruebas de comunicación"), QStringLiteral("Configuración")}, this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setGeometry(2, 2, 183, 51);
  RadioGroup1->SetItemIndex(0);
  connect(RadioGroup1, &GrupoRadio::Click, this, &TForm3::RadioGroup1Click);
  CrearPanelPruebas();
  CrearPanelConfiguracion();

  BitBtn1 = new QPushButton(QStringLiteral("Aceptar"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(11, 181, 75, 25);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm3::AceptarClick);
  BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(99, 181, 75, 25);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  CrearCanales();
}

void TForm3::CrearPanelPruebas() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(2, 57, 184, 119);
  const struct {
    QPushButton** boton;
    const char* nombre;
    const char* texto;
    void (TForm3::*click)();
  } botones[] = {
      {&Button1, "Button1", "Text de conexión", &TForm3::Button1Click},
      {&Button2, "Button2", "Modelo de PLC", &TForm3::Button2Click},
      {&Button3, "Button3", "Prueba de comunicación", &TForm3::Button3Click},
  };
  int y = 9;
  for (const auto& b : botones) {
    *b.boton = new QPushButton(QString::fromUtf8(b.texto), Panel1);
    (*b.boton)->setObjectName(QString::fromUtf8(b.nombre));
    (*b.boton)->setGeometry(8, y, 169, 30);
    connect(*b.boton, &QPushButton::clicked, this,
            [this, click = b.click] { EjecutarManejador([&] { (this->*click)(); }); });
    y += 36;
  }
}

void TForm3::CrearPanelConfiguracion() {
  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(189, 8, 243, 201);
  const struct {
    GrupoRadio** grupo;
    const char* nombre;
    const char* titulo;
    QStringList elementos;
    QRect caja;
    QColor color;
    int inicial;
  } grupos[] = {
      {&RadioGroup2,
       "RadioGroup2",
       "Puerto Serie",
       {"COM 1", "COM 2", "COM 3", "COM 4"},
       QRect(3, 2, 86, 79),
       QColor(0, 0, 128),
       1},
      {&RadioGroup3,
       "RadioGroup3",
       "Modo",
       {"Run", "Monitor", "Program"},
       QRect(90, 2, 76, 79),
       QColor(255, 0, 0),
       1},
      {&RadioGroup4,
       "RadioGroup4",
       "Bits Stop",
       {"1", "2"},
       QRect(173, 83, 65, 57),
       QColor(128, 0, 0),
       1},
      {&RadioGroup5,
       "RadioGroup5",
       "Velocidad",
       {"2400", "9600", "19200"},
       QRect(102, 83, 70, 80),
       QColor(128, 128, 0),
       1},
      {&RadioGroup6,
       "RadioGroup6",
       "Paridad",
       {"Sin paridad", "Par", "Impar", "Marca", "Espacio"},
       QRect(3, 83, 97, 105),
       QColor(0, 128, 128),
       1},
      {&RadioGroup7,
       "RadioGroup7",
       "Nº de bits",
       {"5", "6", "7", "8"},
       QRect(168, 2, 71, 80),
       QColor(0, 128, 0),
       2},
  };
  for (const auto& g : grupos) {
    *g.grupo = new GrupoRadio(QString::fromUtf8(g.titulo), g.elementos, Panel2);
    (*g.grupo)->setObjectName(QString::fromUtf8(g.nombre));
    (*g.grupo)->setGeometry(g.caja);
    (*g.grupo)->setFont(Negrita((*g.grupo)->font()));
    for (int i = 0; i < g.elementos.size(); ++i) {
      (*g.grupo)->Elemento(i)->setFont(font());  // only the caption is bold
    }
    Colorear(*g.grupo, g.color);
    (*g.grupo)->SetItemIndex(g.inicial);
  }
  Label6 = Rotulo(QStringLiteral("Espera (msg): "), 104, 173, Panel2);
  Label6->setObjectName(QStringLiteral("Label6"));
  Edit1 = new QLineEdit(QStringLiteral("200"), Panel2);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setFrame(false);
  Edit1->setGeometry(185, 174, 32, 15);
  HabilitarHijos(Panel2, false);
}

void TForm3::CrearCanales() {
  Label12 = Rotulo(QStringLiteral("Canal de Salida del PLC  :"), 15, 219, this);
  Label12->setObjectName(QStringLiteral("Label12"));
  Label12->setFont(Negrita(Label12->font()));
  Label12->adjustSize();
  MaskEdit1 = CampoCanal(this, QStringLiteral("MaskEdit1"), QColor(255, 255, 0), 168, 212);
  MaskEdit1->setText(QStringLiteral("0100"));
  Label11 = Rotulo(QStringLiteral("Canal de entradas al PLC:"), 221, 219, this);
  Label11->setObjectName(QStringLiteral("Label11"));
  Label11->setFont(Negrita(Label11->font()));
  Label11->adjustSize();
  MaskEdit2 = CampoCanal(this, QStringLiteral("MaskEdit2"), QColor(0, 255, 0), 376, 212);
  MaskEdit2->setText(QStringLiteral("0000"));
}

void TForm3::RadioGroup1Click() {
  HabilitarHijos(Panel2, RadioGroup1->ItemIndex() == 1);
  ActualizarPruebas();
}

// The test buttons work on the test panel, one at a time.
void TForm3::ActualizarPruebas() {
  HabilitarHijos(Panel1, RadioGroup1->ItemIndex() != 1 && !probando_);
}

void TForm3::PonerProbando(bool probando) {
  probando_ = probando;
  ActualizarPruebas();
}

void TForm3::AceptarClick() {
  // The channel fields take exactly four digits; an incomplete one keeps
  // the dialog open rather than applying a channel nobody typed.
  for (QLineEdit* campo : {MaskEdit1, MaskEdit2}) {
    if (!campo->hasAcceptableInput()) {
      QMessageBox::warning(this, QStringLiteral("Maqueta"),
                           QStringLiteral("El canal debe tener cuatro cifras (de 0 a 9)."));
      campo->setFocus();
      return;
    }
  }
  accept();
}

void TForm3::Cargar() {
  MaskEdit2->setText(
      QStringLiteral("%1").arg(e_.CanalEntradasPLC, 4, 16, QLatin1Char('0')).toUpper());
  MaskEdit1->setText(QString::fromStdString(e_.CanalSalidasPLC));
  RadioGroup3->SetItemIndex(plc_.ModoPLC());
  RadioGroup2->SetItemIndex(plc_.PuertoSerie());
  RadioGroup4->SetItemIndex(plc_.NBitsStop());
  RadioGroup5->SetItemIndex(plc_.Velocidad());
  RadioGroup6->SetItemIndex(plc_.Paridad());
  RadioGroup7->SetItemIndex(plc_.NBits());
}

void TForm3::Aplicar() {
  // Each step may raise; what was applied before it stays applied.
  e_.CanalEntradasPLC = io::ConvertirHex(MaskEdit2->text().toStdString());
  sim::PonerCanalSalidasPLC(e_, MaskEdit1->text().toStdString());
  plc_.SetModoPLC(static_cast<io::TModoPLC>(RadioGroup3->ItemIndex()),
                  [this](std::optional<std::string> error) {
                    if (error) {
                      MostrarError(QString::fromStdString(*error));
                      return;
                    }
                    EjecutarManejador([this] {
                      if (rotulos_modo_) rotulos_modo_();
                      // The line is not reconfigured while open.
                      if (!plc_.Conectado()) AplicarLinea();
                    });
                  });
}

void TForm3::AplicarLinea() {
  plc_.SetParidad(static_cast<io::TParidad>(RadioGroup6->ItemIndex()));
  plc_.SetNBits(static_cast<io::TNBits>(RadioGroup7->ItemIndex()));
  plc_.SetEspera(EsperaDeTexto(Edit1->text()));
  plc_.SetPuertoSerie(static_cast<io::TPuertoSerie>(RadioGroup2->ItemIndex()));
  plc_.SetNBitsStop(static_cast<io::TBitsStop>(RadioGroup4->ItemIndex()));
  plc_.SetVelocidad(static_cast<io::TVelocidadPuerto>(RadioGroup5->ItemIndex()));
}

void TForm3::Configuracin1Click() {
  Cargar();
  if (exec() != QDialog::Accepted) return;
  Aplicar();
}

void TForm3::MostrarRespuesta(QPushButton* boton, const QString& texto, const QString& original) {
  PonerProbando(true);
  boton->setText(texto);
  QTimer::singleShot(kMuestraRespuestaMs, this, [this, boton, original] {
    boton->setText(original);
    PonerProbando(false);
  });
}

void TForm3::Preguntar(std::function<QString(io::TCurPLC&)> orden,
                       std::function<void(const QString&)> respuesta) {
  PonerProbando(true);
  auto texto = std::make_shared<QString>();
  plc_.Encargar([orden = std::move(orden), texto](io::TCurPLC& plc) { *texto = orden(plc); },
                [this, texto, respuesta = std::move(respuesta)](std::optional<std::string> error) {
                  PonerProbando(false);
                  if (error) {
                    MostrarError(QString::fromStdString(*error));
                  } else {
                    respuesta(*texto);
                  }
                });
}

void TForm3::Button1Click() {
  const QString texto = plc_.Conectado()
                            ? QStringLiteral("CONECTADO EN COM%1").arg(plc_.PuertoSerie() + 1)
                            : QStringLiteral("CONECTA PRIMERO");
  MostrarRespuesta(Button1, texto, QStringLiteral("Text de conexión"));
}

void TForm3::Button2Click() {
  const QString original = QStringLiteral("Modelo de PLC");
  if (!plc_.Conectado()) {
    MostrarRespuesta(Button2, QStringLiteral("CONECTA PRIMERO"), original);
    return;
  }
  Preguntar(
      [](io::TCurPLC& plc) {
        std::string modelo;
        plc.LeerModelo(modelo);
        return QStringLiteral("Modelo: ") + QString::fromStdString(modelo);
      },
      [this, original](const QString& texto) { MostrarRespuesta(Button2, texto, original); });
}

void TForm3::Button3Click() {
  const QString original = QStringLiteral("Prueba de comunicación");
  if (!plc_.Conectado()) {
    MostrarRespuesta(Button3, QStringLiteral("CONECTA PRIMERO"), original);
    return;
  }
  Preguntar(
      [](io::TCurPLC& plc) {
        return plc.PruebaComunicacion() ? QStringLiteral("Estado: comunicación correcta")
                                        : QStringLiteral("Sin comunicación");
      },
      [this, original](const QString& texto) {
        if (label31_) PonerTexto(label31_, texto);
        MostrarRespuesta(Button3, texto, original);
      });
}

}  // namespace ui
