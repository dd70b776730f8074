// The information panel's three links, kept together so that a packager can change them;
// the captions' texts are in the message table.
#pragma once

#include "messages.h"

namespace tarvanel::ui::links {

inline constexpr Msg kAppletCaption = Msg::UiAppletCaption;
inline constexpr const char* kAppletUrl = "https://treenav.example.org/";
inline constexpr Msg kHomepageCaption = Msg::UiHomepageCaption;
inline constexpr const char* kHomepageUrl = "https://tarvanel.example.org/";
inline constexpr const char* kBugReportAddress = "bugs@tarvanel.example.org";
inline constexpr const char* kBugReportUrl = "mailto:bugs@tarvanel.example.org";

} // namespace tarvanel::ui::links
