#pragma once

#include <atomic>
#include <cstdint>

namespace registry {

// Thrown by a save or a load that stopped when it was asked to: a load has
// read nothing for its caller, and a save has left the old file as it was
// and no file of its own beside it.
struct Stopped {};

// Lets another thread ask a save or a load to stop. The work looks at it
// between its steps: between the pieces it writes or reads, before each sync,
// before a save's rename. A save has a point of no return, where its new
// bytes go under the file's name: from there on it runs to its end, and a
// stop asked after it is refused. Asking and passing that point are one
// atomic step each, so the two never both win.
class StopSwitch {
public:
    // Asks the work to stop. False when the work is past its point of no
    // return and will run to its end.
    bool requestStop() noexcept {
        State expected = State::Running;
        return state_.compare_exchange_strong(expected, State::StopAsked) ||
               expected == State::StopAsked;
    }

    [[nodiscard]] bool stopRequested() const noexcept { return state_.load() == State::StopAsked; }

    // Throws Stopped when the work was asked to stop.
    void check() const {
        if (stopRequested()) {
            throw Stopped{};
        }
    }

    // The work cannot stop from here on; throws Stopped when it was asked already.
    void passPointOfNoReturn() {
        State expected = State::Running;
        if (!state_.compare_exchange_strong(expected, State::PastNoReturn) &&
            expected == State::StopAsked) {
            throw Stopped{};
        }
    }

private:
    enum class State : std::uint8_t { Running, StopAsked, PastNoReturn };
    std::atomic<State> state_{State::Running};
};

} // namespace registry
