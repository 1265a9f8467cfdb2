// The PLC channels a session starts with, as the communications dialog
// shows them: S0..S9 come from the word the output channel names (four
// digits, "0100" is IR 100), and the detectors go to the input channel
// (its four typed digits read as hexadecimal; 0 forces the bits of IR 0).
// Plain values, so that the grader uses the session's channels without the
// settings record.
#pragma once

namespace enlace {

inline constexpr const char* kCanalSalidasInicial = "0100";
inline constexpr int kCanalEntradasInicial = 0;

}  // namespace enlace
