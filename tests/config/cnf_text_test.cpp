// The configurations as text: every byte comes back, and a bad text is
// refused with its line.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "config/cnf_text.h"
#include "config/config.h"

namespace {

// The record as it lies in the file is the struct as it lies in memory, all 1004 bytes with the
// NULs between the fields.
std::string record_of(const CRASH_CFG &c) {
    return std::string(reinterpret_cast<const char *>(&c), sizeof c);
}

std::string nine_defaults() {
    std::string file;
    for (int n = 0; n < 9; ++n)
        file += record_of(default_config());
    return file;
}

// `key6` is net and node in one run: the copy starts at `net` and goes on into the three bytes
// behind it, so "104004" becomes 104/004. Both texts are copied at full width without a check, so
// they need at least 6 and 13 bytes.
void set_node(CRASH_CFG *c, int k, const char *key6, const char *mods13, char pri) {
    std::memcpy(c->NODE[k].net, key6, 6);
    std::memcpy(c->NODE[k].modifiers, mods13, 13);
    c->NODE[k].priority = pri;
}

// Blank entries, full modifiers with quotes and backslashes, fields without
// their NUL, an old and a negative version, and two records of nothing but
// random bytes.
std::string varied_file() {
    std::string file;
    // A fixed seed gives the same random bytes in each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int n = 0; n < 9; ++n) {
        CRASH_CFG c = default_config();
        // `n` counts from 0, so case 1 is configuration 2 in the text. ReadableLines looks for
        // values set here, so the two have to change together.
        switch (n) {
        case 1:
            set_node(&c, 0, "123456", "/B\"quoted\\x\"!", '9');
            set_node(&c, 39, "001002", "             ", ' ');
            break;
        case 2:
            c.version = -7;
            std::memcpy(c.RTE_NAME, "ROUTING.BBSXY", 13); // no NUL left
            c.MDIST[3] = '\0';                            // a NUL inside a text
            // The last of the 59 reserved bytes; the 58 NULs before it have to survive too.
            c.reserved[58] = 'r';
            break;
        case 3: c.version = 144; break;
        case 4:
        case 5: {
            auto *p = reinterpret_cast<unsigned char *>(&c);
            // Random bytes go over the whole record, version and closing NULs included. The
            // priorities are then put back in range, because the text would be refused otherwise.
            for (size_t i = 0; i < sizeof c; ++i)
                p[i] = static_cast<unsigned char>(rng());
            // Only the priorities the editor lets in.
            for (NODE_ENTRY &e : c.NODE)
                e.priority = "123456789 "[rng() % 10];
            break;
        }
        case 6:
            // The two bytes closing an entry are normally NUL; other values have to appear as a
            // fifth value on the node line, here "z\xFF".
            c.NODE[5].nul = 'z';
            c.NODE[5].spare = '\xFF';
            set_node(&c, 6, "12 4  ", "\x1B]0;x\x07    \x80\xFE!", '1');
            break;
        default: break;
        }
        file += record_of(c);
    }
    return file;
}

TEST(CnfText, EveryByteComesBack) {
    for (const std::string &file : {nine_defaults(), varied_file()}) {
        const std::string text = cnf_to_text(file);
        std::string back;
        CnfTextError err;
        ASSERT_TRUE(cnf_from_text(text, &back, &err)) << err.line << ": " << err.what;
        ASSERT_EQ(back.size(), 9036u);
        // Goes byte by byte and stops at the first difference, so that a failure names its place.
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_EQ(back[i], file[i]) << "byte " << i;
        EXPECT_EQ(cnf_to_text(back), text);
        // Plain ASCII lines only.
        for (char ch : text)
            ASSERT_TRUE(ch == '\n' || (ch >= 0x20 && ch <= 0x7E)) << int(ch);
    }
}

TEST(CnfText, ReadableLines) {
    std::string file = varied_file();
    const std::string text = cnf_to_text(file);
    // Each fragment starts and ends with a newline, so it matches whole lines and not parts of
    // longer ones. The samples show NULs at the end of a field dropped, as in an empty `reserved`,
    // while one inside a text is written as \x00.
    for (const char *line : {
             "\nconfiguration 2\nversion 145\nRTE_NAME \"ROUTING.BBS \"\n",
             "\nMDIST \"MDIST.COM   \"\nreserved \"\"\nnode  1 \"   /   \" \"             \" 1\n",
             "\nnode  1 123/456 \"/B\\\"quoted\\\\x\\\"!\" 9\n",
             "\nnode 40 001/002 \"             \" \" \"\n",
             "\nversion -7\nRTE_NAME \"ROUTING.BBSXY\"\n",
             "\nMDIST \"MDI\\x00T.COM   \"\n",
             "\nnode  6 \"   /   \" \"             \" 1 \"z\\xFF\"\n",
             "\nnode  7 \"12 /4  \" \"\\x1B]0;x\\x07    \\x80\\xFE!\" 1\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// What a sysop writes by hand: settings and nodes left out take the values
// of a new configuration; short modifiers are filled with blanks.
TEST(CnfText, HandWrittenTextFillsTheRest) {
    // CRLF line ends, "Configuration" with a capital, `maxtime` in small letters and lines led by
    // blanks or a tab all have to be accepted.
    std::string text = "# nine boards\r\n";
    for (int n = 1; n <= 9; ++n)
        text += "Configuration " + std::to_string(n) + "\r\n";
    // These two lines follow "Configuration 9", so they belong to the ninth record, which starts
    // at byte 8 * 1004 = 8032.
    text += "  node 3 104/004 /B 2\r\n\tmaxtime \"45 \"\r\n";
    std::string file;
    CnfTextError err;
    ASSERT_TRUE(cnf_from_text(text, &file, &err)) << err.line << ": " << err.what;
    CRASH_CFG want = default_config();
    set_node(&want, 2, "104004", "/B           ", '2');
    std::memcpy(want.MAXTIME, "45 ", 3);
    EXPECT_EQ(file.substr(8 * 1004), record_of(want));
    EXPECT_EQ(file.substr(0, 1004), record_of(default_config()));
}

// A text that must be refused, the line the error has to name and a part of its message.
struct BadText {
    const char *lines; // appended after configuration 1
    int line;
    const char *what;
};

TEST(CnfText, BadTextsAreRefusedWithTheirLine) {
    const BadText cases[] = {
        {"colour red\n", 2, "unknown word \"colour\""},
        {"version 1x\n", 2, "version needs one number"},
        {"version 40000\n", 2, "version needs one number"},
        {"version 145\nversion 145\n", 3, "version is given twice"},
        {"MAIL_DISK\n", 2, "MAIL_DISK needs one value"},
        {"MAIL_DISK \"C\" \"D\"\n", 2, "MAIL_DISK needs one value"},
        {"MAIL_DISK \"CDE\"\n", 2, "MAIL_DISK holds at most 2 bytes"},
        {"MDRIVER \"MDRIVER.COM\"\nmdriver \"X\"\n", 3, "MDRIVER is given twice"},
        {"RTE_NAME \"ROUTING\n", 2, "a quoted value is not closed"},
        {"RTE_NAME \"A\\qB\"\n", 2, "a backslash in a quoted value"},
        {"RTE_NAME \"A\\x4\"\n", 2, "a backslash in a quoted value"},
        {"RTE_NAME \"A\"B\n", 2, "a blank must follow a quoted value"},
        {"RTE_NAME A\\B\n", 2, "inside a word"},
        {"RTE_NAME \"\xC3\xA9\"\n", 2, "byte 0xC3"},
        {"RTE_NAME \"\x01\"\n", 2, "byte 0x01"},
        {"RTE_NAME \"a\tb\"\n", 2, "a tab inside a quoted value"},
        {"node 1 123/456 \"\"\n", 2, "node needs its number"},
        {"node 0 123/456 \"\" 1\n", 2, "a node number is 1 to 40"},
        {"node 41 123/456 \"\" 1\n", 2, "a node number is 1 to 40"},
        {"node 1 104/4 \"\" 1\n", 2, "net/node must be three characters"},
        {"node 1 1234567 \"\" 1\n", 2, "net/node must be three characters"},
        {"node 1 123/456 \"12345678901234\" 1\n", 2, "call modifiers hold at most 13"},
        {"node 1 123/456 \"\" 12\n", 2, "a priority is one character"},
        {"node 1 123/456 \"\" \"\"\n", 2, "a priority is one character"},
        // The editor's field takes 1 to 9 and a blank only.
        {"node 1 123/456 \"\" 0\n", 2, "a priority is 1 to 9, or \" \" for none"},
        {"node 1 123/456 \"\" a\n", 2, "a priority is 1 to 9, or \" \" for none"},
        {"node 1 123/456 \"\" \"\\x00\"\n", 2, "a priority is 1 to 9, or \" \" for none"},
        {"node 1 123/456 \"\" 1 \"\\x00\"\n", 2, "the end of a node entry is two bytes"},
        {"node 2 123/456 \"\" 1\nnode 2 123/456 \"\" 1\n", 3, "node 2 is given twice"},
        {"configuration 10\n", 2, "configuration needs one number from 1 to 9"},
        {"configuration 1\n", 2, "configuration 1 is given twice (first on line 1)"},
    };
    for (const BadText &c : cases) {
        std::string text = std::string("configuration 1\n") + c.lines;
        // The other eight configurations follow, so that a missing one cannot be the reason for
        // the refusal.
        for (int n = 2; n <= 9; ++n)
            text += "configuration " + std::to_string(n) + "\n";
        // A mark in the output string shows that a refused text leaves it alone.
        std::string file = "untouched";
        CnfTextError err;
        EXPECT_FALSE(cnf_from_text(text, &file, &err)) << c.lines;
        EXPECT_EQ(err.line, c.line) << c.lines;
        EXPECT_NE(err.what.find(c.what), std::string::npos) << c.lines << " gave " << err.what;
        EXPECT_EQ(file, "untouched");
    }

    CnfTextError err;
    std::string file;
    EXPECT_FALSE(cnf_from_text("version 145\n", &file, &err));
    EXPECT_EQ(err.line, 1);
    EXPECT_EQ(err.what, "\"version\" before the first configuration line");
    EXPECT_FALSE(cnf_from_text("configuration 1\nconfiguration 9\n", &file, &err));
    // A missing configuration belongs to no line, so the line is 0; of the seven missing here the
    // lowest is named.
    EXPECT_EQ(err.line, 0);
    EXPECT_EQ(err.what, "configuration 2 is missing");
    EXPECT_FALSE(cnf_from_text("", &file, &err));
    EXPECT_EQ(err.what, "configuration 1 is missing");
}

} // namespace
