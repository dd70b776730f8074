// The converter's command line: its options and their parsing.
#pragma once

#include "check_output.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tarvanel::cli {

struct Options {
    std::optional<std::string> target; // set: the target option is on with this frame
    std::optional<std::string> headerFile;
    std::optional<std::string> footerFile;
    std::optional<std::string> settingsFile; // the header and footer from this file
    bool noSettings = false;                 // the built-in header and footer
    std::vector<std::string> files;          // DATAFILE OUTPUTFILE, or the files to check
    bool check = false;
    bool verbose = false; // where the header and footer came from, how the page went
    bool help = false;
    bool version = false;

    // The tree page, and how it shows the tree.
    bool treePage = false;                  // --page=tree
    std::optional<std::string> openAddress; // --open
    bool openAll = false;                   // --open-all
    std::optional<std::string> encoding;    // --encoding, as given

    // --check's own options.
    CheckChoices checking;
    std::optional<std::string> explain; // the code of the rule to explain
    bool convertChecked = false;        // check the data while converting it
};

// Parses the arguments after the program name; returns nothing and writes the reason
// to err on a usage error.
std::optional<Options> Parse(const std::vector<std::string>& args, std::ostream& err);

// The help text, in the user's language.
std::string Usage();

} // namespace tarvanel::cli
