// TargetFrame: the frame name written into target attributes. It lives as long as
// the program; a run with the target option on sets it, and the converter reads it.
#pragma once

#include <string>

namespace tarvanel {

extern std::string TargetFrame;

} // namespace tarvanel
