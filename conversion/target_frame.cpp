#include "target_frame.h"

namespace tarvanel {

std::string TargetFrame;

} // namespace tarvanel
