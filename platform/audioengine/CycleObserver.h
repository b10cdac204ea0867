#pragma once
// Work an engine does at the start of each of its render cycles, before any node renders the cycle: a player that
// hands the cycle's MIDI messages to the units it plays, each at its own frame, so that every unit takes them in the
// render of that very cycle, wherever it stands in the graph.

#include "platform/audioengine/Node.h"

namespace audioengine {

class CycleObserver {
public:
    virtual ~CycleObserver() = default;

    // The cycle about to be rendered. Render thread only: no allocation, no lock, no wait.
    virtual void cycleWillRender(const RenderCycle& cycle) noexcept = 0;

protected:
    CycleObserver() = default;
};

}  // namespace audioengine
