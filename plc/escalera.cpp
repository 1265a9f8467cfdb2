#include "plc/escalera.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace plc {

namespace {

using Nodo = Escalera::Nodo;
using Tipo = Escalera::Nodo::Tipo;

bool EsNegada(Codigo c) {
  return c == Codigo::kLdNot || c == Codigo::kAndNot || c == Codigo::kOrNot;
}

// Outputs with one input for each block they take.
int Entradas(Codigo c) {
  return c == Codigo::kKeep || c == Codigo::kCnt   ? 2
         : c == Codigo::kCntr || c == Codigo::kSft ? 3
                                                   : 1;
}

std::string Cifras(int n, int ancho) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%0*d", ancho, n);
  return texto;
}

int DecimalBcd(std::uint16_t v) {
  int decimal = 0;
  for (int desplazamiento = 12; desplazamiento >= 0; desplazamiento -= 4) {
    const int cifra = v >> desplazamiento & 0xF;
    if (cifra > 9) return -1;
    decimal = decimal * 10 + cifra;
  }
  return decimal;
}

// A point where an output or a TR branch is taken: the right end of
// `nodo`, or of its first `hijos` children when it is a series.
struct Toma {
  int nodo = -1;
  int hijos = -1;
};

struct SalidaRama {
  int elemento;
  Toma toma;
};

struct RamaEnCurso {
  Toma desde;  // nodo -1: the rail
  std::vector<int> raices;
  std::vector<SalidaRama> salidas;
};

// Where each node went: its first row and column, and its size.
struct Caja {
  int fila = 0, columna = 0, ancho = 0, alto = 1;
};

class Trazador {
 public:
  explicit Trazador(const Programa& p) : p_(p) {
    for (const Instruccion& ins : p.instrucciones) {
      if (EsTemporizadorOContador(ins.codigo)) contadores_[ins.numero] = ins.codigo;
    }
  }

  Escalera Trazar() {
    for (std::size_t i = 0; i < p_.instrucciones.size(); ++i) Leer(i);
    CerrarRed();
    // Each JMP(04) to the rung of its JME(05).
    for (auto& [elemento, destino] : e_.saltos) {
      const auto i = static_cast<std::size_t>(destino);
      destino = red_de_instruccion_.count(i) ? red_de_instruccion_[i] : -1;
      (void)elemento;
    }
    Alinear();
    return std::move(e_);
  }

  // The outputs of every rung in one column, that of the widest rung's,
  // up to kContactosPorFila contacts; a rung with more is cut into bands of
  // that many columns, one under the other, each wire that crosses a cut
  // marked at both ends (Red::cortes).
  void Alinear() {
    int columna = 1;
    for (const Red& red : e_.redes) columna = std::max(columna, red.columnas - 1);
    columna = std::min(columna, kContactosPorFila);
    std::vector<Cable> todos;
    todos.reserve(e_.cables.size());
    for (Red& red : e_.redes) {
      const std::size_t primero = todos.size();
      const bool marca = red.fin_elementos - red.primer_elemento == 1 &&
                         e_.elementos[red.primer_elemento].figura == Figura::kMarca;
      if (marca || red.fin_elementos == red.primer_elemento) {
        todos.insert(todos.end(), e_.cables.begin() + static_cast<long>(red.primer_cable),
                     e_.cables.begin() + static_cast<long>(red.fin_cables));
        red.primer_cable = primero;
        red.fin_cables = todos.size();
        continue;
      }
      Cortar(red, columna, todos);
      red.primer_cable = primero;
      red.fin_cables = todos.size();
    }
    e_.cables = std::move(todos);
  }

  // Rung `red` with its outputs in column `columna`, cut into bands of
  // that many columns when it is wider; its wires go to `todos`. A band
  // takes only the rows something of it is on, so a rung both tall and
  // wide does not become its height times its bands.
  void Cortar(Red& red, int columna, std::vector<Cable>& todos) {
    const int antes = red.columnas - 1;  // the outputs' column
    // The first band takes `columna` columns; each after it one less, as
    // its first column is the wire coming back from the rail.
    int bandas = antes <= columna || columna < 2 ? 1 : 1 + (antes - 2) / (columna - 1);
    const auto inicio = [&](int b) { return b == 0 ? 0 : columna + (b - 1) * (columna - 1); };
    const auto banda_de = [&](int c) {
      return bandas == 1 || c < columna ? 0
                                        : std::min(1 + (c - columna) / (columna - 1), bandas - 1);
    };
    const auto local = [&](int c, int b) { return c - inicio(b) + (b > 0 ? 1 : 0); };
    // Blocks nested thousands deep have wires that run the rung's whole
    // width: cut, each would cross every band. Such a rung is left whole.
    if (bandas > 1) {
      std::size_t trozos = 0;
      for (std::size_t i = red.primer_cable; i < red.fin_cables; ++i) {
        const Cable& c = e_.cables[i];
        trozos += static_cast<std::size_t>(banda_de(std::max(c.columna0, c.columna1)) -
                                           banda_de(std::min(c.columna0, c.columna1)) + 1);
      }
      const std::size_t cosas =
          red.fin_cables - red.primer_cable + red.fin_elementos - red.primer_elemento;
      if (trozos > 4 * cosas + 64) {
        bandas = 1;
        columna = antes;
      }
    }
    const auto es_contacto = [](const Elemento& el) {
      return el.figura == Figura::kContactoAbierto || el.figura == Figura::kContactoCerrado;
    };
    // Everything in band coordinates, rows still those of the rung.
    struct Pieza {
      int banda, fila0, columna0, fila1, columna1, senal;
      bool salidas = false;
    };
    std::vector<Pieza> piezas;
    struct Paso {
      int banda, fila, senal;  // leaves `banda` at `fila`, comes back in the next
    };
    std::vector<Paso> pasos;
    std::vector<int> banda_elemento(red.fin_elementos - red.primer_elemento);
    for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
      const Elemento& el = e_.elementos[i];
      int& b = banda_elemento[i - red.primer_elemento];
      if (!es_contacto(el)) {
        b = bandas - 1;
        continue;
      }
      b = banda_de(el.columna);
      // A contact that ends at a cut: what it leads to is in the next band.
      const int siguiente = banda_de(el.columna + 1);
      if (siguiente > b && el.columna + 1 == inicio(siguiente)) {
        pasos.push_back({b, el.fila, i < salida_contacto_.size() ? salida_contacto_[i] : 0});
      }
    }
    for (std::size_t i = red.primer_cable; i < red.fin_cables; ++i) {
      const Cable& c = e_.cables[i];
      if (c.fila0 == c.fila1 && c.columna0 == c.columna1) {
        // An output's wire of no length (CablearSalida): up to the column.
        const int x = local(c.columna0, bandas - 1);
        if (c.columna0 == antes && x < columna) {
          piezas.push_back({bandas - 1, c.fila0, x, c.fila0, columna, c.senal});
        }
        continue;
      }
      if (c.columna0 == c.columna1) {
        const int x = c.columna0;
        const int b = c.salidas ? bandas - 1 : banda_de(x);
        const int xl = c.salidas ? columna : local(x, b);
        piezas.push_back({b, c.fila0, xl, c.fila1, xl, c.senal, c.salidas});
        continue;
      }
      const int a = std::min(c.columna0, c.columna1), z = std::max(c.columna0, c.columna1);
      for (int b = banda_de(a); b < bandas; ++b) {
        const bool ultima = b == bandas - 1;
        const int desde = std::max(a, inicio(b)), hasta = ultima ? z : std::min(z, inicio(b + 1));
        const int fin = z == antes && ultima ? columna : local(hasta, b);
        if (local(desde, b) != fin)
          piezas.push_back({b, c.fila0, local(desde, b), c.fila0, fin, c.senal});
        // It goes on in the next band, or what it leads to is there.
        const bool sigue = hasta < z || (z < antes && !ultima && z == inicio(b + 1));
        if (sigue && b + 1 < bandas) pasos.push_back({b, c.fila0, c.senal});
        if (hasta >= z) break;
      }
    }
    // Each wire comes back from the rail into the band's first column.
    for (const Paso& p : pasos) piezas.push_back({p.banda + 1, p.fila, 0, p.fila, 1, p.senal});
    // The rows each band keeps, and where they go.
    std::vector<std::vector<int>> filas(static_cast<std::size_t>(bandas));
    const auto usar = [&](int b, int f) { filas[static_cast<std::size_t>(b)].push_back(f); };
    for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
      const Elemento& el = e_.elementos[i];
      for (int f = 0; f < el.alto; ++f) usar(banda_elemento[i - red.primer_elemento], el.fila + f);
    }
    for (const Pieza& p : piezas) {
      usar(p.banda, p.fila0);
      usar(p.banda, p.fila1);
    }
    for (const Paso& p : pasos) {
      usar(p.banda, p.fila);
      usar(p.banda + 1, p.fila);
    }
    std::vector<int> base(static_cast<std::size_t>(bandas) + 1, 0);
    for (std::size_t b = 0; b < filas.size(); ++b) {
      std::vector<int>& f = filas[b];
      if (bandas == 1) {
        f.clear();  // one band: the rows as they are
      } else {
        std::sort(f.begin(), f.end());
        f.erase(std::unique(f.begin(), f.end()), f.end());
      }
      base[b + 1] = base[b] + (bandas == 1 ? red.filas : static_cast<int>(f.size()));
    }
    const auto fila = [&](int b, int f) {
      if (bandas == 1) return f;
      const std::vector<int>& v = filas[static_cast<std::size_t>(b)];
      return base[static_cast<std::size_t>(b)] +
             static_cast<int>(std::lower_bound(v.begin(), v.end(), f) - v.begin());
    };
    for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
      Elemento& el = e_.elementos[i];
      const int b = banda_elemento[i - red.primer_elemento];
      el.fila = fila(b, el.fila);
      el.columna = es_contacto(el) ? local(el.columna, b) : columna;
    }
    for (const Pieza& p : piezas) {
      todos.push_back({fila(p.banda, p.fila0), p.columna0, fila(p.banda, p.fila1), p.columna1,
                       p.senal, p.salidas});
    }
    std::sort(pasos.begin(), pasos.end(), [](const Paso& x, const Paso& y) {
      return x.banda != y.banda ? x.banda < y.banda : x.fila < y.fila;
    });
    for (std::size_t k = 0; k < pasos.size(); ++k) {
      if (k > 0 && pasos[k].banda == pasos[k - 1].banda && pasos[k].fila == pasos[k - 1].fila) {
        continue;
      }
      red.cortes.push_back({fila(pasos[k].banda, pasos[k].fila),
                            fila(pasos[k].banda + 1, pasos[k].fila), pasos[k].senal});
    }
    red.bandas = bandas;
    red.filas = std::max(1, base.back());
    red.columnas = columna + 1;
  }

 private:
  std::string Bit(const OperandoBit& b) const {
    if (!b.tr && b.area == Area::kTC) {
      const auto c = contadores_.find(b.palabra);
      const bool contador = c != contadores_.end() && !EsTemporizador(c->second);
      return std::string(contador ? "CNT " : "TIM ") + Cifras(b.palabra, 3);
    }
    return TextoBit(b);
  }

  std::string Palabra(const OperandoPalabra& w) const {
    if (!w.constante && w.area == Area::kTC) {
      const auto c = contadores_.find(w.palabra);
      const bool contador = c != contadores_.end() && !EsTemporizador(c->second);
      return std::string(contador ? "CNT " : "TIM ") + Cifras(w.palabra, 3);
    }
    return TextoPalabra(w);
  }

  int NuevoNodo(Tipo tipo, int elemento = -1, std::vector<int> hijos = {}) {
    Nodo n;
    n.tipo = tipo;
    n.elemento = elemento;
    n.hijos = std::move(hijos);
    e_.nodos.push_back(std::move(n));
    return static_cast<int>(e_.nodos.size()) - 1;
  }

  int NuevoElemento(Figura figura, std::size_t i) {
    Elemento el;
    el.figura = figura;
    el.instruccion = i;
    el.ins = p_.instrucciones[i];
    e_.elementos.push_back(std::move(el));
    lineas_.push_back(p_.instrucciones[i].linea);
    red_de_instruccion_[i] = static_cast<int>(e_.redes.size());
    return static_cast<int>(e_.elementos.size()) - 1;
  }

  int Contacto(std::size_t i) {
    const Instruccion& ins = p_.instrucciones[i];
    const int el = NuevoElemento(
        EsNegada(ins.codigo) ? Figura::kContactoCerrado : Figura::kContactoAbierto, i);
    e_.elementos[static_cast<std::size_t>(el)].rotulo = Bit(ins.bit);
    return NuevoNodo(Tipo::kContacto, el);
  }

  // a then b. A series only grows at its end, so a point taken on it
  // (an output between two ANDs) stays where it was. A block joined by
  // AND LD stays one child: copying its children would make a deep
  // program quadratic, and a series inside a series is drawn the same.
  int Serie(int a, int b) {
    Nodo& na = e_.nodos[static_cast<std::size_t>(a)];
    if (na.tipo == Tipo::kSerie) {
      na.hijos.push_back(b);
      return a;
    }
    return NuevoNodo(Tipo::kSerie, -1, {a, b});
  }

  // a or b. A parallel an output was taken from stays whole; the others
  // are merged into the parallel they join when the rung is laid out
  // (Aplanar), once, so that OR LD costs the same at any depth.
  int Paralelo(int a, int b) {
    Nodo& na = e_.nodos[static_cast<std::size_t>(a)];
    if (na.tipo == Tipo::kParalelo && tomados_.count(a) == 0) {
      na.hijos.push_back(b);
      return a;
    }
    return NuevoNodo(Tipo::kParalelo, -1, {a, b});
  }

  bool Abierto(int n) const {
    return e_.nodos[static_cast<std::size_t>(n)].tipo == Tipo::kParalelo && tomados_.count(n) == 0;
  }

  // Every parallel under `raiz` takes in the children of the open
  // parallels among its children, and theirs, in order; those are left
  // empty. Top down, each node visited once.
  void Aplanar(int raiz) {
    std::vector<int> pendientes{raiz}, dentro;
    while (!pendientes.empty()) {
      const int n = pendientes.back();
      pendientes.pop_back();
      Nodo& nodo = e_.nodos[static_cast<std::size_t>(n)];
      if (nodo.tipo == Tipo::kParalelo) {
        bool anidado = false;
        for (int h : nodo.hijos) anidado = anidado || Abierto(h);
        if (anidado) {
          std::vector<int> planos;
          dentro.assign(nodo.hijos.rbegin(), nodo.hijos.rend());
          while (!dentro.empty()) {
            const int h = dentro.back();
            dentro.pop_back();
            if (!Abierto(h)) {
              planos.push_back(h);
              continue;
            }
            std::vector<int>& sus = e_.nodos[static_cast<std::size_t>(h)].hijos;
            dentro.insert(dentro.end(), sus.rbegin(), sus.rend());
            sus.clear();
          }
          e_.nodos[static_cast<std::size_t>(n)].hijos = std::move(planos);
        }
      }
      const std::vector<int>& hijos = e_.nodos[static_cast<std::size_t>(n)].hijos;
      pendientes.insert(pendientes.end(), hijos.rbegin(), hijos.rend());
    }
  }

  // The nodes under `raiz`, each after its children, children in order.
  void PostOrden(int raiz, std::vector<int>& orden) const {
    std::vector<std::pair<int, std::size_t>> pila{{raiz, 0}};
    while (!pila.empty()) {
      const int n = pila.back().first;
      const std::size_t k = pila.back().second;
      const Nodo& nodo = e_.nodos[static_cast<std::size_t>(n)];
      if (k < nodo.hijos.size()) {
        ++pila.back().second;
        pila.push_back({nodo.hijos[k], 0});
      } else {
        orden.push_back(n);
        pila.pop_back();
      }
    }
  }

  // A point is always taken on a series (a block of one is made one), so
  // that what follows it by AND goes on the same series, where the
  // outputs can be laid out in the order they run (ColocarEnTramos).
  Toma Tomar() {
    if (pila_.empty()) pila_.push_back(NuevoNodo(Tipo::kSerie));
    if (e_.nodos[static_cast<std::size_t>(pila_.back())].tipo != Tipo::kSerie) {
      pila_.back() = NuevoNodo(Tipo::kSerie, -1, {pila_.back()});
    }
    const int n = pila_.back();
    tomados_.insert(n);
    const Nodo& nodo = e_.nodos[static_cast<std::size_t>(n)];
    return {n, nodo.tipo == Tipo::kSerie ? static_cast<int>(nodo.hijos.size()) : -1};
  }

  void AbrirRama(Toma desde) {
    CerrarRama();
    rama_ = RamaEnCurso{};
    rama_.desde = desde;
    abierta_ = true;
  }

  void CerrarRama() {
    if (!abierta_) return;
    rama_.raices = pila_;
    if (rama_.raices.empty()) rama_.raices.push_back(NuevoNodo(Tipo::kSerie));
    ramas_.push_back(std::move(rama_));
    rama_ = RamaEnCurso{};
    pila_.clear();
    abierta_ = false;
  }

  void Leer(std::size_t i) {
    const Instruccion& ins = p_.instrucciones[i];
    const Codigo c = ins.codigo;
    if (c == Codigo::kNop) return;
    if (c == Codigo::kLd || c == Codigo::kLdNot) {
      if (ins.empieza_red || !abierta_) {
        const auto tr = tr_.find(ins.bit.palabra);
        if (ins.bit.tr && tr != tr_.end() && abierta_) {
          AbrirRama(tr->second);
          lineas_.push_back(ins.linea);
          red_de_instruccion_[i] = static_cast<int>(e_.redes.size());
          return;
        }
        CerrarRed();
        AbrirRama({});
      }
      pila_.push_back(Contacto(i));
      return;
    }
    if (!abierta_ && c != Codigo::kIlc && c != Codigo::kJme && c != Codigo::kEnd) {
      AbrirRama({});  // the reader refuses this; draw it anyway
    }
    switch (c) {
      case Codigo::kAnd:
      case Codigo::kAndNot:
      case Codigo::kOr:
      case Codigo::kOrNot: {
        const int contacto = Contacto(i);
        if (pila_.empty()) {
          pila_.push_back(contacto);
        } else {
          const bool y = c == Codigo::kAnd || c == Codigo::kAndNot;
          pila_.back() = y ? Serie(pila_.back(), contacto) : Paralelo(pila_.back(), contacto);
        }
        return;
      }
      case Codigo::kAndLd:
      case Codigo::kOrLd: {
        lineas_.push_back(ins.linea);
        red_de_instruccion_[i] = static_cast<int>(e_.redes.size());
        if (pila_.size() < 2) return;
        const int b = pila_.back();
        pila_.pop_back();
        const int a = pila_.back();
        pila_.back() = c == Codigo::kAndLd ? Serie(a, b) : Paralelo(a, b);
        return;
      }
      case Codigo::kIlc:
      case Codigo::kJme:
      case Codigo::kEnd: {
        CerrarRed();
        const int el = NuevoElemento(Figura::kMarca, i);
        Elemento& m = e_.elementos[static_cast<std::size_t>(el)];
        m.textos = {NombreInstruccion(c)};
        if (c == Codigo::kJme) m.textos.push_back(Cifras(ins.numero, 2));
        Red red;
        red.filas = 1;
        red.columnas = 1;
        red.primer_elemento = static_cast<std::size_t>(el);
        red.fin_elementos = red.primer_elemento + 1;
        red.primer_cable = red.fin_cables = e_.cables.size();
        red.lineas = {ins.linea};
        red.primera_linea = red.ultima_linea = ins.linea;
        e_.pasos.push_back({});
        e_.pasos.back().carril = e_.senales++;
        e_.pasos.back().salidas = {el};
        e_.redes.push_back(std::move(red));
        lineas_.clear();
        primer_elemento_ = e_.elementos.size();
        return;
      }
      default:
        break;
    }
    if (c == Codigo::kOut && ins.bit.tr) {
      tr_[ins.bit.palabra] = Tomar();
      lineas_.push_back(ins.linea);
      red_de_instruccion_[i] = static_cast<int>(e_.redes.size());
      return;
    }
    const int el = NuevoElemento(Salida(i), i);
    Elemento& s = e_.elementos[static_cast<std::size_t>(el)];
    if (EscribeBit(c)) s.rotulo = Bit(ins.bit);
    if (s.figura == Figura::kCaja) s.textos = Textos(ins);
    if (c == Codigo::kJmp) e_.saltos.push_back({el, ins.destino});
    if (Entradas(c) > 1) {
      s.alto = std::max(2, static_cast<int>(pila_.size()));
      rama_.salidas.push_back({el, {}});
      CerrarRed();
      return;
    }
    const bool caja_alta = EsTemporizador(c) || c == Codigo::kMov || c == Codigo::kCmp ||
                           c == Codigo::kAdd || c == Codigo::kSub;
    s.alto = caja_alta ? 2 : 1;
    rama_.salidas.push_back({el, Tomar()});
  }

  Figura Salida(std::size_t i) const {
    switch (p_.instrucciones[i].codigo) {
      case Codigo::kOut:
        return Figura::kBobina;
      case Codigo::kOutNot:
        return Figura::kBobinaNegada;
      case Codigo::kSet:
        return Figura::kBobinaSet;
      case Codigo::kRset:
        return Figura::kBobinaReset;
      default:
        return Figura::kCaja;
    }
  }

  std::vector<std::string> Textos(const Instruccion& ins) const {
    const std::string nombre = NombreInstruccion(ins);
    switch (ins.codigo) {
      case Codigo::kTim:
      case Codigo::kTimh:
      case Codigo::kCnt:
      case Codigo::kCntr:
        return {(ins.codigo == Codigo::kTim    ? "TIM "
                 : ins.codigo == Codigo::kTimh ? "TIMH(15) "
                 : ins.codigo == Codigo::kCnt  ? "CNT "
                                               : "CNTR(12) ") +
                    Cifras(ins.numero, 3),
                Palabra(ins.primero)};
      case Codigo::kMov:
      case Codigo::kCmp:
      case Codigo::kSft:
        return {nombre, Palabra(ins.primero), Palabra(ins.segundo)};
      case Codigo::kAdd:
      case Codigo::kSub:
        return {nombre, Palabra(ins.primero), Palabra(ins.segundo), Palabra(ins.tercero)};
      case Codigo::kInc:
      case Codigo::kDec:
        return {nombre, Palabra(ins.primero)};
      case Codigo::kStc:
      case Codigo::kClc:
        return {nombre};
      case Codigo::kJmp:
        return {nombre, Cifras(ins.numero, 2)};
      case Codigo::kIl:
        return {nombre};
      default:
        return {nombre, Bit(ins.bit)};
    }
  }

  // --- The layout of a rung -------------------------------------------------

  // The rung's nodes are the last made; CerrarRed sizes cajas_ for them.
  Caja& CajaDe(int n) {
    const auto i = static_cast<std::size_t>(n) - primer_nodo_;
    if (n < 0 || static_cast<std::size_t>(n) < primer_nodo_ || i >= cajas_.size()) {
      fuera_ = {};
      return fuera_;
    }
    return cajas_[i];
  }

  // The size of every node under `raiz`, in post-order `orden`.
  void Medir(const std::vector<int>& orden) {
    for (int n : orden) {
      const Nodo& nodo = e_.nodos[static_cast<std::size_t>(n)];
      Caja& caja = CajaDe(n);
      if (nodo.tipo == Tipo::kContacto) {
        caja.ancho = caja.alto = 1;
        continue;
      }
      caja.ancho = 0;
      caja.alto = nodo.tipo == Tipo::kSerie ? 1 : 0;
      for (int h : nodo.hijos) {
        const Caja& c = CajaDe(h);
        if (nodo.tipo == Tipo::kSerie) {
          caja.ancho += c.ancho;
          caja.alto = std::max(caja.alto, c.alto);
        } else {
          caja.ancho = std::max(caja.ancho, c.ancho);
          caja.alto += c.alto;
        }
      }
    }
  }

  void Cablear(int fila0, int col0, int fila1, int col1, int senal) {
    if (fila0 == fila1 && col0 == col1) return;
    e_.cables.push_back({fila0, col0, fila1, col1, senal});
  }

  // The wire into an output on row `fila`, kept even when the logic ends
  // right at the outputs' column: aligning the outputs lengthens it.
  void CablearSalida(int fila, int columna, int columna_salidas, int senal) {
    e_.cables.push_back({fila, columna, fila, columna_salidas, senal});
  }

  // Places node `raiz` at (fila, columna) with the power `entrada` at its
  // input; its signals and wires follow. With a stack of its own: a
  // program may nest blocks thousands deep.
  void Colocar(int raiz, int fila, int columna, int entrada) {
    struct Marco {
      int n;
      std::size_t k;  // the next child
      int fila, columna, senal;
    };
    std::vector<Marco> pila;
    const auto empezar = [&](int n, int f, int c, int senal) {
      Caja& caja = CajaDe(n);
      caja.fila = f;
      caja.columna = c;
      Nodo& nodo = e_.nodos[static_cast<std::size_t>(n)];
      nodo.entrada = senal;
      if (nodo.tipo == Tipo::kContacto) {
        Elemento& el = e_.elementos[static_cast<std::size_t>(nodo.elemento)];
        el.fila = f;
        el.columna = c;
        el.senales = {senal};
        nodo.salida = e_.senales++;
        const auto i = static_cast<std::size_t>(nodo.elemento);
        if (salida_contacto_.size() <= i) salida_contacto_.resize(e_.elementos.size(), 0);
        salida_contacto_[i] = nodo.salida;
        return;
      }
      if (nodo.tipo == Tipo::kParalelo) nodo.salida = e_.senales++;
      pila.push_back({n, 0, f, c, senal});
    };
    empezar(raiz, fila, columna, entrada);
    while (!pila.empty()) {
      Marco& m = pila.back();
      const Nodo& nodo = e_.nodos[static_cast<std::size_t>(m.n)];
      const bool serie = nodo.tipo == Tipo::kSerie;
      if (m.k < nodo.hijos.size()) {
        if (m.k > 0) {
          // Past the child before: a series goes on from its output, a
          // parallel under it.
          const int antes = nodo.hijos[m.k - 1];
          if (serie) {
            m.senal = e_.nodos[static_cast<std::size_t>(antes)].salida;
            m.columna += CajaDe(antes).ancho;
          } else {
            m.fila += CajaDe(antes).alto;
          }
        }
        const int h = nodo.hijos[m.k++];
        const Marco copia = m;
        empezar(h, copia.fila, copia.columna, copia.senal);
        continue;
      }
      const int n = m.n;
      pila.pop_back();
      Nodo& hecho = e_.nodos[static_cast<std::size_t>(n)];
      if (serie) {
        hecho.salida = hecho.hijos.empty()
                           ? hecho.entrada
                           : e_.nodos[static_cast<std::size_t>(hecho.hijos.back())].salida;
        continue;
      }
      const Caja caja = CajaDe(n);
      const int derecha = caja.columna + caja.ancho;
      for (int h : hecho.hijos) {
        const Caja& c = CajaDe(h);
        Cablear(c.fila, caja.columna + c.ancho, c.fila, derecha,
                e_.nodos[static_cast<std::size_t>(h)].salida);
      }
      if (hecho.hijos.empty()) continue;
      const int ultima = CajaDe(hecho.hijos.back()).fila;
      if (caja.columna > 0) Cablear(caja.fila, caja.columna, ultima, caja.columna, hecho.entrada);
      Cablear(caja.fila, derecha, ultima, derecha, hecho.salida);
    }
  }

  // Whether a branch's outputs taken along its series go in stretches:
  // one block, and every output not at its end taken from that series.
  bool EnTramos(const RamaEnCurso& rama) const {
    if (rama.raices.size() != 1) return false;
    const int raiz = rama.raices[0];
    if (e_.nodos[static_cast<std::size_t>(raiz)].tipo != Tipo::kSerie) return false;
    bool alguna = false;
    for (const SalidaRama& s : rama.salidas) {
      if (AlFinal(s.toma, raiz)) continue;
      if (s.toma.nodo != raiz || s.toma.hijos < 0) return false;
      alguna = true;
    }
    return alguna;
  }

  // A series with outputs taken along it (LD a / OUT x / AND b / OUT y):
  // the stretch up to each output on a row with that output beside it,
  // and the rest going on below, so that the outputs read from the top in
  // the order they run. Gives the row of each output taken along it (by
  // its place in rama.salidas; -1 for those at the end) and returns the
  // row of the last stretch, where the outputs at the end go.
  int ColocarEnTramos(int raiz, int fila, int columna, int entrada, const RamaEnCurso& rama,
                      std::vector<int>& filas_salida) {
    const std::vector<int> hijos = e_.nodos[static_cast<std::size_t>(raiz)].hijos;
    filas_salida.assign(rama.salidas.size(), -1);
    int f = fila, x = columna, senal = entrada, tramo = 1;
    std::size_t i = 0, s = 0;
    while (true) {
      // The next point an output is taken at.
      while (s < rama.salidas.size() && AlFinal(rama.salidas[s].toma, raiz)) ++s;
      const std::size_t corte = s < rama.salidas.size()
                                    ? static_cast<std::size_t>(rama.salidas[s].toma.hijos)
                                    : hijos.size();
      for (; i < corte && i < hijos.size(); ++i) {
        const int h = hijos[i];
        Colocar(h, f, x, senal);
        senal = e_.nodos[static_cast<std::size_t>(h)].salida;
        x += CajaDe(h).ancho;
        tramo = std::max(tramo, CajaDe(h).alto);
      }
      if (s >= rama.salidas.size()) break;
      int q = 0;
      for (; s < rama.salidas.size(); ++s) {
        const SalidaRama& salida = rama.salidas[s];
        if (AlFinal(salida.toma, raiz)) continue;
        if (static_cast<std::size_t>(salida.toma.hijos) != corte) break;
        filas_salida[s] = f + q;
        q += e_.elementos[static_cast<std::size_t>(salida.elemento)].alto;
      }
      const int siguiente = f + std::max(tramo, q);
      Cablear(f, x, siguiente, x, senal);
      f = siguiente;
      tramo = 1;
    }
    Nodo& nodo = e_.nodos[static_cast<std::size_t>(raiz)];
    nodo.entrada = entrada;
    nodo.salida = senal;
    Caja& caja = CajaDe(raiz);
    caja.fila = fila;
    caja.columna = columna;
    caja.ancho = x - columna;
    caja.alto = f + tramo - fila;
    return f;
  }

  struct Punto {
    int fila, columna, senal;
  };
  Punto PuntoDe(Toma t) {
    const Nodo& nodo = e_.nodos[static_cast<std::size_t>(t.nodo)];
    const Caja& caja = CajaDe(t.nodo);
    if (nodo.tipo != Tipo::kSerie || t.hijos < 0 ||
        t.hijos >= static_cast<int>(nodo.hijos.size())) {
      if (nodo.tipo == Tipo::kSerie && !nodo.hijos.empty()) {
        const Caja& ultima = CajaDe(nodo.hijos.back());
        return {ultima.fila, ultima.columna + ultima.ancho, nodo.salida};
      }
      return {caja.fila, caja.columna + caja.ancho, nodo.salida};
    }
    if (t.hijos == 0) return {caja.fila, caja.columna, nodo.entrada};
    // The child's row: a series laid out in stretches (ColocarEnTramos)
    // goes on below.
    const int h = nodo.hijos[static_cast<std::size_t>(t.hijos - 1)];
    return {CajaDe(h).fila, CajaDe(h).columna + CajaDe(h).ancho,
            e_.nodos[static_cast<std::size_t>(h)].salida};
  }

  bool AlFinal(Toma t, int raiz) const {
    if (t.nodo != raiz) return false;
    const Nodo& nodo = e_.nodos[static_cast<std::size_t>(raiz)];
    return nodo.tipo != Tipo::kSerie || t.hijos < 0 ||
           t.hijos >= static_cast<int>(nodo.hijos.size());
  }

  void CerrarRed() {
    CerrarRama();
    if (ramas_.empty()) {
      lineas_.clear();
      primer_elemento_ = e_.elementos.size();
      primer_nodo_ = e_.nodos.size();
      return;
    }
    cajas_.assign(e_.nodos.size() - primer_nodo_, Caja{});
    Red red;
    red.primer_elemento = primer_elemento_;
    red.primer_cable = e_.cables.size();
    Escalera::Paso paso;
    paso.carril = e_.senales++;
    // First the logic of every branch, which fixes the column of the
    // outputs; then the outputs.
    struct Colocada {
      int fila0;
      std::vector<int> filas;         // of each root
      int fin_logica;                 // the first row under the logic
      int fila_final;                 // of the outputs at the end
      std::vector<int> filas_salida;  // ColocarEnTramos; empty: not in stretches
    };
    std::vector<Colocada> colocadas;
    int alto = 0, columna_salidas = 1;
    std::vector<int> orden;
    // The rows of each branch depend on its outputs; the columns do not:
    // lay the branches out in order, and the outputs' column at the end.
    for (std::size_t r = 0; r < ramas_.size(); ++r) {
      RamaEnCurso& rama = ramas_[r];
      Escalera::Rama paso_rama;
      Colocada c;
      c.fila0 = alto;
      int columna0 = 0, entrada = paso.carril;
      if (rama.desde.nodo >= 0) {
        const Punto p = PuntoDe(rama.desde);
        columna0 = p.columna;
        entrada = p.senal;
        paso_rama.desde = p.senal;
        Cablear(p.fila, p.columna, alto, p.columna, p.senal);
      }
      int y = alto;
      for (std::size_t k = 0; k < rama.raices.size(); ++k) {
        const int raiz = rama.raices[k];
        Aplanar(raiz);
        orden.clear();
        PostOrden(raiz, orden);
        Medir(orden);
        for (int n : orden) {
          if (e_.nodos[static_cast<std::size_t>(n)].tipo != Tipo::kSerie) paso.orden.push_back(n);
        }
        // Blocks after the first (KEEP's reset...) start from the rail.
        const int x = k == 0 ? columna0 : 0;
        c.fila_final = y;
        if (EnTramos(rama)) {
          c.fila_final = ColocarEnTramos(raiz, y, x, entrada, rama, c.filas_salida);
        } else {
          Colocar(raiz, y, x, k == 0 ? entrada : paso.carril);
        }
        c.filas.push_back(y);
        columna_salidas = std::max(columna_salidas, x + CajaDe(raiz).ancho);
        y += CajaDe(raiz).alto;
        paso_rama.raices.push_back(raiz);
      }
      c.fin_logica = y;
      // Rows of the outputs, so that the next branch goes under them.
      int filas_salidas = 0, internas = 0;
      if (!c.filas_salida.empty()) {
        for (std::size_t k = 0; k < rama.salidas.size(); ++k) {
          const int a = e_.elementos[static_cast<std::size_t>(rama.salidas[k].elemento)].alto;
          if (c.filas_salida[k] < 0) {
            filas_salidas += a;
          } else {
            alto = std::max(alto, c.filas_salida[k] + a);
          }
        }
        alto = std::max({alto, y, c.fila_final + filas_salidas});
        colocadas.push_back(std::move(c));
        paso.ramas.push_back(std::move(paso_rama));
        continue;
      }
      for (const SalidaRama& s : rama.salidas) {
        const int a = e_.elementos[static_cast<std::size_t>(s.elemento)].alto;
        if (rama.raices.size() > 1) {
          filas_salidas = std::max(filas_salidas, a);
        } else if (AlFinal(s.toma, rama.raices[0])) {
          filas_salidas += a;
        } else {
          internas += a;
        }
      }
      alto = std::max(y, alto + filas_salidas) + internas;
      if (rama.raices.size() > 1) {
        // The box spans all its inputs.
        alto = std::max(alto, c.fila0 + filas_salidas);
      }
      colocadas.push_back(std::move(c));
      paso.ramas.push_back(std::move(paso_rama));
    }
    // The outputs, now that their column is known.
    for (std::size_t r = 0; r < ramas_.size(); ++r) {
      const RamaEnCurso& rama = ramas_[r];
      const Colocada& c = colocadas[r];
      if (rama.raices.size() > 1) {
        for (const SalidaRama& s : rama.salidas) {
          Elemento& el = e_.elementos[static_cast<std::size_t>(s.elemento)];
          el.fila = c.fila0;
          el.columna = columna_salidas;
          el.alto = std::max(el.alto, c.fin_logica - c.fila0);
          for (std::size_t k = 0; k < rama.raices.size(); ++k) {
            const int raiz = rama.raices[k];
            const int x = (k == 0 ? CajaDe(raiz).columna : 0) + CajaDe(raiz).ancho;
            const int senal = e_.nodos[static_cast<std::size_t>(raiz)].salida;
            CablearSalida(c.filas[k], x, columna_salidas, senal);
            el.entradas.push_back(c.filas[k] - c.fila0);
            el.senales.push_back(senal);
          }
          paso.salidas.push_back(s.elemento);
        }
        continue;
      }
      const int raiz = rama.raices[0];
      const int salida = e_.nodos[static_cast<std::size_t>(raiz)].salida;
      int fila = c.fila_final, ultima_al_final = -1;
      for (std::size_t k = 0; k < c.filas_salida.size(); ++k) {
        if (c.filas_salida[k] < 0) continue;
        const SalidaRama& s = rama.salidas[k];
        Elemento& el = e_.elementos[static_cast<std::size_t>(s.elemento)];
        const Punto p = PuntoDe(s.toma);
        el.fila = c.filas_salida[k];
        el.columna = columna_salidas;
        el.senales = {p.senal};
        el.entradas = {0};
        CablearSalida(el.fila, p.columna, columna_salidas, p.senal);
      }
      for (const SalidaRama& s : rama.salidas) {
        if (!AlFinal(s.toma, raiz)) continue;
        Elemento& el = e_.elementos[static_cast<std::size_t>(s.elemento)];
        el.fila = fila;
        el.columna = columna_salidas;
        el.senales = {salida};
        el.entradas = {0};
        ultima_al_final = fila;
        fila += el.alto;
      }
      if (ultima_al_final >= 0) {
        const Punto fin = PuntoDe({raiz, -1});
        CablearSalida(c.fila_final, fin.columna, columna_salidas, salida);
        Cablear(c.fila_final, columna_salidas, ultima_al_final, columna_salidas, salida);
        if (ultima_al_final > c.fila_final) e_.cables.back().salidas = true;
      }
      if (!c.filas_salida.empty()) {
        for (const SalidaRama& s : rama.salidas) paso.salidas.push_back(s.elemento);
        continue;
      }
      fila = std::max(fila, c.fin_logica);
      for (const SalidaRama& s : rama.salidas) {
        if (AlFinal(s.toma, raiz)) continue;
        Elemento& el = e_.elementos[static_cast<std::size_t>(s.elemento)];
        const Punto p = PuntoDe(s.toma);
        el.fila = fila;
        el.columna = columna_salidas;
        el.senales = {p.senal};
        el.entradas = {0};
        Cablear(p.fila, p.columna, fila, p.columna, p.senal);
        CablearSalida(fila, p.columna, columna_salidas, p.senal);
        fila += el.alto;
      }
      for (const SalidaRama& s : rama.salidas) paso.salidas.push_back(s.elemento);
    }
    for (const auto& [n, t] : tr_) paso.tr.push_back({n, PuntoDe(t).senal});
    red.filas = std::max(1, alto);
    red.columnas = columna_salidas + 1;
    red.fin_elementos = e_.elementos.size();
    red.fin_cables = e_.cables.size();
    std::sort(lineas_.begin(), lineas_.end());
    red.lineas = lineas_;
    if (!lineas_.empty()) {
      red.primera_linea = lineas_.front();
      red.ultima_linea = lineas_.back();
    }
    // Contacts and outputs of the rung in program order.
    std::sort(paso.salidas.begin(), paso.salidas.end());
    e_.redes.push_back(std::move(red));
    e_.pasos.push_back(std::move(paso));
    ramas_.clear();
    tr_.clear();
    tomados_.clear();
    cajas_.clear();
    lineas_.clear();
    primer_elemento_ = e_.elementos.size();
    primer_nodo_ = e_.nodos.size();
  }

  const Programa& p_;
  Escalera e_;
  std::map<int, Codigo> contadores_;  // the number of each TIM, CNT, CNTR
  std::map<std::size_t, int> red_de_instruccion_;
  // The rung being read.
  std::vector<RamaEnCurso> ramas_;
  RamaEnCurso rama_;
  bool abierta_ = false;
  std::vector<int> pila_;    // blocks opened by LD
  std::map<int, Toma> tr_;   // OUT TR n
  std::set<int> tomados_;    // nodes an output was taken from
  std::vector<Caja> cajas_;  // the layout of the rung's nodes, from primer_nodo_
  std::vector<int> lineas_;  // of the rung's instructions
  std::size_t primer_elemento_ = 0;
  std::size_t primer_nodo_ = 0;
  Caja fuera_;                        // what CajaDe gives for a node of no rung being laid out
  std::vector<int> salida_contacto_;  // by element: a contact's output signal
};

// --- The power flow ---------------------------------------------------------

class Evaluador {
 public:
  Evaluador(const Escalera& e, const Memoria& m, Flujo& f) : e_(e), m_(m), f_(f) {}

  void Evaluar() {
    f_.senales.assign(static_cast<std::size_t>(e_.senales), 0);
    f_.elementos.resize(e_.elementos.size());
    bool interbloqueo = false;
    int saltar_hasta = -1;  // rung of the JME a JMP that is off skips to
    for (std::size_t r = 0; r < e_.pasos.size(); ++r) {
      const Escalera::Paso& paso = e_.pasos[r];
      const int ri = static_cast<int>(r);
      if (saltar_hasta == ri) saltar_hasta = -1;
      const bool saltada = saltar_hasta >= 0;
      f_.senales[static_cast<std::size_t>(paso.carril)] = !interbloqueo && !saltada;
      for (int n : paso.orden) Nodo(n);
      for (const auto& [n, senal] : paso.tr) tr_[static_cast<std::size_t>(n)] = Senal(senal);
      const Red& red = e_.redes[r];
      for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
        const Elemento& el = e_.elementos[i];
        if (el.figura == Figura::kContactoAbierto || el.figura == Figura::kContactoCerrado) {
          continue;
        }
        Salida(i);
        if (saltada) continue;
        const EstadoElemento& s = f_.elementos[i];
        if (el.ins.codigo == Codigo::kIl) interbloqueo = !s.energia;
        if (el.ins.codigo == Codigo::kIlc) interbloqueo = false;
        if (el.ins.codigo == Codigo::kJmp && !s.energia) {
          for (const auto& [elemento, destino] : e_.saltos) {
            if (static_cast<std::size_t>(elemento) == i && destino > ri) saltar_hasta = destino;
          }
        }
      }
    }
  }

 private:
  bool Senal(int s) const { return f_.senales[static_cast<std::size_t>(s)] != 0; }

  // One node, its children already done (Paso::orden).
  void Nodo(int n) {
    const Escalera::Nodo& nodo = e_.nodos[static_cast<std::size_t>(n)];
    switch (nodo.tipo) {
      case Tipo::kContacto: {
        const auto i = static_cast<std::size_t>(nodo.elemento);
        const Elemento& el = e_.elementos[i];
        EstadoElemento& s = f_.elementos[i];
        LeerBit(el.ins.bit, s);
        s.cierra = s.bit != (el.figura == Figura::kContactoCerrado);
        s.energia = Senal(nodo.entrada);
        f_.senales[static_cast<std::size_t>(nodo.salida)] = s.energia && s.cierra;
        break;
      }
      case Tipo::kSerie:  // its output is its last child's
        break;
      case Tipo::kParalelo: {
        bool alguna = false;
        for (int h : nodo.hijos) {
          alguna = alguna || Senal(e_.nodos[static_cast<std::size_t>(h)].salida);
        }
        f_.senales[static_cast<std::size_t>(nodo.salida)] = alguna;
        break;
      }
    }
  }

  void LeerBit(const OperandoBit& b, EstadoElemento& s) const {
    if (b.tr) {
      s.bit = tr_[static_cast<std::size_t>(b.palabra)];
      s.forzado = false;
      return;
    }
    s.bit = m_.LeerBit(b.area, b.palabra, b.bit);
    s.forzado = (m_.Forzados(b.area, b.palabra) >> b.bit & 1) != 0;
  }

  int ValorPalabra(const OperandoPalabra& w) const {
    if (w.constante) return w.valor;
    if (w.area == Area::kTC) return m_.ValorActual(w.palabra);
    return m_.Palabra(w.area, w.palabra);
  }

  void Salida(std::size_t i) {
    const Elemento& el = e_.elementos[i];
    EstadoElemento& s = f_.elementos[i];
    s.energia = !el.senales.empty() && Senal(el.senales[0]);
    s.cierra = false;
    s.forzado = false;
    s.valor = s.valor2 = -1;
    const Instruccion& ins = el.ins;
    switch (ins.codigo) {
      case Codigo::kTim:
      case Codigo::kTimh:
      case Codigo::kCnt:
      case Codigo::kCntr: {
        const OperandoBit fin{false, Area::kTC, ins.numero, 0};
        LeerBit(fin, s);
        s.valor = DecimalBcd(m_.ValorActual(ins.numero));
        break;
      }
      case Codigo::kMov:
        s.bit = s.energia;
        s.valor = ValorPalabra(ins.segundo);
        break;
      case Codigo::kAdd:
      case Codigo::kSub:
        s.bit = s.energia;
        s.valor = ValorPalabra(ins.tercero);
        break;
      case Codigo::kInc:
      case Codigo::kDec:
        s.bit = s.energia;
        s.valor = ValorPalabra(ins.primero);
        break;
      case Codigo::kSft:
      case Codigo::kStc:
      case Codigo::kClc:
        s.bit = s.energia;
        break;
      case Codigo::kCmp:
        s.bit = s.energia;
        s.valor = ValorPalabra(ins.primero);
        s.valor2 = ValorPalabra(ins.segundo);
        break;
      case Codigo::kIl:
      case Codigo::kJmp:
      case Codigo::kIlc:
      case Codigo::kJme:
      case Codigo::kEnd:
        s.bit = s.energia;
        break;
      default:
        LeerBit(ins.bit, s);
        break;
    }
  }

  const Escalera& e_;
  const Memoria& m_;
  Flujo& f_;
  std::array<bool, 8> tr_{};
};

// --- The rung as text -----------------------------------------------------

constexpr int kAnchoCelda = 12;

struct Union {
  bool arriba = false, abajo = false, izquierda = false, derecha = false;
};

std::string TextoElemento(const Elemento& el) {
  switch (el.figura) {
    case Figura::kContactoAbierto:
      return "[" + el.rotulo + "]";
    case Figura::kContactoCerrado:
      return "[/" + el.rotulo + "]";
    case Figura::kBobina:
      return "(" + el.rotulo + ")";
    case Figura::kBobinaNegada:
      return "(/" + el.rotulo + ")";
    case Figura::kBobinaSet:
      return "(S " + el.rotulo + ")";
    case Figura::kBobinaReset:
      return "(R " + el.rotulo + ")";
    case Figura::kCaja:
    case Figura::kMarca: {
      std::string t;
      for (const std::string& s : el.textos) t += (t.empty() ? "" : " ") + s;
      return el.figura == Figura::kCaja ? "[" + t : "== " + t + " ==";
    }
  }
  return "";
}

}  // namespace

int Escalera::RedDeLinea(int linea) const {
  for (std::size_t r = 0; r < redes.size(); ++r) {
    if (linea >= redes[r].primera_linea && linea <= redes[r].ultima_linea) {
      return static_cast<int>(r);
    }
  }
  return -1;
}

Escalera TrazarEscalera(const Programa& programa) {
  return Trazador(programa).Trazar();
}

namespace {

std::string_view SinBlancos(std::string_view t) {
  const auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!t.empty() && blanco(t.front())) t.remove_prefix(1);
  while (!t.empty() && blanco(t.back())) t.remove_suffix(1);
  return t;
}

// The text's lines, from line 1.
std::vector<std::string_view> Lineas(std::string_view texto) {
  std::vector<std::string_view> lineas;
  while (!texto.empty()) {
    const std::size_t fin = texto.find('\n');
    lineas.push_back(texto.substr(0, fin));
    if (fin == std::string_view::npos) break;
    texto.remove_prefix(fin + 1);
  }
  return lineas;
}

std::string Mayusculas(std::string_view t) {
  std::string m(t);
  for (char& c : m) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return m;
}

}  // namespace

std::tuple<bool, Area, int, int> ClaveBit(const OperandoBit& b) {
  if (b.tr) return {true, Area::kIR, b.palabra, 0};
  return {false, b.area, b.palabra, b.area == Area::kTC ? 0 : b.bit};
}

bool MismoBit(const OperandoBit& a, const OperandoBit& b) {
  return ClaveBit(a) == ClaveBit(b);
}

std::vector<Simbolo> LeerSimbolos(std::string_view texto) {
  std::vector<Simbolo> simbolos;
  const std::vector<std::string_view> lineas = Lineas(texto);
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    std::string_view l = SinBlancos(lineas[i]);
    if (l.substr(0, kMarcaSimbolo.size()) != kMarcaSimbolo) continue;
    l = SinBlancos(l.substr(kMarcaSimbolo.size()));
    // The operand: one word, or an area's name and a word ("HR 10.05").
    const std::size_t espacio = l.find_first_of(" \t");
    if (espacio == std::string_view::npos) continue;
    std::size_t fin = espacio;
    const std::string primera = Mayusculas(l.substr(0, espacio));
    if (primera == "HR" || primera == "LR" || primera == "AR" || primera == "TIM" ||
        primera == "CNT" || primera == "TR") {
      const std::string_view resto = SinBlancos(l.substr(espacio));
      const std::size_t otro = resto.find_first_of(" \t");
      if (otro == std::string_view::npos) continue;
      fin = static_cast<std::size_t>(resto.data() - l.data()) + otro;
    }
    const std::string_view nombre = SinBlancos(l.substr(fin));
    if (nombre.empty()) continue;
    // The operand read as the program reader reads it.
    const ProgramaLeido leido =
        LeerPrograma("LD " + std::string(l.substr(0, fin)) + "\nOUT 100.00\nEND(01)\n");
    if (!leido.programa || leido.programa->instrucciones.empty()) continue;
    simbolos.push_back(
        {leido.programa->instrucciones[0].bit, std::string(nombre), static_cast<int>(i) + 1});
  }
  return simbolos;
}

Escalera TrazarEscalera(const Programa& programa, std::string_view texto) {
  Escalera e = Trazador(programa).Trazar();
  const std::vector<std::string_view> lineas = Lineas(texto);
  const auto linea = [&lineas](int n) {
    return n >= 1 && static_cast<std::size_t>(n) <= lineas.size()
               ? SinBlancos(lineas[static_cast<std::size_t>(n) - 1])
               : std::string_view{};
  };
  const auto es_comentario = [](std::string_view l) {
    return !l.empty() && l.front() == ';' && l.substr(0, kMarcaSimbolo.size()) != kMarcaSimbolo;
  };
  for (Red& red : e.redes) {
    if (red.lineas.empty()) continue;
    int arriba = red.primera_linea;
    while (es_comentario(linea(arriba - 1))) --arriba;
    std::string en_la_red;
    for (int n = arriba; n <= red.ultima_linea; ++n) {
      const std::string_view l = linea(n);
      const std::size_t punto_y_coma = l.find(';');
      if (punto_y_coma == std::string_view::npos ||
          !(n < red.primera_linea || es_comentario(l) || punto_y_coma > 0)) {
        continue;
      }
      if (l.substr(punto_y_coma, kMarcaSimbolo.size()) == kMarcaSimbolo) continue;
      const std::string_view c = SinBlancos(l.substr(punto_y_coma + 1));
      if (c.empty()) continue;
      if (n < red.primera_linea) {
        red.comentarios.emplace_back(c);
      } else {
        en_la_red += (en_la_red.empty() ? "" : " · ") + std::string(c);
      }
    }
    if (!en_la_red.empty()) red.comentarios.push_back(std::move(en_la_red));
  }
  // The last name given to a bit wins, as a later line corrects an earlier.
  std::map<std::tuple<bool, Area, int, int>, std::string> nombres;
  for (Simbolo& s : LeerSimbolos(texto)) nombres[ClaveBit(s.bit)] = std::move(s.nombre);
  if (nombres.empty()) return e;
  for (Elemento& el : e.elementos) {
    const bool contador = EsTemporizadorOContador(el.ins.codigo);
    if (!LeeBit(el.ins.codigo) && !EscribeBit(el.ins.codigo) && !contador) continue;
    // A timer's or counter's box: the name of its completion flag.
    const auto n = nombres.find(
        ClaveBit(contador ? OperandoBit{false, Area::kTC, el.ins.numero, 0} : el.ins.bit));
    if (n != nombres.end()) el.nombre = n->second;
  }
  return e;
}

void CalcularFlujo(const Escalera& escalera, const Memoria& memoria, Flujo& flujo) {
  Evaluador(escalera, memoria, flujo).Evaluar();
}

std::string TextoRed(const Escalera& escalera, std::size_t r) {
  const Red& red = escalera.redes.at(r);
  const int paso = kAnchoCelda + 1;
  std::vector<std::string> filas(
      static_cast<std::size_t>(red.filas),
      std::string(static_cast<std::size_t>(red.columnas * paso + 1), ' '));
  std::vector<std::vector<Union>> uniones(
      static_cast<std::size_t>(red.filas),
      std::vector<Union>(static_cast<std::size_t>(red.columnas + 1)));
  const auto u = [&](int f, int c) -> Union& {
    return uniones[static_cast<std::size_t>(f)][static_cast<std::size_t>(c)];
  };
  const auto poner = [&](int f, std::size_t desde, const std::string& t) {
    std::string& fila = filas[static_cast<std::size_t>(f)];
    if (fila.size() < desde + t.size()) fila.resize(desde + t.size(), ' ');
    fila.replace(desde, t.size(), t);
  };
  for (std::size_t i = red.primer_cable; i < red.fin_cables; ++i) {
    const Cable& c = escalera.cables[i];
    if (c.fila0 == c.fila1) {
      const int a = std::min(c.columna0, c.columna1), b = std::max(c.columna0, c.columna1);
      u(c.fila0, a).derecha = true;
      u(c.fila0, b).izquierda = true;
      for (int x = a; x < b; ++x) {
        if (x > a) u(c.fila0, x).izquierda = u(c.fila0, x).derecha = true;
        poner(c.fila0, static_cast<std::size_t>(x * paso + 1),
              std::string(static_cast<std::size_t>(kAnchoCelda), '-'));
      }
    } else {
      const int a = std::min(c.fila0, c.fila1), b = std::max(c.fila0, c.fila1);
      for (int f = a; f <= b; ++f) {
        if (f > a) u(f, c.columna0).arriba = true;
        if (f < b) u(f, c.columna0).abajo = true;
      }
    }
  }
  for (std::size_t i = red.primer_elemento; i < red.fin_elementos; ++i) {
    const Elemento& el = escalera.elementos[i];
    const auto desde = static_cast<std::size_t>(el.columna * paso + 1);
    std::string t = TextoElemento(el);
    if (el.figura == Figura::kMarca) {
      poner(el.fila, desde, t);
      continue;
    }
    t = "-" + t;
    const bool contacto =
        el.figura == Figura::kContactoAbierto || el.figura == Figura::kContactoCerrado;
    if (contacto && t.size() < static_cast<std::size_t>(kAnchoCelda)) {
      t.resize(static_cast<std::size_t>(kAnchoCelda), '-');
    }
    poner(el.fila, desde, t);
    u(el.fila, el.columna).derecha = true;
    if (el.figura != Figura::kCaja) u(el.fila, el.columna + 1).izquierda = true;
    for (int f = 1; f < el.alto; ++f) {
      const bool entrada =
          std::find(el.entradas.begin(), el.entradas.end(), f) != el.entradas.end();
      poner(el.fila + f, desde, entrada ? "-[" : " [");
      if (entrada) u(el.fila + f, el.columna).derecha = true;
    }
  }
  std::string texto;
  for (int f = 0; f < red.filas; ++f) {
    std::string& fila = filas[static_cast<std::size_t>(f)];
    for (int c = 1; c < red.columnas; ++c) {
      const Union& x = u(f, c);
      const bool v = x.arriba || x.abajo, h = x.izquierda || x.derecha;
      const auto k = static_cast<std::size_t>(c * paso);
      if (k < fila.size() && (v || h)) fila[k] = v && h ? '+' : v ? '|' : '-';
    }
    fila[0] = '|';
    for (const Red::Corte& corte : red.cortes) {
      if (corte.llegada == f) fila[0] = '>';  // goes on from the band above
      if (corte.fila == f) poner(f, static_cast<std::size_t>((red.columnas - 1) * paso + 1), "->");
    }
    while (!fila.empty() && fila.back() == ' ') fila.pop_back();
    texto += fila + "\n";
  }
  return texto;
}

std::vector<PalabraUsada> PalabrasUsadas(const Programa& programa) {
  std::set<PalabraUsada> palabras;
  const auto anotar = [&palabras](Area area, int palabra) {
    if (area == Area::kIR && palabra > 252) return;  // the flags
    palabras.insert({area, palabra});
  };
  for (const Instruccion& ins : programa.instrucciones) {
    if ((LeeBit(ins.codigo) || EscribeBit(ins.codigo)) && !ins.bit.tr) {
      anotar(ins.bit.area, ins.bit.palabra);
    }
    if (EsTemporizadorOContador(ins.codigo)) anotar(Area::kTC, ins.numero);
    PalabrasDeOperandos(ins, anotar);
  }
  return {palabras.begin(), palabras.end()};
}

std::string TextoBit(const OperandoBit& b) {
  if (b.tr) return "TR " + std::to_string(b.palabra);
  switch (b.area) {
    case Area::kIR:
      return Cifras(b.palabra, 3) + "." + Cifras(b.bit, 2);
    case Area::kHR:
      return "HR " + Cifras(b.palabra, 2) + "." + Cifras(b.bit, 2);
    case Area::kLR:
      return "LR " + Cifras(b.palabra, 2) + "." + Cifras(b.bit, 2);
    case Area::kAR:
      return "AR " + Cifras(b.palabra, 2) + "." + Cifras(b.bit, 2);
    case Area::kTC:
      return "TIM " + Cifras(b.palabra, 3);
    case Area::kDM:
      break;  // DM has no bits
  }
  return "";
}

std::string TextoPalabra(const OperandoPalabra& w) {
  if (w.constante) {
    char texto[8];
    std::snprintf(texto, sizeof texto, "#%04X", w.valor);
    return texto;
  }
  switch (w.area) {
    case Area::kIR:
      return Cifras(w.palabra, 3);
    case Area::kHR:
      return "HR " + Cifras(w.palabra, 2);
    case Area::kLR:
      return "LR " + Cifras(w.palabra, 2);
    case Area::kAR:
      return "AR " + Cifras(w.palabra, 2);
    case Area::kTC:
      return "TIM " + Cifras(w.palabra, 3);
    case Area::kDM:
      return "DM " + Cifras(w.palabra, 4);
  }
  return "";
}

}  // namespace plc
