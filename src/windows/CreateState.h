#pragma once
// What the folder window hands to the name window: the folder whose playlist the latest OK of
// a folder window wrote, full path ending in the separator ("/music/Album/", "/" for the root).
// It keeps its value until the next OK. A name window takes its own copy when it is created,
// and keeps which side its user chose as its own state (Tbot::LeftChosen, Tbot::RightChosen),
// so two name windows open at the same time never take each other's folder or side.
#include <string>

namespace quavette {

inline std::string NewDir;

}  // namespace quavette
