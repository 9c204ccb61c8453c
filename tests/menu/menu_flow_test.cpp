// The menu as the running program meets it: opened from the editing loop, New restarting the
// program, Exit and a window close ending it.

#include <gtest/gtest.h>

#include <string>

#include "editor/startup.h"
#include "host/scripted/scripted_host.h"
#include "platform/keys.h"
#include "support/menu_script.h"

namespace cellpaint::testing {
namespace {

// A click that asks questions: the answers are typed once it asks, and the button is seen up
// afterwards (readings while a question waits are never replayed).
ScriptedHost& click_and_answer(ScriptedHost& h, int x, int y, const char* answers,
                               int buttons = 1) {
    return h.reading(buttons, x, y).idle(0).type(answers).reading(0, 0, 0);
}

int run(ScriptedHost& host) {
    return run_program(host, {});
}

TEST(MenuFlow, NewStartsAgainFromAFreshState) {
    // After New the program must look exactly like a fresh start doing the same.
    auto after_start = [](ScriptedHost& h) {
        open_menu(h);
        // Every cell 5, so painting shows.
        click_and_answer(h, 500, change_colour_y, "0\r5\r").key(keys::esc).reading(0, 0, 0);
        click(h, 30, 30); // paints cell (1,1) in the current colour
    };
    ScriptedHost fresh;
    after_start(fresh);
    EXPECT_EQ(run(fresh), 0);
    ASSERT_TRUE(fresh.script_exhausted());

    ScriptedHost renewed;
    click(renewed, 440, 5); // colour 2: the swatch is drawn
    click(renewed, 30, 30);
    click_and_answer(renewed, 500, 5, "1\r2\r3\r", 3); // palette entry 6
    open_menu(renewed);
    click_and_answer(renewed, 500, dimmension_y, "10\r");
    click_and_answer(renewed, 500, new_y, "n\r");
    after_start(renewed);
    EXPECT_EQ(run(renewed), 0);
    ASSERT_TRUE(renewed.script_exhausted());

    EXPECT_EQ(renewed.last_frame().palette, fresh.last_frame().palette);
    int differences = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (renewed.last_frame().pixel(x, y) != fresh.last_frame().pixel(x, y) &&
                ++differences <= 10)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") is "
                              << renewed.last_frame().pixel(x, y) << ", fresh "
                              << fresh.last_frame().pixel(x, y);
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(fresh.last_frame().pixel(30, 30), 0) << "painted in colour 0";
    EXPECT_EQ(fresh.last_frame().pixel(50, 50), 5);
}

TEST(MenuFlow, ExitAndAWindowCloseEndTheProgramWithStatusZero) {
    struct Case {
        const char* name;
        std::function<void(ScriptedHost&)> script;
    };
    const std::vector<Case> cases = {
        {"Exit", [](ScriptedHost& h) { click_and_answer(open_menu(h), 500, exit_y, "n\r"); }},
        {"close while the menu is open", [](ScriptedHost& h) { open_menu(h).close().type("n\r"); }},
        {"close in the editing loop",
         [](ScriptedHost& h) { h.reading(0, 0, 0).close().type("n\r"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        c.script(host);
        host.reading(0, 0, 0, 5);
        EXPECT_EQ(run(host), 0);
        EXPECT_FALSE(host.script_exhausted()) << "ended by the program, not by the script";
    }
}

TEST(MenuFlow, KeysTypedWhileTheMenuIsOpenNeverReachTheEditingLoop) {
    ScriptedHost host;
    open_menu(host).key(keys::ctrl_end).key(keys::esc).reading(0, 0, 0, 10);
    EXPECT_EQ(run(host), 0);
    EXPECT_TRUE(host.script_exhausted()) << "Ctrl+End was dropped by the menu";
}

// Notes at each reading whether the menu's panel is on the screen.
class PanelWatchingHost : public ScriptedHost {
  public:
    void attach_screen(const RasterScreen* screen) override {
        screen_ = screen;
        ScriptedHost::attach_screen(screen);
    }
    PointerReading read_pointer() override {
        seen += screen_ && screen_->get_pixel(500, 200) == 7 ? 'o' : 'c';
        return ScriptedHost::read_pointer();
    }
    std::string seen;

  private:
    const RasterScreen* screen_ = nullptr;
};

TEST(MenuFlow, HoldingTheButtonOnTheBarOpensAndClosesTheMenuInTurn) {
    PanelWatchingHost host;
    host.reading(1, 500, 133, 6);
    EXPECT_EQ(run(host), 0);
    EXPECT_EQ(host.seen, "cocococ") << "c: the editing loop reads, o: the open menu reads";
    EXPECT_EQ(host.now(), 6.0) << "a pause at each opening and closing";
}

TEST(MenuFlow, UndoAfterAChangeOfSizeBringsBackTheValueFromBeforeIt) {
    ScriptedHost host;
    click(host, 455, 5); // colour 3
    click(host, 50, 50); // cell (2,2) at size 20; its undo value is 0
    open_menu(host);
    click_and_answer(host, 500, dimmension_y, "10\r").key(keys::esc).reading(0, 0, 0).snapshot();
    click(host, 100, 450); // undo
    EXPECT_EQ(run(host), 0);
    ASSERT_EQ(host.snapshots().size(), 1u);
    EXPECT_EQ(host.snapshots()[0].pixel(100, 100), 3) << "cell (2,2) at size 10";
    EXPECT_EQ(host.last_frame().pixel(100, 100), 0);
    EXPECT_EQ(host.last_frame().pixel(40, 100), 15) << "the grid lines of size 10";
}

} // namespace
} // namespace cellpaint::testing
