/*
 * Pins views to their superview and shows pictures in image views. loadFrom reads a URL inside a
 * task on the main queue and holds the view only weakly. loadIconPicture turns a resource path
 * into a file URL and hands it to loadFrom. getImageFromURLString starts a network data task from
 * a main-queue task and hops back to the main queue to set the image. isUrl checks only the syntax
 * of the scheme, and both loaders check it before anything is queued.
 */
#include "shared/globals/ViewHelpers.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Folders.h"
#include "platform/network/URLSession.h"
#include "platform/ui/Image.h"
#include "platform/ui/Url.h"
#include "shared/globals/Print.h"

#include <cctype>
#include <utility>

namespace {

// A URL needs a scheme: letters, digits, "+", "-" or "." after a first letter, then ":" and something more.
bool isUrl(const std::string& text) {
    const std::size_t colon = text.find(':');
    // Refuses a text with no scheme (":x" or "abc") and a text that has nothing after the colon
    // ("a:").
    if (colon == 0 || colon == std::string::npos || colon + 1 == text.size()) return false;
    // The scheme must start with a letter, so "1http:x" is refused here.
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // For example, "svn+ssh:host" passes, while "my_s:x" fails on the underscore.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

void pinToSuperviewEdges(ui::View& view) {
    if (view.superview() == nullptr) return;
    view.setPinnedToSuperviewEdges(true);
}

void loadFrom(const std::shared_ptr<ui::ImageView>& imageView, const std::string& URLAddress) {
    if (!isUrl(URLAddress)) {
        debugprint("UIImageView::loadFrom() : Could not encode url string : " + URLAddress);
        return;
    }
    // A weak pointer lets the view go before the task runs. The picture is then still read, but it
    // is dropped with a log line.
    dispatch::MainQueue::shared().async([weak = std::weak_ptr<ui::ImageView>(imageView), URLAddress] {
        const network::URLResponse read = network::readFileURL(URLAddress);
        if (read.error) {
            debugprint("UIImageView::loadFrom() : Could not encode image data.");
            return;
        }
        const auto image = ui::Image::fromPngData(read.data);
        const auto view = weak.lock();
        if (image && view) {
            view->setImage(image);
        } else {
            debugprint("UIImageView::loadFrom() : Could not assign image.");
        }
    });
}

void loadIconPicture(const std::shared_ptr<ui::ImageView>& imageView, const std::string& name) {
    const auto resources = foundation::resourcesFolder();
    if (!resources) {
        safeprint("ERROR: No resources folder, so no picture for '" + name + "'.");
        return;
    }
    // The path resources/icons/<name>.png becomes a file URL, which loadFrom checks again with
    // isUrl.
    loadFrom(imageView, ui::fileUrl((*resources / "icons" / (name + ".png")).string()));
}

void getImageFromURLString(const std::shared_ptr<ui::ImageView>& imageView, const std::string& imageURLString) {
    if (!isUrl(imageURLString)) return;
    dispatch::MainQueue::shared().async([imageView, imageURLString] {
        // The view travels on to the main queue and is let go there only, never on the fetching worker.
        network::dataTask({imageURLString, kImageFetchSeconds}, [imageView](network::URLResponse response) mutable {
            // Hands the response back to the main queue, so setImage and the release of this copy
            // of the view both happen there.
            dispatch::MainQueue::shared().async([imageView = std::move(imageView), response = std::move(response)] {
                if (response.error) {
                    safeprint(*response.error);
                    return;
                }
                if (response.isHTTP && response.statusCode == 200) safeprint("Fetched image successfully");
                // A status other than 200 still reaches this line; only the print above depends on
                // the status.
                imageView->setImage(ui::Image::fromPngData(response.data));
            });
        });
    });
}
