#pragma once

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

enum class AlertStyle { alert, actionSheet };
enum class AlertActionStyle { normal, cancel, destructive };
// The keys that answer an alert: confirm (Return) picks its first action that is not a cancel, dismiss (Escape) its
// first cancel; an alert of one action takes either for it.
enum class AlertKey { confirm, dismiss };

struct AlertAction {
    std::string title;
    AlertActionStyle style = AlertActionStyle::normal;
    // Runs after the alert is dismissed; may be empty.
    std::function<void()> handler;
};

// A question to the user with a title, a message of lines (each broken between words where it is wider than the
// box; lines that do not fit in the view it is shown in are left out, counted on a last line "… and N more"),
// optional text fields and buttons, one per action. Shown by presenting it from a controller; present returns at
// once, and the answer comes later, when the user (or a test, through tapAction) picks an action: the alert is
// dismissed, then the action's handler runs. The title, each line and each button show foreign bytes as every line of
// the programs does (filewriter/printable.h): a newline or a control character in a file's name is drawn as \xHH, and
// only the lines the alert is given begin new ones.
//
// Thread contract: main thread only.
class AlertController : public ViewController {
public:
    // The message's lines are its parts between '\n's: for texts of the program's own.
    AlertController(std::string title, const std::string& message, AlertStyle style = AlertStyle::alert);
    // For a message that holds names: a line ends only where one of messageLines does.
    AlertController(std::string title, std::vector<std::string> messageLines, AlertStyle style = AlertStyle::alert);

    const std::string& title() const { return title_; }
    // The lines as given, joined by '\n'.
    std::string message() const;
    const std::vector<std::string>& messageLines() const { return messageLines_; }
    AlertStyle preferredStyle() const { return style_; }

    void addAction(AlertAction action);
    const std::vector<AlertAction>& actions() const { return actions_; }

    // Adds a text field below the message; configure (may be empty) sets it up.
    void addTextField(const std::function<void(TextField&)>& configure);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

    // Picks an action as a tap on its button does. False when there is no such action; an alert that is not
    // presented still runs the handler.
    bool tapAction(std::size_t index);
    // The first action with that title.
    bool tapAction(std::string_view title);

    // The action key picks (AlertKey); none when the alert has no such action.
    std::optional<std::size_t> actionForKey(AlertKey key) const;
    // Answers the alert shown topmost in root's tree (hidden views left out) as its action for key; false when no
    // alert is shown or it has no action for key. For back ends, as their window's keys come.
    static bool answerKey(View& root, AlertKey key);

    // The button rectangle of each action in the alert view's coordinates (loads the view).
    std::vector<Rect> actionRects();

    void loadView() override;

private:
    friend class AlertView;
    struct Layout;
    Layout layout(Rect bounds) const;

    std::string title_;
    std::vector<std::string> messageLines_;
    AlertStyle style_;
    std::vector<AlertAction> actions_;
    std::vector<std::shared_ptr<TextField>> textFields_;
};

}  // namespace ui
