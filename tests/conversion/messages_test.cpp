#include "messages.h"

#include <gtest/gtest.h>

namespace tarvanel {
namespace {

// The language follows the messages locale in force, with LANGUAGE's list before it, as
// the system's own reasons do: so that a failure never reads in two languages.
TEST(UserLanguage, FollowsTheLocaleAndLanguageListAsGettextDoes) {
    const struct {
        const char* languages;
        const char* locale;
        Language expected;
    } cases[] = {
        {"", "de_DE.UTF-8", Language::German},
        {"", "de_AT", Language::German},
        {"", "de-CH", Language::German}, // Windows' form
        {"", "en_US.UTF-8", Language::English},
        {"", "fr_FR.UTF-8", Language::English},
        {"", "dev_XX", Language::English}, // not German because it starts with "de"
        {"de", "C", Language::English},    // the C locale ignores LANGUAGE
        {"de", "C.UTF-8", Language::English},
        {"de", "POSIX", Language::English},
        {"", "", Language::English},
        {"de:en", "en_US.UTF-8", Language::German},
        {"en:de", "de_DE.UTF-8", Language::English},
        {"fr:de_AT", "en_GB.UTF-8", Language::German}, // the first with texts of ours
        {"fr:it", "de_DE.UTF-8", Language::German},    // none: the locale's
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageOf(c.languages, c.locale), c.expected)
            << "LANGUAGE=" << c.languages << " locale " << c.locale;
    }
}

TEST(Text, PutsItsArgumentsInPlaceOfItsMarksInOrder) {
    EXPECT_EQ(Text(Msg::CannotCreate, Language::English, {"a%sb.htm"}),
              "Datei a%sb.htm kann nicht erstellt werden");
    EXPECT_EQ(Text(Msg::CannotLock, Language::German, {"Zugriff verweigert"}),
              "sie kann nicht gesperrt werden: Zugriff verweigert");
    EXPECT_EQ(Text(Msg::CannotLock, Language::English, {"Permission denied"}),
              "it cannot be locked: Permission denied");
    // The run's own messages read as they always have, in every language.
    for (const Language language : {Language::German, Language::English}) {
        EXPECT_EQ(Text(Msg::PathsMissing, language), "Bitte Dateien angeben!");
        EXPECT_EQ(Text(Msg::HtmlCreated, language), "HTML created!");
        EXPECT_EQ(Text(Msg::CannotOpen, language, {"x"}), "Datei x kann nicht ge\xC3\xB6"
                                                          "ffnet werden");
    }
}

} // namespace
} // namespace tarvanel
