/*
 * Turns passed-over bytes into the reader's damage text: add() writes one sentence per place until
 * four are kept and then only counts, and text() joins the sentences and ends with a tally of the
 * rest.
 */
#include "midifile/damage_list.h"

namespace midifile {

namespace {

constexpr std::size_t kShownPlaces = 4;

} // namespace

void damage_list::add(std::size_t track, std::size_t tracks, std::size_t offset, std::size_t count)
{
    // A fifth place and every later one only raises more_, so text() holds at most four sentences
    // plus one tally.
    if (shown_.size() == kShownPlaces) {
        ++more_;
        return;
    }
    const bool one = count == 1;
    shown_.push_back("track " + std::to_string(track) + " of " + std::to_string(tracks) + " loses " +
                     std::to_string(count) + (one ? " byte" : " bytes") + " at byte " + std::to_string(offset) +
                     (one ? " that is" : " that are") + " not a well-formed event");
}

std::string damage_list::text() const
{
    std::string text;
    for (const std::string& place : shown_) {
        text += (text.empty() ? "" : "; ") + place;
    }
    if (more_ > 0) {
        text += "; " + std::to_string(more_) + (more_ == 1 ? " more place loses" : " more places lose") +
                " bytes that are not a well-formed event";
    }
    return text;
}

} // namespace midifile
