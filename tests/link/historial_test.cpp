// The signal record: the changes it keeps and their times, its bound, the
// incremental copies the diagram takes, and the VCD and CSV it writes,
// read back by a small VCD reader of this file's own.
#include "link/historial.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "sim/maqueta.h"

namespace {

using enlace::Cambio;
using enlace::HistorialSenales;
using enlace::Traza;
using enlace::ValoresSenales;

// ---- A minimal VCD reader, independent of the writer ----

struct VariableVCD {
  std::string tipo;
  int bits = 0;
  std::string nombre;  // under the outer module: "A", "bits.A[3]"
};

struct LecturaVCD {
  std::string fecha, version, escala;
  std::map<std::string, VariableVCD> variables;  // by identifier
  // By name: every (time, value) in file order, the starting values first.
  std::map<std::string, std::vector<std::pair<long long, long long>>> historia;
  std::vector<long long> tiempos;  // every "#" in order
  std::string fallo;               // what was wrong with the file

  // The value of `nombre` at time `t`: the last one given at or before it.
  long long ValorEn(const std::string& nombre, long long t) const {
    long long v = -1;
    for (const auto& [tiempo, valor] : historia.at(nombre)) {
      if (tiempo > t) break;
      v = valor;
    }
    return v;
  }
};

LecturaVCD LeerVCD(const std::string& texto) {
  LecturaVCD r;
  std::istringstream entrada(texto);
  std::vector<std::string> palabras;
  for (std::string p; entrada >> p;) palabras.push_back(p);
  std::size_t i = 0;
  auto hastaEnd = [&] {
    std::vector<std::string> partes;
    while (i < palabras.size() && palabras[i] != "$end") partes.push_back(palabras[i++]);
    if (i == palabras.size()) r.fallo = "falta $end";
    ++i;
    return partes;
  };
  auto unir = [](const std::vector<std::string>& partes) {
    std::string s;
    for (const std::string& p : partes) s += (s.empty() ? "" : " ") + p;
    return s;
  };
  bool definiciones = true;
  std::vector<std::string> modulos;
  long long ahora = -1;
  auto anotar = [&](const std::string& id, long long valor) {
    if (!r.variables.count(id)) {
      r.fallo = "identificador desconocido " + id;
      return;
    }
    if (ahora < 0) r.fallo = "valor antes del primer #";
    r.historia[r.variables[id].nombre].emplace_back(ahora, valor);
  };
  while (i < palabras.size() && r.fallo.empty()) {
    const std::string p = palabras[i++];
    if (definiciones) {
      if (p == "$date") {
        r.fecha = unir(hastaEnd());
      } else if (p == "$version") {
        r.version = unir(hastaEnd());
      } else if (p == "$timescale") {
        r.escala = unir(hastaEnd());
      } else if (p == "$comment") {
        hastaEnd();
      } else if (p == "$scope") {
        const std::vector<std::string> partes = hastaEnd();
        if (partes.size() != 2) r.fallo = "$scope sin tipo y nombre";
        modulos.push_back(partes.empty() ? "" : partes.back());
      } else if (p == "$upscope") {
        hastaEnd();
        if (modulos.empty()) r.fallo = "$upscope de más";
        if (!modulos.empty()) modulos.pop_back();
      } else if (p == "$var") {
        // type, size, identifier, reference and maybe a bit index
        const std::vector<std::string> partes = hastaEnd();
        if (partes.size() != 4 && partes.size() != 5) {
          r.fallo = "$var de " + std::to_string(partes.size()) + " partes";
          break;
        }
        if (modulos.empty()) r.fallo = "$var fuera de todo módulo";
        std::string nombre;
        for (std::size_t m = 1; m < modulos.size(); ++m) nombre += modulos[m] + ".";
        nombre += partes[3] + (partes.size() == 5 ? partes[4] : "");
        if (!r.variables.emplace(partes[2], VariableVCD{partes[0], std::stoi(partes[1]), nombre})
                 .second) {
          r.fallo = "identificador repetido " + partes[2];
        }
      } else if (p == "$enddefinitions") {
        hastaEnd();
        definiciones = false;
        if (!modulos.empty()) r.fallo = "módulo sin cerrar";
      } else {
        r.fallo = "palabra inesperada en la cabecera: " + p;
      }
      continue;
    }
    if (p == "$dumpvars" || p == "$end") continue;
    if (p[0] == '#') {
      const long long t = std::stoll(p.substr(1));
      if (t < ahora) r.fallo = "el tiempo retrocede en " + p;
      ahora = t;
      r.tiempos.push_back(t);
    } else if (p[0] == 'b' || p[0] == 'r') {
      if (i == palabras.size()) break;
      const long long valor =
          p[0] == 'b' ? std::stoll(p.substr(1), nullptr, 2) : std::llround(std::stod(p.substr(1)));
      if (p[0] == 'r' && std::stod(p.substr(1)) != static_cast<double>(valor)) {
        r.fallo = "número no entero " + p;
      }
      anotar(palabras[i++], valor);
    } else if (p[0] == '0' || p[0] == '1') {
      anotar(p.substr(1), p[0] - '0');
    } else {
      r.fallo = "valor ilegible: " + p;
    }
  }
  if (definiciones && r.fallo.empty()) r.fallo = "falta $enddefinitions";
  return r;
}

std::string Leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void Escribir(const std::string& ruta, const std::string& texto) {
  std::ofstream(ruta, std::ios::binary) << texto;
}

// A folder of its own for the files of one test, removed afterwards.
class Carpeta {
 public:
  Carpeta() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "historial-XXXXXX").string();
    ruta_ = ::mkdtemp(plantilla.data());
  }
  ~Carpeta() { std::filesystem::remove_all(ruta_); }
  std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }

 private:
  std::string ruta_;
};

// A run of the demo: one simulation step and the detector step a cycle,
// 40 ms apart; the values of every cycle are kept beside the record.
struct Corrida {
  explicit Corrida(int ciclos, std::size_t capacidad = HistorialSenales::kCapacidadPorDefecto)
      : historial(capacidad) {
    for (int k = 0; k < ciclos; ++k) {
      sim::TimerDemoTimer(e);
      sim::ActualizarDetectores(e);
      e.DetectoresPublicados = e.Detectores;
      historial.Anotar(static_cast<std::uint64_t>(k), 40LL * k, e, Panel(k));
      valores.push_back(enlace::ValoresDe(e, Panel(k)));
    }
  }
  // The panel's controls along a run: control j changes every j + 2
  // cycles, so each has its own edges.
  static std::uint16_t Panel(int ciclo) {
    std::uint16_t bits = 0;
    for (int j = 0; j < enlace::kMandosRegistro; ++j) {
      if ((ciclo / (j + 2)) % 2 == 1) bits |= static_cast<std::uint16_t>(1u << j);
    }
    return bits;
  }
  sim::EstadoMaqueta e;
  HistorialSenales historial;
  std::vector<ValoresSenales> valores;  // by cycle
};

std::vector<std::string> Nombres() {
  std::vector<std::string> n;
  for (const auto& d : enlace::SenalesHistorial()) n.push_back(d.nombre);
  return n;
}

// The names as a VCD reader gives them: the panel's in the module "panel".
std::vector<std::string> NombresVCD() {
  std::vector<std::string> n = Nombres();
  for (int s = enlace::kPanel0; s < enlace::kNumSenales; ++s) n[s] = "panel." + n[s];
  return n;
}

int BitsDe(int senal) {
  return enlace::SenalesHistorial()[senal].bits;
}

// The variables of a VCD: one per signal and one per bit of each number.
std::size_t Variables() {
  std::size_t n = 0;
  for (int s = 0; s < enlace::kNumSenales; ++s) n += 1 + (enlace::EsBit(s) ? 0 : BitsDe(s));
  return n;
}

// A bit of a number as the VCD names it: "bits.A[3]".
std::string NombreBit(int senal, int bit) {
  return std::string("bits.") + enlace::SenalesHistorial()[senal].nombre + "[" +
         std::to_string(bit) + "]";
}

// The path of a program found on PATH; empty when it is not there.
std::string Programa(const std::string& nombre) {
  const char* camino = std::getenv("PATH");
  std::stringstream carpetas(camino != nullptr ? camino : "");
  for (std::string carpeta; std::getline(carpetas, carpeta, ':');) {
    const std::string ruta = (carpeta.empty() ? "." : carpeta) + "/" + nombre;
    if (::access(ruta.c_str(), X_OK) == 0) return ruta;
  }
  return {};
}

// What sigrok-cli makes of a VCD: its channels and one row of levels a
// sample, as its CSV output gives them.
struct LecturaSigrok {
  int estado = -1;
  std::string error;  // what it wrote on standard error
  std::vector<std::string> canales;
  std::vector<std::vector<int>> muestras;
};

LecturaSigrok LeerConSigrok(const std::string& sigrok, const std::string& vcd,
                            const std::string& errores) {
  LecturaSigrok r;
  // The paths are the test's own, made by mkdtemp: no quote in them.
  const std::string orden = "'" + sigrok + "' -I vcd -i '" + vcd +
                            "' -O csv:label=channel:header=false 2>'" + errores + "'";
  FILE* tubo = ::popen(orden.c_str(), "r");
  if (tubo == nullptr) return r;
  std::string texto;
  char trozo[65536];
  for (std::size_t n; (n = std::fread(trozo, 1, sizeof trozo, tubo)) > 0;) texto.append(trozo, n);
  const int estado = ::pclose(tubo);
  r.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  r.error = Leer(errores);
  std::istringstream lineas(texto);
  for (std::string linea; std::getline(lineas, linea);) {
    if (linea.empty() || linea[0] == ';' || linea.rfind("META", 0) == 0) continue;
    if (r.canales.empty()) {
      std::stringstream partes(linea);
      for (std::string canal; std::getline(partes, canal, ',');) r.canales.push_back(canal);
      continue;
    }
    // "0,1,1,...": a level, then a comma before each next one.
    std::vector<int> muestra;
    muestra.reserve(r.canales.size());
    for (std::size_t i = 0; i < linea.size(); i += 2) {
      muestra.push_back(linea[i] == '1' ? 1 : linea[i] == '0' ? 0 : -1);
      if (i + 1 < linea.size() && linea[i + 1] != ',') muestra.push_back(-1);
    }
    r.muestras.push_back(std::move(muestra));
  }
  return r;
}

// ---- The record ----

TEST(Historial, SoloLosCambiosConSuCicloYSuTiempo) {
  HistorialSenales historial;
  EXPECT_FALSE(historial.Copia().empezada);
  sim::EstadoMaqueta e;  // S1, S3, S4 and S6 on, all at 0
  e.DetectoresPublicados = e.Detectores;
  historial.Anotar(0, 0, e);
  e.DetectoresPublicados = e.Detectores;
  historial.Anotar(1, 40, e);
  e.Salidas[0] = true;
  e.Salidas[1] = false;
  e.DetectoresPublicados = e.Detectores;
  historial.Anotar(2, 80, e);
  e.Posiciones[sim::A] = 80;
  e.DetectoresPublicados = e.Detectores;
  historial.Anotar(3, 120, e);
  e.Posiciones[sim::A] = 160;
  e.Detectores[0] = true;
  e.DetectoresPublicados = e.Detectores;
  historial.Anotar(4, 160, e);
  e.ManoEn[7] = true;
  e.PiezaEnMano = true;
  e.DetectoresPublicados = e.Detectores;
  historial.Anotar(5, 200, e);
  e.DetectoresPublicados = e.Detectores;
  historial.Anotar(6, 240, e);

  const Traza t = historial.Copia();
  ASSERT_TRUE(t.empezada);
  EXPECT_EQ(t.inicial, (ValoresSenales{0, 1, 0, 1, 1, 0, 1, 0, 0, 0,  // S0..S9
                                       0, 0, 0, 0, 0, 0, 0, 0,        // D0..D7
                                       0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.cicloInicial, 0u);
  EXPECT_EQ(t.msInicial, 0);
  struct Esperado {
    std::uint64_t ciclo;
    std::int64_t ms;
    int senal;
    std::int32_t valor;
  };
  const std::vector<Esperado> esperados = {
      {2, 80, enlace::kS0, 1},           {2, 80, enlace::kS0 + 1, 0},
      {3, 120, enlace::kPosicionA, 80},  {4, 160, enlace::kD0, 1},
      {4, 160, enlace::kPosicionA, 160}, {5, 200, enlace::kPiezaEnMano, 1},
      {5, 200, enlace::kManoEn, 7},
  };
  ASSERT_EQ(t.cambios.size(), esperados.size());
  for (std::size_t i = 0; i < esperados.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.cambios[i].ciclo, esperados[i].ciclo);
    EXPECT_EQ(t.cambios[i].ms, esperados[i].ms);
    EXPECT_EQ(t.cambios[i].senal, esperados[i].senal);
    EXPECT_EQ(t.cambios[i].valor, esperados[i].valor);
  }
  EXPECT_EQ(t.cicloFinal, 6u);
  EXPECT_EQ(t.msFinal, 240);
  EXPECT_EQ(t.descartados, 0u);
  EXPECT_EQ(t.ValoresEn(119)[enlace::kPosicionA], 0);
  EXPECT_EQ(t.ValoresEn(120)[enlace::kPosicionA], 80);
  EXPECT_EQ(t.ValoresFinales(), enlace::ValoresDe(e));
}

TEST(Historial, LaCorridaDeLaDemoSeReconstruyeEnCadaCiclo) {
  const Corrida c(1500);
  const Traza t = c.historial.Copia();
  std::size_t diferencias = 0;
  for (std::size_t k = 1; k < c.valores.size(); ++k) {
    for (int s = 0; s < enlace::kNumSenales; ++s)
      diferencias += c.valores[k][s] != c.valores[k - 1][s];
  }
  EXPECT_EQ(t.cambios.size(), diferencias);
  for (std::size_t k = 0; k < c.valores.size(); ++k) {
    ASSERT_EQ(t.ValoresEn(40LL * static_cast<long long>(k)), c.valores[k]) << "ciclo " << k;
  }
  // The demo moves every actuator, works the hand and the feeder.
  std::map<int, int> porSenal;
  for (const Cambio& cambio : t.cambios) ++porSenal[cambio.senal];
  for (int s : std::initializer_list<int>{enlace::kPosicionA, enlace::kPosicionA + 1,
                                          enlace::kPosicionA + 2, enlace::kPosicionA + 3,
                                          enlace::kS0 + 8, enlace::kS0 + 9, enlace::kPiezaEnMano,
                                          enlace::kManoEn, enlace::kD0, enlace::kD0 + 7}) {
    EXPECT_GT(porSenal[s], 0) << enlace::SenalesHistorial()[s].nombre;
  }
}

TEST(Historial, LlenoOlvidaLoMasViejoSinPerderElEstado) {
  const Corrida completa(600);
  const Corrida acotada(600, 50);
  const Traza t = acotada.historial.Copia();
  const Traza todo = completa.historial.Copia();
  ASSERT_GT(todo.cambios.size(), 50u);
  EXPECT_EQ(t.cambios.size(), 50u);
  EXPECT_EQ(t.descartados, todo.cambios.size() - 50);
  // It starts where the newest change it dropped left the rig.
  const Cambio& ultimoOlvidado = todo.cambios[todo.cambios.size() - 51];
  EXPECT_EQ(t.msInicial, ultimoOlvidado.ms);
  EXPECT_EQ(t.cicloInicial, ultimoOlvidado.ciclo);
  // Up to that change and no further: the changes kept may share its time.
  ValoresSenales hastaElOlvidado = todo.inicial;
  for (std::size_t i = 0; i + 50 < todo.cambios.size(); ++i) {
    hastaElOlvidado[todo.cambios[i].senal] = todo.cambios[i].valor;
  }
  EXPECT_EQ(t.inicial, hastaElOlvidado);
  for (long long ms = t.msInicial; ms <= t.msFinal; ms += 40) {
    ASSERT_EQ(t.ValoresEn(ms), todo.ValoresEn(ms)) << ms;
  }
}

// The diagram takes copies again and again; each must equal a fresh copy,
// across drops and after the record is emptied.
TEST(Historial, LasCopiasSeguidasIgualanAUnaCopiaNueva) {
  HistorialSenales historial(64);
  sim::EstadoMaqueta e;
  Traza seguida;
  auto comprobar = [&](const char* momento) {
    SCOPED_TRACE(momento);
    historial.Copiar(seguida);
    const Traza nueva = historial.Copia();
    EXPECT_EQ(seguida.empezada, nueva.empezada);
    EXPECT_EQ(seguida.inicial, nueva.inicial);
    EXPECT_EQ(seguida.cicloInicial, nueva.cicloInicial);
    EXPECT_EQ(seguida.msInicial, nueva.msInicial);
    EXPECT_EQ(seguida.cicloFinal, nueva.cicloFinal);
    EXPECT_EQ(seguida.msFinal, nueva.msFinal);
    EXPECT_EQ(seguida.descartados, nueva.descartados);
    ASSERT_EQ(seguida.cambios.size(), nueva.cambios.size());
    for (std::size_t i = 0; i < nueva.cambios.size(); ++i) {
      EXPECT_EQ(seguida.cambios[i].ciclo, nueva.cambios[i].ciclo);
      EXPECT_EQ(seguida.cambios[i].senal, nueva.cambios[i].senal);
      EXPECT_EQ(seguida.cambios[i].valor, nueva.cambios[i].valor);
    }
  };
  comprobar("antes del primer ciclo");
  std::uint64_t ciclo = 0;
  auto ciclos = [&](int n) {
    for (int i = 0; i < n; ++i, ++ciclo) {
      sim::TimerDemoTimer(e);
      sim::ActualizarDetectores(e);
      e.DetectoresPublicados = e.Detectores;
      historial.Anotar(ciclo, static_cast<std::int64_t>(ciclo) * 40, e);
    }
  };
  ciclos(5);
  comprobar("pocos cambios");
  ciclos(20);
  comprobar("más cambios");
  ciclos(400);
  comprobar("tras olvidar los más viejos");
  ciclos(1);
  comprobar("un ciclo más");
  historial.Vaciar();
  comprobar("recién vaciado");
  EXPECT_TRUE(seguida.cambios.empty());
  EXPECT_EQ(seguida.inicial, enlace::ValoresDe(e));
  EXPECT_EQ(seguida.msInicial, static_cast<std::int64_t>(ciclo - 1) * 40);
  ciclos(30);
  comprobar("tras vaciar");
}

// One thread notes cycles while another copies: every copy is a state the
// rig really went through, and ends no earlier than its last change.
TEST(Historial, UnHiloAnotaMientrasOtroCopia) {
  HistorialSenales historial(256);
  std::atomic<bool> fin{false};
  std::thread anotador([&] {
    sim::EstadoMaqueta e;
    for (std::uint64_t k = 0; k < 20000; ++k) {
      // Every cycle A moves one pixel and S0 follows its parity.
      e.Posiciones[sim::A] = static_cast<std::int32_t>(k % 161);
      e.Salidas[0] = e.Posiciones[sim::A] % 2;
      e.DetectoresPublicados = e.Detectores;
      historial.Anotar(k, static_cast<std::int64_t>(k), e);
    }
    fin = true;
  });
  Traza t;
  int copias = 0;
  while (!fin || copias == 0) {
    historial.Copiar(t);
    ++copias;
    if (!t.empezada) continue;
    const ValoresSenales v = t.ValoresFinales();
    ASSERT_EQ(v[enlace::kS0], v[enlace::kPosicionA] % 2);
    ASSERT_EQ(v[enlace::kPosicionA], static_cast<std::int32_t>(t.cicloFinal % 161));
    if (!t.cambios.empty()) {
      ASSERT_LE(t.cambios.back().ms, t.msFinal);
    }
  }
  anotador.join();
  historial.Copiar(t);
  EXPECT_EQ(t.cicloFinal, 19999u);
}

// ---- Exports ----

TEST(ExportarVCD, GTKWaveLeeCadaSenalEnCadaMomento) {
  const Corrida c(800);
  const Traza t = c.historial.Copia();
  std::ostringstream salida;
  enlace::EscribirVCD(salida, t, "2024-05-17 10:42:03");
  const LecturaVCD vcd = LeerVCD(salida.str());
  ASSERT_EQ(vcd.fallo, "");
  EXPECT_EQ(vcd.fecha, "2024-05-17 10:42:03");
  EXPECT_EQ(vcd.version.rfind("maqueta", 0), 0u);
  EXPECT_EQ(vcd.escala, "1 ms");

  // One variable per signal, under its name: flags are 1-bit wires,
  // numbers reals, and each bit of a number a 1-bit wire of the module
  // "bits".
  std::map<std::string, VariableVCD> porNombre;
  for (const auto& [id, v] : vcd.variables) {
    EXPECT_EQ(id.size(), 1u);
    EXPECT_TRUE(porNombre.emplace(v.nombre, v).second) << "repetida " << v.nombre;
  }
  auto comprobar = [&](const std::string& nombre, const char* tipo, int bits) {
    const auto v = porNombre.find(nombre);
    ASSERT_NE(v, porNombre.end()) << "falta " << nombre;
    EXPECT_EQ(v->second.tipo, tipo) << nombre;
    EXPECT_EQ(v->second.bits, bits) << nombre;
  };
  std::size_t esperadas = 0;
  for (int s = 0; s < enlace::kNumSenales; ++s) {
    const std::string nombre = NombresVCD()[s];
    ++esperadas;
    if (enlace::EsBit(s)) {
      comprobar(nombre, "wire", 1);
      continue;
    }
    comprobar(nombre, "real", 64);
    for (int b = 0; b < BitsDe(s); ++b, ++esperadas) comprobar(NombreBit(s, b), "wire", 1);
  }
  EXPECT_EQ(porNombre.size(), esperadas);

  // Every signal's value at every cycle is the rig's, as a number and bit
  // by bit.
  const std::vector<std::string> nombres = NombresVCD();
  for (std::size_t k = 0; k < c.valores.size(); ++k) {
    const long long ms = 40LL * static_cast<long long>(k);
    for (int s = 0; s < enlace::kNumSenales; ++s) {
      ASSERT_EQ(vcd.ValorEn(nombres[s], ms), c.valores[k][s]) << nombres[s] << " en " << ms;
      if (enlace::EsBit(s)) continue;
      long long numero = 0;
      for (int b = 0; b < BitsDe(s); ++b) numero |= vcd.ValorEn(NombreBit(s, b), ms) << b;
      ASSERT_EQ(numero, c.valores[k][s]) << nombres[s] << " bit a bit en " << ms;
    }
  }
  EXPECT_EQ(vcd.tiempos.front(), 0);
  EXPECT_EQ(vcd.tiempos.back(), 40LL * 799);
  // No vector value ("b1010 x"): libsigrok 0.5.2 stops reading at the first.
  EXPECT_EQ(salida.str().find("\nb"), std::string::npos);
}

// sigrok-cli, as Debian packages it, reads the export and the whole run's
// record with every flag and every bit of the numbers at every millisecond.
TEST(ExportarVCD, SigrokLeeCadaFlancoDeCadaSenal) {
  const std::string sigrok = Programa("sigrok-cli");
  if (sigrok.empty()) {
    GTEST_SKIP() << "sigrok-cli no está instalado (scripts/setup.sh lo instala)";
  }
  Carpeta carpeta;
  // A bounded record that has dropped its oldest changes, so that it
  // starts after 0 ms; and the record of a whole run from 0 ms.
  const Corrida acotada(800, 300);
  const Traza exportada = acotada.historial.Copia();
  ASSERT_GT(exportada.msInicial, 0);
  enlace::GuardarVCD(carpeta / "exportada.vcd", exportada);
  Corrida entera(0);
  {
    enlace::EscritorVCD escritor(carpeta / "registro.vcd");
    sim::EstadoMaqueta e;
    for (int k = 0; k < 800; ++k) {
      sim::TimerDemoTimer(e);
      sim::ActualizarDetectores(e);
      e.DetectoresPublicados = e.Detectores;
      escritor.Anotar(static_cast<std::uint64_t>(k), 40LL * k, e, Corrida::Panel(k));
      entera.historial.Anotar(static_cast<std::uint64_t>(k), 40LL * k, e, Corrida::Panel(k));
    }
  }
  const struct {
    const char* fichero;
    Traza traza;
  } casos[] = {{"exportada.vcd", exportada}, {"registro.vcd", entera.historial.Copia()}};

  // The rig's flags, the bits of the numbers, then the panel's controls:
  // the channels sigrok had before the panel keep their places.
  std::vector<int> orden;
  for (int s = 0; s < enlace::kPanel0; ++s) {
    if (enlace::EsBit(s)) orden.push_back(s);
  }
  std::vector<std::string> canales;
  for (int s : orden) canales.push_back(enlace::SenalesHistorial()[s].nombre);
  for (int s = 0; s < enlace::kNumSenales; ++s) {
    for (int b = 0; !enlace::EsBit(s) && b < BitsDe(s); ++b) {
      canales.push_back(enlace::SenalesHistorial()[s].nombre + ("[" + std::to_string(b) + "]"));
    }
  }
  for (int s = enlace::kPanel0; s < enlace::kNumSenales; ++s) {
    canales.push_back(enlace::SenalesHistorial()[s].nombre);
  }
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.fichero);
    const Traza& t = caso.traza;
    const LecturaSigrok leido = LeerConSigrok(sigrok, carpeta / caso.fichero, carpeta / "error");
    ASSERT_EQ(leido.estado, 0) << leido.error;
    ASSERT_EQ(leido.canales, canales) << leido.error;
    // One sample a millisecond, from the first time to the last.
    ASSERT_EQ(static_cast<long long>(leido.muestras.size()), t.msFinal - t.msInicial)
        << leido.error;
    // Walk the record along the samples: at every millisecond every
    // channel is the record's, so every edge is where the record has it.
    ValoresSenales v = t.inicial;
    std::size_t siguiente = 0;
    std::vector<int> porCanal(canales.size());
    for (std::size_t k = 0; k < leido.muestras.size(); ++k) {
      const long long ms = t.msInicial + static_cast<long long>(k);
      for (; siguiente < t.cambios.size() && t.cambios[siguiente].ms <= ms; ++siguiente) {
        v[t.cambios[siguiente].senal] = t.cambios[siguiente].valor;
      }
      const std::vector<int>& muestra = leido.muestras[k];
      std::vector<int> esperada;
      for (int s : orden) esperada.push_back(v[s]);
      for (int s = 0; s < enlace::kNumSenales; ++s) {
        for (int b = 0; !enlace::EsBit(s) && b < BitsDe(s); ++b) {
          esperada.push_back((v[s] >> b) & 1);
        }
      }
      for (int s = enlace::kPanel0; s < enlace::kNumSenales; ++s) esperada.push_back(v[s]);
      ASSERT_EQ(muestra, esperada) << "en " << ms << " ms";
      if (k > 0) {
        for (std::size_t canal = 0; canal < muestra.size(); ++canal) {
          porCanal[canal] += muestra[canal] != leido.muestras[k - 1][canal];
        }
      }
    }
    std::map<std::string, int> flancos;
    for (std::size_t canal = 0; canal < canales.size(); ++canal) {
      flancos[canales[canal]] = porCanal[canal];
    }
    // The demo works the hand, the feeder and all four actuators.
    for (const char* canal : {"S8", "S9", "D0", "D7", "PiezaEnMano", "Panel0", "Panel15"}) {
      EXPECT_GT(flancos[canal], 0) << canal;
    }
    for (int s = 0; s < enlace::kNumSenales; ++s) {
      int n = 0;
      for (int b = 0; !enlace::EsBit(s) && b < BitsDe(s); ++b) {
        n += flancos[enlace::SenalesHistorial()[s].nombre + ("[" + std::to_string(b) + "]")];
      }
      EXPECT_TRUE(enlace::EsBit(s) || n > 0) << enlace::SenalesHistorial()[s].nombre;
    }
  }
}

// The panel's signals came after the others: every column of the CSV and
// every variable of the VCD that was there before keeps its place and its
// identifier, so a teacher's spreadsheet or a saved GTKWave view still fits.
TEST(ExportarVCD, LosMandosDelPanelVanDetrasYNadaCambiaDeSitio) {
  Corrida c(60);
  std::ostringstream csv;
  enlace::EscribirCSV(csv, c.historial.Copia());
  std::string cabecera =
      "ciclo,ms,S0,S1,S2,S3,S4,S5,S6,S7,S8,S9,D0,D1,D2,D3,D4,D5,D6,D7,"
      "PiezaEnMano,ManoEn,A,B,C,D";
  for (int k = 0; k < 16; ++k) cabecera += ",Panel" + std::to_string(k);
  EXPECT_EQ(csv.str().substr(0, csv.str().find('\n')), cabecera);

  std::ostringstream vcd;
  enlace::EscribirVCD(vcd, c.historial.Copia(), "hoy");
  const std::string texto = vcd.str();
  // As before the panel: S0 is '!', D the 24th, the bits of ManoEn from '9'.
  for (const char* linea :
       {"$var wire 1 ! S0 $end", "$var real 64 8 D $end", "$var wire 1 9 ManoEn [0] $end",
        "$var wire 1 Y D [6] $end", "$var wire 1 Z Panel0 $end", "$var wire 1 i Panel15 $end"}) {
    EXPECT_NE(texto.find(linea), std::string::npos) << linea;
  }
  EXPECT_LT(texto.find("$scope module bits"), texto.find("$scope module panel"));
  const LecturaVCD leido = LeerVCD(texto);
  ASSERT_EQ(leido.fallo, "");
  EXPECT_EQ(leido.ValorEn("panel.Panel0", 40 * 2), 1) << "control 0 changes every 2 cycles";
  EXPECT_EQ(leido.ValorEn("panel.Panel0", 40 * 4), 0);
}

TEST(ExportarVCD, SinCiclosQuedaUnaCabeceraValida) {
  HistorialSenales historial;
  std::ostringstream salida;
  enlace::EscribirVCD(salida, historial.Copia(), "hoy");
  const LecturaVCD vcd = LeerVCD(salida.str());
  EXPECT_EQ(vcd.fallo, "");
  EXPECT_EQ(vcd.variables.size(), Variables());
  EXPECT_TRUE(vcd.tiempos.empty());
}

TEST(ExportarCSV, UnaFilaCompletaPorCadaMomentoConCambios) {
  const Corrida c(500);
  const Traza t = c.historial.Copia();
  std::ostringstream salida;
  enlace::EscribirCSV(salida, t);
  std::istringstream entrada(salida.str());
  std::string linea;
  ASSERT_TRUE(std::getline(entrada, linea));
  std::string cabecera = "ciclo,ms";
  for (const std::string& n : Nombres()) cabecera += "," + n;
  EXPECT_EQ(linea, cabecera);

  std::vector<long long> ciclosConCambios;
  for (const Cambio& cambio : t.cambios) {
    if (ciclosConCambios.empty() ||
        ciclosConCambios.back() != static_cast<long long>(cambio.ciclo)) {
      ciclosConCambios.push_back(static_cast<long long>(cambio.ciclo));
    }
  }
  std::vector<long long> ciclosFilas;
  while (std::getline(entrada, linea)) {
    std::vector<long long> campos;
    std::stringstream s(linea);
    for (std::string campo; std::getline(s, campo, ',');) campos.push_back(std::stoll(campo));
    ASSERT_EQ(campos.size(), 2u + enlace::kNumSenales) << linea;
    const auto ciclo = static_cast<std::size_t>(campos[0]);
    EXPECT_EQ(campos[1], 40LL * static_cast<long long>(ciclo));
    for (int s2 = 0; s2 < enlace::kNumSenales; ++s2) {
      ASSERT_EQ(campos[2 + s2], c.valores[ciclo][s2]) << linea;
    }
    ciclosFilas.push_back(campos[0]);
  }
  // The start, every cycle with changes, and the last cycle.
  std::vector<long long> esperados = {0};
  esperados.insert(esperados.end(), ciclosConCambios.begin(), ciclosConCambios.end());
  if (esperados.back() != 499) esperados.push_back(499);
  EXPECT_EQ(ciclosFilas, esperados);
}

TEST(ExportarFicheros, GuardarYFallarConElNombreDelFichero) {
  Carpeta carpeta;
  const Corrida c(100);
  const Traza t = c.historial.Copia();
  enlace::GuardarVCD(carpeta / "a.vcd", t);
  EXPECT_EQ(LeerVCD(Leer(carpeta / "a.vcd")).fallo, "");
  enlace::GuardarCSV(carpeta / "a.csv", t);
  EXPECT_EQ(Leer(carpeta / "a.csv").rfind("ciclo,ms,S0,", 0), 0u);
  const std::string imposible = carpeta / "no/existe.vcd";
  try {
    enlace::GuardarVCD(imposible, t);
    ADD_FAILURE() << "no falló";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No se pudo crear " + imposible + ": ", 0), 0u)
        << e.what();
  }
}

// An export goes in whole or not at all, and never through a link: a
// symbolic link is replaced by the file and what it pointed to is left as
// it was; a folder or a pipe is refused; a file written over keeps its
// permissions; nothing is left beside it.
TEST(ExportarFicheros, NuncaEscribeAtravesDeUnEnlace) {
  Carpeta carpeta;
  const Corrida c(100);
  const Traza t = c.historial.Copia();
  std::ostringstream csv;
  enlace::EscribirCSV(csv, t);
  const std::string victima = carpeta / "victima.txt";
  Escribir(victima, "intacto\n");
  ASSERT_EQ(::symlink(victima.c_str(), (carpeta / "enlace.csv").c_str()), 0);
  ASSERT_EQ(::symlink((carpeta / "nada.txt").c_str(), (carpeta / "roto.csv").c_str()), 0);
  Escribir(carpeta / "viejo.csv", std::string(100000, 'x'));
  ASSERT_EQ(::chmod((carpeta / "viejo.csv").c_str(), 0640), 0);
  for (const char* nombre : {"enlace.csv", "roto.csv", "viejo.csv"}) {
    SCOPED_TRACE(nombre);
    enlace::GuardarCSV(carpeta / nombre, t);
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(carpeta / nombre)));
    EXPECT_EQ(Leer(carpeta / nombre), csv.str());
  }
  EXPECT_EQ(Leer(victima), "intacto\n");
  EXPECT_FALSE(std::filesystem::exists(carpeta / "nada.txt"));
  EXPECT_EQ(std::filesystem::status(carpeta / "viejo.csv").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);

  std::filesystem::create_directory(carpeta / "carpeta.vcd");
  ASSERT_EQ(::mkfifo((carpeta / "tubo.vcd").c_str(), 0600), 0);
  for (const auto& [nombre, motivo] :
       {std::pair{"carpeta.vcd", "es una carpeta, no un fichero"},
        std::pair{"tubo.vcd", "es una tubería (FIFO), no un fichero normal"}}) {
    const std::string ruta = carpeta / nombre;
    try {
      enlace::GuardarVCD(ruta, t);
      ADD_FAILURE() << nombre << " no se rechazó";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "No se pudo crear " + ruta + ": " + motivo);
    }
  }
  std::set<std::string> nombres;
  for (const auto& entrada : std::filesystem::directory_iterator(carpeta / "")) {
    nombres.insert(entrada.path().filename().string());
  }
  EXPECT_EQ(nombres, (std::set<std::string>{"victima.txt", "enlace.csv", "roto.csv", "viejo.csv",
                                            "carpeta.vcd", "tubo.vcd"}));
}

// ---- The VCD of a whole run ----

TEST(EscritorVCD, ElFicheroCrecePorCicloYCerrarPoneElFinal) {
  Carpeta carpeta;
  const std::string ruta = carpeta / "corrida.vcd";
  Corrida referencia(0);
  {
    enlace::EscritorVCD escritor(ruta);
    // Before any cycle the file already opens.
    const LecturaVCD vacio = LeerVCD(Leer(ruta));
    EXPECT_EQ(vacio.fallo, "");
    EXPECT_EQ(vacio.variables.size(), Variables());

    sim::EstadoMaqueta e;
    for (int k = 0; k < 700; ++k) {
      sim::TimerDemoTimer(e);
      sim::ActualizarDetectores(e);
      e.DetectoresPublicados = e.Detectores;
      escritor.Anotar(static_cast<std::uint64_t>(k), 40LL * k, e);
      e.DetectoresPublicados = e.Detectores;
      referencia.historial.Anotar(static_cast<std::uint64_t>(k), 40LL * k, e);
      referencia.valores.push_back(enlace::ValoresDe(e));
      if (k == 350) {
        // Written as it goes: what is on disk now reads up to this cycle.
        const LecturaVCD parcial = LeerVCD(Leer(ruta));
        ASSERT_EQ(parcial.fallo, "");
        EXPECT_EQ(parcial.ValorEn("A", 40LL * k), e.Posiciones[sim::A]);
      }
    }
    escritor.Cerrar();
    EXPECT_TRUE(escritor.Correcto()) << escritor.Error();
    escritor.Cerrar();  // twice is harmless
  }
  const LecturaVCD vcd = LeerVCD(Leer(ruta));
  ASSERT_EQ(vcd.fallo, "");
  EXPECT_EQ(vcd.escala, "1 ms");
  EXPECT_EQ(vcd.tiempos.back(), 40LL * 699);
  const std::vector<std::string> nombres = NombresVCD();
  for (std::size_t k = 0; k < referencia.valores.size(); ++k) {
    for (int s = 0; s < enlace::kNumSenales; ++s) {
      ASSERT_EQ(vcd.ValorEn(nombres[s], 40LL * static_cast<long long>(k)),
                referencia.valores[k][s]);
    }
  }
  // The same dump as the export of the record, but for the date.
  std::ostringstream exportado;
  enlace::EscribirVCD(exportado, referencia.historial.Copia(), vcd.fecha);
  EXPECT_EQ(LeerVCD(exportado.str()).historia, vcd.historia);
}

TEST(EscritorVCD, ElDestructorCierraElFichero) {
  Carpeta carpeta;
  const std::string ruta = carpeta / "d.vcd";
  {
    enlace::EscritorVCD escritor(ruta);
    sim::EstadoMaqueta e;
    e.DetectoresPublicados = e.Detectores;
    escritor.Anotar(0, 0, e);
    e.DetectoresPublicados = e.Detectores;
    escritor.Anotar(1, 40, e);
    e.DetectoresPublicados = e.Detectores;
    escritor.Anotar(2, 80, e);
  }
  const LecturaVCD vcd = LeerVCD(Leer(ruta));
  EXPECT_EQ(vcd.fallo, "");
  EXPECT_EQ(vcd.tiempos, (std::vector<long long>{0, 80}));
}

// A clock that goes back must not make a file the viewers refuse.
TEST(EscritorVCD, ElTiempoNuncaRetrocedeEnElFichero) {
  Carpeta carpeta;
  const std::string ruta = carpeta / "r.vcd";
  HistorialSenales historial;
  {
    enlace::EscritorVCD escritor(ruta);
    sim::EstadoMaqueta e;
    for (const auto& [ciclo, ms, a] :
         {std::tuple{0, 100, 0}, {1, 140, 10}, {2, 120, 20}, {3, 160, 30}}) {
      e.Posiciones[sim::A] = a;
      e.DetectoresPublicados = e.Detectores;
      escritor.Anotar(static_cast<std::uint64_t>(ciclo), ms, e);
      e.DetectoresPublicados = e.Detectores;
      historial.Anotar(static_cast<std::uint64_t>(ciclo), ms, e);
    }
  }
  const LecturaVCD vcd = LeerVCD(Leer(ruta));
  EXPECT_EQ(vcd.fallo, "");
  EXPECT_EQ(vcd.tiempos, (std::vector<long long>{100, 140, 160}));
  EXPECT_EQ(vcd.ValorEn("A", 140), 20);
  std::ostringstream exportado;
  enlace::EscribirVCD(exportado, historial.Copia(), "hoy");
  const LecturaVCD otra = LeerVCD(exportado.str());
  EXPECT_EQ(otra.fallo, "");
  EXPECT_EQ(otra.tiempos, (std::vector<long long>{100, 140, 160}));
  EXPECT_EQ(otra.ValorEn("A", 159), 20);
}

TEST(EscritorVCD, LosFallosSeDicenConElNombreDelFichero) {
  try {
    enlace::EscritorVCD escritor("/no/existe/r.vcd");
    ADD_FAILURE() << "no falló";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No se pudo crear el registro /no/existe/r.vcd: ", 0), 0u)
        << e.what();
  }
  // A file that may not grow past 64 bytes: its writes fail as on a full
  // disk.
  Carpeta carpeta;
  const std::string ruta = carpeta / "lleno.vcd";
  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  const auto senal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limite = antes;
  limite.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  {
    enlace::EscritorVCD lleno(ruta);
    EXPECT_FALSE(lleno.Correcto());
    EXPECT_EQ(lleno.Error().rfind("No se pudo escribir el registro " + ruta + ": ", 0), 0u)
        << lleno.Error();
    sim::EstadoMaqueta e;
    e.DetectoresPublicados = e.Detectores;
    lleno.Anotar(0, 0, e);  // nothing more is tried, nothing raised
    lleno.Cerrar();
    EXPECT_FALSE(lleno.Correcto());
  }
  ::setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, senal);
  EXPECT_LE(std::filesystem::file_size(ruta), 64u);
}

// --registro never writes through a link: a symbolic link (to a file or to
// nowhere), a file with another name, a pipe, a folder, a device are
// refused untouched. The user's own file of that name is written over.
TEST(EscritorVCD, NuncaEscribeAtravesDeUnEnlace) {
  Carpeta carpeta;
  const std::string victima = carpeta / "victima.txt";
  Escribir(victima, "intacto\n");
  ASSERT_EQ(::symlink(victima.c_str(), (carpeta / "enlace.vcd").c_str()), 0);
  ASSERT_EQ(::symlink((carpeta / "nada.vcd").c_str(), (carpeta / "roto.vcd").c_str()), 0);
  ASSERT_EQ(::link(victima.c_str(), (carpeta / "duro.vcd").c_str()), 0);
  ASSERT_EQ(::mkfifo((carpeta / "tubo.vcd").c_str(), 0600), 0);
  std::filesystem::create_directory(carpeta / "carpeta.vcd");
  const struct {
    std::string ruta;
    const char* motivo;
  } casos[] = {
      {carpeta / "enlace.vcd", "es un enlace simbólico"},
      {carpeta / "roto.vcd", "es un enlace simbólico"},
      {carpeta / "duro.vcd", "el fichero tiene otros nombres (enlaces duros)"},
      {carpeta / "tubo.vcd", "es una tubería (FIFO), no un fichero normal"},
      {carpeta / "carpeta.vcd", "es una carpeta, no un fichero"},
      {"/dev/full", "es un dispositivo, no un fichero normal"},
  };
  for (const auto& c : casos) {
    try {
      enlace::EscritorVCD escritor(c.ruta);
      ADD_FAILURE() << c.ruta << " no se rechazó";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "No se pudo crear el registro " + c.ruta + ": " + c.motivo);
    }
  }
  EXPECT_EQ(Leer(victima), "intacto\n");
  EXPECT_FALSE(std::filesystem::exists(carpeta / "nada.vcd"));

  const std::string propio = carpeta / "clase.vcd";
  std::string viejo;
  for (int i = 0; i < 10000; ++i) viejo += "viejo\n";
  Escribir(propio, viejo);
  {
    enlace::EscritorVCD escritor(propio);
    sim::EstadoMaqueta e;
    e.DetectoresPublicados = e.Detectores;
    escritor.Anotar(0, 0, e);
    escritor.Anotar(1, 40, e);
  }
  const std::string escrito = Leer(propio);
  EXPECT_EQ(LeerVCD(escrito).fallo, "");
  EXPECT_EQ(escrito.find("viejo"), std::string::npos) << "quedó algo del fichero anterior";
}

// A diagram's reading of a record: A rests at 160 from 0 ms, then moves
// 10 pixels a cycle at 1000 and 1040 ms, while D0 goes off at 1000 ms
// and D2 and D3 change at once at 1080 ms. Worked out by hand: after the
// rest the line starts one cycle (40 ms) before the first move; the next
// move is a slope from the one before; the steps are 1 and 2, the second
// a single step for both detectors.
TEST(Historial, ElDiagramaLeeLosPasosYLaLineaDeCadaActuador) {
  HistorialSenales h;
  sim::EstadoMaqueta e;
  e.Posiciones = {160, 0, 0, 0};
  e.DetectoresPublicados = {};
  e.DetectoresPublicados[0] = true;
  e.DetectoresPublicados[2] = true;
  std::uint64_t ciclo = 1;
  for (std::int64_t ms = 0; ms < 1000; ms += 40) h.Anotar(ciclo++, ms, e);
  e.Posiciones[0] = 150;
  e.DetectoresPublicados[0] = false;
  h.Anotar(ciclo++, 1000, e);
  e.Posiciones[0] = 140;
  h.Anotar(ciclo++, 1040, e);
  e.DetectoresPublicados[2] = false;
  e.DetectoresPublicados[3] = true;
  h.Anotar(ciclo++, 1080, e);
  const Traza t = h.Copia();

  const enlace::ContenidoTraza c = enlace::RecorrerTraza(t, 0, 2000);
  EXPECT_EQ(c.inicio, 0);
  EXPECT_EQ(c.fin, 1080);
  ASSERT_EQ(c.pasos.size(), 2u);
  EXPECT_EQ(c.pasos[0].ms, 1000);
  EXPECT_EQ(c.pasos[0].numero, 1);
  EXPECT_EQ(c.pasos[1].ms, 1080);
  EXPECT_EQ(c.pasos[1].numero, 2);
  const std::vector<std::pair<std::int64_t, std::int32_t>> linea = {
      {0, 160}, {960, 160}, {1000, 150}, {1000, 150}, {1040, 140}, {1080, 140}};
  EXPECT_EQ(enlace::LineaActuador(c.series[enlace::kPosicionA], c.previo[0], c.fin), linea);
  // B never moves: a flat line to the end.
  EXPECT_EQ(enlace::LineaActuador(c.series[enlace::kPosicionA + 1], c.previo[1], c.fin),
            (std::vector<std::pair<std::int64_t, std::int32_t>>{{0, 0}, {1080, 0}}));

  // From 1020 ms on: the move before the view is A's `previo`, and the
  // steps keep their numbers from the record's start.
  const enlace::ContenidoTraza desde = enlace::RecorrerTraza(t, 1020, 2000);
  EXPECT_EQ(desde.previo[0].ms, 1000);
  ASSERT_EQ(desde.pasos.size(), 1u);
  EXPECT_EQ(desde.pasos[0].numero, 2);
  EXPECT_EQ(enlace::LineaActuador(desde.series[enlace::kPosicionA], desde.previo[0], desde.fin),
            (std::vector<std::pair<std::int64_t, std::int32_t>>{
                {1020, 150}, {1020, 150}, {1040, 140}, {1080, 140}}));
}

}  // namespace
