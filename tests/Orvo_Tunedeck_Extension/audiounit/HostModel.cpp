/*
 * Drives the audio unit under test through random lists of host actions and checks it against a
 * model after each one. hostActions and stateActions turn a seed into a reproducible list; the
 * second leans toward writes, automation, song loads, presets and state restores. runHostActions
 * builds one Run, which owns the unit and the model's view of it: the newest value of each tracked
 * parameter with an ordering number, automation waiting for or past its render, which channel
 * settings something other than the tree changed, mutes, and a SynthChannelModel fed by the unit's
 * MIDI output. Each action ends with checks on the tree, the synthesizer model, allocations, mutes
 * or silence, and the first failure stops the run with a message. shrinkHostActions then cuts a
 * failing list down by deleting chunks while it still fails.
 */
#include "tests/Orvo_Tunedeck_Extension/audiounit/HostModel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/audiounit/ParameterDataByte.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Folders.h"
#include "tests/Orvo_Tunedeck_Extension/audiounit/SynthChannelModel.h"
#include "tests/shared/events/EventListBuilder.h"
#include "tests/support/AllocationCounter.h"

namespace unit_test {
namespace {

using Kind = HostAction::Kind;

// Parameter address base of each group of 16 per-channel parameters; addressOf adds the channel,
// so group 2, channel 3 is 1064 + 3 = 1067. The last group's base is the lowest, which dispatched
// relies on when it maps an address back to a group.
constexpr int64_t kGroupBases[] = {1032, 1048, 1064, 1080, 1096, 1016};
// Index into kGroupBases of the mute parameters, whose generated values are only 0 or 1; the model
// counts a channel muted only when its value is exactly 1.
constexpr int kMuteGroup = 5;
// Sample rates a reallocate action picks from, each equally likely.
constexpr double kRates[] = {12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
// Maximum frame counts a reallocate action picks from; render requests are later clamped to the
// one in force.
constexpr std::uint32_t kMaximumFrames[] = {64, 128, 256, 512, 1024, 2048, 4096};
// The kept settings a host message on a channel changes, by controller (-1: program change).
constexpr std::uint8_t kHostControllers[] = {7, 10, 0, 32, 121, 1, 64};

// No range check: group must be 0 to 5 and channel 0 to 15 for the address to stay inside its
// group.
int64_t addressOf(int group, int channel) { return kGroupBases[group] + channel; }

}  // namespace

// One-line account of an action for failure messages, showing the address a write or automation
// targets and channels counted from 1.
std::string HostAction::describe() const {
    std::ostringstream out;
    switch (kind) {
        case Kind::write: out << "write " << addressOf(group, channel) << " = " << value; break;
        case Kind::automate: out << "automate " << addressOf(group, channel) << " = " << value; break;
        case Kind::hostMIDI:
            // The three bytes print in hex; a program change's third byte is printed although
            // renderOne sends only two.
            out << "host MIDI " << std::hex << int{bytes[0]} << ' ' << int{bytes[1]} << ' ' << int{bytes[2]}
                << std::dec;
            break;
        case Kind::note: out << "note on channel " << channel + 1 << " key " << int{bytes[1]}; break;
        case Kind::render: out << "render " << count << " x " << frames; break;
        case Kind::drain: out << "main queue runs"; break;
        case Kind::savePreset: out << "save preset " << count; break;
        case Kind::loadPreset: out << "load preset " << count; break;
        case Kind::fullState: out << "full state read and written back"; break;
        case Kind::restoreCopy: out << "full state into new units"; break;
        case Kind::soundSet: out << "sound set row " << count; break;
        case Kind::songStart: out << "song start"; break;
        case Kind::songStop: out << "song stop"; break;
        case Kind::recorderStart: out << "recorder start"; break;
        case Kind::recorderStop: out << "recorder stop"; break;
        case Kind::reset: out << "reset"; break;
        case Kind::reallocate: out << "reallocate at " << rateHz << " Hz, " << frames << " frames at most"; break;
        case Kind::panic: out << "panic"; break;
        case Kind::pedal: out << "pedal down, note " << int{bytes[1]} << " played under it on channel " << channel + 1; break;
        case Kind::songPause: out << "song pause"; break;
        case Kind::songContinue: out << "song continue"; break;
        // A count of 1 means the mutes are automated, any other count means they are written.
        case Kind::muteEverything: out << "mute every channel by " << (count == 1 ? "automation" : "writes"); break;
        case Kind::songLoad: out << "song loaded from a file"; break;
    }
    return out.str();
}

// Builds count actions from seed with a 64-bit Mersenne Twister, so one seed always yields the
// same list. Every action draws channel, group and value before its kind, then a pick below 110
// chooses the kind by range: 0 to 21 is a write (22 in 110), 46 to 69 a render (24 in 110), 108
// and 109 a mute of every channel.
std::vector<HostAction> hostActions(std::uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    // An integer in [0, n) from the remainder of the next draw; n must be positive.
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    std::vector<HostAction> actions;
    for (int i = 0; i < count; ++i) {
        HostAction action;
        const int pick = below(110);
        // Three actions in four land on channels 0 to 2, the ones the song plays on; the rest on
        // any of the 16.
        action.channel = below(4) == 0 ? below(16) : below(3);
        action.group = below(6);
        // Mutes get exactly 0 or 1; other parameters get k / 127 for k from 0 to 127, so both 0
        // and 1 occur.
        action.value = action.group == kMuteGroup ? static_cast<float>(below(2)) : static_cast<float>(below(128)) / 127.0f;
        if (pick < 22) action.kind = Kind::write;
        else if (pick < 34) action.kind = Kind::automate;
        else if (pick < 40) {
            action.kind = Kind::hostMIDI;
            const int type = below(4);
            // Type 0 is a program change, 1 a note on, 2 and 3 a control change, all on the
            // action's channel; only type 2 limits the controller to kHostControllers, type 3
            // takes any controller number.
            const auto status = static_cast<std::uint8_t>((type == 0 ? 0xC0 : type == 1 ? 0x90 : 0xB0) | action.channel);
            action.bytes[0] = status;
            action.bytes[1] = type == 2 ? kHostControllers[below(7)] : static_cast<std::uint8_t>(below(128));
            // A note on's velocity is 1 to 127, never 0, so it is never read as a note off.
            action.bytes[2] = static_cast<std::uint8_t>(type == 1 ? 1 + below(127) : below(128));
        } else if (pick < 46) {
            action.kind = Kind::note;
            // Keys 36 to 83.
            action.bytes[1] = static_cast<std::uint8_t>(36 + below(48));
        } else if (pick < 70) {
            action.kind = Kind::render;
            action.count = 1 + below(4);
            // 1 to 4096 frames, clamped to the current maximum when performed.
            action.frames = 1 + static_cast<std::uint32_t>(below(4096));
        } else if (pick < 80) action.kind = Kind::drain;
        else if (pick < 82) { action.kind = Kind::savePreset; action.count = below(3); }
        else if (pick < 84) { action.kind = Kind::loadPreset; action.count = below(3); }
        else if (pick < 86) action.kind = Kind::fullState;
        else if (pick < 87) action.kind = below(3) == 0 ? Kind::restoreCopy : Kind::fullState;
        else if (pick < 88) { action.kind = Kind::soundSet; action.count = below(6); }
        else if (pick < 90) action.kind = Kind::songStart;
        else if (pick < 91) action.kind = Kind::songStop;
        else if (pick < 93) action.kind = Kind::recorderStart;
        else if (pick < 95) action.kind = Kind::recorderStop;
        else if (pick < 96) action.kind = Kind::reset;
        else if (pick < 99) {
            action.kind = Kind::reallocate;
            action.rateHz = kRates[below(static_cast<int>(std::size(kRates)))];
            action.frames = kMaximumFrames[below(static_cast<int>(std::size(kMaximumFrames)))];
        } else if (pick < 100) action.kind = Kind::panic;
        else if (pick < 104) {
            action.kind = Kind::pedal;
            action.bytes[1] = static_cast<std::uint8_t>(36 + below(48));
        } else if (pick < 106) action.kind = Kind::songPause;
        else if (pick < 108) action.kind = Kind::songContinue;
        else {
            action.kind = Kind::muteEverything;
            action.count = below(2);
        }
        actions.push_back(action);
    }
    return actions;
}

// Same scheme as hostActions with a pick below 100, limited to writes, automation, renders,
// drains, song loads, presets and full-state round trips or restores.
std::vector<HostAction> stateActions(std::uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    std::vector<HostAction> actions;
    for (int i = 0; i < count; ++i) {
        HostAction action;
        const int pick = below(100);
        action.channel = below(4) == 0 ? below(16) : below(3);
        // Two actions in three target a mute; the rest one of groups 0 to 4.
        action.group = below(3) == 0 ? below(5) : kMuteGroup;
        action.value = action.group == kMuteGroup ? static_cast<float>(below(2)) : static_cast<float>(below(128)) / 127.0f;
        if (pick < 25) action.kind = Kind::write;
        else if (pick < 50) action.kind = Kind::automate;
        else if (pick < 70) {
            action.kind = Kind::render;
            action.count = 1 + below(3);
            // 1 to 1024 frames.
            action.frames = 1 + static_cast<std::uint32_t>(below(1024));
        } else if (pick < 76) action.kind = Kind::drain;
        else if (pick < 84) action.kind = Kind::songLoad;
        else if (pick < 86) { action.kind = Kind::savePreset; action.count = below(2); }
        else if (pick < 88) { action.kind = Kind::loadPreset; action.count = below(2); }
        else if (pick < 90) action.kind = Kind::fullState;
        else action.kind = Kind::restoreCopy;
        actions.push_back(action);
    }
    return actions;
}

namespace {

// The song's last message sits exactly at this time, and renderToTheSongsEnd allows this long plus
// one cycle for the player to finish.
constexpr double kSongSeconds = 1.0;
// How long after a reset, a stop, a pause, a mute of every channel or a change of sound set something may sound.
constexpr double kQuietSeconds = 2.0;
// The rate the reverb's lines were tuned for: they are fixed in samples, so its tail lasts 44100 / rate times as long
// where the synthesizer renders at a lower rate (at 24,000 Hz, the lowest, 3.7 s, within the unit's tail time).
constexpr double kReverbTunedRateHz = 44100.0;

// One song message: its time from the song's start in seconds and its raw MIDI bytes.
struct SongMessage {
    double seconds;
    std::vector<std::uint8_t> bytes;
};

// A short song of settings and notes on the first channels, kSongSeconds long, in time order.
std::vector<SongMessage> songMessages() {
    // The outer loop over times keeps the list in time order: at 0 each of channels 0 to 2 gets
    // volume 120 (CC 7), pan 20 (CC 10) and program 10 + channel; at 0.1 s key 60 + channel
    // starts; at 0.9 s it stops.
    std::vector<SongMessage> messages;
    for (const double seconds : {0.0, 0.1, 0.9}) {
        for (std::uint8_t channel = 0; channel < 3; ++channel) {
            const auto status = [&](int kind) { return static_cast<std::uint8_t>(kind | channel); };
            const auto key = static_cast<std::uint8_t>(60 + channel);
            if (seconds == 0.0) {
                messages.push_back({seconds, {status(0xB0), 7, 120}});
                messages.push_back({seconds, {status(0xB0), 10, 20}});
                messages.push_back({seconds, {status(0xC0), static_cast<std::uint8_t>(10 + channel)}});
            } else {
                // Before 0.5 s a note on at velocity 90, after it a note off (0x80) with velocity
                // 0.
                messages.push_back({seconds, {status(seconds < 0.5 ? 0x90 : 0x80), key, seconds < 0.5 ? std::uint8_t{90} : std::uint8_t{0}}});
            }
        }
    }
    // Volume 127 on channel 0 closes the song at kSongSeconds.
    messages.push_back({kSongSeconds, {0xB0, 7, 127}});
    return messages;
}

// Converts the song to sequencer events at rateHz: each message's sample time is seconds times the
// rate, so at 48,000 Hz the notes at 0.1 s sit at sample 4800 and the last message at 48,000.
AUMIDISequencer::Events song(double rateHz) {
    AUMIDISequencer::Events events;
    for (const SongMessage& message : songMessages()) {
        const auto length = static_cast<std::uint32_t>(message.bytes.size());
        events.push_back(std::make_shared<AUMIDIEventEx>(AURenderEventMIDI, message.bytes, length,
                                                         static_cast<AUEventSampleTime>(message.seconds * rateHz)));
    }
    return events;
}

// The song as a standard MIDI file in the documents folder: one track at the default 120 beats a minute, 480 ticks
// a beat, so 960 ticks a second.
std::filesystem::path songFile() {
    // Each message is written as its delta time in ticks followed by its own bytes, status byte
    // included in every one.
    std::vector<std::uint8_t> track;
    double last = 0.0;
    for (const SongMessage& message : songMessages()) {
        // Ticks since the previous message, rounded: 0.1 s gives 96 ticks, 0.8 s gives 768.
        auto delta = static_cast<std::uint32_t>(std::lround((message.seconds - last) * 960.0));
        last = message.seconds;
        std::uint8_t quantity[4];
        int length = 0;
        // Splits the delta into 7-bit groups, least significant first; the four slots hold up to
        // 28 bits, far above the song's largest delta.
        do {
            quantity[length++] = static_cast<std::uint8_t>(delta & 0x7F);
            delta >>= 7;
        } while (delta != 0);
        // Writes the groups most significant first with the top bit set on all but the last, the
        // MIDI variable-length quantity: 768 becomes 0x86 0x00, 96 the single byte 0x60.
        for (int i = length - 1; i >= 0; --i) track.push_back(static_cast<std::uint8_t>(quantity[i] | (i > 0 ? 0x80 : 0)));
        track.insert(track.end(), message.bytes.begin(), message.bytes.end());
    }
    // End-of-track meta event at delta 0.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    // Header chunk of length 6: format 0, one track, 0x01E0 = 480 ticks a beat, then the track
    // chunk's tag.
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    // Track length as four big-endian bytes.
    for (const int shift : {24, 16, 8, 0}) file.push_back(static_cast<std::uint8_t>(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
    // The folder is created when missing; the file is rewritten under the same name on every call.
    const std::filesystem::path folder = foundation::documentsFolder(foundation::kExtensionDeliverable).value();
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "model song.mid";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return path;
}

// What the full state leaves out, which a restored unit therefore cannot hold.
bool holdsApart(Kind kind) {
    // Host MIDI, notes, the pedal, panic, starting or continuing the song, a sound-set change and
    // a reallocation count here; once any has happened, restoreIntoNewUnits stops comparing the
    // restored units' sound with this unit's.
    switch (kind) {
        case Kind::hostMIDI:
        case Kind::note:
        case Kind::pedal:
        case Kind::panic:
        case Kind::songStart:
        case Kind::songContinue:
        case Kind::soundSet:
        case Kind::reallocate: return true;
        default: return false;
    }
}

// The unit under test with the state the model keeps of it.
class Run {
public:
    // Sets the unit up at 48,000 Hz and 512 frames, records the tree's first value of all 96
    // tracked addresses with change number 0, then renders one 512-frame cycle and drains the main
    // queue.
    explicit Run(ModelFigures& figures) : figures_(figures) {
        // Both buffers hold 65,536 messages; the callback appends only while capacity remains, so
        // it never reallocates, and messages past that are dropped.
        sent_.reserve(1 << 16);
        received_.reserve(1 << 16);
        unit_ = makeUnit(rateHz_, maximumFrames_, [this](AUEventSampleTime, std::uint8_t, std::int64_t length,
                                                         const std::uint8_t* bytes) {
            // Render thread: kept without allocating, so that the render's own allocations are counted alone.
            if (sent_.size() < sent_.capacity()) {
                // At most three bytes are kept per message.
                SentMessage message{{}, static_cast<std::uint8_t>(std::min<std::int64_t>(length, 3))};
                std::copy_n(bytes, message.length, message.bytes);
                sent_.push_back(message);
            }
            return foundation::noErr;
        });
        // Fetched once here and again after every reallocation.
        renderBlock_ = unit_->renderBlock();
        // No start values sent: the synthesizer plays what the tree says from its allocation on.
        synthStartsAtTheTree();
        for (int group = 0; group < 6; ++group) {
            for (int channel = 0; channel < 16; ++channel) {
                const int64_t address = addressOf(group, channel);
                // Number 0 is older than any change the run makes, so any delivered automation
                // overrides it.
                applied_[address] = {unit_->getParameter(address), 0};
            }
        }
        renderCycles(1, 512);
        dispatch::MainQueue::shared().drain();
    }

    // Drains the main queue both before and after releasing the unit, so the next Run starts with
    // an empty queue.
    ~Run() {
        dispatch::MainQueue::shared().drain();
        unit_.reset();
        dispatch::MainQueue::shared().drain();
    }

    // Performs one action on the unit and the model, then returns the first broken expectation, or
    // none. Most kinds end with checkTree; soundSet, songPause, songStop and reset return their
    // silence check instead and skip it.
    std::optional<std::string> perform(const HostAction& action) {
        ++figures_.actions;
        // Latches: once an action the full state leaves out has happened, the flag stays set for
        // the rest of the run.
        heldApart_ = heldApart_ || holdsApart(action.kind);
        switch (action.kind) {
            case Kind::write: {
                const int64_t address = addressOf(action.group, action.channel);
                unit_->setParameter(address, action.value);
                // A write reaches the tree at once, so it takes the next change number now;
                // automation takes one only when rendered.
                applied_[address] = {action.value, ++changeNumber_};
                dispatched(address);
                break;
            }
            case Kind::automate:
                // Queued; it reaches the unit in the next render's event list.
                automation_.push_back({addressOf(action.group, action.channel), action.value});
                break;
            case Kind::hostMIDI: hostMIDI_.push_back({action.bytes[0], action.bytes[1], action.bytes[2]}); break;
            case Kind::note:
                // Sent through the unit at velocity 100 rather than queued as host MIDI, so
                // hostTouches never sees it.
                unit_->sendNoteOn(static_cast<std::uint8_t>(action.channel), action.bytes[1], 100, 0);
                break;
            case Kind::render:
                // Clamped because a reallocation may have lowered the maximum after the action was
                // drawn.
                if (auto broken = renderCycles(action.count, std::min(action.frames, maximumFrames_))) return broken;
                break;
            case Kind::drain: drain(); break;
            case Kind::savePreset: {
                // Rendered automation is taken into the model first, so the snapshot matches the
                // tree the preset saves.
                deliver();
                const std::string name = "model" + std::to_string(action.count) + ".aupreset";
                if (!unit_->saveUserPreset(name)) return "the preset " + name + " was not saved";
                // Saving a slot again replaces its snapshot.
                presets_[action.count] = snapshot();
                break;
            }
            case Kind::loadPreset: {
                const auto found = presets_.find(action.count);
                // A slot not saved in this run is skipped, so a preset file from another run is
                // never loaded.
                if (found == presets_.end()) break;
                deliver();
                const std::string name = "model" + std::to_string(action.count) + ".aupreset";
                if (!unit_->loadUserPreset(name)) return "the preset " + name + " was not loaded";
                // The loaded values become new writes with fresh change numbers, each dispatched
                // as a write would be.
                applyAll(found->second);
                break;
            }
            case Kind::fullState: {
                deliver();
                const auto before = snapshot();
                // A round trip through the unit's own full state must leave the tree unchanged;
                // the model re-applies its values as new writes.
                unit_->setFullState(unit_->fullState());
                applyAll(before);
                break;
            }
            case Kind::restoreCopy:
                deliver();
                if (auto broken = restoreIntoNewUnits()) return broken;
                break;
            case Kind::soundSet:
                // A change of sound set silences what sounds; notes still on their way to the render come after it,
                // and so does a song playing on, whose last notes ring out as they would.
                if (auto broken = renderOne(std::min<std::uint32_t>(maximumFrames_, 512))) return broken;
                // The option value is the sound-set row, 0 to 5.
                unit_->setOption(OrvoTunedeck_AudioUnit::kSoundSetOption, static_cast<float>(action.count));
                if (auto broken = renderToTheSongsEnd()) return broken;
                // Silence is then required for the ring-out time scaled by the library rate.
                return silenceAfter("the sound-set change", ringOutSeconds());
            case Kind::songStart:
                // The player converts the song again at every new rate.
                unit_->sequencer()->load([](double rate) { return song(rate); }, std::nullopt, true);
                // songLoaded_ tells renderToTheSongsEnd and later continues that the player holds
                // a song.
                unit_->startSequencer();
                songLoaded_ = true;
                // Starting gives every channel its start values.
                for (int group = 0; group < 6; ++group) {
                    // Volume 0.79 for group 0, 0.5 for group 1, and 0 for groups 2 to 5, which
                    // also unmutes every channel.
                    constexpr float kStarts[] = {0.79f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
                    for (int channel = 0; channel < 16; ++channel) {
                        const int64_t address = addressOf(group, channel);
                        // Each gets a new change number, so automation rendered before the start
                        // and delivered later loses to it.
                        applied_[address] = {kStarts[group], ++changeNumber_};
                        dispatched(address);
                    }
                }
                // Set only after the start values are dispatched, so dispatched does not touch the
                // song's channels during the loop; songTouches then marks them.
                songPlaying_ = true;
                songTouches();
                break;
            case Kind::songPause:
                // What the host sent before the pause goes out first.
                if (auto broken = renderOne(std::min<std::uint32_t>(maximumFrames_, 512))) return broken;
                unit_->pauseSequencer();
                songPlaying_ = false;
                return silenceAfter("the pause", ringOutSeconds());
            case Kind::songContinue:
                unit_->continueSequencer();
                // The model follows the unit: continuing does not always start playback, and only
                // when it does do the song's channels count as touched.
                songPlaying_ = unit_->isSequencerPlaying();
                if (songPlaying_) songTouches();
                break;
            case Kind::pedal: {
                const auto status = static_cast<std::uint8_t>(action.channel);
                // Sustain pedal down (CC 64 at 127), then the note, rendered in its own cycle
                // before its note off.
                hostMIDI_.push_back({static_cast<std::uint8_t>(0xB0 | status), 64, 127});
                hostMIDI_.push_back({static_cast<std::uint8_t>(0x90 | status), action.bytes[1], 100});
                if (auto broken = renderOne(std::min<std::uint32_t>(maximumFrames_, 256))) return broken;
                // Note off with velocity 0, rendered in a further cycle.
                hostMIDI_.push_back({static_cast<std::uint8_t>(0x80 | status), action.bytes[1], 0});
                if (auto broken = renderOne(std::min<std::uint32_t>(maximumFrames_, 256))) return broken;
                break;
            }
            case Kind::muteEverything:
                // What the host sent before the mute goes out first, so that no automation on its way unmutes a
                // channel after the writes.
                if (auto broken = renderOne(std::min<std::uint32_t>(maximumFrames_, 512))) return broken;
                // Mutes every channel, renders for the ring-out time expecting silence, then
                // unmutes every channel the same way so later actions start unmuted.
                if (auto broken = muteEverything(action.count == 1, 1.0f)) return broken;
                if (auto broken = silenceAfter("the mute of every channel", ringOutSeconds())) return broken;
                if (auto broken = muteEverything(action.count == 1, 0.0f)) return broken;
                break;
            case Kind::songLoad:
                // The load stops the player and sends the tree again, once the tree has what was rendered.
                unit_->loadMIDIFile(songFile());
                // Rendered automation is taken into the model before every address is dispatched,
                // so each carries its newest value.
                deliver();
                songLoaded_ = true;
                songStopped();
                // Dispatching every address clears all touched flags and sets each channel's mute
                // from the model's value.
                for (const auto& entry : applied_) dispatched(entry.first);
                break;
            case Kind::songStop:
                unit_->stopSequencer();
                songStopped();
                return silenceAfter("the stop", ringOutSeconds());
            case Kind::recorderStart:
                unit_->startRecorder();
                deliver();
                recording_ = true;
                // Notes from an earlier recording are forgotten; only those the unit sends from
                // now on are checked at the stop.
                recordedNotes_.clear();
                break;
            case Kind::recorderStop:
                // A stop without a start is ignored.
                if (!recording_) break;
                unit_->stopRecorder();
                deliver();
                recording_ = false;
                if (auto broken = checkRecording()) return broken;
                break;
            case Kind::reset:
                unit_->reset();
                // The model treats the player as empty after a reset, so a later continue is not
                // expected to play.
                songLoaded_ = false;
                songStopped();
                // Checked after kQuietSeconds unscaled, unlike the other silence checks.
                return silenceAfter("the reset", kQuietSeconds);
            case Kind::reallocate:
                if (auto broken = reallocate(action.rateHz, action.frames)) return broken;
                break;
            case Kind::panic:
                // Writes 1 to parameter 1183, which applied_ does not track, and marks every
                // setting on every channel touched, so checkSynth skips them all until a write
                // reaches each.
                unit_->setParameter(1183, 1.0f);
                touchAll();
                break;
        }
        return checkTree();
    }

private:
    // Newest value the model expects at an address and the change number that ordered it.
    struct Applied {
        float value;
        std::uint64_t number;
    };
    // An automated value; its number is 0 while queued and is set when a render carries it.
    struct Automation {
        int64_t address;
        float value;
        std::uint64_t number = 0;
    };
    // A host MIDI message of up to three bytes; a program change uses only two.
    struct Message {
        std::uint8_t bytes[3];
    };

    // output: where the unit sends its MIDI; none for a unit only listened to.
    static std::shared_ptr<OrvoTunedeck_AudioUnit> makeUnit(double rateHz, std::uint32_t maximumFrames,
                                                            AUMIDIOutputEventBlock output = {}) {
        // The output block, the maximum frames and the stereo format at rateHz are all set before
        // render resources are allocated.
        auto unit = std::make_shared<OrvoTunedeck_AudioUnit>();
        if (output) unit->setMIDIOutputEventBlock(std::move(output));
        unit->setMaximumFramesToRender(maximumFrames);
        unit->outputBusses()[0]->setFormat(AudioFormat::standard(rateHz, 2));
        unit->allocateRenderResources();
        return unit;
    }

    // Values of every tracked address without change numbers, for presets and full-state round
    // trips.
    std::map<int64_t, float> snapshot() const {
        std::map<int64_t, float> values;
        for (const auto& [address, applied] : applied_) values[address] = applied.value;
        return values;
    }

    // Each value becomes a fresh write: newer than any automation rendered so far, and dispatched.
    void applyAll(const std::map<int64_t, float>& values) {
        for (const auto& [address, value] : values) {
            applied_[address] = {value, ++changeNumber_};
            dispatched(address);
        }
    }

    // A tree write reached the synthesizer's road: the setting is the tree's again (a bank brings its program), and
    // a mute stands from the next render on.
    void dispatched(int64_t address) {
        // Mutes, based at 1016, fall in group 0 here and groups 1 to 5 become setting kinds 0 to
        // 4: address 1067 gives (1067 − 1016) / 16 = group 3, kind 2, channel 3.
        const int group = static_cast<int>((address - 1016) / 16);
        const int channel = static_cast<int>((address - 1016) % 16);
        const int kind = group == 0 ? -1 : group - 1;  // 1016 mutes come first in the address order
        if (kind < 0) {
            // A mute sets the channel's mute from the model's value: only exactly 1 mutes.
            muted_[channel] = applied_[address].value == 1.0f;
            return;
        }
        touched_[channel][kind] = false;
        // Kinds 2 and 3 also clear the program's flag (kind 4).
        if (kind == 2 || kind == 3) touched_[channel][4] = false;
        // A song playing may set them again after the write.
        if (songPlaying_) songTouches();
    }

    // Marks every setting on every channel as set outside the tree.
    void touchAll() {
        for (auto& channel : touched_) channel.fill(true);
    }

    // What a synthesizer allocated afresh plays: the tree's levels and pans (and its start programs and banks).
    void synthStartsAtTheTree() {
        // Restarts the synthesizer model and feeds it the tree's volume and pan for all 16
        // channels as CC 7 and CC 10, converted by parameterDataByte.
        synth_.restart();
        for (int channel = 0; channel < 16; ++channel) {
            const auto value = [&](int group) {
                return parameterDataByte(unit_->getParameter(addressOf(group, channel)));
            };
            const auto control = static_cast<std::uint8_t>(0xB0 | channel);
            synth_.take(std::vector<std::uint8_t>{control, 7, value(0)});
            synth_.take(std::vector<std::uint8_t>{control, 10, value(1)});
        }
    }

    // Every channel's mute written, or automated in one render, to value.
    std::optional<std::string> muteEverything(bool automated, float value) {
        // Automated mutes all go into one render's event list at the same sample time; written
        // mutes change the tree and muted_ at once.
        for (int channel = 0; channel < 16; ++channel) {
            const int64_t address = addressOf(kMuteGroup, channel);
            if (automated) {
                automation_.push_back({address, value});
            } else {
                unit_->setParameter(address, value);
                applied_[address] = {value, ++changeNumber_};
                dispatched(address);
            }
        }
        // Writes need no render, so only the automated path can fail here.
        return automated ? renderOne(std::min<std::uint32_t>(maximumFrames_, 512)) : std::nullopt;
    }

    void untouchAll() {
        for (auto& channel : touched_) channel.fill(false);
    }

    // Stop, song load, reset and reallocation all clear every touched flag, host changes included.
    void songStopped() {
        songPlaying_ = false;
        untouchAll();
    }

    // The unit took what the render handed over (as startRecorder, presets and the full state do): the model too.
    // An automated mute took effect in its render already.
    void deliver() {
        // Applies a change only if it is newer than the address's current one: automation rendered
        // as number 5 loses to a write made afterwards as number 6.
        for (const Automation& change : delivering_) {
            Applied& applied = applied_[change.address];
            if (change.number > applied.number) {
                applied = {change.value, change.number};
                // renderOne already set muted_ for rendered mutes, so dispatched is skipped for
                // them.
                if (!isMute(change.address)) dispatched(change.address);
            }
        }
        delivering_.clear();
    }

    // Addresses 1016 to 1031.
    static bool isMute(int64_t address) { return address >= addressOf(kMuteGroup, 0) && address < addressOf(kMuteGroup, 16); }

    // Runs what the unit queued on the main queue, then counts everything rendered as delivered.
    void drain() {
        dispatch::MainQueue::shared().drain();
        deliver();
    }

    std::optional<std::string> renderCycles(int count, std::uint32_t frames) {
        for (int cycle = 0; cycle < count; ++cycle) {
            if (auto broken = renderOne(frames)) return broken;
        }
        return std::nullopt;
    }

    std::optional<std::string> renderOne(std::uint32_t frames) {
        // Clamped to between 1 and the current maximum; a request of 0 renders 1 frame.
        frames = std::max<std::uint32_t>(1, std::min(frames, maximumFrames_));
        EventListBuilder events;
        // Every queued automation lands at this render's first frame and takes the next change
        // number in queue order, so the later of two automations of one address wins.
        for (Automation& change : automation_) {
            events.parameter(time_, AURenderEventParameter, 0, static_cast<AUParameterAddress>(change.address),
                             change.value);
            change.number = ++changeNumber_;
            delivering_.push_back(change);
            // A mute or unmute applies to notes of this very render.
            if (isMute(change.address)) muted_[change.address - addressOf(kMuteGroup, 0)] = change.value == 1.0f;
        }
        automation_.clear();
        for (const Message& message : hostMIDI_) {
            const std::uint8_t status = message.bytes[0];
            // Program changes (0xCn) carry two bytes, everything else three.
            const int length = (status & 0xF0) == 0xC0 ? 2 : 3;
            events.midi(time_, std::vector<std::uint8_t>(message.bytes, message.bytes + length));
            // Each host message marks the settings it changes as touched.
            hostTouches(status, message.bytes[1]);
        }
        hostMIDI_.clear();
        // Buffers are zeroed and sized to this render.
        left_.assign(frames, 0.0f);
        right_.assign(frames, 0.0f);
        AudioBufferList buffers = stereoBufferList(left_.data(), right_.data(), frames);
        AudioTimeStamp timestamp;
        timestamp.mSampleTime = static_cast<double>(time_);
        AudioUnitRenderActionFlags flags = 0;
        // Counts allocations on this thread around the render call only.
        const std::uint64_t before = testsupport::allocationsOnThisThread();
        renderBlock_(&flags, &timestamp, frames, 0, &buffers, events.head(), nullptr);
        const std::uint64_t allocations = testsupport::allocationsOnThisThread() - before;
        time_ += frames;
        ++figures_.renderCycles;
        // Only the left side counts toward sounding cycles, above 0.001.
        if (std::any_of(left_.begin(), left_.end(), [](float sample) { return std::abs(sample) > 1e-3f; })) {
            ++figures_.soundingCycles;
        }
        ++rendersSinceAllocation_;
        ++figures_.checks;
        // The first four renders after an allocation may allocate; from the fifth on, any
        // allocation fails the run.
        if (allocations > 0 && rendersSinceAllocation_ > 4) {
            return "a render call allocated " + std::to_string(allocations) + " times";
        }
        // received_ is cleared then swapped, so sent_ gets back an empty vector that keeps its
        // reserved capacity and the callback keeps appending without allocating.
        received_.clear();
        received_.swap(sent_);
        for (const SentMessage& message : received_) {
            synth_.take(message.bytes, message.length);
            const int type = message.bytes[0] & 0xF0;
            const int channel = message.bytes[0] & 0x0F;
            // Only note ons with velocity above 0 count as starting a note, each checked against
            // its channel's mute.
            if (type == 0x90 && message.length == 3 && message.bytes[2] > 0) {
                ++figures_.checks;
                if (muted_[channel]) {
                    return "a note started on muted channel " + std::to_string(channel + 1);
                }
                // Notes with key 0 are left out of the recording check.
                if (recording_ && message.bytes[1] != 0) {
                    recordedNotes_.push_back({message.bytes[0], message.bytes[1], message.bytes[2]});
                }
            }
        }
        // The song's end leaves its channels as the song left them.
        if (songPlaying_ && !unit_->isSequencerPlaying()) songPlaying_ = false;
        return checkSynth();
    }

    // Marks one setting kind of a channel as set outside the tree: 0 volume, 1 pan, 2 and 3 bank,
    // 4 program.
    void touch(int channel, int kind) { touched_[channel][kind] = true; }

    // The song gives its channels their volume, pan and program, and leaves them so at its end.
    void songTouches() {
        // Channels 0 to 2: volume, pan and program.
        for (int channel = 0; channel < 3; ++channel) {
            for (int kind : {0, 1, 4}) touch(channel, kind);
        }
    }

    // Tracked controllers are CC 7 (volume), CC 10 (pan), CC 0 and CC 32 (bank) and CC 121 (reset
    // all controllers, touching volume and pan); CC 1, CC 64 and any other controller touch
    // nothing.
    void hostTouches(std::uint8_t status, std::uint8_t data1) {
        const int channel = status & 0x0F;
        if ((status & 0xF0) == 0xC0) {
            // A program change touches both bank kinds and the program.
            for (int kind : {2, 3, 4}) touch(channel, kind);
        }
        if ((status & 0xF0) != 0xB0) return;
        if (data1 == 7) touch(channel, 0);
        if (data1 == 10) touch(channel, 1);
        if (data1 == 0 || data1 == 32) {
            touch(channel, 2);
            touch(channel, 3);
        }
        if (data1 == 121) {
            touch(channel, 0);
            touch(channel, 1);
        }
    }

    // After a render: the synthesizer plays the tree's settings where nothing else changed them since.
    std::optional<std::string> checkSynth() {
        // Skipped while automation waits for a render or for delivery, or while the song plays,
        // since then the synthesizer can lead or lag the tree.
        if (!delivering_.empty() || !automation_.empty() || songPlaying_) return std::nullopt;
        ++figures_.checks;
        // treeDisagreements gets each setting's touched flag by channel and kind, so touched
        // settings are left out of the comparison.
        const std::string disagreements = treeDisagreements(*unit_, synth_, [&](int channel, SettingKind kind) {
            return touched_[channel][static_cast<int>(kind)];
        });
        if (!disagreements.empty()) return "the synthesizer and the tree disagree:\n" + disagreements;
        return std::nullopt;
    }

    // The newest write of every parameter stands in the tree once nothing waits for the main queue.
    std::optional<std::string> checkTree() {
        // Skipped until delivered automation is taken into the model, since the tree may already
        // hold rendered values the model lacks.
        if (!delivering_.empty()) return std::nullopt;
        ++figures_.checks;
        for (const auto& [address, applied] : applied_) {
            const float tree = unit_->getParameter(address);
            // Compared exactly; the first mismatch in address order is reported.
            if (tree != applied.value) {
                std::ostringstream out;
                out << "the tree holds " << tree << " at " << address << " where the newest write was "
                    << applied.value;
                return out.str();
            }
        }
        return std::nullopt;
    }

    // Render cycles while the song plays: it ends within its length at whatever rate it plays.
    std::optional<std::string> renderToTheSongsEnd() {
        // Without a loaded song there is nothing to wait for.
        if (!songLoaded_) return std::nullopt;
        const std::uint32_t frames = std::min<std::uint32_t>(maximumFrames_, 512);
        // One cycle more than the song's length: at 48,000 Hz and 512 frames, ceil(93.75) + 1 = 95
        // cycles; the loop stops early once the player stops.
        const auto cycles = static_cast<int>(std::ceil(kSongSeconds * rateHz_ / frames)) + 1;
        for (int cycle = 0; cycle < cycles && unit_->isSequencerPlaying(); ++cycle) {
            if (auto broken = renderOne(frames)) return broken;
        }
        ++figures_.checks;
        if (unit_->isSequencerPlaying()) return "the song plays on past its length";
        return std::nullopt;
    }

    // What sounds at a stop, a pause, a mute or a change of sound set rings out in the reverb; a reset empties the
    // tails, so that only a note that never stopped can still sound after it.
    double ringOutSeconds() const {
        // If libraryRateHz gives 24,000, this is 2 × 44,100 / 24,000 = 3.675 s; at 44,100 Hz or
        // more it is 2 s.
        return kQuietSeconds * std::max(1.0, kReverbTunedRateHz / SynthChannelModel::libraryRateHz(rateHz_));
    }

    std::optional<std::string> silenceAfter(const char* what, double seconds) {
        // Drains first so delivered changes and queued work take effect before the quiet time
        // begins.
        drain();
        const std::uint32_t frames = std::min<std::uint32_t>(maximumFrames_, 512);
        // For 2 s at 48,000 Hz in 512-frame cycles, ceil(187.5) = 188 renders.
        const auto cycles = static_cast<int>(std::ceil(seconds * rateHz_ / frames));
        for (int cycle = 0; cycle < cycles; ++cycle) {
            if (auto broken = renderOne(frames)) return broken;
        }
        drain();
        ++figures_.checks;
        float peak = 0.0f;
        // Only the last render's buffers are checked, both sides, against 0.001.
        for (std::size_t i = 0; i < left_.size(); ++i) peak = std::max({peak, std::abs(left_[i]), std::abs(right_[i])});
        if (peak > 1e-3f) {
            std::ostringstream out;
            out << "sound " << seconds << " s after " << what << ": peak " << peak;
            return out.str();
        }
        return std::nullopt;
    }

    // Each note on the unit sent while recording must appear among the recorder's note ons with
    // velocity above 0. Each match is removed, so two identical notes need two recorded ones;
    // extra recorded notes do not fail.
    std::optional<std::string> checkRecording() {
        ++figures_.checks;
        std::vector<std::vector<std::uint8_t>> recorded;
        for (const auto& event : unit_->getRecorderEvents()) {
            if ((event->data()[0] & 0xF0) == 0x90 && event->length() == 3 && event->data()[2] > 0) {
                recorded.push_back({event->data()[0], event->data()[1], event->data()[2]});
            }
        }
        for (const auto& note : recordedNotes_) {
            const auto found = std::find(recorded.begin(), recorded.end(), note);
            if (found == recorded.end()) {
                return "the recording misses the note " + std::to_string(note[1]) + " of channel " +
                       std::to_string((note[0] & 0x0F) + 1);
            }
            recorded.erase(found);
        }
        return std::nullopt;
    }

    std::optional<std::string> reallocate(double rateHz, std::uint32_t maximumFrames) {
        // The library rate before, to tell whether the synthesizer model must restart.
        const double before = SynthChannelModel::libraryRateHz(rateHz_);
        unit_->deallocateRenderResources();
        // Rendered automation is taken into the model and the song counts as stopped before the
        // new format is set.
        deliver();
        songStopped();
        unit_->setMaximumFramesToRender(maximumFrames);
        // A format the bus rejects ends the run with a failure.
        if (!unit_->outputBusses()[0]->setFormat(AudioFormat::standard(rateHz, 2))) return "no format at this rate";
        unit_->allocateRenderResources();
        // The render block is fetched anew after allocation.
        renderBlock_ = unit_->renderBlock();
        rateHz_ = rateHz;
        maximumFrames_ = maximumFrames;
        // The count restarts, so the next four renders are exempt from the allocation check.
        rendersSinceAllocation_ = 0;
        // Only a change of library rate restarts the synthesizer model at the tree's values.
        if (SynthChannelModel::libraryRateHz(rateHz) != before) synthStartsAtTheTree();
        return std::nullopt;
    }

    // Two units restored from this unit's full state: their trees are this one's, and they render a chord on every
    // channel as each other, and as this unit does while it holds nothing the state leaves out. Each unit's first
    // buffer takes what was queued before (the restore's messages), the chord comes with the second.
    std::optional<std::string> restoreIntoNewUnits() {
        const auto state = unit_->fullState();
        // The copies have no MIDI output block; only their trees and audio are compared.
        auto first = makeUnit(rateHz_, maximumFrames_);
        first->setFullState(state);
        auto second = makeUnit(rateHz_, maximumFrames_);
        // The second unit is restored from the first one's state, so a state that does not survive
        // a second round trip shows as a difference between them.
        second->setFullState(first->fullState());
        ++figures_.checks;
        for (const auto& [address, applied] : applied_) {
            // Both copies must hold the model's value at every tracked address, exactly.
            if (first->getParameter(address) != applied.value || second->getParameter(address) != applied.value) {
                return "a restored unit holds another value at " + std::to_string(address);
            }
        }
        constexpr int kBuffers = 8;
        const auto chord = [](OrvoTunedeck_AudioUnit& unit) {
            for (std::uint8_t channel = 0; channel < 16; ++channel) unit.sendNoteOn(channel, 60, 100, 0);
        };
        const std::uint32_t frames = std::min<std::uint32_t>(maximumFrames_, 256);
        std::vector<float> samples[3][2];
        for (int which = 0; which < 2; ++which) {
            auto& unit = which == 0 ? first : second;
            for (int cycle = 0; cycle < kBuffers; ++cycle) {
                // The chord goes in before the second buffer, so the first buffer carries only
                // what the restore queued.
                if (cycle == 1) chord(*unit);
                std::vector<float> left(frames), right(frames);
                AudioBufferList buffers = stereoBufferList(left.data(), right.data(), frames);
                AudioTimeStamp timestamp;
                // The copies render at the same sample times the original will, starting at time_.
                timestamp.mSampleTime = static_cast<double>(time_ + cycle * frames);
                AudioUnitRenderActionFlags flags = 0;
                // No event list: the chord arrives through sendNoteOn.
                unit->renderBlock()(&flags, &timestamp, frames, 0, &buffers, nullptr, nullptr);
                samples[which][0].insert(samples[which][0].end(), left.begin(), left.end());
                samples[which][1].insert(samples[which][1].end(), right.begin(), right.end());
            }
        }
        // Automation on its way to the next render is no part of the state yet.
        const bool original = !heldApart_ && automation_.empty();
        // The original renders through renderOne, so its model checks run too and time_ advances
        // past the chord.
        for (int cycle = 0; original && cycle < kBuffers; ++cycle) {
            if (cycle == 1) chord(*unit_);
            if (auto broken = renderOne(frames)) return broken;
            samples[2][0].insert(samples[2][0].end(), left_.begin(), left_.end());
            samples[2][1].insert(samples[2][1].end(), right_.begin(), right_.end());
        }
        // Drains without deliver, so delivering_ keeps its entries until the next drain or
        // deliver.
        dispatch::MainQueue::shared().drain();
        // First sample index where two recordings differ by more than tolerance, left side first,
        // then right.
        const auto difference = [&](int a, int b, float tolerance) -> std::optional<std::size_t> {
            ++figures_.checks;
            for (int side = 0; side < 2; ++side) {
                for (std::size_t i = 0; i < samples[a][side].size(); ++i) {
                    if (std::abs(samples[a][side][i] - samples[b][side][i]) > tolerance) return i;
                }
            }
            return std::nullopt;
        };
        // The two copies must agree within 1e-6.
        if (const auto frame = difference(0, 1, 1e-6f)) {
            return "two units restored from one state render different samples at frame " + std::to_string(*frame);
        }
        if (!original) return std::nullopt;
        // The unit may still ring below the silence's limit from what it played before.
        if (const auto frame = difference(0, 2, 5e-3f)) {
            std::ostringstream out;
            out << "a unit restored from the state renders other samples than the unit at frame " << *frame << ": "
                << samples[0][0][*frame] << " and " << samples[2][0][*frame];
            return out.str();
        }
        // The chord is released on the original and must fall silent within the ring-out time.
        for (std::uint8_t channel = 0; channel < 16; ++channel) unit_->sendNoteOff(channel, 60, 0, 0);
        return silenceAfter("the chord's release", ringOutSeconds());
    }

    ModelFigures& figures_;
    // Current output rate and maximum frames; the constructor allocates with these defaults and
    // reallocate changes them.
    double rateHz_ = 48000.0;
    std::uint32_t maximumFrames_ = 512;
    std::shared_ptr<OrvoTunedeck_AudioUnit> unit_;
    AURenderBlock renderBlock_;
    // Sample time of the next render; each render adds its frame count.
    AUEventSampleTime time_ = 512;
    // Orders writes and rendered automation for one address; it only grows.
    std::uint64_t changeNumber_ = 0;
    // Every tracked address: 16 channels in each of the 6 groups.
    std::map<int64_t, Applied> applied_;
    std::vector<Automation> automation_;  // for the next render
    std::vector<Automation> delivering_;  // rendered, on the way to the main queue
    // Host MIDI queued for the next render.
    std::vector<Message> hostMIDI_;
    // Preset slot to the model's values at the time that slot was saved.
    std::map<int, std::map<int64_t, float>> presets_;
    // Per channel and setting kind, whether something other than the tree set it since the tree
    // last reached the synthesizer.
    std::array<std::array<bool, 5>, 16> touched_{};
    // Whether the unit holds something its full state leaves out (holdsApart) since the run began.
    bool heldApart_ = false;
    // Whether each channel is muted for the next render's notes.
    std::array<bool, 16> muted_{};
    // Synthesizer model, fed the unit's MIDI output after every render.
    SynthChannelModel synth_;
    // Whether the model holds the song as playing; renderOne clears it once the unit's player
    // stops.
    bool songPlaying_ = false;
    // Whether the player holds the song (continuing an empty player plays nothing, and never ends).
    bool songLoaded_ = false;
    bool recording_ = false;
    // Note ons the unit sent while recording, three bytes each.
    std::vector<std::vector<std::uint8_t>> recordedNotes_;
    // Renders since the last allocation of render resources.
    int rendersSinceAllocation_ = 0;
    // Last render's samples, read by silenceAfter and restoreIntoNewUnits.
    std::vector<float> left_;
    std::vector<float> right_;

    // A MIDI message the unit sent, cut to three bytes at most, with its kept length.
    struct SentMessage {
        std::uint8_t bytes[3];
        std::uint8_t length;
    };
    std::vector<SentMessage> sent_;      // filled by the render
    std::vector<SentMessage> received_;  // what the last render sent

};

}  // namespace

// Runs the list on one fresh Run; a failure names its position counted from 1 and the action's
// description, and later actions are not performed.
std::optional<std::string> runHostActions(const std::vector<HostAction>& actions, ModelFigures& figures) {
    Run run(figures);
    for (std::size_t index = 0; index < actions.size(); ++index) {
        if (auto broken = run.perform(actions[index])) {
            return "after action " + std::to_string(index + 1) + " (" + actions[index].describe() + "): " + *broken;
        }
    }
    return std::nullopt;
}

// Repeatedly deletes a chunk of actions while the rest still fails in any way, not necessarily
// with the same message. Chunk sizes halve from half the list down to 1, and after each successful
// deletion the scan restarts at the front: 10 actions are tried in chunks of 5, then 2, then 1. An
// empty or one-action list is returned unchanged, and a passing list loses nothing. Each attempt
// replays the whole candidate on a new Run.
std::vector<HostAction> shrinkHostActions(std::vector<HostAction> actions) {
    // Figures of trial runs are discarded.
    ModelFigures ignored;
    const auto fails = [&](const std::vector<HostAction>& candidate) {
        return runHostActions(candidate, ignored).has_value();
    };
    for (std::size_t chunk = actions.size() / 2; chunk >= 1; chunk /= 2) {
        bool removed = true;
        while (removed) {
            removed = false;
            // Each candidate drops the chunk-aligned actions from start to start + chunk.
            for (std::size_t start = 0; start + chunk <= actions.size(); start += chunk) {
                std::vector<HostAction> candidate(actions.begin(), actions.begin() + static_cast<long>(start));
                candidate.insert(candidate.end(), actions.begin() + static_cast<long>(start + chunk), actions.end());
                if (fails(candidate)) {
                    actions = std::move(candidate);
                    removed = true;
                    break;
                }
            }
        }
        if (chunk == 1) break;
    }
    return actions;
}

}  // namespace unit_test
