/*
 * Lays out and draws a modal alert: a title, message lines wrapped and cut to the room the bounds
 * leave, optional text fields, and one button per action. AlertView calls layout afresh from the
 * current bounds whenever it sets its frame, draws or hit-tests, so the rectangles follow every
 * action and field added. A tap picks a button only when it ends on the button it began on.
 * tapAction dismisses the alert before running the handler. answerKey finds the topmost shown
 * alert in a view tree and picks its action for a key.
 */
#include "platform/ui/AlertController.h"

#include "filewriter/printable.h"
#include "platform/ui/Path.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace ui {

namespace {

// These are drawing units. The box is kBoxWidth wide, or narrower when the bounds are; every row
// of the message takes kLineHeight.
constexpr double kBoxWidth = 270;
constexpr double kLineHeight = 20;
constexpr double kFieldHeight = 28;
constexpr double kButtonHeight = 44;
constexpr double kMargin = 16;

Font messageFont() { return Font::system(13); }

// Splits on '\n' and keeps empty parts. "a\n\nb" gives "a", "", "b", and "a\n" gives "a" and a
// last "". An empty text gives no lines at all.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// A word wider than width (a long file name) in pieces that each fit, broken between characters.
std::vector<std::string> brokenWord(const std::string& word, double width, const GraphicsContext& measure) {
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < word.size();) {
        // Steps over UTF-8 continuation bytes (10xxxxxx), so a multi-byte character is never split
        // between two pieces.
        size_t next = i + 1;
        while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) ++next;
        const std::string character = word.substr(i, next - i);
        // A character goes into the current piece unless it would make a non-empty piece too wide.
        // The first character of a piece is always taken, so a single character wider than width
        // still gets a piece of its own.
        if (!piece.empty() && measure.textSize(piece + character, messageFont()).width > width) {
            pieces.push_back(piece);
            piece.clear();
        }
        piece += character;
        i = next;
    }
    pieces.push_back(piece);
    return pieces;
}

// The message's lines, as shown, broken between words so that each fits width in the message font; a word wider than
// width is broken between its characters.
std::vector<std::string> wrappedLines(const std::vector<std::string>& given, double width) {
    // A context with no cairo target only measures; its textSize lays text out on a shared scratch
    // surface.
    const GraphicsContext measure(nullptr);
    std::vector<std::string> out;
    for (const std::string& givenLine : given) {
        // The line is measured in its printable form, the form in which it is drawn.
        const std::string line = filewriter::printable(givenLine);
        std::string current;
        size_t start = 0;
        // Using <= lets the last word, which ends at line.size(), be taken; start then passes the
        // end. Runs of spaces give empty words, which are skipped, so they collapse into one
        // space.
        while (start <= line.size()) {
            size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            const std::string word = line.substr(start, end - start);
            start = end + 1;
            if (word.empty()) continue;
            const std::string longer = current.empty() ? word : current + " " + word;
            // The word fits on the current line with its separating space, so the line keeps
            // growing.
            if (measure.textSize(longer, messageFont()).width <= width) {
                current = longer;
                continue;
            }
            // The word begins a new line. When the word alone is too wide, all its pieces but the
            // last become lines of their own. The last piece stays open so that later words can
            // join it.
            if (!current.empty()) out.push_back(current);
            std::vector<std::string> pieces = brokenWord(word, width, measure);
            current = pieces.back();
            pieces.pop_back();
            out.insert(out.end(), pieces.begin(), pieces.end());
        }
        // Each given line closes its own shown line, even when that line is empty, so a blank line
        // in the message stays blank.
        out.push_back(current);
    }
    return out;
}

// The message as shown in at most rows lines of width: whole lines of it first, in order; when not all fit, what is
// left out is counted on a last line of its own ("… and 3 more"), and a first line taller than the room is cut.
std::vector<std::string> shownLines(const std::vector<std::string>& given, double width, std::size_t rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < given.size(); ++i) {
        // Each given line is wrapped on its own, so the count of what is left out is counted in
        // given lines, not in wrapped rows.
        const std::vector<std::string> pieces = wrappedLines({given[i]}, width);
        const bool last = i + 1 == given.size();
        // Room is kept for the count of the lines left out, unless this is the last line.
        const std::size_t room = rows - std::min(rows, out.size() + (last ? 0 : 1));
        if (pieces.size() <= room) {
            out.insert(out.end(), pieces.begin(), pieces.end());
            continue;
        }
        // The lines from i onwards are all left out, this one included.
        std::size_t left = given.size() - i;
        if (out.empty() && rows > 1) {
            // Not even the first line fits: as much of it as there is room for beside the count.
            out.insert(out.end(), pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(rows - 1));
            --left;
        }
        if (out.size() < rows) out.push_back(left == 0 ? "…" : "… and " + std::to_string(left) + " more");
        break;
    }
    return out;
}

}  // namespace

// Rectangles in the view's own coordinates. messageTexts[i] is drawn in messageLines[i], fields[i]
// frames textFields_[i], and buttons[i] is the button of actions_[i].
struct AlertController::Layout {
    Rect box;
    Rect title;
    std::vector<std::string> messageTexts;
    std::vector<Rect> messageLines;
    std::vector<Rect> fields;
    std::vector<Rect> buttons;
};

// Draws the alert over a dimmed backdrop and turns a tap on a button into its action.
class AlertView : public View {
public:
    explicit AlertView(AlertController& owner) : owner_(owner) {}

    // The text fields are subviews, so their frames are set here from the layout whenever this
    // view's frame changes.
    void setFrame(Rect frame) override {
        View::setFrame(frame);
        const AlertController::Layout l = owner_.layout(bounds());
        for (size_t i = 0; i < owner_.textFields_.size(); ++i) owner_.textFields_[i]->setFrame(l.fields[i]);
    }

    void draw(GraphicsContext& ctx, Rect) override {
        const AlertController::Layout l = owner_.layout(bounds());
        // The backdrop dims the whole view, not just the box.
        ctx.fill(Path::rect(bounds()), {0, 0, 0, 0.4});
        ctx.fill(Path::roundedRect(l.box, 13), {0.97, 0.97, 0.97, 1});
        ctx.drawText(filewriter::printable(owner_.title_), l.title,
                     {Font{"DejaVu Sans", true, false, 16}, Color::black(), TextAlignment::centre, true});
        for (size_t i = 0; i < l.messageTexts.size(); ++i) {
            ctx.drawText(l.messageTexts[i], l.messageLines[i],
                         {messageFont(), Color::black(), TextAlignment::centre, true});
        }
        for (size_t i = 0; i < l.buttons.size(); ++i) {
            const Rect b = l.buttons[i];
            ctx.fill(Path::rect({b.x, b.y, b.width, 0.5}), Color::lightGray());
            // A vertical separator is drawn only between two buttons on the same row, which is the
            // side-by-side pair.
            if (i > 0 && b.y == l.buttons[i - 1].y) ctx.fill(Path::rect({b.x, b.y, 0.5, b.height}), Color::lightGray());
            const AlertAction& a = owner_.actions_[i];
            const Color color = a.style == AlertActionStyle::destructive ? Color{1, 0.23, 0.19, 1}
                                                                         : Color{0, 0.48, 1, 1};
            ctx.drawText(filewriter::printable(a.title), b,
                         {Font{"DejaVu Sans", a.style == AlertActionStyle::cancel, false, 16}, color,
                          TextAlignment::centre, true});
        }
    }

    // Remembers the button under the first touch, or -1 when there is none.
    void touchesBegan(const std::vector<Touch>& t) override { pressed_ = buttonAt(t.front().location); }
    void touchesCancelled(const std::vector<Touch>&) override { pressed_ = -1; }
    void touchesEnded(const std::vector<Touch>& t) override {
        const int released = buttonAt(t.front().location);
        const int pressed = pressed_;
        pressed_ = -1;
        // Sliding off the pressed button and releasing elsewhere picks nothing; the press is
        // forgotten either way.
        if (released >= 0 && released == pressed) owner_.tapAction(static_cast<size_t>(released));
    }

    // This gives answerKey the controller behind an alert found in a view tree.
    AlertController& owner() const { return owner_; }

private:
    int buttonAt(Point p) const {
        const AlertController::Layout l = owner_.layout(bounds());
        for (size_t i = 0; i < l.buttons.size(); ++i) {
            if (l.buttons[i].contains(p)) return static_cast<int>(i);
        }
        return -1;
    }

    AlertController& owner_;
    int pressed_ = -1;
};

AlertController::AlertController(std::string title, const std::string& message, AlertStyle style)
    : AlertController(std::move(title), lines(message), style) {}

AlertController::AlertController(std::string title, std::vector<std::string> messageLines, AlertStyle style)
    : title_(std::move(title)), messageLines_(std::move(messageLines)), style_(style) {}

std::string AlertController::message() const {
    std::string joined;
    // Puts '\n' only between lines, so a message given as one string comes back unchanged: "a\n"
    // splits into "a" and "" and joins back to "a\n".
    for (size_t i = 0; i < messageLines_.size(); ++i) joined += (i == 0 ? "" : "\n") + messageLines_[i];
    return joined;
}

void AlertController::addAction(AlertAction action) {
    actions_.push_back(std::move(action));
    // A new button changes the layout, so a loaded view is redrawn.
    if (isViewLoaded()) view().setNeedsDisplay();
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure) {
    auto field = std::make_shared<TextField>();
    if (configure) configure(*field);
    textFields_.push_back(field);
    if (isViewLoaded()) {
        view().addSubview(field);
        // Setting the same frame again makes AlertView place every field, the new one included, by
        // the new layout.
        view().setFrame(view().frame());
    }
}

bool AlertController::tapAction(std::size_t index) {
    if (index >= actions_.size()) return false;
    // Dismissal releases the presenter's reference; the handler runs on a live alert.
    const std::shared_ptr<ViewController> keep = weak_from_this().lock();
    // The handler is copied out before dismissal, so this call holds its own copy to run.
    const std::function<void()> handler = actions_[index].handler;
    dismiss(true);
    if (handler) handler();
    return true;
}

bool AlertController::tapAction(std::string_view title) {
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](const AlertAction& a) { return a.title == title; });
    // Short-circuits to false when no action has that title; among equal titles the first one
    // wins.
    return it != actions_.end() && tapAction(static_cast<size_t>(it - actions_.begin()));
}

namespace {

// The alert drawn over every other one in view's tree (the one a view drawn later shows, or a subview), leaving out
// hidden views; null when none is shown.
AlertView* topmostAlert(View& view) {
    // A hidden view hides its whole subtree, so no alert in it counts.
    if (view.isHidden()) return nullptr;
    const std::vector<std::shared_ptr<View>>& subviews = view.subviews();
    // Later subviews are drawn on top, so they are searched first, and depth first, so an alert
    // inside a subview wins over an alert at its parent.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (AlertView* found = topmostAlert(**it)) return found;
    }
    return dynamic_cast<AlertView*>(&view);
}

}  // namespace

std::optional<std::size_t> AlertController::actionForKey(AlertKey key) const {
    const auto matches = [key](const AlertAction& action) {
        // Confirm matches the first action that is not a cancel; dismiss matches the first cancel.
        return (action.style == AlertActionStyle::cancel) == (key == AlertKey::dismiss);
    };
    const auto it = std::find_if(actions_.begin(), actions_.end(), matches);
    if (it != actions_.end()) return static_cast<std::size_t>(it - actions_.begin());
    // An alert of a single answer takes either key for it.
    if (actions_.size() == 1) return 0;
    return std::nullopt;
}

bool AlertController::answerKey(View& root, AlertKey key) {
    AlertView* shown = topmostAlert(root);
    if (shown == nullptr) return false;
    const std::optional<std::size_t> action = shown->owner().actionForKey(key);
    // An alert with no action for the key stays up and reports false.
    return action && shown->owner().tapAction(*action);
}

std::vector<Rect> AlertController::actionRects() {
    return layout(view().bounds()).buttons;
}

AlertController::Layout AlertController::layout(Rect bounds) const {
    Layout l;
    const double width = std::min(kBoxWidth, bounds.width);
    // Two actions of an alert style share one row, each half the box. An action sheet, or any
    // other count of actions, stacks one button per row.
    const bool sideBySide = actions_.size() == 2 && style_ == AlertStyle::alert;
    const size_t buttonRows = sideBySide ? 1 : actions_.size();
    // Everything but the message, which takes what room is left in the bounds (margins kept around the box).
    const double fixed =
        kMargin + kLineHeight + textFields_.size() * (kFieldHeight + 8) + kMargin + buttonRows * kButtonHeight;
    const double room = bounds.height - 2 * kMargin - fixed;
    // With bounds 300 high and fixed 132, room is 300 - 32 - 132 = 136, so floor(136 / 20) = 6
    // rows. There is always at least one row, even when room is negative.
    const auto rows = static_cast<std::size_t>(std::max(1.0, std::floor(room / kLineHeight)));
    l.messageTexts = shownLines(messageLines_, width - 2 * kMargin, rows);
    const std::vector<std::string>& text = l.messageTexts;
    // The box is as tall as the lines actually shown need, and it is centred in the bounds.
    const double height = fixed + text.size() * kLineHeight;
    l.box = {bounds.midX() - width / 2, bounds.midY() - height / 2, width, height};
    double y = l.box.y + kMargin;
    l.title = {l.box.x + kMargin, y, width - 2 * kMargin, kLineHeight};
    y += kLineHeight;
    for (size_t i = 0; i < text.size(); ++i, y += kLineHeight) {
        l.messageLines.push_back({l.box.x + kMargin, y, width - 2 * kMargin, kLineHeight});
    }
    for (size_t i = 0; i < textFields_.size(); ++i) {
        y += 8;
        l.fields.push_back({l.box.x + kMargin, y, width - 2 * kMargin, kFieldHeight});
        y += kFieldHeight;
    }
    // The buttons start one margin below the last field, or below the message when there are no
    // fields.
    y += kMargin;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (sideBySide) {
            // The pair splits the box in two: the first button starts at box.x and the second at
            // box.x + width / 2.
            l.buttons.push_back({l.box.x + i * width / 2, y, width / 2, kButtonHeight});
        } else {
            l.buttons.push_back({l.box.x, y + i * kButtonHeight, width, kButtonHeight});
        }
    }
    return l;
}

void AlertController::loadView() {
    auto v = std::make_shared<AlertView>(*this);
    // Field frames are set later, when setFrame runs on this view.
    for (const auto& field : textFields_) v->addSubview(field);
    setView(v);
}

}  // namespace ui
