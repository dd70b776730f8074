// WindowRequest: a run described as the window describes one press of "Create HTML".
#pragma once

#include "page_builder.h"

#include <string>

namespace tarvanel::testing {

inline RunRequest WindowRequest(const std::string& dataPath, const std::string& outputPath,
                                const LineList& header, const LineList& footer, bool withTarget,
                                const std::string& frameName, const SettingsLocation& settings) {
    RunRequest request;
    request.dataPath = dataPath;
    request.outputPath = outputPath;
    request.header = header;
    request.footer = footer;
    request.withTarget = withTarget;
    request.frameName = frameName;
    request.saveSettings = settings;
    request.keptSettingsFiles.push_back(settings.path);
    return request;
}

} // namespace tarvanel::testing
