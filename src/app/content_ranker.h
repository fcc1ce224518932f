// A content search run on a worker thread, so that the window stays live while every match
// is ranked or every text is scanned. The worker reads the archive through a connection of
// its own (a connection is never shared across threads; the write-ahead log lets it read
// beside the window). A stop interrupts the worker's statement from the window's thread and
// waits for it to end; each run has its number, so a result that was on its way when the run
// was stopped or replaced is known as late and dropped.
#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/content_search.h"

struct sqlite3;

namespace zenta {

class Connection;

class ContentRanker : public QObject {
    Q_OBJECT

public:
    explicit ContentRanker(QObject* parent = nullptr);
    // Stops the run and waits for the worker.
    ~ContentRanker() override;
    ContentRanker(const ContentRanker&) = delete;
    ContentRanker& operator=(const ContentRanker&) = delete;

    // Stops any run under way, then searches the archive at `path` for `words` (narrow) the
    // given way, every match; returns the new run's number.
    quint64 Start(const std::string& path, const std::string& words, ContentSearchWay way);
    // Stops the run under way, if any, and waits until its worker has ended; its result, if
    // it still comes, is late.
    void Stop();
    bool Running() const;
    // Whether `run` is the latest run and was not stopped: its result is the one to show.
    bool Current(quint64 run) const { return run == run_ && !stopped_; }

    // Run on the worker with its connection before the search (as Start finds it); tests hold
    // a worker up with it. What it raises ends the run as the search's own errors do.
    std::function<void(Connection&)> beforeSearch;

signals:
    // Emitted from the worker as it ends: the run, the ranked TOPIC_IDs, and the engine's
    // error (empty when the search completed). Connect with a queued or automatic
    // connection; check Current(run) in the receiver.
    void finished(quint64 run, const std::vector<std::int64_t>& topics, const QString& error);

private:
    std::thread worker_;
    quint64 run_ = 0;
    bool stopped_ = false;
    // The worker's engine handle while its connection is open, for the interrupt; and
    // whether it has ended. Both under `mutex_`.
    mutable std::mutex mutex_;
    std::condition_variable endedChanged_;
    sqlite3* handle_ = nullptr;
    bool ended_ = true;
};

}  // namespace zenta
