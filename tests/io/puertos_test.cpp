// The serial devices offered besides COM1 to COM4, on a /dev of the test's
// own: adapters by their stable names, the rest by the kernel's.
#include "io/puertos.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class DevFalso : public ::testing::Test {
 protected:
  DevFalso() {
    raiz = fs::temp_directory_path() / ("dev-" + std::to_string(::getpid()));
    fs::remove_all(raiz);
    fs::create_directories(raiz / "serial" / "by-id");
    for (const char* nombre : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "null", "ttyUSB"}) {
      std::ofstream(raiz / nombre);
    }
    fs::create_symlink("../../ttyUSB1",
                       raiz / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  }
  ~DevFalso() override { fs::remove_all(raiz); }
  std::string Ruta(const fs::path& p) const { return (raiz / p).string(); }
  fs::path raiz;
};

TEST_F(DevFalso, AdaptersComeByTheirStableNameFirstThenTheRest) {
  const std::vector<io::DispositivoSerie> esperados = {
      {Ruta("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
       "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB1"},
      {Ruta("ttyACM0"), "ttyACM0", "ttyACM0"},
      {Ruta("ttyUSB"), "ttyUSB", "ttyUSB"},
      {Ruta("ttyUSB0"), "ttyUSB0", "ttyUSB0"},
  };
  EXPECT_EQ(io::DispositivosSerie(raiz.string()), esperados);
  EXPECT_TRUE(io::DispositivosSerie((raiz / "no-existe").string()).empty());
}

TEST_F(DevFalso, ShortCaptionsAndTypedPaths) {
  EXPECT_EQ(io::NombreCorto(Ruta("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")),
            "USB1");
  EXPECT_EQ(io::NombreCorto(Ruta("ttyACM0")), "ACM0");
  EXPECT_EQ(io::NombreCorto("/tmp/plc-com2-de-prueba"), "plc-com2");
  const struct {
    std::string ruta;
    bool valida;
  } casos[] = {{"/dev/ttyUSB0", true},
               {"/tmp/plc", true},
               {"ttyUSB0", false},
               {"", false},
               {"/dev/tty\nUSB0", false},
               {std::string(256, '/'), false},
               {"/" + std::string(254, 'a'), true}};
  for (const auto& c : casos) EXPECT_EQ(io::RutaDispositivoValida(c.ruta), c.valida) << c.ruta;
}

}  // namespace
