#include "link/ajustes.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <functional>

#include "io/error.h"
#include "io/fichero.h"
#include "io/puertos.h"
#include "link/textos_ajustes.h"
#include "plc/hostlink.h"

namespace enlace {

namespace {

// One key of the file: how to write its value from the record and how to
// put a stored text into it (false when the text is no valid value).
struct Clave {
  std::string nombre;
  std::function<std::string(const Ajustes&)> leer;
  std::function<bool(Ajustes&, const std::string&)> poner;
};

// A PLC channel as the dialog takes it: four digits 0 to 9.
bool EsCanal(const std::string& texto) {
  return texto.size() == 4 &&
         std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <typename T>
Clave ClaveEntera(std::string nombre, int minimo, int maximo, T Ajustes::*campo) {
  return {std::move(nombre),
          [campo](const Ajustes& a) { return std::to_string(static_cast<int>(a.*campo)); },
          [=](Ajustes& a, const std::string& t) {
            const auto v = LeerEntero(t, minimo, maximo);
            if (v) a.*campo = static_cast<T>(*v);
            return v.has_value();
          }};
}

// An integer field of a sub-record (the line, Modbus).
template <typename R, typename T>
Clave ClaveEntera(std::string nombre, int minimo, int maximo, R Ajustes::*registro, T R::*campo) {
  return {std::move(nombre),
          [=](const Ajustes& a) { return std::to_string(static_cast<int>(a.*registro.*campo)); },
          [=](Ajustes& a, const std::string& t) {
            const auto v = LeerEntero(t, minimo, maximo);
            if (v) a.*registro.*campo = static_cast<T>(*v);
            return v.has_value();
          }};
}

template <typename R>
Clave ClaveBooleana(std::string nombre, R Ajustes::*registro, bool R::*campo) {
  return {std::move(nombre), [=](const Ajustes& a) { return TextoBooleano(a.*registro.*campo); },
          [=](Ajustes& a, const std::string& t) {
            const auto v = LeerBooleano(t);
            if (v) a.*registro.*campo = *v;
            return v.has_value();
          }};
}

void ClavesComunicaciones(std::vector<Clave>& t) {
  t.push_back(ClaveEntera("comunicaciones/puerto", io::psCom1, io::pscom4, &Ajustes::plc,
                          &AjustesPLC::puerto));
  t.push_back({"comunicaciones/dispositivo", [](const Ajustes& a) { return a.plc.dispositivo; },
               [](Ajustes& a, const std::string& texto) {
                 if (!texto.empty() && !io::RutaDispositivoValida(texto)) return false;
                 a.plc.dispositivo = texto;
                 return true;
               }});
  t.push_back(ClaveEntera("comunicaciones/velocidad", io::vp2400, io::vp19200, &Ajustes::plc,
                          &AjustesPLC::velocidad));
  t.push_back(ClaveEntera("comunicaciones/paridad", io::tpSinParidad, io::tpEspacio, &Ajustes::plc,
                          &AjustesPLC::paridad));
  t.push_back(
      ClaveEntera("comunicaciones/bits", io::nb5, io::nb8, &Ajustes::plc, &AjustesPLC::nbits));
  t.push_back(
      ClaveEntera("comunicaciones/bits_stop", io::bs1, io::bs2, &Ajustes::plc, &AjustesPLC::stop));
  t.push_back(ClaveEntera("comunicaciones/espera", 0, 10000, &Ajustes::plc, &AjustesPLC::espera));
  t.push_back(ClaveEntera("comunicaciones/modo", io::mpRun, io::mpProgram, &Ajustes::plc,
                          &AjustesPLC::modo));
  t.push_back({"comunicaciones/canal_salidas", [](const Ajustes& a) { return a.canal_salidas; },
               [](Ajustes& a, const std::string& t) {
                 if (!EsCanal(t)) return false;
                 a.canal_salidas = t;
                 return true;
               }});
  t.push_back({"comunicaciones/canal_entradas",
               [](const Ajustes& a) { return plc::Hex4(a.canal_entradas); },
               [](Ajustes& a, const std::string& t) {
                 if (!EsCanal(t)) return false;
                 a.canal_entradas = io::ConvertirHex(t);
                 return true;
               }});
}

void ClavesModbus(std::vector<Clave>& t) {
  t.push_back(ClaveEntera("modbus/protocolo", 0, 3, &Ajustes::modbus, &AjustesModbus::protocolo));
  t.push_back({"modbus/direccion", [](const Ajustes& a) { return a.modbus.direccion; },
               [](Ajustes& a, const std::string& t) {
                 try {
                   a.modbus.direccion = LeerDireccionIPv4(t);
                   return true;
                 } catch (const std::exception&) {
                   return false;
                 }
               }});
  t.push_back(ClaveEntera("modbus/puerto", 1, 65535, &Ajustes::modbus, &AjustesModbus::puerto));
  t.push_back(ClaveEntera("modbus/unidad", 1, 247, &Ajustes::modbus, &AjustesModbus::unidad));
  t.push_back(ClaveEntera("modbus/esclavo", 1, 247, &Ajustes::modbus, &AjustesModbus::esclavo));
  t.push_back(ClaveEntera("modbus/velocidad", io::vp2400, io::vp19200, &Ajustes::modbus,
                          &AjustesModbus::velocidad));
  t.push_back(ClaveEntera("modbus/paridad", io::tpSinParidad, io::tpEspacio, &Ajustes::modbus,
                          &AjustesModbus::paridad));
  t.push_back(
      ClaveEntera("modbus/bits_stop", io::bs1, io::bs2, &Ajustes::modbus, &AjustesModbus::stop));
  t.push_back(ClaveEntera("modbus/sin_peticiones_ms", 0, 3600000, &Ajustes::modbus,
                          &AjustesModbus::sin_peticiones_ms));
  t.push_back(ClaveEntera("modbus/inactividad_ms", 0, 3600000, &Ajustes::modbus,
                          &AjustesModbus::inactividad_ms));
  t.push_back({"modbus/fijos",
               [](const Ajustes& a) { return TextoDireccionesFijas(a.modbus.fijos); },
               [](Ajustes& a, const std::string& t) {
                 try {
                   a.modbus.fijos = LeerDireccionesFijas(t);
                   return true;
                 } catch (const std::exception&) {
                   return false;
                 }
               }});
}

void ClavesCQM1(std::vector<Clave>& t) {
  t.push_back({"cqm1/programa", [](const Ajustes& a) { return a.cqm1.programa; },
               [](Ajustes& a, const std::string& texto) {
                 if (!texto.empty() && !io::RutaDispositivoValida(texto)) return false;
                 a.cqm1.programa = texto;
                 return true;
               }});
  t.push_back(ClaveBooleana("cqm1/ritmo_linea", &Ajustes::cqm1, &AjustesCQM1::ritmo_linea));
}

void ClavesRig(std::vector<Clave>& t) {
  for (std::size_t k = 0; k < 4; ++k) {
    t.push_back({ClaveNombre(k), [k](const Ajustes& a) { return a.nombres[k]; },
                 [k](Ajustes& a, const std::string& texto) {
                   // Upper case, as the names dialog writes them.
                   a.nombres[k] = QString::fromStdString(texto).toUpper().toStdString();
                   return true;
                 }});
  }
  for (const auto& [nombre, campo] : kClavesColores) {
    t.push_back({nombre, [campo](const Ajustes& a) { return TextoColor(a.dibujo.*campo); },
                 [campo](Ajustes& a, const std::string& texto) {
                   const auto v = LeerColor(texto);
                   if (v) a.dibujo.*campo = *v;
                   return v.has_value();
                 }});
  }
  for (const auto& [nombre, campo] : kClavesDibujo) {
    t.push_back(ClaveBooleana(nombre, &Ajustes::dibujo, campo));
  }
  t.push_back({"ver/sonido", [](const Ajustes& a) { return TextoBooleano(a.sonido); },
               [](Ajustes& a, const std::string& texto) {
                 const auto v = LeerBooleano(texto);
                 if (v) a.sonido = *v;
                 return v.has_value();
               }});
}

void ClavesVista(std::vector<Clave>& t) {
  t.push_back(ClaveBooleana(kClaveAyuda, &Ajustes::vista, &Vista::ayuda_en_pantalla));
  t.push_back(ClaveBooleana("ver/electrovalvulas", &Ajustes::vista, &Vista::electrovalvulas));
  t.push_back(ClaveBooleana("ver/click_en_pantalla", &Ajustes::vista, &Vista::click_en_pantalla));
  t.push_back({"ver/ampliacion",
               [](const Ajustes& a) { return std::to_string(a.vista.ampliacion); },
               [](Ajustes& a, const std::string& texto) {
                 const auto v = LeerEntero(texto, 100, 200);
                 if (!v || (*v != 100 && *v != 150 && *v != 200)) return false;
                 a.vista.ampliacion = *v;
                 return true;
               }});
}

// The panel in one key, its controls separated by "|" (a name never holds
// one: the panel's dialog leaves it out).
void ClavesPanel(std::vector<Clave>& t) {
  t.push_back({"panel/mandos", [](const Ajustes& a) { return TextoPanel(a.panel); },
               [](Ajustes& a, const std::string& texto) {
                 auto mandos = LeerPanel(texto);
                 if (!mandos) return false;
                 a.panel = std::move(*mandos);
                 return true;
               }});
}

void ClavesVelocidad(std::vector<Clave>& t) {
  t.push_back(
      {"velocidad/general", [](const Ajustes& a) { return std::to_string(a.velocidad_general); },
       [](Ajustes& a, const std::string& texto) {
         const auto v = LeerEntero(texto, 1, 80);
         if (!v || std::find(std::begin(kVelocidadesGenerales), std::end(kVelocidadesGenerales),
                             *v) == std::end(kVelocidadesGenerales)) {
           return false;
         }
         a.velocidad_general = *v;
         return true;
       }});
  for (std::size_t s = 0; s < 8; ++s) {
    t.push_back({ClaveVelocidad(s),
                 [s](const Ajustes& a) { return std::to_string(a.velocidad_por_salida[s]); },
                 [s](Ajustes& a, const std::string& texto) {
                   const auto v = LeerEntero(texto, 1, 80);
                   if (v) a.velocidad_por_salida[s] = *v;
                   return v.has_value();
                 }});
  }
}

const std::vector<Clave>& Tabla() {
  static const std::vector<Clave> tabla = [] {
    std::vector<Clave> t;
    ClavesComunicaciones(t);
    ClavesModbus(t);
    ClavesCQM1(t);
    ClavesRig(t);
    ClavesVista(t);
    ClavesVelocidad(t);
    ClavesPanel(t);
    return t;
  }();
  return tabla;
}

}  // namespace

TextosAjustes ATextos(const Ajustes& a) {
  TextosAjustes textos;
  for (const Clave& c : Tabla()) textos[c.nombre] = c.leer(a);
  return textos;
}

Ajustes DeTextos(const TextosAjustes& textos, Ajustes base) {
  for (const Clave& c : Tabla()) {
    const auto valor = textos.find(c.nombre);
    if (valor == textos.end()) continue;
    Ajustes prueba = base;
    if (c.poner(prueba, valor->second)) base = prueba;
  }
  return base;
}

const std::vector<std::string>& GruposAjustes() {
  static const std::vector<std::string> grupos = {
      "comunicaciones", "modbus", "cqm1", "nombres", "colores", "ver", "velocidad", "panel"};
  return grupos;
}

TextosAjustes AlmacenEnMemoria::Leer(const std::vector<std::string>& claves) {
  TextosAjustes leidos;
  for (const std::string& c : claves) {
    if (const auto v = textos_.find(c); v != textos_.end()) leidos.insert(*v);
  }
  return leidos;
}

void AlmacenEnMemoria::Escribir(const TextosAjustes& valores) {
  for (const auto& [clave, valor] : valores) textos_[clave] = valor;
}

void AlmacenEnMemoria::BorrarGrupos(const std::vector<std::string>& grupos) {
  std::erase_if(textos_, [&](const auto& par) {
    return std::any_of(grupos.begin(), grupos.end(),
                       [&](const std::string& g) { return par.first.rfind(g + "/", 0) == 0; });
  });
}

namespace {

class AlmacenQSettings : public AlmacenAjustes {
 public:
  AlmacenQSettings()
      : ajustes_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("maqueta"),
                 QStringLiteral("maqueta")) {}

  TextosAjustes Leer(const std::vector<std::string>& claves) override {
    TextosAjustes leidos;
    for (const std::string& c : claves) {
      const QVariant valor = ajustes_.value(QString::fromStdString(c));
      if (valor.isValid() && valor.canConvert<QString>()) {
        leidos[c] = valor.toString().toStdString();
      }
    }
    return leidos;
  }
  void Escribir(const TextosAjustes& valores) override {
    for (const auto& [clave, valor] : valores) {
      ajustes_.setValue(QString::fromStdString(clave), QString::fromStdString(valor));
    }
    ajustes_.sync();
  }
  void BorrarGrupos(const std::vector<std::string>& grupos) override {
    for (const std::string& g : grupos) ajustes_.remove(QString::fromStdString(g));
    ajustes_.sync();
  }

 private:
  QSettings ajustes_;
};

}  // namespace

std::unique_ptr<AlmacenAjustes> CrearAlmacenUsuario() {
  return std::make_unique<AlmacenQSettings>();
}

std::string ProblemaAjustesUsuario() {
  // The files QSettings (IniFormat, UserScope, "maqueta", "maqueta") reads
  // on Linux: the application's and the organisation's in the user's
  // folder, then both in every system folder.
  QStringList carpetas = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  const QString propia = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (!carpetas.contains(propia)) carpetas.prepend(propia);
  for (const QString& carpeta : carpetas) {
    for (const QString& nombre :
         {QStringLiteral("/maqueta/maqueta.ini"), QStringLiteral("/maqueta.ini")}) {
      const std::string ruta = QFile::encodeName(carpeta + nombre).toStdString();
      if (const std::string problema = io::ProblemaFichero(ruta); !problema.empty()) {
        return "No se puede usar el fichero de ajustes " + ruta + ": " + problema +
               ". Quítalo de ahí y vuelve a abrir el programa, que empezará con los ajustes de "
               "siempre";
      }
    }
  }
  return {};
}

}  // namespace enlace
