// The four pictures of the rig, embedded in the library as Qt resources
// (made by tools/arte, committed in render/art/).
#pragma once

#include <QImage>

namespace render {

struct ArteMaqueta {
  QImage ImagenBase;   // 520 x 250: table of places, feeder, actuator A
  QImage ImagenPie;    // 100 x 337: the column with actuators B and C
  QImage ImagenBrazo;  // 110 x 100: the arm with actuator D
  QImage ImagenMano;   // 40 x 40: the hand
};

// Loads the pictures as Format_RGB32. A picture that cannot be read comes
// back as a white picture of its size (the scene then lacks that part).
ArteMaqueta CargarArte();

}  // namespace render
