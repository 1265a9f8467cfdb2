// What the main window keeps between runs, in the user's settings file:
// one key per setting, written as soon as it changes, read once at the
// start. A value that does not read as a valid setting (a hand-edited
// file, another version's) is left out and the start value stays.
#include <QActionGroup>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <exception>
#include <optional>

#include "io/error.h"
#include "ui/Main.h"
#include "ui/ayudas.h"

namespace ui {

namespace {

// The groups of the settings file this window owns; the teacher's password
// lives in a group of its own, which is never touched here.
const char* const kGrupos[] = {"comunicaciones", "modbus", "nombres",
                               "colores",        "ver",    "velocidad"};

std::optional<int> Entero(const QString& texto, int minimo, int maximo) {
  bool ok = false;
  const int valor = texto.trimmed().toInt(&ok, 10);
  if (!ok || valor < minimo || valor > maximo) return std::nullopt;
  return valor;
}

QString Texto(int valor) {
  return QString::number(valor);
}

QString Texto(bool valor) {
  return valor ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<bool> Booleano(const QString& texto) {
  if (texto == QLatin1String("true")) return true;
  if (texto == QLatin1String("false")) return false;
  return std::nullopt;
}

// Colours as "#RRGGBB".
QString TextoColor(sim::Color c) {
  return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<sim::Color> Color(const QString& texto) {
  static const QRegularExpression forma(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  if (!forma.match(texto).hasMatch()) return std::nullopt;
  return static_cast<sim::Color>(texto.mid(1).toUInt(nullptr, 16));
}

// A PLC channel as the dialog takes it: four digits 0 to 9.
bool EsCanal(const QString& texto) {
  static const QRegularExpression forma(QStringLiteral("^[0-9]{4}$"));
  return forma.match(texto).hasMatch();
}

}  // namespace

struct TForm1::Preferencia {
  QString clave;
  std::function<QString()> leer;
  // Applies a stored value; false when it is not a valid one.
  std::function<bool(const QString&)> poner;
};

std::vector<TForm1::Preferencia> TForm1::TablaPreferencias() {
  std::vector<Preferencia> tabla;
  const auto entero = [&tabla](const char* clave, int minimo, int maximo, std::function<int()> leer,
                               std::function<void(int)> poner) {
    tabla.push_back({QString::fromLatin1(clave), [leer] { return Texto(leer()); },
                     [=](const QString& t) {
                       const auto v = Entero(t, minimo, maximo);
                       if (v) poner(*v);
                       return v.has_value();
                     }});
  };
  const auto booleano = [&tabla](const char* clave, std::function<bool()> leer,
                                 std::function<void(bool)> poner) {
    tabla.push_back({QString::fromLatin1(clave), [leer] { return Texto(leer()); },
                     [poner](const QString& t) {
                       const auto v = Booleano(t);
                       if (v) poner(*v);
                       return v.has_value();
                     }});
  };

  // The PLC link, as the communications dialog applies it; the dialog takes
  // the port and the time-out from its own controls.
  enlace::EnlacePLC* plc = &CurPLC1;
  entero(
      "comunicaciones/puerto", io::psCom1, io::pscom4, [plc] { return plc->PuertoSerie(); },
      [this, plc](int v) {
        plc->SetPuertoSerie(static_cast<io::TPuertoSerie>(v));
        Form3->RadioGroup2->SetItemIndex(v);
      });
  entero(
      "comunicaciones/velocidad", io::vp2400, io::vp19200, [plc] { return plc->Velocidad(); },
      [plc](int v) { plc->SetVelocidad(static_cast<io::TVelocidadPuerto>(v)); });
  entero(
      "comunicaciones/paridad", io::tpSinParidad, io::tpEspacio, [plc] { return plc->Paridad(); },
      [plc](int v) { plc->SetParidad(static_cast<io::TParidad>(v)); });
  entero(
      "comunicaciones/bits", io::nb5, io::nb8, [plc] { return plc->NBits(); },
      [plc](int v) { plc->SetNBits(static_cast<io::TNBits>(v)); });
  entero(
      "comunicaciones/bits_stop", io::bs1, io::bs2, [plc] { return plc->NBitsStop(); },
      [plc](int v) { plc->SetNBitsStop(static_cast<io::TBitsStop>(v)); });
  entero(
      "comunicaciones/espera", 0, 10000, [plc] { return plc->Espera(); },
      [this, plc](int v) {
        plc->SetEspera(v);
        Form3->Edit1->setText(Texto(v));
      });
  entero(
      "comunicaciones/modo", io::mpRun, io::mpProgram, [plc] { return plc->ModoPLC(); },
      [plc](int v) { plc->SetModoPLC(static_cast<io::TModoPLC>(v), {}); });
  tabla.push_back({QStringLiteral("comunicaciones/canal_salidas"),
                   [this] { return QString::fromStdString(estado_.CanalSalidasPLC); },
                   [this](const QString& t) {
                     if (!EsCanal(t)) return false;
                     sim::PonerCanalSalidasPLC(estado_, t.toStdString());
                     return true;
                   }});
  tabla.push_back({QStringLiteral("comunicaciones/canal_entradas"),
                   [this] {
                     return QStringLiteral("%1")
                         .arg(estado_.CanalEntradasPLC, 4, 16, QLatin1Char('0'))
                         .toUpper();
                   },
                   [this](const QString& t) {
                     if (!EsCanal(t)) return false;
                     estado_.CanalEntradasPLC = io::ConvertirHex(t.toStdString());
                     return true;
                   }});

  // Modbus: each field through the link's own checks.
  enlace::Modos* modos = &enlace_->ModosConexion();
  const auto modbus = [modos](const std::function<void(enlace::AjustesModbus&)>& cambio) {
    enlace::AjustesModbus a = modos->Modbus().Ajustes();
    cambio(a);
    modos->PonerAjustesModbus(a);
  };
  const auto ajustes = [modos]() -> const enlace::AjustesModbus& {
    return modos->Modbus().Ajustes();
  };
  entero(
      "modbus/protocolo", 0, 2, [=] { return static_cast<int>(ajustes().protocolo); },
      [=](int v) { modbus([v](auto& a) { a.protocolo = static_cast<enlace::Protocolo>(v); }); });
  tabla.push_back({QStringLiteral("modbus/direccion"),
                   [=] { return QString::fromStdString(ajustes().direccion); },
                   [=](const QString& t) {
                     const std::string direccion = enlace::LeerDireccionIPv4(t.toStdString());
                     modbus([&](auto& a) { a.direccion = direccion; });
                     return true;
                   }});
  entero(
      "modbus/puerto", 1, 65535, [=] { return ajustes().puerto; },
      [=](int v) { modbus([v](auto& a) { a.puerto = v; }); });
  entero(
      "modbus/unidad", 1, 247, [=] { return ajustes().unidad; },
      [=](int v) { modbus([v](auto& a) { a.unidad = v; }); });
  entero(
      "modbus/esclavo", 1, 247, [=] { return ajustes().esclavo; },
      [=](int v) { modbus([v](auto& a) { a.esclavo = v; }); });
  entero(
      "modbus/velocidad", io::vp2400, io::vp19200, [=] { return ajustes().velocidad; },
      [=](int v) { modbus([v](auto& a) { a.velocidad = static_cast<io::TVelocidadPuerto>(v); }); });
  entero(
      "modbus/paridad", io::tpSinParidad, io::tpEspacio, [=] { return ajustes().paridad; },
      [=](int v) { modbus([v](auto& a) { a.paridad = static_cast<io::TParidad>(v); }); });
  entero(
      "modbus/bits_stop", io::bs1, io::bs2, [=] { return ajustes().stop; },
      [=](int v) { modbus([v](auto& a) { a.stop = static_cast<io::TBitsStop>(v); }); });
  entero(
      "modbus/sin_peticiones_ms", 0, 3600000, [=] { return ajustes().sin_peticiones_ms; },
      [=](int v) { modbus([v](auto& a) { a.sin_peticiones_ms = v; }); });

  for (int k = 0; k < 4; ++k) {
    tabla.push_back({QStringLiteral("nombres/actuador%1").arg(k + 1),
                     [this, k] {
                       return QString::fromStdString(
                           estado_.NombreActuador[static_cast<std::size_t>(k)]);
                     },
                     [this, k](const QString& t) {
                       // Upper case, as the names dialog writes them.
                       sim::PonerNombreActuador(estado_, k, t.toUpper().toStdString());
                       ActualizarNombres();
                       return true;
                     }});
  }

  const struct {
    const char* clave;
    sim::Color* color;
  } colores[] = {{"colores/piezas", &estado_.Opciones.ColorPieza},
                 {"colores/embolos", &estado_.Opciones.ColorEmbolo},
                 {"colores/aire", &estado_.Opciones.ColorAire},
                 {"colores/aire_comprimido", &estado_.Opciones.ColorAireComprimido}};
  for (const auto& c : colores) {
    tabla.push_back({QString::fromLatin1(c.clave), [color = c.color] { return TextoColor(*color); },
                     [this, color = c.color](const QString& t) {
                       const auto v = Color(t);
                       if (!v) return false;
                       *color = *v;
                       Dibujar();
                       return true;
                     }});
  }

  auto& o = estado_.Opciones;
  const struct {
    const char* clave;
    bool* opcion;
    QAction* item;
  } dibujo[] = {
      {"ver/base", &o.DibujarBase, Base1},
      {"ver/grua", &o.DibujarGrua, Grua1},
      {"ver/brazo", &o.DibujarBrazo, Brazo1},
      {"ver/mano", &o.DibujarMano, Mano1},
      {"ver/aire", &o.DibujarAire, Aire1},
      {"ver/nombres", &o.DibujarNombres, Nombres2},
      {"ver/actuadores_transparentes", &o.ActuadoresTransparentes, ActuadoresTransparentes1}};
  for (const auto& d : dibujo) {
    booleano(
        d.clave, [opcion = d.opcion] { return *opcion; },
        [this, d](bool v) { PonerOpcionDibujo(*d.opcion, d.item, v); });
  }
  booleano(
      "ver/independientes", [&o] { return o.Independientes; },
      [this](bool v) { PonerIndependientes(v); });
  booleano(
      "ver/sonido", [this] { return estado_.SonidoActivo; },
      [this](bool v) {
        Sonido2->setChecked(v);
        estado_.SonidoActivo = v;
      });
  booleano(
      "ver/ayuda_en_pantalla", [this] { return Ayudaenpantalla1->isChecked(); },
      [this](bool v) {
        Ayudaenpantalla1->setChecked(v);
        ayudas_->PonerActivas(v);
      });
  booleano(
      "ver/electrovalvulas", [this] { return Electrovalvulas1->isChecked(); },
      [this](bool v) { PonerElectrovalvulas(v); });
  booleano(
      "ver/click_en_pantalla", [this] { return Clickenpantalla1->isChecked(); },
      [this](bool v) {
        Clickenpantalla1->setChecked(v);
        Clickenpantalla1Click();
      });
  tabla.push_back({QStringLiteral("ver/ampliacion"), [this] { return Texto(ampliacion_); },
                   [this](const QString& t) {
                     const auto v = Entero(t, 100, 200);
                     if (!v || (*v != 100 && *v != 150 && *v != 200)) return false;
                     PonerAmpliacion(*v);
                     return true;
                   }});

  tabla.push_back({QStringLiteral("velocidad/general"),
                   [this] { return Texto(static_cast<int>(estado_.VelocidadGeneral)); },
                   [this](const QString& t) {
                     const auto v = Entero(t, 1, 80);
                     if (!v ||
                         (*v != 80 && *v != 60 && *v != 40 && *v != 20 && *v != 4 && *v != 1)) {
                       return false;
                     }
                     estado_.VelocidadGeneral = static_cast<std::uint8_t>(*v);
                     return true;
                   }});
  for (std::size_t s = 0; s < estado_.VelocidadPorSalida.size(); ++s) {
    entero(
        QStringLiteral("velocidad/salida%1").arg(s).toLatin1().constData(), 1, 80,
        [this, s] { return static_cast<int>(estado_.VelocidadPorSalida[s]); },
        [this, s](int v) { estado_.VelocidadPorSalida[s] = v; });
  }
  return tabla;
}

QMap<QString, QString> TForm1::Preferencias() const {
  QMap<QString, QString> valores;
  // The table reads through the same members it writes to; reading
  // changes nothing.
  for (const Preferencia& p : const_cast<TForm1*>(this)->TablaPreferencias()) {
    valores.insert(p.clave, p.leer());
  }
  return valores;
}

void TForm1::AplicarPreferencias(const QMap<QString, QString>& valores) {
  for (const Preferencia& p : TablaPreferencias()) {
    const auto valor = valores.constFind(p.clave);
    if (valor == valores.cend() || *valor == p.leer()) continue;
    try {
      p.poner(*valor);
    } catch (const std::exception&) {
      // Refused by the link's own checks: the value in use stays.
    }
  }
}

// Only what the file holds is applied: a first run starts as ever. Nothing
// here opens a connection.
void TForm1::CargarPreferencias() {
  QSettings& ajustes = Ajustes();
  QMap<QString, QString> valores;
  for (const QString& clave : iniciales_.keys()) {
    const QVariant valor = ajustes.value(clave);
    if (valor.isValid() && valor.canConvert<QString>()) valores.insert(clave, valor.toString());
  }
  AplicarPreferencias(valores);
}

void TForm1::GuardarPreferencias() {
  if (iniciales_.isEmpty()) return;  // still being built
  const QMap<QString, QString> ahora = Preferencias();
  if (ahora == guardadas_) return;
  QSettings& ajustes = Ajustes();
  for (auto v = ahora.cbegin(); v != ahora.cend(); ++v) {
    if (guardadas_.value(v.key()) != v.value()) ajustes.setValue(v.key(), v.value());
  }
  ajustes.sync();
  guardadas_ = ahora;
}

void TForm1::ValoresIniciales1Click() {
  if (enlace_->ModosConexion().PLCOcupado() || conectando_) {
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
  AplicarPreferencias(iniciales_);
  colorElegido_ = sim::clBlue;
  QSettings& ajustes = Ajustes();
  for (const char* grupo : kGrupos) ajustes.remove(QLatin1String(grupo));
  ajustes.sync();
  guardadas_ = Preferencias();
}

}  // namespace ui
