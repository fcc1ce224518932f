// The content index built in the background: a worker thread with a connection of its own to
// the archive (a connection is never shared across threads; the archive's write-ahead log
// lets the window read while the worker writes) runs the resumable build batch by batch. A
// stop takes effect after the batch under way, which is committed; the next build goes on
// from there.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace zenta {

class ContentIndexBuilder : public QObject {
    Q_OBJECT

public:
    explicit ContentIndexBuilder(QObject* parent = nullptr);
    // Stops the build and waits for the worker.
    ~ContentIndexBuilder() override;
    ContentIndexBuilder(const ContentIndexBuilder&) = delete;
    ContentIndexBuilder& operator=(const ContentIndexBuilder&) = delete;

    // Starts building the index of the archive at `path`; does nothing while a build runs.
    void Start(const std::string& path);
    // Asks the build to stop after its batch; safe from any thread.
    void RequestStop() { stop_ = true; }
    // Asks the build to stop and waits until the worker has ended.
    void Stop();
    bool Running() const { return worker_.joinable() && !ended_; }

    // Texts per committed batch; smaller batches stop sooner and report more often.
    std::int64_t batchTexts = 20000;

signals:
    // Emitted from the worker after each batch (connect to it with a queued or automatic
    // connection to be called in the receiver's thread).
    void progressed(qint64 done, qint64 total);
    // Emitted from the worker as it ends: whether the index is complete, and the engine's
    // error when it failed (empty otherwise).
    void finished(bool complete, const QString& error);

private:
    void Join();

    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
};

}  // namespace zenta
