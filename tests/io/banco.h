// What the tests of io/ share: an emulated PLC, or a pseudo-terminal under
// the test's own control, that COM2 points at, and the fixed waits recorded
// instead of slept.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "io/espera.h"
#include "pty.h"
#include "tools/plc/emulador.h"

class ConEmulador : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("MAQUETA_COM2", emulador_.RutaEsclavo().c_str(), 1); }
  void TearDown() override { ::unsetenv("MAQUETA_COM2"); }

  plc::EmuladorPLC emulador_;
  std::vector<int> esperas_;
  io::SustitutoDormir dormir_{[this](int ms) { esperas_.push_back(ms); }};
};

class ConPty : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("MAQUETA_COM2", pty_.Ruta().c_str(), 1); }
  void TearDown() override { ::unsetenv("MAQUETA_COM2"); }

  ExtremoPty pty_;
  std::vector<int> esperas_;
  io::SustitutoDormir dormir_{[this](int ms) { esperas_.push_back(ms); }};
};

// Runs `f` and returns the message it raised, or "" when it raised nothing.
template <typename F>
std::string Mensaje(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}
