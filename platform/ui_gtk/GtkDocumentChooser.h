#pragma once

namespace ui {

class GtkWindowHost;

// Makes every document picker that appears ask through GTK's file chooser (the desktop's own dialog where the
// desktop offers one), as a dialog of host's window (kept above it, and modal to it while the window is open): it
// offers the picker's extensions under a filter named for them ("Files *.mid, *.midi, *.kar"), allows several
// files when the picker does, and answers the picker with the chosen files or a cancel. A picker that has gone
// before the dialog answers is left alone.
//
// Thread contract: main thread only; call once at start-up, after GtkWindowHost::gtkAvailable() returned true.
void installGtkDocumentChooser(GtkWindowHost& host);

}  // namespace ui
