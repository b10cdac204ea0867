/*
 * Tests the alert controller inside a 320 × 480 window whose root view controller presents the
 * alerts. Action handlers append to answers, so each test can see which action ran and when.
 * Drawing checks render the root view with a recording headless renderer and turn each recorded
 * text call into text and a rectangle through drawnTexts. They then compare widths with
 * GraphicsContext text measurement at system size 13. Touches go through the renderer's pointer,
 * keys through AlertController::answerKey, and names are checked against filewriter::printable.
 */
#include "filewriter/printable.h"
#include "tests/support/ForeignNames.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/HeadlessRenderer.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Alerts : ::testing::Test {
    ui::Window window{{0, 0, 320, 480}};
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::vector<std::string> answers;

    // Builds a new alert each call: OK (normal) first and Cancel (cancel) second, which append
    // "ok" and "cancel". The message holds a newline.
    std::shared_ptr<ui::AlertController> confirm() {
        auto alert = std::make_shared<ui::AlertController>("Delete Files", "Really?\nThis cannot be undone!");
        alert->addAction({"OK", ui::AlertActionStyle::normal, [this] { answers.push_back("ok"); }});
        alert->addAction({"Cancel", ui::AlertActionStyle::cancel, [this] { answers.push_back("cancel"); }});
        return alert;
    }

    // The root controller is set before every test, so present has a window to show the alert in.
    void SetUp() override { window.setRootViewController(screen); }
};

TEST_F(Alerts, PresentReturnsBeforeTheAnswer) {
    // present must return true before any handler runs, so answers are still empty.
    ASSERT_TRUE(screen->present(confirm(), true));
    EXPECT_TRUE(answers.empty());
    auto* alert = dynamic_cast<ui::AlertController*>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Delete Files");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[1].style, ui::AlertActionStyle::cancel);
}

TEST_F(Alerts, TappingAnActionDismissesThenRunsItsHandler) {
    auto alert = confirm();
    // The Later handler records whether anything is still presented at the moment it runs, so
    // "gone" shows that the alert was dismissed first.
    alert->addAction({"Later", ui::AlertActionStyle::normal, [&] {
                          answers.push_back(screen->presentedViewController() ? "still shown" : "gone");
                      }});
    ASSERT_TRUE(screen->present(alert, true));
    EXPECT_TRUE(alert->tapAction("Later"));
    EXPECT_EQ(answers, std::vector<std::string>{"gone"});
    // An unknown title and index 7 (the alert has three actions) must return false and run
    // nothing.
    EXPECT_FALSE(alert->tapAction("Never"));
    EXPECT_FALSE(alert->tapAction(7));
}

TEST_F(Alerts, TouchOnAButtonPicksItsAction) {
    auto alert = confirm();
    ASSERT_TRUE(screen->present(alert, true));
    ui::HeadlessRenderer renderer;
    renderer.startRecording();
    renderer.render(window.rootView());
    bool drewTitle = false;
    // The alert counts as drawn only if some recorded call contains the title.
    for (const std::string& call : renderer.recordedCalls()) drewTitle |= call.find("Delete Files") != std::string::npos;
    EXPECT_TRUE(drewTitle);

    const std::vector<ui::Rect> buttons = alert->actionRects();
    ASSERT_EQ(buttons.size(), 2u);
    // The centre of the second rectangle is the Cancel button, matching the order in which the
    // actions were added.
    const ui::Point cancel{buttons[1].midX(), buttons[1].midY()};
    // A press that slides off the button picks nothing.
    renderer.pointer().press(window.rootView(), cancel);
    renderer.pointer().release({5, 5});
    EXPECT_TRUE(answers.empty());
    renderer.pointer().press(window.rootView(), cancel);
    // A press and release on the same button picks Cancel, and picking it also dismisses the
    // alert.
    renderer.pointer().release(cancel);
    EXPECT_EQ(answers, std::vector<std::string>{"cancel"});
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(Alerts, TextFieldsCarryTheirText) {
    auto alert = std::make_shared<ui::AlertController>("Save", "Name of the file");
    // The callback configures the field when the field is added.
    alert->addTextField([](ui::TextField& field) { field.placeholder = "name"; });
    std::string saved;
    // The handler reads the field through a raw pointer; capturing the shared pointer here would
    // make the alert own itself through its own action.
    alert->addAction({"OK", ui::AlertActionStyle::normal, [&, a = alert.get()] { saved = a->textFields()[0]->text(); }});
    ASSERT_TRUE(screen->present(alert, true));
    alert->textFields()[0]->setText("song");
    // Once presented, the text field sits in the view hierarchy.
    EXPECT_NE(alert->textFields()[0]->superview(), nullptr);
    alert->tapAction("OK");
    EXPECT_EQ(saved, "song");
}

}  // namespace

namespace {

// The text and rectangle of a recorded text call: text "..." x y width height colour.
struct DrawnText {
    std::string text;
    ui::Rect rect;
};

// Only calls starting with `text "` are kept. The text runs from index 6 to the last quote, so
// quotes inside it survive, and the four numbers after that quote fill the rectangle while the
// colour is ignored. For example, `text "OK" 10 20 30 15 …` gives "OK" and {10, 20, 30, 15}; if
// sscanf fails, the rectangle stays zero.
std::vector<DrawnText> drawnTexts(const std::vector<std::string>& calls) {
    std::vector<DrawnText> found;
    for (const std::string& call : calls) {
        if (!call.starts_with("text \"")) continue;
        const size_t end = call.rfind('"');
        DrawnText drawn{call.substr(6, end - 6), {}};
        std::sscanf(call.c_str() + end + 1, "%lf %lf %lf %lf", &drawn.rect.x, &drawn.rect.y, &drawn.rect.width,
                    &drawn.rect.height);
        found.push_back(drawn);
    }
    return found;
}

TEST_F(Alerts, EveryLineOfALongMessageIsDrawnWholeInsideTheBoxAndNoLinesOverlap) {
    const std::string first = "Do You really want to delete the file or folder?";
    const std::string second =
        "This cannot be undone! The files or folders (with all the included subfolders) are permanently deleted "
        "from the apps 'Documents' directory and no linger available.";
    auto alert = std::make_shared<ui::AlertController>("Delete Files", first + "\n" + second);
    alert->addAction({"OK", ui::AlertActionStyle::normal, nullptr});
    alert->addAction({"Cancel", ui::AlertActionStyle::cancel, nullptr});
    ASSERT_TRUE(screen->present(alert, true));
    ui::HeadlessRenderer renderer;
    renderer.startRecording();
    renderer.render(window.rootView());

    const ui::GraphicsContext measure(nullptr);
    std::string words;
    std::vector<DrawnText> texts = drawnTexts(renderer.recordedCalls());
    // More than five texts means at least three message lines besides the title and the two
    // buttons.
    ASSERT_GT(texts.size(), 5u);
    for (size_t i = 0; i < texts.size(); ++i) {
        const DrawnText& drawn = texts[i];
        SCOPED_TRACE(drawn.text);
        EXPECT_GE(drawn.rect.minX(), 0);
        EXPECT_LE(drawn.rect.maxX(), window.rootView().bounds().width);
        for (size_t j = 0; j < i; ++j) {
            const ui::Rect& other = texts[j].rect;
            // The overlap test is strict, so rectangles that only touch at an edge pass.
            const bool overlap = drawn.rect.minX() < other.maxX() && other.minX() < drawn.rect.maxX() &&
                                 drawn.rect.minY() < other.maxY() && other.minY() < drawn.rect.maxY();
            EXPECT_FALSE(overlap) << texts[j].text;
        }
        if (drawn.text == "Delete Files" || drawn.text == "OK" || drawn.text == "Cancel") continue;
        // Each message line must fit its rectangle at size 13, allowing half a point for rounding.
        EXPECT_LE(measure.textSize(drawn.text, ui::Font::system(13)).width, drawn.rect.width + 0.5);
        words += (words.empty() ? "" : " ") + drawn.text;
    }
    // Joined with single spaces, the lines must give back both paragraphs in full. This means the
    // newline became a line break and nothing was dropped or cut mid-word.
    EXPECT_EQ(words, first + " " + second);
}

TEST_F(Alerts, ALongFileNameIsBrokenIntoLinesReadableAtTheMessagesSize) {
    // The quoted name has no spaces and is wider than the window, so it can only be shown by
    // breaking it inside the word.
    const std::string name = "'A very_long-file_name_of_a_song_that_somebody_saved_from_a_mail_attachment_2024.mid'";
    const std::string message = "The file " + name + " cannot be played: it is no MIDI file.";
    auto alert = std::make_shared<ui::AlertController>("Not Played", message);
    alert->addAction({"OK", ui::AlertActionStyle::normal, nullptr});
    ASSERT_TRUE(screen->present(alert, true));
    ui::HeadlessRenderer renderer;
    renderer.startRecording();
    renderer.render(window.rootView());

    const ui::GraphicsContext measure(nullptr);
    std::string shown;
    int lines = 0;
    for (const DrawnText& drawn : drawnTexts(renderer.recordedCalls())) {
        if (drawn.text == "Not Played" || drawn.text == "OK") continue;
        SCOPED_TRACE(drawn.text);
        // Drawn at the message font's own size: nothing is narrowed.
        EXPECT_LE(measure.textSize(drawn.text, ui::Font::system(13)).width, drawn.rect.width + 0.5);
        shown += drawn.text;
        ++lines;
    }
    EXPECT_GE(lines, 3);
    const auto withoutSpaces = [](std::string text) {
        std::erase(text, ' ');
        return text;
    };
    // Spaces are removed before comparing, since a break at a space may drop that space.
    EXPECT_EQ(withoutSpaces(shown), withoutSpaces(message));
}

}  // namespace

namespace {

// How every line of the programs shows a name: the terminal's lines through filewriter::printable, the window's alerts
// through the same, so that one table holds for both.
TEST_F(Alerts, ANameShowsInTheAlertAsOnTheTerminalInOneLine) {
    // For each name, printable must give the expected form. The title, message line and button
    // label that carry the name must then each be drawn once, in order, with that same form.
    for (const testsupport::ForeignName& c : testsupport::kForeignNames) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(filewriter::printable(c.given), c.shown);
        auto alert = std::make_shared<ui::AlertController>(
            "Not " + c.given, std::vector<std::string>{"'" + c.given + "'", "The song before stays."});
        alert->addAction({"OK " + c.given, ui::AlertActionStyle::normal, nullptr});
        ASSERT_TRUE(screen->present(alert, true));
        ui::HeadlessRenderer renderer;
        renderer.startRecording();
        renderer.render(window.rootView());
        std::vector<std::string> drawn;
        for (const DrawnText& text : drawnTexts(renderer.recordedCalls())) drawn.push_back(text.text);
        EXPECT_EQ(drawn, (std::vector<std::string>{"Not " + c.shown, "'" + c.shown + "'", "The song before stays.",
                                                   "OK " + c.shown}));
        // Tapping the first action dismisses the alert, so the next name can be presented.
        alert->tapAction(0);
    }
}

TEST_F(Alerts, AMessageOfTheProgramsOwnBreaksAtItsNewlines) {
    auto alert = std::make_shared<ui::AlertController>("Title", "First.\nSecond.");
    // The message splits at its newline into two lines, while message() keeps the text it was
    // given.
    EXPECT_EQ(alert->messageLines(), (std::vector<std::string>{"First.", "Second."}));
    EXPECT_EQ(alert->message(), "First.\nSecond.");
    // An empty message gives no lines at all, not one empty line.
    EXPECT_TRUE(std::make_shared<ui::AlertController>("Title", "")->messageLines().empty());
}

// A message of more lines than the window has room for: what is drawn stays inside the window, whole lines first,
// and the lines left out are counted on the last one.
TEST_F(Alerts, AMessageTallerThanTheWindowIsCutAndWhatIsLeftOutCounted) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back("Problem " + std::to_string(i) + ".");
    auto alert = std::make_shared<ui::AlertController>("Many Files", lines);
    // Forty short lines are far more than 480 points can hold.
    alert->addAction({"OK", ui::AlertActionStyle::cancel, nullptr});
    ASSERT_TRUE(screen->present(alert, true));
    ui::HeadlessRenderer renderer;
    renderer.startRecording();
    renderer.render(window.rootView());
    const std::vector<DrawnText> texts = drawnTexts(renderer.recordedCalls());
    ASSERT_GE(texts.size(), 4u);
    for (const DrawnText& drawn : texts) {
        SCOPED_TRACE(drawn.text);
        EXPECT_GE(drawn.rect.minY(), 0);
        EXPECT_LE(drawn.rect.maxY(), window.rootView().bounds().height);
    }
    // The title, the lines shown, the count, the button.
    const std::size_t shown = texts.size() - 3;
    // For example, with 8 texts, shown is 5. Texts 1 to 5 are Problem 0 to 4, text 6 reads "… and
    // 35 more", and text 7 is the button.
    EXPECT_EQ(texts[1].text, "Problem 0.");
    EXPECT_EQ(texts[shown].text, "Problem " + std::to_string(shown - 1) + ".");
    EXPECT_EQ(texts[shown + 1].text, "… and " + std::to_string(40 - shown) + " more");
    EXPECT_EQ(texts.back().text, "OK");
}

// Return picks the first action that is not a cancel, Escape the cancel; an alert of one action takes either key
// for it.
TEST_F(Alerts, ReturnAndEscapeAnswerTheAlertShownTopmost) {
    const struct {
        const char* name;
        bool single;
        ui::AlertKey key;
        const char* answer;
    } cases[] = {
        {"Return", false, ui::AlertKey::confirm, "ok"},
        {"Escape", false, ui::AlertKey::dismiss, "cancel"},
        {"Return, one action", true, ui::AlertKey::confirm, "only"},
        {"Escape, one action", true, ui::AlertKey::dismiss, "only"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        answers.clear();
        // With nothing presented, answerKey must return false.
        EXPECT_FALSE(ui::AlertController::answerKey(window.rootView(), one.key)) << "no alert is shown";
        auto alert = confirm();
        if (one.single) {
            // The one-action case replaces the two-action alert, and its only action is normal,
            // not cancel.
            alert = std::make_shared<ui::AlertController>("Note", "Read this.");
            alert->addAction({"OK", ui::AlertActionStyle::normal, [this] { answers.push_back("only"); }});
        }
        ASSERT_TRUE(screen->present(alert, true));
        // The key must be taken, run exactly the matching handler once, and dismiss the alert.
        EXPECT_TRUE(ui::AlertController::answerKey(window.rootView(), one.key));
        EXPECT_EQ(answers, std::vector<std::string>{one.answer});
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
}

}  // namespace
