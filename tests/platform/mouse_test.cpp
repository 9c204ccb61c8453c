/*
 * Drives Mouse through a ScriptedHost that hands out queued readings and can act as an installed,
 * absent or failing driver. Raw calls pass four register values through mouse_call, while
 * read_pointer works on whole readings and feeds press_start. The first call settles whether a
 * driver is present, and later calls depend on that answer.
 */
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include <optional>

#include "host/scripted/scripted_host.h"

namespace cellpaint::testing {
namespace {

struct Values {
    std::int16_t ax, bx, cx, dx;
    friend bool operator==(const Values&, const Values&) = default;
};

using Driver = ScriptedHost::Driver;

// The values are taken by copy and mouse_call writes its results into that copy, so one constant
// can serve as input for several calls.
Values read(Mouse& mouse, Values v) {
    mouse.mouse_call(v.ax, v.bx, v.cx, v.dx);
    return v;
}

TEST(MouseTest, PresenceIsDecidedOnceByTheFirstCall) {
    struct Case {
        const char* name;
        Driver driver;
        Values first, second;
        bool present;
    };
    // AX 3 asks for buttons and position. The other three values match no queued reading, so a
    // call that changes nothing can be told from one that delivers.
    const Values untouched{3, 7, 8, 9};
    const std::vector<Case> cases = {
        {"driver installed", Driver::installed, {3, 1, 10, 20}, {3, 2, 30, 40}, true},
        {"no driver: values untouched", Driver::absent, untouched, untouched, false},
        // The first call still delivers its results.
        {"first call answers AX = 0", Driver::zero_on_first_call, {0, 1, 10, 20}, untouched, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host(c.driver);
        host.reading(1, 10, 20).reading(2, 30, 40);
        Mouse mouse(host);
        EXPECT_FALSE(mouse.decided());
        EXPECT_EQ(read(mouse, untouched), c.first);
        EXPECT_EQ(read(mouse, untouched), c.second);
        EXPECT_TRUE(mouse.decided());
        EXPECT_EQ(mouse.present(), c.present);
    }
}

// The origin is set when a reading goes from no buttons to some, and is cleared when they are all
// released. The fourth reading ends the press begun at 15,15, so the fifth starts a new one at
// 50,50 that the sixth leaves alone.
TEST(MouseTest, RemembersWhereTheHeldPressBegan) {
    ScriptedHost host;
    host.reading(1, 15, 15)
        .reading(1, 50, 50) // sliding out keeps the origin
        .reading(3, 50, 50) // a second button joins the same press
        .reading(0, 15, 15)
        .reading(1, 50, 50)
        .reading(1, 15, 15); // sliding in starts nothing
    Mouse mouse(host);
    const std::optional<PixelPosition> none;
    const PixelPosition inside{15, 15}, outside{50, 50};
    EXPECT_EQ(mouse.press_start(), none);
    PointerReading reading;
    for (const auto& want : {std::optional(inside), std::optional(inside), std::optional(inside),
                             none, std::optional(outside), std::optional(outside)}) {
        // The previous reading goes back in, as read_pointer falls back on it when there is no
        // driver.
        reading = mouse.read_pointer(reading);
        EXPECT_EQ(mouse.press_start(), want) << reading.buttons << " " << reading.x;
    }
}

TEST(MouseTest, ReadingsWithoutADriverKeepTheLastValues) {
    ScriptedHost host(ScriptedHost::Driver::absent);
    host.reading(1, 10, 20);
    Mouse mouse(host);
    const PointerReading last{PointerReading::right, 3, 4};
    // The queued 10,20 must not arrive: both the result and the press origin come from the reading
    // passed in.
    EXPECT_EQ(mouse.read_pointer(last), last);
    EXPECT_EQ(mouse.press_start(), (PixelPosition{3, 4})) << "a held reading is a press";
}

TEST(MouseTest, ShowAndHideReachTheDriverOnlyWhenPresent) {
    ScriptedHost installed;
    Mouse mouse(installed);
    mouse.mouse_show();
    mouse.mouse_hide();
    mouse.mouse_show();
    // The log gains S for a show and H for a hide. The first show also decides presence.
    EXPECT_EQ(installed.pointer_log(), "SHS");
    EXPECT_TRUE(mouse.present()) << "show answers with a non-zero AX";

    // A function the driver does not offer reaches no pointer call and changes nothing.
    EXPECT_EQ(read(mouse, {7, 1, 2, 3}), (Values{7, 1, 2, 3}));
    EXPECT_EQ(installed.pointer_log(), "SHS");

    ScriptedHost absent(ScriptedHost::Driver::absent);
    Mouse none(absent);
    none.mouse_show();
    EXPECT_EQ(absent.pointer_log(), "");
    EXPECT_FALSE(absent.pointer_visible());
}

} // namespace
} // namespace cellpaint::testing
