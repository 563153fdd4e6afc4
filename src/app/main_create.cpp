#include "app/main.h"

namespace quavette {

void Thead::Button1Click() {}

}  // namespace quavette
