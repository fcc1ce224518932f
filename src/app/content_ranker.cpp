// The content search on a worker thread; see content_ranker.h.
#include "app/content_ranker.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>

#include "archive/connection.h"

namespace zenta {
namespace {

// How often a stop interrupts the worker again, until it has ended.
constexpr std::chrono::milliseconds kInterruptEvery{10};

}  // namespace

ContentRanker::ContentRanker(QObject* parent) : QObject(parent) {}

ContentRanker::~ContentRanker() { Stop(); }

quint64 ContentRanker::Start(const std::string& path, const std::string& words, ContentSearchWay way) {
    Stop();
    stopped_ = false;
    const quint64 run = ++run_;
    {
        std::lock_guard lock(mutex_);
        ended_ = false;
    }
    worker_ = std::thread([this, path, words, way, run, before = beforeSearch] {
        std::vector<std::int64_t> topics;
        QString error;
        try {
            Connection connection(path, Access::ReadOnly);
            // The handle is offered to Stop only while the connection is open.
            struct Offered {
                ContentRanker& ranker;
                Offered(ContentRanker& owner, sqlite3* handle) : ranker(owner) {
                    std::lock_guard lock(ranker.mutex_);
                    ranker.handle_ = handle;
                }
                ~Offered() {
                    std::lock_guard lock(ranker.mutex_);
                    ranker.handle_ = nullptr;
                }
                Offered(const Offered&) = delete;
                Offered& operator=(const Offered&) = delete;
            } offered(*this, connection.handle());
            if (before) before(connection);
            topics = SearchContent(connection, words, way);
        } catch (const std::exception& failure) {
            // An interrupted search ends here too; its run is no longer current.
            error = QString::fromStdString(failure.what());
            if (error.isEmpty()) error = QStringLiteral("unknown error");
        }
        emit finished(run, topics, error);
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        endedChanged_.notify_all();
    });
    return run;
}

void ContentRanker::Stop() {
    if (!worker_.joinable()) return;
    stopped_ = true;
    {
        std::unique_lock lock(mutex_);
        // An interrupt reaches only the statements running as it is made; the search runs
        // several, one after the other, so it is made again until the worker has ended.
        while (!ended_) {
            if (handle_) sqlite3_interrupt(handle_);
            endedChanged_.wait_for(lock, kInterruptEvery);
        }
    }
    worker_.join();
}

bool ContentRanker::Running() const {
    std::lock_guard lock(mutex_);
    return !ended_;
}

}  // namespace zenta
