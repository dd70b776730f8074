// RecordingMessenger: a run's messenger that keeps what the run told its user.
#pragma once

#include "page_builder.h"

#include <string>
#include <vector>

namespace tarvanel::testing {

struct RecordingMessenger : Messenger {
    std::vector<std::string> errors, informations;
    void showError(const std::string& message) override { errors.push_back(message); }
    void showInformation(const std::string& message) override { informations.push_back(message); }
};

} // namespace tarvanel::testing
