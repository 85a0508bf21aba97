// The device's events for every page and script that listens (GET /api/events): one thread
// follows the root's event log and hands each new event to every subscriber. It sleeps until
// the log's folder changes (inotify), so an idle console uses next to no CPU however many
// pages are open.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/file_descriptor.h"

namespace sim::console {

class EventHub {
  public:
    // Events kept for one subscriber that does not read; older ones are dropped first.
    static constexpr std::size_t kBacklogLimit = 1024;

    class Subscription {
      public:
        // The next event, waiting at most `timeout`; none when none came or the hub stopped.
        std::optional<nlohmann::ordered_json> next(std::chrono::milliseconds timeout);
        bool closed() const;
        // Every event waiting now, oldest first, without waiting for more.
        std::deque<nlohmann::ordered_json> takeAll();

      private:
        friend class EventHub;
        mutable std::mutex lock_;
        std::condition_variable arrived_;
        std::deque<nlohmann::ordered_json> events_;
        bool closed_ = false;
    };

    // Follows `logFile` (a host path) from its current end.
    explicit EventHub(std::filesystem::path logFile);
    EventHub(const EventHub&) = delete;
    EventHub& operator=(const EventHub&) = delete;
    ~EventHub();

    std::shared_ptr<Subscription> subscribe();
    // Called on the follower thread after new events reached the subscriptions, and after
    // stop() closed them: an event loop's wake-up, so it need not wait on a subscription.
    void setOnPublish(std::function<void()> notify);
    // Closes every subscription and ends the follower thread; again harmless.
    void stop();

  private:
    void publish(const nlohmann::ordered_json& event);
    void notifySubscribers();
    bool watchFolder();

    std::filesystem::path logFile_;
    support::FileDescriptor inotify_;
    support::FileDescriptor wake_;  // an eventfd that stop() writes
    bool watching_ = false;         // the follower thread's own
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::vector<std::weak_ptr<Subscription>> subscribers_;
    std::function<void()> notify_;  // under lock_
    std::thread follower_;
};

}  // namespace sim::console
