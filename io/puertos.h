// The serial devices a classroom PC may have besides COM1 to COM4: USB
// adapters (/dev/ttyUSB*, /dev/ttyACM*), each shown by its name under
// /dev/serial/by-id, which stays the same for the same adapter whatever
// socket it is plugged into and whatever else is plugged in.
#pragma once

#include <string>
#include <vector>

namespace io {

struct DispositivoSerie {
  std::string ruta;    // what is opened: the by-id path when there is one
  std::string nombre;  // what the user reads: the by-id name, or "ttyUSB0"
  std::string equipo;  // the kernel's name now ("ttyUSB0"), for the captions
  bool operator==(const DispositivoSerie&) const = default;
};

// The adapters present under `raiz` (the machine's /dev; tests give a
// folder of their own): first those with a by-id name, in the order of
// their names, then any USB or ACM device without one.
std::vector<DispositivoSerie> DispositivosSerie(const std::string& raiz = "/dev");

// A short caption for a device path, as the "Comunicación:" button shows a
// port ("COM2"): "USB0" for /dev/ttyUSB0 or a by-id link to it, "ACM1",
// else the file name cut to eight characters.
std::string NombreCorto(const std::string& ruta);

// Whether `ruta` may be opened as a serial device typed by the user: an
// absolute path of at most 255 bytes with no control character.
bool RutaDispositivoValida(const std::string& ruta);

}  // namespace io
