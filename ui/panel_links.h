// The information panel's three links, kept together so that a packager can change them.
#pragma once

namespace tarvanel::ui::links {

inline constexpr const char* kAppletCaption = "The Java Skelmer";
inline constexpr const char* kAppletUrl = "https://treenav.example.org/";
inline constexpr const char* kHomepageCaption = "Homepage";
inline constexpr const char* kHomepageUrl = "https://tarvanel.example.org/";
inline constexpr const char* kBugReportAddress = "bugs@tarvanel.example.org";
inline constexpr const char* kBugReportUrl = "mailto:bugs@tarvanel.example.org";

} // namespace tarvanel::ui::links
