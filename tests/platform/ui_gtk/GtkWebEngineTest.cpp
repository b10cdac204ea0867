/*
 * Checks that a web view on the GTK web engine asks its navigation delegate both before a load and
 * when a response arrives. A page the delegate allows becomes the current URL. A file whose
 * response it cancels leaves the earlier page in place. Both files are written to a test folder
 * and loaded by file URL, and the delegate logs each decision so the test can wait on them.
 */
#include "platform/ui/Url.h"
#include "platform/ui/WebView.h"
#include "platform/ui_gtk/GtkWebEngine.h"
#include "platform/ui_gtk/GtkWindowHost.h"
#include "tests/support/HostSpin.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::spinUntil;

// Allows pages and refuses responses for MIDI files, logging each step.
struct PageGate : ui::WebNavigationDelegate {
    ui::NavigationPolicy decidePolicyForAction(ui::WebView&, const ui::NavigationAction& a) override {
        // Logs the action's URL, or "-" when the action carries none, and always allows it.
        steps.push_back("action " + a.url.value_or("-"));
        return ui::NavigationPolicy::allow;
    }
    ui::NavigationPolicy decidePolicyForResponse(ui::WebView&, const ui::NavigationResponse& r) override {
        steps.push_back("response " + r.url.value_or("-"));
        // Cancels only a response whose URL exists and has the path extension "mid"; a response
        // without a URL is allowed.
        return r.url && ui::pathExtension(ui::urlPath(*r.url)) == "mid" ? ui::NavigationPolicy::cancel
                                                                          : ui::NavigationPolicy::allow;
    }
    std::vector<std::string> steps;
};

TEST(GtkWebEngine, PagesLoadThroughTheDelegatesDecisions) {
    if (!ui::GtkWindowHost::gtkAvailable()) GTEST_SKIP() << "no display";
    testsupport::TestFolder folder;
    const std::string page = (folder.path() / "page.html").string();
    const std::string song = (folder.path() / "song.mid").string();
    std::ofstream(page) << "<!DOCTYPE html><html><body><p>page</p></body></html>";
    // Only the extension matters to the gate; the file needs just a few bytes of content to exist.
    std::ofstream(song) << "MThd";

    dispatch::MainQueue queue;
    auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 240});
    ui::GtkWindowHost host(root, "web test", queue);
    ui::installGtkWebEngine(host);
    auto web = std::make_shared<ui::WebView>(ui::Rect{0, 40, 320, 200});
    root->addSubview(web);
    PageGate gate;
    web->navigationDelegate = &gate;
    host.present();

    web->load({ui::fileUrl(page)});
    ASSERT_TRUE(spinUntil(host, [&] { return web->currentUrl() == ui::fileUrl(page); }));
    ASSERT_GE(gate.steps.size(), 2u);
    // The first decision asked for must be the action for the page, ahead of its response.
    EXPECT_EQ(gate.steps[0], "action " + ui::fileUrl(page));

    web->load({ui::fileUrl(song)});
    ASSERT_TRUE(spinUntil(host, [&] { return gate.steps.back() == "response " + ui::fileUrl(song); }));
    // After the song's response is cancelled, 50 more loop passes give a load that did not stop
    // time to show; the current URL must still be the page.
    for (int i = 0; i < 50; ++i) host.iterate();
    EXPECT_EQ(web->currentUrl(), ui::fileUrl(page));

    ui::WebView::setEngineFactory({});
    // Teardown empties the engine factory, detaches the tree and releases the view, all before the
    // host closes.
    root->removeFromSuperview();
    web.reset();
    host.close();
}

}  // namespace
