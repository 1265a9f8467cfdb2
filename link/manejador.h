// How an event handler that talks to a device reports its error.
#pragma once

#include <functional>

namespace enlace {

// Runs the body of an event handler. An error it raises must not unwind
// through Qt's own frames (a button's click, a menu's trigger): Qt is built
// without exception support, so their locals would be skipped, leaking
// memory and leaving their state half-changed. The error is caught here and
// raised again from an event of its own, delivered at once, so that the
// application's handling of errors that leave event handlers (the error
// box) applies to it as to any other; without such handling it reaches the
// caller.
void EjecutarManejador(const std::function<void()>& cuerpo);

}  // namespace enlace
