#include "app/main.h"

namespace quavette {

void Thead::btnPlayClick() {}

}  // namespace quavette
