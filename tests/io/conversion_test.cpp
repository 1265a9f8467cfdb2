#include <gtest/gtest.h>

#include "io/error.h"

namespace {

TEST(ConvertirHex, AceptaDigitosHexadecimales) {
  const struct {
    const char* texto;
    int valor;
  } casos[] = {
      {"0015", 0x15}, {"378", 0x378},   {"abcd", 0xABCD},
      {"0", 0},       {"FFFFFFFF", -1}, {"000000000015", 0x15},  // leading zeros never overflow
  };
  for (const auto& c : casos) EXPECT_EQ(io::ConvertirHex(c.texto), c.valor) << c.texto;
}

TEST(ConvertirHex, RechazaLoQueNoEsHexadecimal) {
  for (const char* texto : {"", "37G", " 12", "-1", "$12", "1 ", "100000000", "0x12"}) {
    try {
      io::ConvertirHex(texto);
      ADD_FAILURE() << "aceptado: '" << texto << "'";
    } catch (const io::ErrorMaqueta& e) {
      EXPECT_EQ(e.what(), "'$" + std::string(texto) + "' is not a valid integer value");
    }
  }
}

}  // namespace
