// The background build of the content index; see content_index_builder.h.
#include "app/content_index_builder.h"

#include <exception>

#include "archive/connection.h"
#include "archive/content_index.h"

namespace zenta {

ContentIndexBuilder::ContentIndexBuilder(QObject* parent) : QObject(parent) {}

// The worker's lambda captures `this`, so the destructor must stop and join it before the members
// it uses are destroyed.
ContentIndexBuilder::~ContentIndexBuilder() { Stop(); }

void ContentIndexBuilder::Start(const std::string& path) {
    if (Running()) return;
    // A worker that has ended but was never joined is joined here: assigning a new thread to a
    // joinable std::thread would call std::terminate.
    Join();
    stop_ = false;
    ended_ = false;
    // The path and batch size are copied as the build starts, so a later change to batchTexts
    // applies only to the next build.
    worker_ = std::thread([this, path, batch = batchTexts] {
        bool complete = false;
        QString error;
        try {
            Connection connection(path, Access::ReadWrite);
            ContentIndexBuild build;
            build.batchTexts = batch;
            build.stop = &stop_;
            build.progress = [this](const ContentIndexProgress& progress) {
                emit progressed(progress.done, progress.total);
            };
            complete = BuildContentIndex(connection.handle(), build);
        } catch (const std::exception& failure) {
            error = QString::fromStdString(failure.what());
            if (error.isEmpty()) error = QStringLiteral("unknown error");
        }
        // The ended flag is set before finished is emitted, so a receiver that checks Running()
        // sees this build as over unless another has started since.
        ended_ = true;
        emit finished(complete, error);
    });
}

void ContentIndexBuilder::Stop() {
    RequestStop();
    Join();
}

void ContentIndexBuilder::Join() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace zenta
