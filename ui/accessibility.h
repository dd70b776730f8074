// What screen readers are told about the window's own widgets that Qt cannot know: the
// window is a frame whose value is the run's progress, the links are links that open
// and offer their popup, the bevels are a panel and separators.
#pragma once

namespace tarvanel::ui {

// The property of the window that holds the run's progress in percent; -1 between runs.
inline constexpr char kProgressProperty[] = "progress";

// Installs the interfaces once per program; later calls do nothing.
void InstallAccessibility();

} // namespace tarvanel::ui
