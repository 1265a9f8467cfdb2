// The page's display options, actuator names, per-actuator speeds and
// hints: the window's "Dibujar", "Colores", "Nombre Actuador", "Velocidad →
// Actuadores" and "Ayuda en pantalla", applied to the rig state that the
// shared renderer draws from.
#include <sstream>

#include "link/ciclo.h"
#include "link/textos_ajustes.h"
#include "web/pagina.h"

namespace web {

namespace {

using O = sim::OpcionesDibujo;
using enlace::kClavesColores;
using enlace::kClavesDibujo;

bool Valida(int n, int limite) {
  return n >= 0 && n < limite;
}

int EnBarra(int velocidad) {
  return velocidad < 1 ? 1 : velocidad > 80 ? 80 : velocidad;
}

}  // namespace

void Pagina::PonerOpcionDibujo(int opcion, bool valor) {
  if (!Valida(opcion, kOpciones)) return;
  if (opcion == kIndependientes) {
    AplicarIndependientes(valor);
    return;
  }
  const auto campo = kClavesDibujo[opcion].second;
  e_.Opciones.*campo = valor;
  opciones_.dibujo.*campo = valor;
  Mandado();
  Dibujar();
}

// The redraw comes first, with the old value: turning the option on thus
// stores the carries of this moment.
void Pagina::AplicarIndependientes(bool valor) {
  independientes_pendiente_ = false;
  Dibujar();
  e_.Opciones.Independientes = valor;
  opciones_.dibujo.Independientes = valor;
  Mandado();
}

bool Pagina::OpcionDibujo(int opcion) const {
  return Valida(opcion, kOpciones) && opciones_.dibujo.*kClavesDibujo[opcion].second;
}

void Pagina::PonerColor(int color, sim::Color valor) {
  if (!Valida(color, kColores)) return;
  const auto campo = kClavesColores[color].second;
  e_.Opciones.*campo = valor & 0xFFFFFF;
  opciones_.dibujo.*campo = valor & 0xFFFFFF;
  Dibujar();
}

sim::Color Pagina::ColorElegido(int color) const {
  return Valida(color, kColores) ? opciones_.dibujo.*kClavesColores[color].second : 0;
}

void Pagina::PonerNombre(int actuador, const std::string& texto) {
  if (!Valida(actuador, 4)) return;
  sim::PonerNombreActuador(e_, actuador, texto);
  const auto rotulos = enlace::RotulosValvulas(e_);
  for (std::size_t k = 0; k < 4; ++k) {
    if (rotulos[k]) rotulos_valvulas_[k] = *rotulos[k];
  }
  if (e_.Opciones.DibujarNombres) Dibujar();
}

void Pagina::PonerVelocidadActuador(int actuador, int salida, int entrada) {
  if (!Valida(actuador, 4)) return;
  const auto s = static_cast<std::size_t>(2 * actuador);
  for (const auto& [k, v] : {std::pair{s, salida}, std::pair{s + 1, entrada}}) {
    e_.VelocidadPorSalida[k] = EnBarra(v);
    opciones_.velocidad_por_salida[k] = EnBarra(v);
  }
  Mandado();
}

void Pagina::PonerAyudaEnPantalla(bool activa) {
  opciones_.ayuda_en_pantalla = activa;
}

// The rig runs with them too, also where the demo changed a value for the
// run alone.
void Pagina::ValoresIniciales() {
  if (!PuedeVolverAValoresIniciales()) return;
  independientes_pendiente_ = false;
  opciones_ = OpcionesUsuario{};
  e_.Opciones = opciones_.dibujo;
  for (std::size_t k = 0; k < 8; ++k) e_.VelocidadPorSalida[k] = opciones_.velocidad_por_salida[k];
  for (int k = 0; k < 4; ++k) PonerNombre(k, std::string(1, static_cast<char>('A' + k)));
  PonerSonido(false);
  PonerClickEnPantalla(true);
  mandos_.Poner(enlace::PanelInicial());
  EscribirMandos();
  Mandado();
  Dibujar();
}

std::string Pagina::TextoOpciones() const {
  std::string t;
  const auto Linea = [&t](const std::string& clave, const std::string& valor) {
    t += clave + '=' + valor + '\n';
  };
  for (const auto& [clave, campo] : kClavesDibujo) {
    Linea(clave, enlace::TextoBooleano(opciones_.dibujo.*campo));
  }
  for (const auto& [clave, campo] : kClavesColores) {
    Linea(clave, enlace::TextoColor(opciones_.dibujo.*campo));
  }
  for (std::size_t k = 0; k < 4; ++k) {
    Linea(enlace::ClaveNombre(k), e_.NombreActuador[k]);
  }
  for (std::size_t s = 0; s < 8; ++s) {
    Linea(enlace::ClaveVelocidad(s), std::to_string(opciones_.velocidad_por_salida[s]));
  }
  Linea(enlace::kClaveAyuda, enlace::TextoBooleano(opciones_.ayuda_en_pantalla));
  return t;
}

void Pagina::PonerTextoOpciones(const std::string& texto) {
  std::istringstream in(texto);
  std::string linea;
  while (std::getline(in, linea)) {
    const std::size_t igual = linea.find('=');
    if (igual == std::string::npos) continue;
    const std::string clave = linea.substr(0, igual);
    const std::string valor = linea.substr(igual + 1);
    for (int k = 0; k < kOpciones; ++k) {
      const auto b = enlace::LeerBooleano(valor);
      if (clave != kClavesDibujo[k].first || !b) continue;
      // "Independientes" is ticked at once and holds the parts from the
      // first rest on.
      if (k == kIndependientes) {
        PonerOpcionDibujo(k, false);
        opciones_.dibujo.Independientes = *b;
        independientes_pendiente_ = *b;
      } else {
        PonerOpcionDibujo(k, *b);
      }
    }
    for (int k = 0; k < kColores; ++k) {
      const auto c = enlace::LeerColor(valor);
      if (clave == kClavesColores[k].first && c) PonerColor(k, *c);
    }
    for (int k = 0; k < 4; ++k) {
      if (clave == enlace::ClaveNombre(static_cast<std::size_t>(k))) PonerNombre(k, valor);
    }
    for (int s = 0; s < 8; ++s) {
      const auto v = enlace::LeerEntero(valor, 1, 80);
      if (clave != enlace::ClaveVelocidad(static_cast<std::size_t>(s)) || !v) continue;
      const std::size_t i = static_cast<std::size_t>(s);
      e_.VelocidadPorSalida[i] = *v;
      opciones_.velocidad_por_salida[i] = *v;
    }
    if (const auto b = enlace::LeerBooleano(valor); clave == enlace::kClaveAyuda && b)
      opciones_.ayuda_en_pantalla = *b;
  }
  Mandado();
}

bool LeerOpcionesPrueba(sim::EstadoMaqueta& e, std::istream& in) {
  std::string capas;
  if (!(in >> capas)) return true;
  if (capas.size() != 7) return false;
  bool O::*const orden[] = {&O::DibujarBase, &O::DibujarGrua,    &O::DibujarBrazo,  &O::DibujarMano,
                            &O::DibujarAire, &O::DibujarNombres, &O::Independientes};
  for (std::size_t k = 0; k < 7; ++k) e.Opciones.*orden[k] = capas[k] == '1';
  for (const auto& [clave, campo] : kClavesColores) {
    std::string texto;
    const auto c = in >> texto ? enlace::LeerColor(texto) : std::nullopt;
    if (!c) return false;
    e.Opciones.*campo = *c;
  }
  for (int k = 0; k < 4; ++k) {
    std::string nombre;
    if (!(in >> nombre)) return false;
    sim::PonerNombreActuador(e, k, nombre == "-" ? "" : nombre);
  }
  return true;
}

}  // namespace web
