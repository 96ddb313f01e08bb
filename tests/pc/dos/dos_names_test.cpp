// DOS names: one 8.3 rule for the names find-first sees and the paths
// DOSBox is given, and DOS's upper case.
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/exec/dosbox_text.h"

#include <gtest/gtest.h>

TEST(DosNames, OneEightDotThreeRuleForFindAndDosPaths) {
    struct Case {
        std::string name;
        bool dos;
    } cases[] = {
        {"MDRIVER.COM", true},
        {"G0ABC456", true},
        {"ABC.", true}, // the name ABC, no extension
        {"A.B", true},
        {"$$GTND$$.$$$", true},
        {"\x84\x94\x81.\x8e", true}, // code page letters
        {"GT%1", true},
        {".", false},
        {".ABC", false},
        {"ABCDEFGHI", false},
        {"ABC.DEFG", false},
        {"A.B.C", false},
        {"AB CD", false},
        {"A+B", false},
        {"A;B", false},
        {"A[1]", false},
        {"A?", false},
        {"A*", false},
        {"A\x7f", false},
        {"A\tB", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dos_83_name(c.name), c.dos) << c.name;
        EXPECT_EQ(dos_wildcard_match("*.*", c.name), c.dos) << c.name;
        EXPECT_EQ(dos_path_takes("C:\\GT\\" + c.name, false), c.dos) << c.name;
    }
}

TEST(DosNames, UpperCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(dos_upper("g_unpak.bat"), "G_UNPAK.BAT");
    EXPECT_EQ(dos_upper("az{}`@\x84\xe0"), "AZ{}`@\x84\xe0");
    EXPECT_TRUE(dos_same_name_("gtnetday.log", "GTNETDAY.LOG"));
    EXPECT_FALSE(dos_same_name_("\x84", "\x8e")); // DOS's names keep their code page case
}
