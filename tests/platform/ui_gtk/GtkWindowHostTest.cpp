#include "platform/ui_gtk/GtkWindowHost.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/DroppedFiles.h"
#include "tests/support/HostSpin.h"

namespace {

using testsupport::spinUntil;

class CountingView : public ui::View {
public:
    using View::View;
    void draw(ui::GraphicsContext& ctx, ui::Rect dirty) override {
        ++draws;
        ctx.fill(ui::Path::rect(dirty), ui::Color::white());
    }
    int draws = 0;
};

TEST(GtkWindowHost, ShowsTheTreeRedrawsOnRequestAndDrainsTheMainQueue) {
    if (!ui::GtkWindowHost::gtkAvailable()) GTEST_SKIP() << "no display";
    dispatch::MainQueue queue;
    auto root = std::make_shared<CountingView>(ui::Rect{0, 0, 240, 200});
    ui::GtkWindowHost host(root, "view test", queue);
    host.present();
    ASSERT_TRUE(spinUntil(host, [&] { return root->draws > 0; }));
    EXPECT_GT(root->frame().width, 0);

    const int before = root->draws;
    root->setNeedsDisplay();
    EXPECT_TRUE(spinUntil(host, [&] { return root->draws > before; }));

    bool ran = false;
    queue.async([&] { ran = true; });
    EXPECT_TRUE(spinUntil(host, [&] { return ran; }));

    host.close();
    EXPECT_FALSE(host.isOpen());
}

// How long GLib's loop would sleep now, in milliseconds (-1: until something wakes it), after one pass.
int loopSleepMs() {
    GMainContext* context = g_main_context_default();
    g_main_context_acquire(context);
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> fds(64);
    gint timeout = 0;
    const gint count = g_main_context_query(context, priority, &timeout, fds.data(), static_cast<gint>(fds.size()));
    g_main_context_check(context, priority, fds.data(), std::min(count, static_cast<gint>(fds.size())));
    g_main_context_dispatch(context);
    g_main_context_release(context);
    return timeout;
}

TEST(GtkWindowHost, AStillWindowSleepsUntilItsTimerOrATaskFromAnyThreadWakesIt) {
    if (!ui::GtkWindowHost::gtkAvailable()) GTEST_SKIP() << "no display";
    dispatch::MainQueue queue;
    auto root = std::make_shared<CountingView>(ui::Rect{0, 0, 120, 100});
    ui::GtkWindowHost host(root, "sleep test", queue);
    host.present();
    ASSERT_TRUE(spinUntil(host, [&] { return root->draws > 0; }));
    // GTK's own start-up work (the window's mapping) ends after a few passes; then nothing sets a deadline.
    int sleepMs = 0;
    for (int pass = 0; pass < 1000 && (sleepMs = loopSleepMs()) != -1; ++pass) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(sleepMs, -1) << "nothing to do: no deadline";
    auto timer = queue.scheduleRepeatingTimer(3600, [](dispatch::Timer&) {});
    // Another source of GTK's may have work ready by now (seen once with the tests run in parallel under the
    // sanitizers): such passes do it without sleeping, and the pass after them sleeps until the timer.
    int untilTimer = 0;
    for (int pass = 0; pass < 1000 && (untilTimer = loopSleepMs()) == 0; ++pass) {
    }
    EXPECT_GT(untilTimer, 3500 * 1000) << "asleep until the timer";
    EXPECT_LE(untilTimer, 3600 * 1000);
    timer->invalidate();

    // Blocks in GLib's loop until the task has run: only the task's wake-up ends the wait. A watchdog a minute
    // away keeps a lost wake-up from blocking the test for ever.
    std::atomic<bool> ran{false};
    bool gaveUp = false;
    const guint watchdog = g_timeout_add_seconds(60, [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &gaveUp);
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.async([&] { ran = true; });
    });
    while (!ran && !gaveUp) g_main_context_iteration(nullptr, TRUE);
    poster.join();
    if (!gaveUp) g_source_remove(watchdog);
    EXPECT_TRUE(ran) << "the task from another thread never woke the loop";
    host.close();
}

TEST(GtkWindowHost, DropsHandOnTheirLocalFilesThroughTheMainQueueAndRefuseAnythingElse) {
    if (!ui::GtkWindowHost::gtkAvailable()) GTEST_SKIP() << "no display";
    using Paths = std::vector<std::filesystem::path>;
    dispatch::MainQueue queue;
    ui::GtkWindowHost host(std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100}), "drop test", queue);
    const testsupport::DroppedFiles song({"file:///music/song.mid"});
    EXPECT_FALSE(host.drop(song.value())) << "taken without a handler";

    std::vector<Paths> handed;
    host.onFilesDropped([&](const Paths& paths) { handed.push_back(paths); });
    GValue text = G_VALUE_INIT;
    g_value_init(&text, G_TYPE_STRING);
    g_value_set_static_string(&text, "file:///music/song.mid");
    EXPECT_FALSE(host.drop(&text));
    g_value_unset(&text);

    const struct {
        std::vector<std::string> uris;
        Paths local;  // none: refused
    } drops[] = {
        {{"file:///music/song.mid"}, {"/music/song.mid"}},
        {{"file:///music/a.mid", "file:///music/b%20c.kar", "file:///d.mid"},
         {"/music/a.mid", "/music/b c.kar", "/d.mid"}},
        {{"http://example.com/song.mid"}, {}},
        {{"http://example.com/a.mid", "file:///music/b.mid"}, {"/music/b.mid"}},
        {{}, {}},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.uris.empty() ? "no file" : drop.uris.front());
        handed.clear();
        const testsupport::DroppedFiles dropped(drop.uris);
        EXPECT_EQ(host.drop(dropped.value()), !drop.local.empty());
        EXPECT_TRUE(handed.empty()) << "handed on before the main queue ran";
        queue.drain();
        EXPECT_EQ(handed, drop.local.empty() ? std::vector<Paths>{} : std::vector<Paths>{drop.local});
    }
    host.close();
}

}  // namespace
