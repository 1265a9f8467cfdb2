// Writes the scene of three rig states to PNG files under the build folder
// (escenas/), so that a person can look at them.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "render/escena.h"

namespace {

sim::EstadoMaqueta EnReposoEnPlaza1() {
  sim::EstadoMaqueta e;
  e.Posiciones = {160, 80, 80, 80};
  e.Detectores = {true, false, true, false, false, true, false, true};
  return e;
}

sim::EstadoMaqueta TransparenteConPiezaEnMano() {
  sim::EstadoMaqueta e;
  e.Posiciones = {100, 80, 80, 0};
  e.Detectores = {false, false, true, false, false, true, true, false};
  e.Salidas = {false, true, false, true, true, false, false, true, true, false};
  e.PiezaEnMano = true;
  e.PiezaEn[1] = e.PiezaEn[6] = e.PiezaEn[9] = true;
  e.Opciones.ActuadoresTransparentes = true;
  return e;
}

sim::EstadoMaqueta SoloPiezasYAvisos() {
  sim::EstadoMaqueta e = EnReposoEnPlaza1();
  e.Salidas = {true, true, true, true, true, true, true, true, false, false};
  for (int n : {1, 4, 5, 10}) e.PiezaEn[n] = true;
  e.Opciones.DibujarBase = e.Opciones.DibujarGrua = false;
  e.Opciones.DibujarBrazo = e.Opciones.DibujarMano = false;
  return e;
}

TEST(EscenasDeMuestra, SeEscribenEnLaCarpetaDeConstruccion) {
  const QDir carpeta(QStringLiteral(MAQUETA_CARPETA_ESCENAS));
  ASSERT_TRUE(carpeta.mkpath(QStringLiteral(".")));
  const struct {
    const char* archivo;
    sim::EstadoMaqueta estado;
  } muestras[] = {
      {"reposo_plaza1.png", EnReposoEnPlaza1()},
      {"transparente_pieza_en_mano.png", TransparenteConPiezaEnMano()},
      {"solo_piezas_y_avisos.png", SoloPiezasYAvisos()},
  };
  for (const auto& m : muestras) {
    render::Escena escena;
    const QImage img = escena.Dibujar(m.estado);
    EXPECT_TRUE(img.save(carpeta.filePath(QString::fromLatin1(m.archivo)))) << m.archivo;
  }
}

}  // namespace
