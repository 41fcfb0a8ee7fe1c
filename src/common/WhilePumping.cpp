#include "common/WhilePumping.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace tarvok {

namespace {

// How long one pump may wait for an event: also how late the end of the work is noticed.
constexpr int kPumpWaitMs = 10;

// Joins the worker however the pumping ends: nothing it touches may go before it does.
class Joined {
public:
    explicit Joined(std::thread& worker) : worker_(worker) {}
    ~Joined() { worker_.join(); }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;

private:
    std::thread& worker_;
};

}  // namespace

void RunWhilePumping(FrontEnd& ui, const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker;
    try {
        worker = std::thread([&work, &done] {
            work();
            done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        work();
        ui.pumpEvents();
        return;
    }
    const Joined joined(worker);
    do {
        ui.pumpEvents(kPumpWaitMs);
    } while (!done.load(std::memory_order_acquire));
}

}  // namespace tarvok
