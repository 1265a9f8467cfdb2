#include "comun.h"

#include <stdlib.h>

namespace prueba {

Enlace::Enlace()
    : dormir_([this](int ms) {
        esperas.push_back(ms);
        if (alEsperar) alEsperar(ms);
      }) {
  if (const char* com2 = ::getenv("MAQUETA_COM2")) {
    habiaCom2_ = true;
    com2Anterior_ = com2;
  }
  ::setenv("MAQUETA_COM2", emulador->RutaEsclavo().c_str(), 1);
  enlace = std::make_unique<enlace::Enlace>(e, &contexto,
                                            std::unique_ptr<io::RegistrosPuerto>(registros));
}

Enlace::~Enlace() {
  enlace.reset();
  if (habiaCom2_) {
    ::setenv("MAQUETA_COM2", com2Anterior_.c_str(), 1);
  } else {
    ::unsetenv("MAQUETA_COM2");
  }
}

void Enlace::ConectarPLC() {
  bool hecho = false;
  std::optional<std::string> error;
  enlace->ModosConexion().BotonSerieClick([&](enlace::VistaModo, std::optional<std::string> e) {
    error = std::move(e);
    hecho = true;
  });
  ASSERT_TRUE(Esperar([&] { return hecho; })) << "the connection never ended";
  ASSERT_FALSE(error) << *error;
  ASSERT_TRUE(enlace->PLC().Conectado()) << "no link to the emulator";
  ASSERT_TRUE(e.ModoSerie);
  ASSERT_FALSE(e.ModoManual);
  Leer(PLC());
  emulador->BorrarRecibido();
  esperas.clear();
}

void Enlace::ConectarInves() {
  enlace->ModosConexion().BotoninvesClick();
  ASSERT_TRUE(e.ModoInves);
}

void Enlace::Leer(enlace::FuenteDispositivo& fuente) {
  // The read under way may have begun before the call: wait for the one
  // after it.
  const long long objetivo = fuente.Lecturas() + 2;
  ASSERT_TRUE(Esperar([&] { return fuente.Lecturas() >= objetivo; })) << "no read came";
}

void Enlace::Escritos(enlace::FuenteDispositivo& fuente) {
  ASSERT_TRUE(Esperar([&] { return fuente.Pendientes() == 0; })) << "detectors never written";
  Leer(fuente);
}

}  // namespace prueba
