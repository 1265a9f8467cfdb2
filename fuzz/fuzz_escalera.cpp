// The ladder of any text the program reader accepts, with its comments and
// bit names: laid out, checked for
// what a window that paints it relies on, then its power flow computed over
// a few scans of the program with inputs taken from the same data. No
// crash, no hang, and the layout's invariants hold:
//   - the rungs take the elements and the wires in order, each once;
//   - every element and wire lies inside its rung's grid, no two elements
//     share a cell, outputs stand in the rung's last column and contacts
//     before it, every wire is horizontal or vertical, and a rung cut
//     into bands goes on below the row it leaves;
//   - the elements follow the program's order and keep their instruction's
//     line, and each rung's lines are its own;
//   - every signal named (wires, elements, rails, the power flow's nodes)
//     exists, and each node of the flow comes after the nodes that feed it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "plc/automata.h"
#include "plc/escalera.h"
#include "plc/memoria.h"
#include "plc/programa.h"

namespace {

void Exigir(bool cierto) {
  if (!cierto) std::abort();
}

bool EsContacto(plc::Figura f) {
  return f == plc::Figura::kContactoAbierto || f == plc::Figura::kContactoCerrado;
}

void Comprobar(const plc::Programa& programa, const plc::Escalera& e) {
  Exigir(e.redes.size() == e.pasos.size());
  const auto senal = [&e](int s) { Exigir(s >= 0 && s < e.senales); };
  std::size_t elemento = 0, cable = 0;
  std::size_t instruccion_antes = 0;
  bool primera = true;
  for (std::size_t r = 0; r < e.redes.size(); ++r) {
    const plc::Red& red = e.redes[r];
    Exigir(red.filas >= 1 && red.columnas >= 1);
    Exigir(red.primer_elemento == elemento && red.fin_elementos >= elemento);
    Exigir(red.fin_elementos <= e.elementos.size());
    Exigir(red.primer_cable == cable && red.fin_cables >= cable);
    Exigir(red.fin_cables <= e.cables.size());
    elemento = red.fin_elementos;
    cable = red.fin_cables;
    Exigir(!red.lineas.empty() || red.primer_elemento == red.fin_elementos);
    for (std::size_t k = 1; k < red.lineas.size(); ++k) Exigir(red.lineas[k - 1] <= red.lineas[k]);
    if (!red.lineas.empty()) {
      Exigir(red.primera_linea == red.lineas.front() && red.ultima_linea == red.lineas.back());
    }
    senal(e.pasos[r].carril);
    Exigir(red.bandas >= 1 && (red.bandas > 1 || red.cortes.empty()));
    for (const plc::Red::Corte& c : red.cortes) {
      Exigir(c.fila >= 0 && c.fila < c.llegada && c.llegada < red.filas);
      senal(c.senal);
    }

    std::set<std::pair<int, int>> celdas;
    for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
      const plc::Elemento& el = e.elementos[i];
      Exigir(el.instruccion < programa.instrucciones.size());
      Exigir(primera || el.instruccion > instruccion_antes);
      primera = false;
      instruccion_antes = el.instruccion;
      const plc::Instruccion& ins = programa.instrucciones[el.instruccion];
      Exigir(el.ins.codigo == ins.codigo && el.ins.linea == ins.linea);
      Exigir(std::binary_search(red.lineas.begin(), red.lineas.end(), ins.linea));
      Exigir(el.fila >= 0 && el.alto >= 1 && el.fila + el.alto <= red.filas);
      Exigir(el.columna >= 0 && el.columna < red.columnas);
      if (el.figura == plc::Figura::kMarca) {
        Exigir(red.fin_elementos - red.primer_elemento == 1);
      } else if (EsContacto(el.figura)) {
        Exigir(el.columna < red.columnas - 1 && el.alto == 1 && el.senales.size() == 1);
      } else {
        Exigir(el.columna == red.columnas - 1);
        Exigir(!el.senales.empty() && el.senales.size() == el.entradas.size());
        for (int f : el.entradas) Exigir(f >= 0 && f < el.alto);
      }
      for (int s : el.senales) senal(s);
      for (int f = el.fila; f < el.fila + el.alto; ++f) {
        Exigir(celdas.insert({f, el.columna}).second);
      }
    }
    for (std::size_t i = red.primer_cable; i < red.fin_cables; ++i) {
      const plc::Cable& c = e.cables[i];
      Exigir(c.fila0 == c.fila1 || c.columna0 == c.columna1);
      for (int f : {c.fila0, c.fila1}) Exigir(f >= 0 && f < red.filas);
      for (int x : {c.columna0, c.columna1}) Exigir(x >= 0 && x <= red.columnas);
      senal(c.senal);
    }

    // The flow's nodes: each contact or parallel once, after those feeding
    // it; the outputs' power known once the rung's nodes are done.
    std::set<int> hechos, conocidas{e.pasos[r].carril};
    for (int n : e.pasos[r].orden) {
      Exigir(n >= 0 && static_cast<std::size_t>(n) < e.nodos.size());
      const plc::Escalera::Nodo& nodo = e.nodos[static_cast<std::size_t>(n)];
      Exigir(nodo.tipo != plc::Escalera::Nodo::Tipo::kSerie);
      senal(nodo.salida);
      if (nodo.tipo == plc::Escalera::Nodo::Tipo::kContacto) {
        Exigir(conocidas.count(nodo.entrada) == 1);
        Exigir(nodo.elemento >= static_cast<int>(red.primer_elemento) &&
               nodo.elemento < static_cast<int>(red.fin_elementos));
      } else {
        for (int h : nodo.hijos) {
          Exigir(h >= 0 && static_cast<std::size_t>(h) < e.nodos.size());
          Exigir(conocidas.count(e.nodos[static_cast<std::size_t>(h)].salida) == 1);
        }
      }
      Exigir(hechos.insert(n).second);
      conocidas.insert(nodo.salida);
    }
    for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
      const plc::Elemento& el = e.elementos[i];
      if (EsContacto(el.figura) || el.figura == plc::Figura::kMarca) continue;
      for (int s : el.senales) Exigir(conocidas.count(s) == 1);
    }
  }
  Exigir(elemento == e.elementos.size() && cable == e.cables.size());
  for (const auto& [jmp, red] : e.saltos) {
    Exigir(jmp >= 0 && static_cast<std::size_t>(jmp) < e.elementos.size());
    Exigir(red >= -1 && red < static_cast<int>(e.redes.size()));
  }
  for (const plc::Instruccion& ins : programa.instrucciones) {
    const int r = e.RedDeLinea(ins.linea);
    Exigir(r >= -1 && r < static_cast<int>(e.redes.size()));
  }
  for (std::size_t r = 0; r < e.redes.size(); ++r) {
    const plc::Red& red = e.redes[r];
    if (static_cast<long>(red.filas) * red.columnas < 100000) (void)plc::TextoRed(e, r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  const std::string_view texto(reinterpret_cast<const char*>(datos), n);
  plc::ProgramaLeido leido = plc::LeerPrograma(texto);
  if (!leido.programa) return 0;
  const plc::Programa& programa = *leido.programa;
  const plc::Escalera escalera = plc::TrazarEscalera(programa, texto);
  Comprobar(programa, escalera);
  for (const plc::Simbolo& s : plc::LeerSimbolos(texto)) {
    if (s.nombre.empty() || s.linea < 1) std::abort();
  }

  plc::Memoria memoria;
  plc::Automata automata(memoria);
  automata.Cargar(programa);
  plc::Flujo flujo;
  for (int scan = 0; scan < 4; ++scan) {
    const std::uint16_t entradas =
        n > 1 ? static_cast<std::uint16_t>(datos[scan % n] << 8 | datos[(scan + 1) % n]) : 0;
    memoria.PonerPalabra(plc::Area::kIR, 0, entradas);
    automata.Ciclo(scan * 100);
    plc::CalcularFlujo(escalera, memoria, flujo);
    Exigir(flujo.senales.size() == static_cast<std::size_t>(escalera.senales));
    Exigir(flujo.elementos.size() == escalera.elementos.size());
  }
  return 0;
}
