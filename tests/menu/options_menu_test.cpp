/*
 * Drives the options menu with scripted pointer readings and keys, then checks what it drew, which
 * presses it answered and how it ended. A test queues its input on the session's host, calls
 * open_menu, which runs the menu to its end, and only then reads the screen, the grid, the host's
 * counters and the outcome. The input has to be queued first, because a script that runs out ends
 * the run. item_rows supplies both the expected panel and the press positions, so one table ties
 * the drawn boxes to the areas that can be clicked.
 */
#include "menu/options_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "menu/menu_fixture.h"
#include "platform/font_8x16.h"

namespace cellpaint::testing {
namespace {

// top is the row of the item's upper line. Its box reaches down to top + 16, which is also the
// upper line of the next item: 141 + 16 = 157. Presses count on the 15 rows between, 142 to 156
// for the first item.
struct ItemRow {
    int top;
    int background;
    const char* label;
};
// The items from the top, written out apart from the layout the menu draws from.
constexpr std::array<ItemRow, 10> item_rows{{{141, 7, "Save Library"},
                                             {157, 7, "Save File"},
                                             {173, 7, "Save File As"},
                                             {189, 7, "Save Library As"},
                                             {205, 7, "New"},
                                             {221, 7, "Open"},
                                             {237, 7, "Dimmension"},
                                             {253, 7, "Change color on screen"},
                                             {269, 7, "Copy part of picture"},
                                             {285, 3, "Exit"}}};

// The open panel: backgrounds, then each label's box and text ORed in colour 15.
std::vector<int> expected_panel() {
    // -1 marks a pixel the panel does not cover; there the test expects the screen as it was
    // before the menu opened.
    std::vector<int> screen(640 * 480, -1);
    auto set = [&](int x, int y, int colour) { screen[y * 640 + x] = colour; };
    for (const ItemRow& item : item_rows)
        for (int y = item.top; y <= item.top + 16; ++y)
            for (int x = 420; x <= 620; ++x)
                set(x, y, item.background);
    for (const ItemRow& item : item_rows) {
        for (int x = 420; x <= 620; ++x) {
            set(x, item.top, 15);
            set(x, item.top + 16, 15);
        }
        for (int y = item.top; y <= item.top + 16; ++y) {
            set(420, y, 15);
            set(620, y, 15);
        }
        const std::string label = item.label;
        for (std::size_t n = 0; n < label.size(); ++n) {
            const Glyph& glyph = glyph_for(static_cast<std::uint8_t>(label[n]));
            // The high bit of a glyph row is its leftmost pixel. Row 15 lands on top + 16, the
            // item's lower line, which is 15 already. Setting 15 gives the same result as ORing
            // it, since 7 | 15 and 3 | 15 are both 15.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x)
                    if (glyph[y] & (0x80 >> x))
                        set(423 + 8 * static_cast<int>(n) + x, item.top + 1 + y, 15);
        }
    }
    return screen;
}

TEST(OptionsMenu, OpensThePanelPixelForPixelAndClosingLeavesTheBarAsItWas) {
    MenuSession open;
    // Copied before open_menu draws over the screen. The second session below is compared with
    // this copy too, so both sessions must start from the same screen.
    const std::vector<std::uint8_t> before(open.platform.screen.pixels(),
                                           open.platform.screen.pixels() + 640 * 480);
    open.open_menu(); // the script ends while the menu polls
    const std::vector<int> panel = expected_panel();
    // Counts every wrong pixel, while the limit of 10 in the condition only keeps the log short.
    int differences = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int want = panel[y * 640 + x] >= 0 ? panel[y * 640 + x] : before[y * 640 + x];
            if (open.pixel(x, y) != want && ++differences <= 10)
                ADD_FAILURE() << "open: pixel (" << x << "," << y << ") is " << open.pixel(x, y)
                              << ", want " << want;
        }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(open.host.now(), 1.0) << "the opening pause";
    EXPECT_EQ(open.host.pointer_log(), "HS") << "hidden only while the panel is drawn";

    MenuSession closed;
    // One reading with no button, then Esc, takes the menu through a whole opening and closing, so
    // the clock shows 2.0 where the session left open shows 1.0.
    closed.host.reading(0, 0, 0).key(keys::esc);
    EXPECT_EQ(closed.open_menu(), -1);
    differences = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (closed.pixel(x, y) != before[y * 640 + x] && ++differences <= 10)
                ADD_FAILURE() << "closed: pixel (" << x << "," << y << ") is " << closed.pixel(x, y)
                              << ", want " << int(before[y * 640 + x]);
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(closed.host.now(), 2.0) << "the opening and the closing pause";
    EXPECT_EQ(closed.host.pointer_log(), "HSRHS");
}

// The order must match the names in name_of, which uses the value as an index. none also stands
// for Save Library and Save Library As, which leave nothing that observe could find.
enum class Effect { none, closes, new_picture, dimension, colours, copy, exit, save, open };

const char* name_of(Effect e) {
    constexpr const char* names[] = {"nothing", "closes", "New",       "Dimmension", "Change color",
                                     "Copy",    "Exit",   "Save File", "Open"};
    return names[static_cast<int>(e)];
}

// What a run of the menu did, told apart by the trace each item leaves. Every cell holds 3
// and the preview is blank, so a copy turns the cells to 0.
Effect observe(const MenuSession& s, int status) {
    // Status 0 alone does not prove Exit, so the script must not have run out either. The runs
    // that reach the end of their script go on to the checks below, which look for the question
    // left on the screen.
    if (status == 0 && !s.host.script_exhausted()) return Effect::exit;
    if (status == -1)
        return s.outcome == Outcome::new_requested ? Effect::new_picture : Effect::closes;
    // The second number is the length of text compared, trailing spaces included: "Type of file: "
    // is 14 characters.
    if (s.row_text(28, 23) == "Dimmension of pole ? 20") return Effect::dimension;
    if (s.row_text(27, 18) == "Change color : ? 0") return Effect::colours;
    if (s.row_text(28, 18) == "Save File (Y/N) ? ") return Effect::save;
    if (s.row_text(28, 14) == "Type of file: ") return Effect::open;
    if (s.state.picture().cell(0, 0) == 0) return Effect::copy;
    return Effect::none;
}

struct PressCase {
    std::string name;
    std::vector<PointerReading> readings;
    Effect effect;
};

PressCase press(const std::string& name, int buttons, int x, int y, Effect effect) {
    return {name + " (" + std::to_string(buttons) + " at " + std::to_string(x) + "," +
                std::to_string(y) + ")",
            {PointerReading{static_cast<std::int16_t>(buttons), static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(y)}},
            effect};
}

std::vector<PressCase> press_cases() {
    // The effect of each item, in the order of item_rows; Save File and Save File As ask the
    // same first question.
    constexpr std::array<Effect, 10> item_effects{
        Effect::none, Effect::save,      Effect::save,    Effect::none, Effect::new_picture,
        Effect::open, Effect::dimension, Effect::colours, Effect::copy, Effect::exit};
    std::vector<PressCase> cases;
    // Seven presses for each item probe both sides of its borders. For New, with top 205, y 205 is
    // the line and does nothing, while 206 and 220 act; across, 421 and 619 act, while 420 and 620
    // are the side lines.
    for (std::size_t k = 0; k < item_rows.size(); ++k) {
        const int top = item_rows[k].top;
        const Effect e = item_effects[k];
        const std::string item = item_rows[k].label;
        cases.push_back(press(item + " top line", 1, 500, top, Effect::none));
        cases.push_back(press(item + " first row", 1, 500, top + 1, e));
        cases.push_back(press(item + " last row", 1, 500, top + 15, e));
        cases.push_back(press(item + " left edge", 1, 420, top + 8, Effect::none));
        cases.push_back(press(item + " first column", 1, 421, top + 8, e));
        cases.push_back(press(item + " last column", 1, 619, top + 8, e));
        cases.push_back(press(item + " right edge", 1, 620, top + 8, Effect::none));
    }
    // Exit's lower line, 285 + 16 = 301, is no other item's top line, so the loop above has not
    // tried it.
    cases.push_back(press("panel bottom line", 1, 500, 301, Effect::none));
    cases.push_back(press("below the panel", 1, 500, 302, Effect::none));
    // 3 and 5 contain the 1 of a left press, so a menu that tested only that bit would wrongly act
    // on them.
    for (int buttons : {2, 3, 5}) {
        cases.push_back(press("Exit with other buttons", buttons, 500, 293, Effect::none));
        cases.push_back(press("Dimmension with other buttons", buttons, 500, 245, Effect::none));
        cases.push_back(press("bar with other buttons", buttons, 500, 133, Effect::none));
    }
    // The bar answers inside x 421 to 619 and y 126 to 140. Its lower edge, y 141, is the top line
    // of Save Library and was tried in the loop.
    cases.push_back(press("bar", 1, 500, 133, Effect::closes));
    cases.push_back(press("bar first pixel", 1, 421, 126, Effect::closes));
    cases.push_back(press("bar last pixel", 1, 619, 140, Effect::closes));
    cases.push_back(press("bar left edge", 1, 420, 133, Effect::none));
    cases.push_back(press("bar top edge", 1, 500, 125, Effect::none));

    // A held press acts only where it began.
    auto held = [](const std::string& name, std::vector<PointerReading> readings, Effect e) {
        return PressCase{name, std::move(readings), e};
    };
    // Save Library has no visible effect, so if the slide did set off Exit, the result would show
    // it.
    cases.push_back(
        held("slide from Save Library onto Exit", {{1, 500, 150}, {1, 500, 293}}, Effect::none));
    // y 269 is the top line of Copy itself: a press that starts on the line stays dead even after
    // it moves into the item.
    cases.push_back(
        held("slide from a separator onto Copy", {{1, 500, 269}, {1, 500, 277}}, Effect::none));
    cases.push_back(
        held("slide from the grid onto the bar", {{1, 200, 200}, {1, 500, 133}}, Effect::none));
    cases.push_back(
        held("slide from an item onto the bar", {{1, 500, 150}, {1, 500, 133}}, Effect::none));
    // The bar acts on the first reading, so the menu has closed before the pointer gets to New.
    cases.push_back(
        held("slide from the bar onto New", {{1, 500, 133}, {1, 500, 213}}, Effect::closes));
    // The reading with no button ends the first press, so the third reading begins a new one, this
    // time inside Exit.
    cases.push_back(held("release, then press on Exit",
                         {{1, 500, 150}, {0, 500, 293}, {1, 500, 293}}, Effect::exit));
    return cases;
}

TEST(OptionsMenu, ItemsAndTheBarAnswerOnlyToALeftPressThatBeganStrictlyInside) {
    for (const PressCase& c : press_cases()) {
        SCOPED_TRACE(c.name);
        MenuSession s;
        // Fills the 20 x 20 picture with 3, a value the blank preview cannot give back, so that a
        // copy is visible in cell (0, 0).
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                s.state.edits.set_cell(i, j, 3);
        for (const PointerReading& r : c.readings)
            s.host.reading(r.buttons, r.x, r.y);
        // The answers the expected command asks for, typed once it asks (the menu's key poll
        // of the same pass would take a key typed before); the script then runs out.
        s.host.idle(0);
        // Save and Open get no answer, so their question is still on the screen for observe to
        // read when the script runs out. Changing colour 0 to 0 leaves the cells at 3, so it
        // cannot pass for a copy.
        if (c.effect == Effect::dimension) s.host.type("20\r");
        if (c.effect == Effect::colours) s.host.type("0\r0\r");
        if (c.effect == Effect::new_picture || c.effect == Effect::exit) s.host.type("n\r");
        const int status = s.open_menu();
        // Comparing names makes a failure print words instead of enum numbers.
        EXPECT_STREQ(name_of(observe(s, status)), name_of(c.effect));
    }
}

TEST(OptionsMenu, NewLeavesAtOnceWithThePanelStillDrawn) {
    MenuSession s;
    // The last reading and the Esc are there to be left over. A menu that stayed open after New
    // would take them and also return -1, so the outcome and the count of readings tell the two
    // apart.
    s.host.reading(1, 500, 213).idle(0).type("n\r").reading(0, 0, 0).key(keys::esc);
    EXPECT_EQ(s.open_menu(), -1);
    EXPECT_EQ(s.outcome, Outcome::new_requested);
    EXPECT_EQ(s.host.readings_taken(), 1);
    EXPECT_EQ(s.host.now(), 1.0) << "no closing pause";
    EXPECT_EQ(s.pixel(500, 200), 7);
    EXPECT_EQ(s.pixel(500, 295), 3);
}

TEST(OptionsMenu, AHeldPressAsksItsQuestionAgainAfterEachAnswer) {
    MenuSession s;
    // The button is never released between the two questions. If the second reading did not ask
    // again, the size would stay at 10.
    s.host.reading(1, 500, 245).idle(0).type("10\r").reading(1, 500, 245).idle(0).type("25\r");
    s.host.reading(0, 0, 0).key(keys::esc);
    EXPECT_EQ(s.open_menu(), -1);
    EXPECT_EQ(s.state.picture().grid_size(), 25);
    EXPECT_FALSE(s.host.key_waiting()) << "both answers taken by the question";
    EXPECT_EQ(s.host.readings_taken(), 3);
}

// Counts the key polls, each of which belongs to one pass of the menu.
class CountingHost : public ScriptedHost {
  public:
    // Passes the call on to the scripted host, so counting does not change which key the menu
    // gets.
    std::optional<Key> take_key() override {
        ++key_polls;
        return ScriptedHost::take_key();
    }
    int key_polls = 0;
};

TEST(OptionsMenu, EveryPassWaitsForItsOwnReadingWhileAnItemIsHeld) {
    // Held on Save Library: the do-nothing command repeats once per reading the host gives,
    // with no passes in between that skip the reading.
    CountingHost host;
    Platform platform{host, ""};
    ProgramState state{platform};
    build_label_images(state);
    constexpr int held = 200;
    // 200 held readings and one with the button up, in which Esc closes the menu: 201 passes. A
    // pass that skipped its reading would still poll for a key and push key_polls above
    // readings_taken.
    host.reading(1, 500, 150, held).reading(0, 0, 0).key(keys::esc);
    options_menu(state);
    EXPECT_EQ(host.readings_taken(), held + 1);
    EXPECT_EQ(host.key_polls, held + 1);
}

TEST(OptionsMenu, EscClosesAndOtherKeysAreReadAndDropped) {
    MenuSession s;
    // Five keys are queued: a, Enter, Ctrl+End, F1 and Esc. The ten further readings give the menu
    // more passes than it needs, so stopping at five shows that Esc ended it.
    s.host.reading(0, 0, 0).type("a\r").key(keys::ctrl_end).key(keys::f1).key(keys::esc);
    s.host.reading(0, 0, 0, 10);
    EXPECT_EQ(s.open_menu(), -1);
    EXPECT_EQ(s.host.readings_taken(), 5) << "one key per pass, Esc in the fifth";
    EXPECT_FALSE(s.host.key_waiting());
    EXPECT_EQ(s.pixel(500, 200), 0) << "closed";
}

TEST(OptionsMenu, AWindowCloseIsActedOnAtTheNextPass) {
    struct Case {
        const char* name;
        std::function<void(ScriptedHost&)> script;
        int size_after;
    };
    const std::vector<Case> cases = {
        {"while the menu polls", [](ScriptedHost& h) { h.reading(0, 0, 0).close().type("n\r"); },
         20},
        {"while a command asks",
         [](ScriptedHost& h) {
             // The close arrives between the 1 and the 0 of the answer. The question still gets
             // its whole 10, which is why the size is 10 afterwards, and the n goes to what is
             // asked next.
             h.reading(1, 500, 245).idle(0).type("1").close().type("0\r").idle(0).type("n\r");
         },
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuSession s;
        c.script(s.host);
        // Spare readings, so that status 0 with the script not exhausted can only come from the
        // close request.
        s.host.reading(0, 0, 0, 3);
        EXPECT_EQ(s.open_menu(), 0);
        EXPECT_FALSE(s.host.script_exhausted());
        EXPECT_EQ(s.state.picture().grid_size(), c.size_after) << "the question was answered first";
    }
}

TEST(WindowClose, AForgottenRequestIsOnlyNotedAgain) {
    ScriptedHost host;
    // The readings separate the three requests: each read_pointer below lets the following
    // key_waiting come to the next close.
    host.close().reading(0, 0, 0).close().reading(0, 0, 0).close();
    EXPECT_FALSE(host.key_waiting()); // the host takes the first request
    EXPECT_TRUE(host.close_requested());
    host.forget_close_request();
    EXPECT_FALSE(host.close_requested());
    host.read_pointer();
    // The first request was forgotten, so this one counts as a first again. It is not forgotten in
    // turn, which is why the third throws.
    EXPECT_NO_THROW(host.key_waiting());
    EXPECT_TRUE(host.close_requested());
    host.read_pointer();
    EXPECT_THROW(host.key_waiting(), ProgramEnd) << "a second request ends the program";
}

} // namespace
} // namespace cellpaint::testing
