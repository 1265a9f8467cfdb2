#include "io/puertos.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace io {

namespace fs = std::filesystem;

namespace {

bool EsAdaptador(const std::string& nombre) {
  return nombre.rfind("ttyUSB", 0) == 0 || nombre.rfind("ttyACM", 0) == 0;
}

// The device a path ends at, as the kernel names it ("ttyUSB0").
std::string Equipo(const fs::path& ruta) {
  std::error_code error;
  const fs::path destino = fs::canonical(ruta, error);
  return error ? ruta.filename().string() : destino.filename().string();
}

}  // namespace

std::vector<DispositivoSerie> DispositivosSerie(const std::string& raiz) {
  std::vector<DispositivoSerie> lista;
  std::set<std::string> vistos;
  std::error_code error;
  const fs::path por_id = fs::path(raiz) / "serial" / "by-id";
  for (const auto& entrada : fs::directory_iterator(por_id, error)) {
    const std::string equipo = Equipo(entrada.path());
    lista.push_back({entrada.path().string(), entrada.path().filename().string(), equipo});
    vistos.insert(equipo);
  }
  std::sort(lista.begin(), lista.end(),
            [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
  std::vector<DispositivoSerie> sueltos;
  for (const auto& entrada : fs::directory_iterator(fs::path(raiz), error)) {
    const std::string nombre = entrada.path().filename().string();
    if (!EsAdaptador(nombre) || vistos.count(nombre) != 0) continue;
    sueltos.push_back({entrada.path().string(), nombre, nombre});
  }
  std::sort(sueltos.begin(), sueltos.end(),
            [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
  lista.insert(lista.end(), sueltos.begin(), sueltos.end());
  return lista;
}

std::string NombreCorto(const std::string& ruta) {
  const std::string equipo = Equipo(fs::path(ruta));
  if (EsAdaptador(equipo)) return equipo.substr(3);
  return equipo.substr(0, 8);
}

bool RutaDispositivoValida(const std::string& ruta) {
  if (ruta.empty() || ruta.size() > 255 || ruta.front() != '/') return false;
  return std::none_of(ruta.begin(), ruta.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace io
