/*
 * Keeps a graph of nodes and connections on the control thread and renders it on the output's
 * thread. Each change to the graph or to the observers goes through graphChanged(), which builds a
 * new RenderPlan from the connections and publishes it through an atomic pointer. publish() waits
 * for a running render cycle to end before the old plan is freed. renderFrames() loads the plan
 * once per call and renders it in slices. The nodes a plan holds are prepared once between
 * prepare() and stop(), and preparedNodes_ records which ones are done.
 */
#include "platform/audioengine/Engine.h"

#include <algorithm>
#include <thread>

#include "platform/audioengine/AudioSession.h"
#include "platform/audioengine/DenormalGuard.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/audioengine/NullOutput.h"

namespace audioengine {

Engine::Engine() : Engine(std::make_unique<NullOutput>(AudioSession::sharedInstance().preferredSampleRate())) {}

// A null output argument is replaced by a null output. The output node and main mixer are attached
// and wired before anything else.
Engine::Engine(std::unique_ptr<AudioOutput> output)
    : output_(output ? std::move(output)
                     : std::make_unique<NullOutput>(AudioSession::sharedInstance().preferredSampleRate())),
      mainMixer_(std::make_shared<MixerNode>()),
      outputNode_(std::make_shared<OutputNode>()) {
    attach(outputNode_);
    attach(mainMixer_);
    connect(mainMixer_, outputNode_, outputFormat());
}

Engine::~Engine() {
    stop();
    publish(nullptr);
    for (const auto& node : nodes_) {
        node->detached();
        node->engine_ = nullptr;
    }
}

AudioFormat Engine::outputFormat() const { return AudioFormat::standard(output_->sampleRate(), 2); }

bool Engine::isAttached(const Node* node) const {
    return node != nullptr && node->engine_ == this;
}

bool Engine::attach(const std::shared_ptr<Node>& node) {
    if (!node) return false;
    if (node->engine_ == this) return true;
    if (node->engine_ != nullptr) return false;
    node->engine_ = this;
    nodes_.push_back(node);
    return true;
}

void Engine::detach(const std::shared_ptr<Node>& node) {
    // The output node and main mixer stay attached. Connections are removed and the new plan is
    // published, which waits for a running cycle, before the node hears it is detached.
    if (!isAttached(node.get()) || node == outputNode_ || node == mainMixer_) return;
    removeConnectionsIf([](const Connection& c, const Node* n) { return c.source == n || c.destination == n; },
                        node.get());
    graphChanged();
    std::erase(preparedNodes_, node.get());
    node->detached();
    node->engine_ = nullptr;
    std::erase(nodes_, node);
}

void Engine::addCycleObserver(const std::shared_ptr<CycleObserver>& observer) {
    if (!observer || std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) return;
    observers_.push_back(observer);
    graphChanged();
}

void Engine::removeCycleObserver(const std::shared_ptr<CycleObserver>& observer) {
    if (std::erase(observers_, observer) > 0) graphChanged();
}

// True when to lies upstream of from, or is from itself. connect() calls it with source and
// destination, so a link whose destination already feeds its source, closing a loop, is refused.
bool Engine::reaches(const Node* from, const Node* to) const {
    if (from == to) return true;
    for (const auto& c : connections_)
        if (c.destination == from && reaches(c.source, to)) return true;
    return false;
}

bool Engine::connect(const std::shared_ptr<Node>& source, const std::shared_ptr<Node>& destination,
                     const AudioFormat& format) {
    if (!destination) return false;
    uint32_t bus = 0;
    // On a node with several inputs, the link takes the first bus that no other source holds. With
    // buses 0 and 1 held, it goes to bus 2. When every bus is held, bus equals numberOfInputs()
    // and the other connect() refuses it.
    if (destination->numberOfInputs() > 1) {
        while (bus < destination->numberOfInputs() &&
               std::any_of(connections_.begin(), connections_.end(), [&](const Connection& c) {
                   return c.destination == destination.get() && c.bus == bus && c.source != source.get();
               }))
            ++bus;
    }
    return connect(source, destination, bus, format);
}

bool Engine::connect(const std::shared_ptr<Node>& source, const std::shared_ptr<Node>& destination,
                     uint32_t destinationBus, const AudioFormat& format) {
    if (!source || !destination || !isAttached(source.get()) || !isAttached(destination.get())) return false;
    if (source->numberOfOutputs() == 0 || destinationBus >= destination->numberOfInputs()) return false;
    if (format.channelCount != 2 || !format.isValid()) return false;
    if (reaches(source.get(), destination.get())) return false;
    // A source keeps one output link, and each destination bus keeps one feeder: an earlier link
    // from source is dropped, and so is the link that held the bus.
    std::erase_if(connections_, [&](const Connection& c) {
        return c.source == source.get() || (c.destination == destination.get() && c.bus == destinationBus);
    });
    connections_.push_back({source.get(), destination.get(), destinationBus, format});
    graphChanged();
    return true;
}

void Engine::removeConnectionsIf(bool (*match)(const Connection&, const Node*), const Node* node) {
    std::erase_if(connections_, [&](const Connection& c) { return match(c, node); });
}

void Engine::disconnectNodeOutput(const std::shared_ptr<Node>& node) {
    if (!isAttached(node.get())) return;
    removeConnectionsIf([](const Connection& c, const Node* n) { return c.source == n; }, node.get());
    graphChanged();
}

void Engine::disconnectNodeInput(const std::shared_ptr<Node>& node) {
    if (!isAttached(node.get())) return;
    removeConnectionsIf([](const Connection& c, const Node* n) { return c.destination == n; }, node.get());
    graphChanged();
}

AudioFormat Engine::connectionFormat(const Node* node, uint32_t bus, bool input) const {
    for (const auto& c : connections_) {
        if (input && c.destination == node && c.bus == bus) return c.format;
        // Outputs are found on bus 0 only. A node or bus without a connection reports the engine's
        // output format.
        if (!input && c.source == node && bus == 0) return c.format;
    }
    return outputFormat();
}

void Engine::graphChanged() {
    std::vector<RenderPlan::Link> links;
    links.reserve(connections_.size());
    for (const auto& c : connections_) links.push_back({c.source, c.destination, c.bus});
    std::vector<CycleObserver*> observers;
    observers.reserve(observers_.size());
    for (const auto& observer : observers_) observers.push_back(observer.get());
    auto plan = std::make_unique<RenderPlan>(outputNode_.get(), links, std::move(observers));
    // Once the engine is prepared, nodes new to the graph are prepared before the plan that
    // renders them is published.
    if (prepared_) prepareNodes(*plan, nullptr);
    publish(std::move(plan));
}

bool Engine::prepareNodes(const RenderPlan& plan, std::string* error) {
    for (Node* node : plan.nodes()) {
        if (std::find(preparedNodes_.begin(), preparedNodes_.end(), node) != preparedNodes_.end()) continue;
        std::string reason;
        if (!node->prepare(output_->sampleRate(), kMaximumFramesToRender, reason)) {
            if (error != nullptr) *error = node->name() + ": " + reason;
            return false;
        }
        preparedNodes_.push_back(node);
    }
    return true;
}

void Engine::publish(std::unique_ptr<RenderPlan> plan) {
    // A cycle that began before the exchange may still read the previous plan: it ends before the plan goes.
    if (activePlan_.exchange(plan.get()) != nullptr) waitForRunningCycle();
    plan_ = std::move(plan);
}

// Only the control thread waits; the render thread never does.
void Engine::waitForRunningCycle() const {
    // The counter is odd while renderFrames() runs. The wait lasts only until that one cycle ends,
    // e.g. from 7 to 8. A later cycle loads the new plan.
    const uint64_t cycle = cycleCounter_.load();
    if ((cycle & 1U) != 0U)
        while (cycleCounter_.load() == cycle) std::this_thread::yield();
}

bool Engine::prepare(std::string* error) {
    // Builds a first plan when none exists. Setting prepared_ makes later graph changes prepare
    // new nodes as they appear.
    if (!plan_) graphChanged();
    if (!prepareNodes(*plan_, error)) return false;
    prepared_ = true;
    return true;
}

bool Engine::start(std::string* error) {
    if (running_.load()) return true;
    if (!prepare(error)) return false;
    std::string reason;
    if (!output_->start(*this, reason)) {
        if (error != nullptr) *error = reason;
        return false;
    }
    running_.store(true);
    return true;
}

void Engine::pause() {
    if (!running_.load()) return;
    output_->stop();
    running_.store(false);
}

void Engine::stop() {
    pause();
    preparedNodes_.clear();
    prepared_ = false;
}

bool Engine::setOutput(std::unique_ptr<AudioOutput> output) {
    // Links into the output node take the new output's format. The nodes must be prepared again at
    // the new rate.
    if (running_.load() || !output) return false;
    output_ = std::move(output);
    preparedNodes_.clear();
    prepared_ = false;
    for (auto& c : connections_)
        if (c.destination == outputNode_.get()) c.format = outputFormat();
    return true;
}

std::unique_ptr<AudioOutput> Engine::takeOutput() {
    if (running_.load()) return nullptr;
    std::unique_ptr<AudioOutput> taken = std::move(output_);
    // The engine keeps a null output at the same rate, so outputFormat() still works.
    setOutput(std::make_unique<NullOutput>(taken->sampleRate()));
    return taken;
}

bool Engine::renderOffline(uint32_t frames, float* left, float* right) noexcept {
    // Only a manual-rendering output can be pulled this way. With any other output nothing is
    // rendered and the result is false.
    auto* manual = dynamic_cast<ManualRenderingOutput*>(output_.get());
    return manual != nullptr && manual->render(frames, left, right);
}

void Engine::renderFrames(uint32_t frames, float* left, float* right) noexcept {
    DenormalGuard denormals;
    // This increment makes the counter odd and the one at the end makes it even again. The plan is
    // loaded after it, so a publish that finds the counter even knows no cycle still holds the old
    // plan.
    cycleCounter_.fetch_add(1);
    RenderPlan* plan = activePlan_.load();
    uint32_t done = 0;
    while (done < frames) {
        // If the maximum were 512, 1200 frames would render as 512, 512 and 176 frames, each slice
        // with its own sample time.
        const uint32_t slice = std::min(frames - done, kMaximumFramesToRender);
        const RenderCycle cycle{sampleTime_.load(std::memory_order_relaxed), slice, output_->sampleRate()};
        const StereoChannels destination{left + done, right + done};
        if (plan != nullptr) {
            plan->render(cycle, destination);
        } else {
            // When no plan is published, for example after the destructor withdraws it, the slice
            // is silence.
            std::fill_n(destination.left, slice, 0.0f);
            std::fill_n(destination.right, slice, 0.0f);
        }
        sampleTime_.fetch_add(slice, std::memory_order_relaxed);
        done += slice;
    }
    cycleCounter_.fetch_add(1);
}

std::string Engine::description() const {
    std::string text = "engine (" + output_->description() + ", " + outputFormat().description() + ", " +
                       (running_.load() ? "running" : "stopped") + ")";
    for (const auto& c : connections_)
        text += "\n  " + c.source->name() + " -> " + c.destination->name() + " bus " + std::to_string(c.bus) + " " +
                c.format.description();
    return text;
}

}  // namespace audioengine
