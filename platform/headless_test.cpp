/*
 * Checks the headless console through the same console calls a program makes: keys are pushed,
 * read back in order, and the run must end once the queue is dry. The fixture restarts the console
 * for each of its tests, so keys and screen contents do not leak between them. The first test
 * needs a process in which no console was started, and the signal test forks because its subject
 * dies.
 */
#include "platform/headless.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/console.h"
#include "platform/keydecode.h"
#include "platform/screenbuf.h"
#include "platform/signals.h"

namespace nj::plat {
namespace {

TEST(NoConsole, WaitingForAKeyEndsTheRunInsteadOfHanging) {
    if (console_kind() != ConsoleKind::none) GTEST_SKIP() << "a console was started earlier";
    EXPECT_FALSE(console_key_waiting());
    EXPECT_THROW(console_idle(1000), HeadlessDry);
    EXPECT_THROW(console_read_key(), HeadlessDry);
}

// Clears the hook on both sides of a test because console_start_headless() keeps it; a leftover
// hook would change how the next dry queue ends.
class Headless : public testing::Test {
  protected:
    void SetUp() override {
        headless_on_dry(nullptr);
        console_start_headless();
    }
    void TearDown() override { headless_on_dry(nullptr); }
};

// A program that ends by a stop signal it held runs the end hook first, once, and still ends by
// the signal; without a hook it simply ends by it.
TEST_F(Headless, EndingByAHeldSignalRunsTheEndHookFirst) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Static, so the hook lambda can reach the descriptor without a capture.
    static int out = -1;
    out = ends[1];
    for (const bool hooked : {true, false}) {
        SCOPED_TRACE(hooked);
        // The signal has to kill a child, not the test runner; the parent reads the outcome from
        // the wait status.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signals_install(SignalTerminal{});  // the handlers a terminal run installs
            signals_set_active(false);
            console_hold_stop_signals(true);
            if (hooked) console_set_end_hook([] { (void)!::write(out, "flushed", 7); });
            std::raise(SIGTERM);
            // The raised signal must have been held and recorded by now. Otherwise the child exits
            // with 3, and the WIFSIGNALED check fails.
            if (console_stop_signal() != SIGTERM) ::_exit(3);
            console_end_by_signal(SIGTERM);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
    ::close(ends[1]);
    char got[32] = {};
    // Both children have ended, so the pipe holds all they wrote. Exactly 7 bytes means one
    // "flushed": a second run of the hook would have made it 14, which still fits in the buffer.
    EXPECT_EQ(::read(ends[0], got, sizeof got), 7);
    EXPECT_STREQ(got, "flushed");
    ::close(ends[0]);
    // The hook was set only in the child's copy of memory, so the parent still has none.
    EXPECT_EQ(console_end_hook(), nullptr);
}

TEST_F(Headless, StartsBlankWithAnEmptyQueue) {
    // Leaves a mark on the screen and a key in the queue for the restart to clear.
    vscreen().put(3, 3, 'x', 0x70);
    headless_push_key('a');
    console_start_headless();
    EXPECT_EQ(vscreen().ch(3, 3), ' ');
    EXPECT_EQ(vscreen().attr(3, 3), 0x07);
    EXPECT_EQ(headless_pending(), 0);
    EXPECT_FALSE(console_key_waiting());
    EXPECT_EQ(console_kind(), ConsoleKind::headless);
}

TEST_F(Headless, KeysComeOutInOrderThenTheRunEnds) {
    headless_push_keys({K_F1, 'x'});
    EXPECT_TRUE(console_key_waiting());
    EXPECT_EQ(console_read_key(), K_F1);
    EXPECT_EQ(console_read_key(), 'x');
    EXPECT_FALSE(console_key_waiting());
    EXPECT_THROW(console_read_key(), HeadlessDry);
    EXPECT_THROW(console_idle(1000), HeadlessDry);
}

int g_hook_calls = 0;
// A type of its own, to tell the hook's exception from HeadlessDry.
struct HookEnded {};
void ending_hook() {
    ++g_hook_calls;
    throw HookEnded{};
}
void returning_hook() {
    ++g_hook_calls;
}

TEST_F(Headless, DryHookEndsTheRunAndAReturningHookStillEndsIt) {
    g_hook_calls = 0;
    headless_on_dry(ending_hook);
    EXPECT_THROW(console_read_key(), HookEnded);
    headless_on_dry(returning_hook);
    EXPECT_THROW(console_idle(0), HeadlessDry);
    EXPECT_EQ(g_hook_calls, 2);
}

TEST_F(Headless, BytesAreDecodedAsATerminalsWouldBe) {
    // ESC [1;5F carries modifier 5, that is 1 + 4 for Ctrl, so End becomes K_CTRL_END. ESC r is
    // Alt-R, 122 + scan code 19 = 141. The two bytes of Ö are refused as one character, hence one
    // bell.
    headless_push_bytes("1\033OP\033[1;5F\033r\xc3\x96\033");
    EXPECT_EQ(headless_bells(), 1);  // the Ö
    const int expect[] = {'1', K_F1, K_CTRL_END, 141, K_ESC};
    for (int k : expect) EXPECT_EQ(console_read_key(), k);
    EXPECT_EQ(headless_pending(), 0);
}

TEST_F(Headless, BellClockFlagsAndDump) {
    console_bell();
    console_bell();
    EXPECT_EQ(headless_bells(), 2);
    headless_set_time(LocalTime{1991, 12, 31, 23, 59, 58});
    EXPECT_EQ(local_time().year, 1991);
    EXPECT_EQ(local_time().minute, 59);
    headless_set_kbflags(0x60);
    EXPECT_EQ(console_kbflags(), 0x60);
    console_set_kbflags(0x20);
    EXPECT_EQ(console_kbflags(), 0x20);
    vscreen().put(2, 1, 0xC9, 0x07);
    vscreen().put(2, 2, 'A', 0x07);
    const std::string dump = headless_dump();
    // Row 1 is blank and gives a bare newline; the box corner takes three bytes in UTF-8, so 1 + 3
    // + 1 + 1 makes 6.
    EXPECT_EQ(dump.substr(0, 6), "\n╔A\n");
    size_t lines = 0;
    for (char c : dump) lines += c == '\n';
    EXPECT_EQ(lines, 25u);
}

}  // namespace
}  // namespace nj::plat
