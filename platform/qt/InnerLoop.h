#pragma once
// An event loop run inside a handler (a wait for a page, say): while one
// runs, the handler below it still holds what it read of the stores, so
// nothing may replace them; the data watcher waits until it has ended.

namespace harvelle::ui {

class InnerLoop final {
public:
    InnerLoop() { ++Depth(); }
    ~InnerLoop() { --Depth(); }
    InnerLoop(const InnerLoop&) = delete;
    InnerLoop& operator=(const InnerLoop&) = delete;

    // Whether a handler is waiting in such a loop now.
    static bool Running() { return Depth() > 0; }

private:
    static int& Depth() {
        static int depth = 0;
        return depth;
    }
};

}  // namespace harvelle::ui
