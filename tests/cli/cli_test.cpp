#include "cli_options.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace tarvanel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct Outcome {
    int code;
    std::string out, err;
};

Outcome runArgs(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = cli::Run(args, out, err);
    return {code, out.str(), err.str()};
}

// Runs the real executable through the shell; returns its exit code.
int shell(const std::string& arguments) {
    const int status = std::system((std::string(VESKADEL_CLI) + " " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliArguments, AnswersUsageErrorsWithTheUsageAndCodeTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},           {"only-one"}, {"a", "b", "c"}, {"--bogus", "a", "b"}, {"a", "b", "--target"},
        {"--help=x"}, {"--check"},
    };
    for (const auto& args : cases) {
        const Outcome outcome = runArgs(args);
        EXPECT_EQ(outcome.code, 2) << ::testing::PrintToString(args);
        EXPECT_NE(outcome.err.find("Usage: veskadel-cli"), std::string::npos);
        EXPECT_TRUE(outcome.out.empty());
    }
}

TEST(CliArguments, ShowsHelpAndVersion) {
    const Outcome help = runArgs({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: veskadel-cli", 0), 0u);
    const Outcome version = runArgs({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "veskadel-cli 1.0.0.0\n");
}

TEST(CliArguments, ReadsOptionValuesInBothSpellings) {
    std::ostringstream err;
    const auto options =
        cli::Parse({"--target=", "--header", "h.txt", "--footer=f.txt", "--", "-x", "-"}, err);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->target, std::optional<std::string>(""));
    EXPECT_EQ(options->headerFile, std::optional<std::string>("h.txt"));
    EXPECT_EQ(options->footerFile, std::optional<std::string>("f.txt"));
    EXPECT_EQ(options->files, (std::vector<std::string>{"-x", "-"}));
}

class CliRun : public ::testing::Test {
  protected:
    TempDir dir;
    std::string header = dir.file("header.txt");
    std::string footer = dir.file("footer.txt");
    void SetUp() override {
        WriteBytes(header, "<HTML><BODY>\n");
        WriteBytes(footer, "</BODY></HTML>");
    }
    std::string parts() const { return "--header " + header + " --footer " + footer + " "; }
};

TEST_F(CliRun, ConvertsTheBundledExample) {
    const std::string out = dir.file("navigation.htm");
    ASSERT_EQ(shell(parts() + EXAMPLE_DATA " " + out), 0);
    EXPECT_EQ(ReadBytes(out), ReadBytes(TEST_DATA_DIR "/navigation.htm"));
}

TEST_F(CliRun, WritesAnEmptyTargetWhenAskedFor) {
    WriteBytes(dir.file("d.txt"), "<ITEM a,|b|>\n");
    ASSERT_EQ(shell("--target '' " + parts() + dir.file("d.txt") + " " + dir.file("o.htm")), 0);
    EXPECT_NE(ReadBytes(dir.file("o.htm")).find("<A HREF=\"b\" TARGET=\"\">a</A>"),
              std::string::npos);
}

TEST_F(CliRun, PipesGiveTheSameBytesAsFiles) {
    std::mt19937 random(20261215);
    const char alphabet[] = "<ITEM MENU SHOW /> |,=*\r\n\0abc\xE4";
    std::string data;
    for (int i = 0; i < 1000000; ++i) {
        data += alphabet[random() % (sizeof alphabet - 1)];
    }
    WriteBytes(dir.file("random.txt"), data);
    ASSERT_EQ(shell(parts() + dir.file("random.txt") + " " + dir.file("files.htm")), 0);
    ASSERT_EQ(shell(parts() + "- - < " + dir.file("random.txt") + " > " + dir.file("pipes.htm")),
              0);
    EXPECT_EQ(ReadBytes(dir.file("pipes.htm")), ReadBytes(dir.file("files.htm")));
    EXPECT_FALSE(ReadBytes(dir.file("files.htm")).empty());
}

TEST_F(CliRun, ReportsAFailureOnStandardError) {
    const std::string err = dir.file("err.txt");
    EXPECT_EQ(shell("--target x " + parts() + "nav-missing.txt out.htm 2> " + err), 1);
    EXPECT_EQ(ReadBytes(err), "veskadel-cli: Datei nav-missing.txt kann nicht ge\xC3\xB6"
                              "ffnet werden.\n");
    EXPECT_EQ(shell(parts() + EXAMPLE_DATA " /dev/full 2> " + err), 1);
    EXPECT_EQ(ReadBytes(err), "veskadel-cli: Stream-Write-Fehler.\n");
}

TEST_F(CliRun, ChecksDataFilesCompilerStyle) {
    const std::string bad = dir.file("bad.txt");
    WriteBytes(bad, "<MENU A,|*|>\nstray\n");
    const std::string err = dir.file("err.txt");
    EXPECT_EQ(shell(std::string("--check " EXAMPLE_DATA " 2> ") + err), 1);
    EXPECT_EQ(ReadBytes(err),
              std::string(EXAMPLE_DATA) +
                  ":10: line matches no marker; the page shows an empty line for it\n");
    EXPECT_EQ(shell("--check " + bad + " 2> " + err), 1);
    EXPECT_EQ(ReadBytes(err),
              bad + ":1: heading menu is never closed by </MENU>\n" + bad +
                  ":2: line matches no marker; the page shows an empty line for it\n");
    WriteBytes(dir.file("good.txt"), "<ITEM a,|b|>\n");
    EXPECT_EQ(shell("--check " + dir.file("good.txt") + " 2> " + err), 0);
    EXPECT_EQ(ReadBytes(err), "");
    EXPECT_EQ(shell("--check " + dir.file("good.txt") + " " + dir.file("none.txt") + " 2> " + err),
              2);
    EXPECT_EQ(ReadBytes(err), "veskadel-cli: Datei " + dir.file("none.txt") +
                                  " kann nicht ge\xC3\xB6"
                                  "ffnet werden.\n");
}

TEST_F(CliRun, ChecksHostileDataFilesWithoutWritingAnything) {
    std::mt19937 random(5);
    std::string garbage(1 << 20, ' ');
    for (char& c : garbage) {
        c = static_cast<char>(random() % 256);
    }
    struct Case {
        const char* name;
        std::string text;
        int code;
    };
    const Case cases[] = {
        {"garbage.bin", garbage, 1},
        {"nuls.txt", std::string(1 << 20, '\0'), 0},
        {"crs.txt", std::string(1 << 20, '\r'), 0},
        {"one-line.txt", std::string(20 << 20, 'y'), 1},
    };
    const std::string out = dir.file("out.txt");
    const std::string err = dir.file("err.txt");
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        WriteBytes(path, c.text);
        EXPECT_EQ(shell("--check " + path + " > " + out + " 2> " + err), c.code) << c.name;
        EXPECT_EQ(ReadBytes(out), "") << c.name;
        std::istringstream reports(ReadBytes(err));
        for (std::string report; std::getline(reports, report);) {
            ASSERT_EQ(report.rfind(path + ":", 0), 0u) << c.name << ": " << report;
        }
    }
}

TEST_F(CliRun, ConvertsBetweenPathsWithBlanksAndNonAsciiCharacters) {
    const std::string data = dir.file("Navigation \xC3\xBC\xE6\x97\xA5.txt");
    const std::string page = dir.file("Seite \xC3\xA9.htm");
    WriteBytes(data, "<ITEM Start,|index.html|>\n");
    ASSERT_EQ(shell(parts() + "'" + data + "' '" + page + "'"), 0);
    EXPECT_NE(ReadBytes(page).find("<LI><A HREF=\"index.html\">Start</A></LI>"), std::string::npos);
}

} // namespace
} // namespace tarvanel
