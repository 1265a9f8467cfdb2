#include "link/vista_modo.h"

#include <algorithm>

#include "sim/maqueta.h"

namespace enlace {

Rotulos RotulosIniciales() {
  Rotulos r;
  r.titulo_entradas = "Entradas PLC";
  r.subtitulo_entradas = "(De Detectores)";
  r.entradas = Numerados<8>("Entrada ");
  r.titulo_salidas = "Salidas PLC :";
  r.subtitulo_salidas = "(A electrovalvulas)";
  r.salidas = Numerados<10>("Salida ");
  return r;
}

VistaModo EntrarModoManual(sim::EstadoMaqueta& e, const Ciclo& ciclo) {
  e.ModoManual = true;
  VistaModo v;
  v.demo = true;
  v.rotulos = ciclo.RotulosModo();
  e.SalidasLeidas.fill(false);
  v.puerto_activo = false;
  v.modelo = "Modelo: Simulador";
  v.estado = "Estado: Manual";
  v.puerto = "Nula    ";
  return v;
}

void DejarModoSerie(sim::EstadoMaqueta& e) {
  e.ModoSerie = false;
  sim::ira1(e);
}

std::string RotuloPuerto(const std::string& puerto) {
  std::string rotulo = puerto;
  rotulo.resize(std::max<std::size_t>(rotulo.size(), 10), ' ');
  return rotulo;
}

void VistaConexion(VistaModo& v, const std::optional<std::string>& modelo,
                   std::optional<bool> prueba) {
  if (modelo) v.modelo = "Modelo: " + *modelo;
  if (prueba) v.estado = *prueba ? "Estado: comunicación correcta" : "Sin comunicación";
}

}  // namespace enlace
