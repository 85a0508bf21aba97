/*
 * One thread reads new events from the log, copies each into the queue of every live subscription,
 * and calls the hook once per batch. Between batches it sleeps in poll until the log's folder
 * changes, stop() writes the eventfd or the interval runs out. The hub keeps weak pointers only,
 * so a listener unsubscribes by dropping its shared_ptr. Where both locks are needed, the hub's is
 * taken before the subscription's, and the hook is called with neither held.
 */
#include "sim/console/event_hub.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "sim/log/event_follower.h"

namespace sim::console {

namespace {

// Without a watch (the log's folder does not exist yet) the follower looks this often; with
// one it looks when the folder changes, and this often as well in case a change went unseen.
constexpr int kLookIntervalMs = 2000;

}  // namespace

// Closing wins over waiting events: after stop() this gives none even when some are queued, while
// takeAll() still hands them out.
std::optional<nlohmann::ordered_json> EventHub::Subscription::next(
    std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    arrived_.wait_for(guard, timeout, [this] { return closed_ || !events_.empty(); });
    if (closed_ || events_.empty()) return std::nullopt;
    nlohmann::ordered_json event = std::move(events_.front());
    events_.pop_front();
    return event;
}

std::deque<nlohmann::ordered_json> EventHub::Subscription::takeAll() {
    std::deque<nlohmann::ordered_json> taken;
    std::lock_guard guard(lock_);
    // Swapping keeps the lock for a moment only, however long the queue is.
    taken.swap(events_);
    return taken;
}

bool EventHub::Subscription::closed() const {
    std::lock_guard guard(lock_);
    return closed_;
}

EventHub::EventHub(std::filesystem::path logFile)
    : logFile_(std::move(logFile)),
      inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Runs before the thread exists, so `watching_` needs no lock. With the watch set before the
    // follower takes its position, a change in between still wakes the first poll.
    watchFolder();
    // The follower starts at the log's end now, before the constructor returns, so an event
    // that happens after it is never missed.
    auto follower = std::make_shared<sim::log::EventFollower>(logFile_);
    follower_ = std::thread([this, follower] {
        while (!stopping_.load(std::memory_order_relaxed)) {
            bool published = false;
            while (std::optional<nlohmann::ordered_json> event =
                       follower->next(std::chrono::milliseconds(0))) {
                publish(*event);
                published = true;
            }
            if (published) notifySubscribers();
            // Tried again on each round until the log's folder exists.
            if (!watching_) watchFolder();
            pollfd watched[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
            // The eventfd is never read: stop() sets stopping_ before writing it, so the loop's
            // condition ends the thread.
            if (::poll(watched, 2, kLookIntervalMs) > 0 && watched[0].revents) {
                char drained[4096];
                // What changed does not matter, but unread notices would make every later poll
                // return at once. The descriptor is non-blocking, so the read fails once it is
                // empty.
                while (::read(inotify_.get(), drained, sizeof drained) > 0) {
                }
            }
        }
    });
}

EventHub::~EventHub() {
    stop();
}

// Watches the folder and not the file, so a log created or moved into place later is noticed too.
bool EventHub::watchFolder() {
    if (!inotify_) return false;
    watching_ = ::inotify_add_watch(inotify_.get(), logFile_.parent_path().c_str(),
                                    IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) >= 0;
    return watching_;
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe() {
    auto subscription = std::make_shared<Subscription>();
    std::lock_guard guard(lock_);
    // stop() sets the flag under this same lock, so a new subscription is closed either here or by
    // stop()'s loop, and nobody waits on a hub that has ended.
    if (stopping_.load(std::memory_order_relaxed)) subscription->closed_ = true;
    subscribers_.push_back(subscription);
    return subscription;
}

void EventHub::setOnPublish(std::function<void()> notify) {
    std::lock_guard guard(lock_);
    notify_ = std::move(notify);
}

void EventHub::notifySubscribers() {
    // Called from a copy outside the lock, so the hook may itself call subscribe() or
    // setOnPublish() without a deadlock.
    std::function<void()> notify;
    {
        std::lock_guard guard(lock_);
        notify = notify_;
    }
    if (notify) notify();
}

void EventHub::publish(const nlohmann::ordered_json& event) {
    std::lock_guard guard(lock_);
    std::erase_if(subscribers_, [](const std::weak_ptr<Subscription>& s) { return s.expired(); });
    for (const std::weak_ptr<Subscription>& weak : subscribers_) {
        std::shared_ptr<Subscription> subscription = weak.lock();
        if (!subscription) continue;
        {
            std::lock_guard queue(subscription->lock_);
            // With 1024 events waiting, the oldest goes before the new one is added, so the queue
            // stays at 1024.
            if (subscription->events_.size() >= kBacklogLimit) subscription->events_.pop_front();
            subscription->events_.push_back(event);
        }
        subscription->arrived_.notify_one();
    }
}

void EventHub::stop() {
    {
        std::lock_guard guard(lock_);
        // A repeated call returns early only once the thread has been joined; until then it goes
        // on, so the destructor can finish a stop() made on the follower thread.
        if (stopping_.exchange(true, std::memory_order_relaxed) && !follower_.joinable()) return;
        for (const std::weak_ptr<Subscription>& weak : subscribers_) {
            if (std::shared_ptr<Subscription> subscription = weak.lock()) {
                std::lock_guard queue(subscription->lock_);
                subscription->closed_ = true;
                subscription->arrived_.notify_all();
            }
        }
    }
    notifySubscribers();
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wake_.get(), &one, sizeof one);
    // A hook that calls stop() runs on the follower thread, which cannot join itself.
    if (follower_.joinable() && follower_.get_id() != std::this_thread::get_id()) follower_.join();
}

}  // namespace sim::console
