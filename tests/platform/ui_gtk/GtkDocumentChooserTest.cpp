// The Open dialog of document pickers is a dialog of the program's window, and its filter has a name a user reads.
// Needs a display (CI gives it one through xvfb).

#include "platform/ui_gtk/GtkDocumentChooser.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ui/DocumentPicker.h"
#include "platform/ui_gtk/GtkWindowHost.h"
#include "tests/support/HostSpin.h"

namespace {

// The open file chooser dialog among the toplevel windows, or null.
GtkWindow* openChooser() {
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkWindow* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(toplevels) && found == nullptr; ++i) {
        auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
        if (GTK_IS_FILE_CHOOSER(window) && gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
        g_object_unref(window);
    }
    return found;
}

TEST(GtkDocumentChooser, TheOpenDialogIsTheWindowsAndNamesItsFilter) {
    // No desktop portal: the chooser is then GTK's own dialog, which the test can look into.
    setenv("GDK_DEBUG", "no-portals", 1);
    if (!ui::GtkWindowHost::gtkAvailable()) GTEST_SKIP() << "no display";
    dispatch::MainQueue queue;
    ui::GtkWindowHost host(std::make_shared<ui::View>(ui::Rect{0, 0, 200, 100}), "chooser test", queue);
    host.present();
    ui::installGtkDocumentChooser(host);
    auto presenter = std::make_shared<ui::ViewController>();
    presenter->setView(std::make_shared<ui::View>(ui::Rect{0, 0, 200, 100}));
    auto picker = std::make_shared<ui::DocumentPicker>(std::vector<std::string>{"mid", "midi", "kar"}, true);
    ASSERT_TRUE(presenter->present(picker, false));

    GtkWindow* dialog = nullptr;
    testsupport::spinUntil(host, [&] { return (dialog = openChooser()) != nullptr; });
    ASSERT_NE(dialog, nullptr) << "no Open dialog";
    EXPECT_EQ(gtk_window_get_transient_for(dialog), GTK_WINDOW(gtk_widget_get_root(host.drawingArea())));
    GListModel* filters = gtk_file_chooser_get_filters(GTK_FILE_CHOOSER(dialog));
    ASSERT_EQ(g_list_model_get_n_items(filters), 1u);
    auto* filter = static_cast<GtkFileFilter*>(g_list_model_get_item(filters, 0));
    const char* name = gtk_file_filter_get_name(filter);
    EXPECT_STREQ(name, "Files *.mid, *.midi, *.kar");
    g_object_unref(filter);
    g_object_unref(filters);

    gtk_window_close(dialog);
    ui::DocumentPicker::setChooser({});
    host.close();
}

}  // namespace
