// What the test programs of link/ and ui/ share: waiting on the event loop
// for the exchange thread, and the Host Link frames as they go on the line.
#pragma once

#include <functional>
#include <string>

namespace prueba {

// Runs the event loop until `condicion` holds or `ms` passed; whether it
// held.
bool Esperar(const std::function<bool()>& condicion, int ms = 5000);

// A Host Link frame as the client puts it on the line: text, FCS, "*" and
// two carriage returns.
std::string Trama(const std::string& texto, const std::string& fcs);

// The frames of `recibido` other than the reads of `canal` that the
// exchange thread keeps sending.
std::string SinLecturas(const std::string& recibido, const std::string& canal = "0100");

// How many times `trama` occurs in `texto`.
std::size_t Veces(const std::string& texto, const std::string& trama);

}  // namespace prueba
