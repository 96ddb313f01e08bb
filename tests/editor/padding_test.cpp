// Node numbers typed shorter than three digits get their leading zeros when
// the entry is left; entries typed in full, and the screen around them, stay
// as they are.
#include "editor_fixture.h"

using namespace editor_test;

namespace {

class Padding : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        node(3, " 12034"); // a net beginning with a blank: an empty entry
        writecfg(255);
    }
    static std::string field_text(const SCREEN_IMAGE &s, int id) {
        return glyphs(s, 6 + id % 10, id < 10 ? 13 : 43, 23);
    }
};

TEST_F(Padding, ShortNetsAndNodesGetTheirZerosAsTheEntryIsLeft) {
    type("1044");   // entry 1: 104/4, left with Enter (tagged)
    push({ENTER});  //
    type("12 456"); // entry 2: 12/456, left with Down
    push({DOWN});   //
    type("123456"); // entry 3: typed in full
    push({DOWN, DOWN});
    type("1 23"); // entry 5: a blank inside the net is left alone; the node is padded
    push({TAB});  // entry 15
    type("7");    // a net of one digit, no node
    push({PGDN, PGUP, ESC, ENTER});
    EXPECT_EQ(cfg_tag(0), 1);
    EXPECT_EQ(entry(0), "104004             1");
    EXPECT_EQ(VARS.USED[0], 1); // the padded entry is what Enter tagged
    EXPECT_EQ(entry(1), "012456             1");
    EXPECT_EQ(entry(2), "123456             1");
    EXPECT_EQ(entry(3), " 12034             1");
    EXPECT_EQ(entry(4), "1 2003             1");
    EXPECT_EQ(entry(14), "007                1");
    // The fields show the zeros once the cursor has moved on.
    const SCREEN_IMAGE &s = at_edit(2);
    EXPECT_EQ(field_text(s, 0), "104/004              -1");
    EXPECT_EQ(field_text(s, 1), "012/456              -1");
    EXPECT_EQ(field_text(last_edit(), 3), " 12/034              -1");
    EXPECT_EQ(field_text(last_edit(), 14), "007/                 -1");
}

} // namespace
