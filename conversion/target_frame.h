// TargetFrame: the frame name of the last run that asked for a target, kept for the
// life of the program. ConvertLine reads it; a run hands its frame name to the
// converter directly.
#pragma once

#include <string>

namespace tarvanel {

extern std::string TargetFrame;

} // namespace tarvanel
