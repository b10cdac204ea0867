/*
 * Checks that installing the GTK text editor puts an entry widget over a text field at the field's
 * origin, with the field's placeholder. The entry's text and the field's text follow each other
 * both ways. Taking the field out of the view tree hides the entry, and releasing the field takes
 * the entry out of the window.
 */
#include "platform/ui/TextField.h"
#include "platform/ui_gtk/GtkTextEditor.h"
#include "platform/ui_gtk/GtkWindowHost.h"
#include "tests/support/HostSpin.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::spinUntil;

// The entry widget the editor put over the drawing.
GtkWidget* entryOver(ui::GtkWindowHost& host) {
    // Looks among the siblings of the drawing area in its parent and returns the first GtkEntry,
    // or null when there is none.
    for (GtkWidget* w = gtk_widget_get_first_child(gtk_widget_get_parent(host.drawingArea())); w;
         w = gtk_widget_get_next_sibling(w)) {
        if (GTK_IS_ENTRY(w)) return w;
    }
    return nullptr;
}

TEST(GtkTextEditor, TypingBecomesTheFieldsText) {
    if (!ui::GtkWindowHost::gtkAvailable()) GTEST_SKIP() << "no display";
    dispatch::MainQueue queue;
    auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 240, 120});
    ui::GtkWindowHost host(root, "text test", queue);
    ui::installGtkTextEditor(host);
    auto field = std::make_shared<ui::TextField>(ui::Rect{10, 20, 200, 30});
    field->placeholder = "name";
    root->addSubview(field);
    // The factory is emptied only after the field joined the tree, and the checks below still find
    // that field's entry.
    ui::TextField::setEditorFactory({});
    host.present();

    GtkWidget* entry = entryOver(host);
    ASSERT_NE(entry, nullptr);
    // The entry may become visible only once the presented window has run its loop, so the loop is
    // spun until it shows.
    ASSERT_TRUE(spinUntil(host, [&] { return gtk_widget_get_visible(entry) != FALSE; }));
    // The margins equal the field's frame origin {10, 20}, which is how the entry sits over the
    // field.
    EXPECT_EQ(gtk_widget_get_margin_start(entry), 10);
    EXPECT_EQ(gtk_widget_get_margin_top(entry), 20);
    EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(entry)), "name");

    gtk_editable_set_text(GTK_EDITABLE(entry), "song");
    // Text typed into the entry reaches the field at once, without spinning the loop.
    EXPECT_EQ(field->text(), "song");
    field->setText("other");
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "other");

    // A field taken out of the tree hides its entry.
    field->removeFromSuperview();
    EXPECT_TRUE(spinUntil(host, [&] { return gtk_widget_get_visible(entry) == FALSE; }));
    field.reset();
    // No spin is needed here: releasing the field removes its entry right away.
    EXPECT_EQ(entryOver(host), nullptr);
    host.close();
}

}  // namespace
