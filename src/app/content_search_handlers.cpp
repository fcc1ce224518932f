// The content search in the window: the "Article Content" item of the search panel, the marks
// of the words in the topic a click then opens, and the content index built in the background
// with its progress line. Until the index is complete a search offers to read every text
// instead; an archive the window cannot write is never indexed and is always read so.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <vector>

#include "app/content_index_builder.h"
#include "app/content_results.h"
#include "app/find_bar.h"
#include "app/main_window.h"
#include "app/reading_aids.h"
#include "app/topic_list_model.h"
#include "archive/content_index.h"
#include "archive/content_search.h"
#include "archive/content_words.h"
#include "archive/topic_list.h"
#include "base/codepage.h"
#include "browse/web_browser.h"

namespace zenta {
namespace {

int Percent(qint64 done, qint64 total) {
    return total <= 0 ? 100 : static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100));
}

// Shows the wait cursor while a search runs on the window's thread.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void Tindex::CreateContentSearch() {
    contentResults = new ContentResults(DBGrid1, DataSource1, snippetLine, ADOConnection1, this);
    indexBuilder = new ContentIndexBuilder(this);
    // The worker reports from its own thread; these run on the window's.
    connect(indexBuilder, &ContentIndexBuilder::progressed, this, &Tindex::ShowIndexBuildProgress);
    connect(indexBuilder, &ContentIndexBuilder::finished, this, &Tindex::IndexBuildFinished);
    Bind(indexBuildStop, &QPushButton::clicked, &Tindex::indexBuildStopClick);
}

void Tindex::SearchArticleContent() {
    const std::string utf8 = Edit2->text().toStdString();
    const std::vector<std::string> words = SplitContentWords(utf8);
    if (words.empty()) {
        BrowserNavigate(listinfo, QStringLiteral("about:Please Input Query Condition，Thanks!"));
        return;
    }
    const std::string narrow = ToNarrow(utf8);
    ContentSearchWay way = ContentSearchWay::Index;
    if (!ContentIndexReady(ADOConnection1)) {
        way = ContentSearchWay::Scan;
        if (ADOConnection1.CanWrite()) {
            // A running build has said how far it is; counting the texts again would take a while.
            int percent = indexBuildPercent_;
            if (!indexBuilder->Running()) {
                const ContentIndexProgress progress = ReadContentIndexProgress(ADOConnection1.handle());
                percent = Percent(progress.done, progress.total);
            }
            const QString question =
                QStringLiteral(
                    "The content index is not ready yet (%1 % built).\rSearch by reading every text instead? "
                    "That can take a long time on a big archive.")
                    .arg(percent);
            if (!AskQuestion(question)) return;
        }
    }
    {
        WaitCursor waiting;
        try {
            ListTopicsInOrder(rs, ADOConnection1, SearchContent(ADOConnection1, narrow, way));
        } catch (...) {
            DataSource1->Reload();
            throw;
        }
        DataSource1->Reload();
    }
    contentResults->Show(narrow);
    DBGrid1->setVisible(true);
    Panel1->setVisible(false);
}

void Tindex::MarkContentWords() {
    if (!contentResults->Active()) return;
    // The engine finds one text at a time: the first word is marked; the find bar, open
    // with it, takes any other.
    const std::vector<std::string> words = SplitContentWords(FromNarrow(contentResults->Words()));
    if (!words.empty()) aids->infoFind->SeekAfterLoad(QString::fromStdString(words.front()));
}

void Tindex::StartContentIndexBuild() {
    if (!ADOConnection1.Connected() || !ADOConnection1.CanWrite() || ContentIndexReady(ADOConnection1)) return;
    // How far a stopped build went shows with the worker's first batch: counting the texts
    // here would hold the window up on a big archive.
    indexBuildStop->setEnabled(true);
    indexBuildStop->setText(QStringLiteral("Stop"));
    indexBuildLine->setText(QStringLiteral("Building the content index..."));
    indexBuildBar->show();
    indexBuilder->Start(ADOConnection1.path());
}

void Tindex::indexBuildStopClick(QObject* /*Sender*/) {
    if (!indexBuilder->Running()) {
        indexBuildBar->hide();
        return;
    }
    indexBuildLine->setText(QStringLiteral("Stopping the content index after its current batch..."));
    indexBuildStop->setEnabled(false);
    indexBuilder->RequestStop();
}

void Tindex::ShowIndexBuildProgress(qint64 done, qint64 total) {
    // A report still on its way from a build that was stopped changes nothing.
    if (!indexBuildStop->isEnabled()) return;
    indexBuildPercent_ = Percent(done, total);
    indexBuildLine->setText(QStringLiteral("Building the content index: %1 %").arg(indexBuildPercent_));
}

void Tindex::IndexBuildFinished(bool complete, const QString& error) {
    // The end of a build that was paused and has started again since.
    if (indexBuilder->Running()) return;
    indexBuildStop->setEnabled(true);
    if (complete) {
        indexBuildBar->hide();
        return;
    }
    indexBuildLine->setText(error.isEmpty()
                                ? QStringLiteral("The content index is built to %1 %; it goes on at the next start.")
                                      .arg(indexBuildPercent_)
                                : QStringLiteral("The content index could not be built: %1").arg(error));
    indexBuildStop->setText(QStringLiteral("Close"));
    indexBuildBar->show();
}

}  // namespace zenta
