/*
 * Connects DocumentPicker to a GTK native file chooser. installGtkDocumentChooser stores a chooser
 * that opens a modal dialog over the host's window, when that window still exists. The dialog's
 * response signal then hands the chosen paths, or a cancel, to the picker if it is still alive. A
 * heap PendingChoice carries the weak picker from choose() to answered().
 */
#include "platform/ui_gtk/GtkDocumentChooser.h"

#include "platform/ui/DocumentPicker.h"
#include "platform/ui_gtk/GtkWindowHost.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ui {

namespace {

// The picker a dialog answers, held weakly: the screen may close while the dialog is open.
struct PendingChoice {
    std::weak_ptr<ViewController> picker;
};

void answered(GtkNativeDialog* dialog, int response, gpointer data) {
    // Takes ownership of the PendingChoice that choose() allocated, so it is freed on every path.
    std::unique_ptr<PendingChoice> pending(static_cast<PendingChoice*>(data));
    const std::shared_ptr<ViewController> alive = pending->picker.lock();
    // The weak pointer holds a ViewController; a picker gone or of another type gets no answer.
    auto* picker = dynamic_cast<DocumentPicker*>(alive.get());
    if (picker) {
        if (response == GTK_RESPONSE_ACCEPT) {
            std::vector<std::filesystem::path> files;
            // The returned list and each item are new references, hence the unrefs below.
            GListModel* list = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
            const guint count = g_list_model_get_n_items(list);
            for (guint i = 0; i < count; ++i) {
                auto* file = static_cast<GFile*>(g_list_model_get_item(list, i));
                // Files without a local path are skipped, so an accepted choice may hand the
                // picker an empty list.
                if (char* path = g_file_get_path(file)) {
                    files.emplace_back(path);
                    g_free(path);
                }
                g_object_unref(file);
            }
            g_object_unref(list);
            picker->pick(std::move(files));
        } else {
            picker->cancel();
        }
    }
    // Releases the reference from gtk_file_chooser_native_new, once the dialog has answered.
    g_object_unref(dialog);
}

void choose(DocumentPicker& picker, GtkWindow* parent) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Open", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), picker.allowsMultipleSelection());
    if (!picker.extensions().empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        std::string name;
        for (const std::string& extension : picker.extensions()) {
            gtk_file_filter_add_suffix(filter, extension.c_str());
            // Example: extensions {"wav", "aiff"} give the name "Files *.wav, *.aiff".
            name += (name.empty() ? "Files *." : ", *.") + extension;
        }
        gtk_file_filter_set_name(filter, name.c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
        // The chooser keeps its own reference to the filter.
        g_object_unref(filter);
    }
    // weak_from_this is empty for a picker not owned by a shared_ptr, and such a picker's answer
    // is dropped.
    auto* pending = new PendingChoice{picker.weak_from_this()};
    g_signal_connect(dialog, "response", G_CALLBACK(&answered), pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // Showing returns at once; the choice arrives later through answered().
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void installGtkDocumentChooser(GtkWindowHost& host) {
    // The window is held weakly: pickers may still appear after it has closed, and then have no parent.
    const std::shared_ptr<GWeakRef> window(new GWeakRef, [](GWeakRef* ref) {
        g_weak_ref_clear(ref);
        delete ref;
    });
    g_weak_ref_init(window.get(), gtk_widget_get_root(host.drawingArea()));
    DocumentPicker::setChooser([window](DocumentPicker& picker) {
        // g_weak_ref_get returns a strong reference or null, and that reference is released after
        // choose().
        GObject* parent = static_cast<GObject*>(g_weak_ref_get(window.get()));
        choose(picker, parent != nullptr ? GTK_WINDOW(parent) : nullptr);
        if (parent != nullptr) g_object_unref(parent);
    });
}

}  // namespace ui
