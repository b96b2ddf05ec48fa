// The event queue of the thread, shared by the backends: first in, first out
// over all windows, with taking of one window's events and the bookkeeping of
// pending paints.
#pragma once

#include <deque>
#include <functional>
#include <set>

#include "platform/platform.h"

namespace plat {

class TEventQueue {
public:
    void Push(const TEvent& event) { Events.push_back(event); }
    // A capture the program gave up is lost at once, as a message sent rather
    // than queued: ahead of the input queued so far, after earlier losses.
    void PushCaptureLost(TWindowId window);
    bool TakeAny(TEvent& event);
    bool TakeFor(TWindowId window, TEvent& event);
    bool Holds(const std::function<bool(const TEvent&)>& match) const;
    bool HoldsTimer(TWindowId window, uint32_t id) const;
    size_t Size() const { return Events.size(); }
    void Clear();
    // Drops the window's queued events and its pending paint.
    void ForgetWindow(TWindowId window);

    // A window needs painting until it is validated; at most one Paint event
    // per window waits in the queue.
    void Invalidate(TWindowId window);
    bool NeedsPaint(TWindowId window) const { return Dirty.count(window) != 0; }
    void Validate(TWindowId window);

private:
    void RemoveIf(const std::function<bool(const TEvent&)>& match);
    std::deque<TEvent> Events;
    std::set<TWindowId> Dirty;
};

}  // namespace plat
