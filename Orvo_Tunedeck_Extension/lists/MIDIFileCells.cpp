/*
 * Builds and fills the rows of the MIDI file list. Folder, MIDI file and unsupported rows share
 * one EntryCell layout, and the info row is a plain cell with one label. Entry cells hold four
 * subviews in a fixed order: an empty anchor image, the icon, the name label and the detail label.
 * fillMIDIFileCell and fitColumns find these by index, so the order built in entryCell must not
 * change. Filling places the icon and texts relative to the anchor by the row's offsets. The
 * columns are then refitted to the cell's width, and again each time the table sets the cell's
 * frame.
 */
#include "Orvo_Tunedeck_Extension/lists/MIDIFileCells.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shared/globals/ViewHelpers.h"

namespace {

constexpr double kRowHeight = 44.0;
constexpr ui::Rect kAnchorFrame{8, 8, 28, 28};
// Upper bound of the name's width; fitColumns narrows it further.
constexpr double kNameWidth = 400;
constexpr double kSizeWidth = 120;
// From the size column's left edge to the row's right edge, and from the name's end to the next column.
constexpr double kSizeColumnFromRight = 140;
constexpr double kColumnGap = 16;

// A row whose columns fit its width, whatever the table's: a MIDI file's size keeps to the right edge, and a name
// ends before the size or the edge.
class EntryCell final : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;

    // Each frame the table gives the row refits the columns to the new width.
    void setFrame(ui::Rect frame) override {
        ui::TableViewCell::setFrame(frame);
        fitColumns();
    }

    void fitColumns() {
        const auto& views = contentView().subviews();
        // Leaves a cell built without the four entry subviews untouched.
        if (views.size() < 4) return;
        ui::View& name = *views[2];
        ui::View& detail = *views[3];
        const double width = contentView().bounds().width;
        // Without a size column, the name may run to half a gap before the right edge.
        double nameEnd = width - kColumnGap / 2;
        if (reuseIdentifier() == kMIDIFileItemIdentifier) {
            ui::Rect size = detail.frame();
            // The size column keeps a fixed distance from the right edge. Example: a 320-wide row
            // puts the size at x 180, and the name ends at 164.
            size.x = width - kSizeColumnFromRight;
            if (size != detail.frame()) detail.setFrame(size);
            nameEnd = size.x - kColumnGap;
        }
        ui::Rect nameFrame = name.frame();
        // A name starting past nameEnd gets width 0 rather than a negative width.
        nameFrame.width = std::max(0.0, std::min(kNameWidth, nameEnd - nameFrame.x));
        if (nameFrame != name.frame()) name.setFrame(nameFrame);
    }
};

std::shared_ptr<ui::TableViewCell> entryCell(std::string_view identifier, const char* icon, ui::Rect detailFrame) {
    // Built at width 600; the detail frames passed in by registerMIDIFileCells are in these
    // coordinates until fitColumns moves them.
    auto cell = std::make_shared<EntryCell>(std::string(identifier), ui::Rect{0, 0, 600, kRowHeight});
    auto& content = cell->contentView();
    // The anchor shows no picture and is never moved. Offsets are measured from its fixed x of 8,
    // so refilling a reused cell does not add a row's offset on top of the last one.
    content.addSubview(std::make_shared<ui::ImageView>(kAnchorFrame));
    auto picture = std::make_shared<ui::ImageView>(kAnchorFrame, icon);
    loadIconPicture(picture, icon);
    content.addSubview(std::move(picture));
    // The name starts kTextOffsetPoints right of the anchor. fillMIDIFileCell later moves it by
    // the row's own textOffset.
    content.addSubview(std::make_shared<ui::Label>(ui::Rect{kAnchorFrame.x + kTextOffsetPoints, 4, kNameWidth, 20}));
    auto detail = std::make_shared<ui::Label>(detailFrame);
    detail->textColor = ui::Color::gray();
    content.addSubview(detail);
    return cell;
}

// A plain TableViewCell rather than an EntryCell, so its one label is never refitted.
std::shared_ptr<ui::TableViewCell> infoCell() {
    auto cell = std::make_shared<ui::TableViewCell>(std::string(kInfoItemIdentifier), ui::Rect{0, 0, 600, kRowHeight});
    cell->contentView().addSubview(std::make_shared<ui::Label>(ui::Rect{kAnchorFrame.x, 4, 580, 36}));
    return cell;
}

// The frame at the anchor's left edge moved right by offset, keeping its own top, width and height.
ui::Rect besideAnchor(ui::Rect frame, const ui::View& anchor, double offset) {
    frame.x = anchor.frame().x + offset;
    return frame;
}

}  // namespace

void registerMIDIFileCells(ui::TableView& table) {
    // Folder and unsupported rows put their detail on a second line under the name, at y 24.
    const ui::Rect besideName{kAnchorFrame.x + kTextOffsetPoints, 24, kNameWidth, 16};
    table.registerCell(std::string(kFolderItemIdentifier), [besideName] {
        return entryCell(kFolderItemIdentifier, "folder", besideName);
    });
    table.registerCell(std::string(kMIDIFileItemIdentifier), [] {
        // A MIDI file's size sits in the right column, at x 460 in the 600-wide cell, on the
        // name's row.
        return entryCell(kMIDIFileItemIdentifier, "midifile", ui::Rect{600 - kSizeColumnFromRight, 12, kSizeWidth, 20});
    });
    table.registerCell(std::string(kUnsupportedItemIdentifier), [besideName] {
        return entryCell(kUnsupportedItemIdentifier, "file", besideName);
    });
    table.registerCell(std::string(kInfoItemIdentifier), [] { return infoCell(); });
}

void fillMIDIFileCell(ui::TableViewCell& cell, const MIDIFileRow& row) {
    const auto& views = cell.contentView().subviews();
    // Info rows only take the title into their single label.
    if (row.identifier == kInfoItemIdentifier) {
        if (views.empty()) return;
        if (auto* label = dynamic_cast<ui::Label*>(views[0].get())) label->setText(row.title);
        return;
    }
    if (views.size() < 4) return;
    const ui::View& anchor = *views[0];
    if (auto* icon = dynamic_cast<ui::ImageView*>(views[1].get())) {
        // The icon takes the anchor's frame moved right by the row's indent.
        icon->setFrame(besideAnchor(anchor.frame(), anchor, row.iconOffset));
    }
    if (auto* title = dynamic_cast<ui::Label*>(views[2].get())) {
        title->setText(row.title);
        title->setFrame(besideAnchor(title->frame(), anchor, row.textOffset));
    }
    auto* detail = dynamic_cast<ui::Label*>(views[3].get());
    if (!detail) return;
    detail->setText(row.detail);
    // Folder and unsupported details follow the indent; a MIDI file's size stays in its column.
    if (row.detailFollowsIndent) detail->setFrame(besideAnchor(detail->frame(), anchor, row.textOffset));
    // Refits after the name moved, since its new x changes the width left before the size column.
    if (auto* entry = dynamic_cast<EntryCell*>(&cell)) entry->fitColumns();
}
