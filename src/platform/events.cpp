/*
 * Keeps the events waiting for the program in arrival order, together with the set of windows that
 * need painting. Lost captures are the exception to that order and go ahead of everything else.
 * Invalidate and Validate keep the set and the queued Paint events in step.
 */
#include "platform/events.h"

#include <algorithm>

namespace plat {

// A loss overtakes other events but not earlier losses: with loss 1, Paint and Timer queued, loss
// 2 lands between loss 1 and Paint.
void TEventQueue::PushCaptureLost(TWindowId window) {
    const auto afterEarlierLosses =
        std::find_if(Events.begin(), Events.end(), [](const TEvent& e) { return e.Kind != TEventKind::CaptureLost; });
    Events.insert(afterEarlierLosses, TEvent{.Kind = TEventKind::CaptureLost, .Window = window});
}

bool TEventQueue::TakeAny(TEvent& event) {
    if (Events.empty()) return false;
    event = Events.front();
    Events.pop_front();
    return true;
}

// Takes the window's oldest event and leaves the others in order; `event` is untouched when there
// is none.
bool TEventQueue::TakeFor(TWindowId window, TEvent& event) {
    auto it = std::find_if(Events.begin(), Events.end(), [window](const TEvent& e) { return e.Window == window; });
    if (it == Events.end()) return false;
    event = *it;
    Events.erase(it);
    return true;
}

bool TEventQueue::Holds(const std::function<bool(const TEvent&)>& match) const {
    return std::any_of(Events.begin(), Events.end(), match);
}

bool TEventQueue::HoldsTimer(TWindowId window, uint32_t id) const {
    return Holds([&](const TEvent& e) { return e.Kind == TEventKind::Timer && e.Window == window && e.TimerId == id; });
}

void TEventQueue::Clear() {
    Events.clear();
    Dirty.clear();
}

void TEventQueue::ForgetWindow(TWindowId window) {
    RemoveIf([window](const TEvent& e) { return e.Window == window; });
    Dirty.erase(window);
}

// At most one Paint per window is queued. Taking it does not clear the Dirty mark, only Validate,
// ForgetWindow or Clear does, and a further Invalidate then queues a new Paint.
void TEventQueue::Invalidate(TWindowId window) {
    Dirty.insert(window);
    bool queued = Holds([window](const TEvent& e) { return e.Kind == TEventKind::Paint && e.Window == window; });
    if (!queued) Push(TEvent{.Kind = TEventKind::Paint, .Window = window});
}

void TEventQueue::Validate(TWindowId window) {
    Dirty.erase(window);
    RemoveIf([window](const TEvent& e) { return e.Kind == TEventKind::Paint && e.Window == window; });
}

void TEventQueue::RemoveIf(const std::function<bool(const TEvent&)>& match) {
    Events.erase(std::remove_if(Events.begin(), Events.end(), match), Events.end());
}

}  // namespace plat
