// The content search in the window: the "Article Content" item of the search panel, the marks
// of the words in the topic a click then opens, and the content index built in the background
// with its progress line. Until the index is complete a search offers to read every text
// instead; an archive the window cannot write is never indexed and is always read so.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <exception>
#include <vector>

#include "app/content_index_builder.h"
#include "app/content_ranker.h"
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

// The topics a content search shows at once; when there are as many, a worker ranks the rest.
constexpr int kFirstTopics = 200;

// Shows the wait cursor while the first topics are looked up on the window's thread.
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
    ranker = new ContentRanker(this);
    connect(ranker, &ContentRanker::finished, this, &Tindex::RankingFinished);
    Bind(rankStop, &QPushButton::clicked, &Tindex::rankStopClick);
    // Any other list in the grid (a forum, another search, Add data's empty grid) ends the
    // worker of the list it replaces.
    connect(DataSource1, &QAbstractItemModel::modelAboutToBeReset, this, [this] { StopContentRanking(); });
}

void Tindex::SearchArticleContent() {
    const std::string utf8 = Edit2->text().toStdString();
    const std::vector<std::string> words = SplitContentWords(utf8);
    if (words.empty()) {
        BrowserNavigate(listinfo, QStringLiteral("about:Please Input Query Condition，Thanks!"));
        return;
    }
    const std::string narrow = ToNarrow(utf8);
    // A list read in part keeps the archive as it was when the list opened (the write-ahead
    // log's snapshot): closed first, an index the worker has built since is seen.
    rs.Close();
    DataSource1->Reload();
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
    // Any worker of the last search ends first: its result would be late.
    StopContentRanking();
    rankedWords_ = narrow;
    if (way == ContentSearchWay::Index) {
        // The best topics at once; the rest, when there may be more, from the worker.
        std::vector<std::int64_t> first;
        try {
            WaitCursor waiting;
            first = SearchContent(ADOConnection1, narrow, way, kFirstTopics);
            ListTopicsInOrder(rs, ADOConnection1, first);
        } catch (...) {
            DataSource1->Reload();
            throw;
        }
        DataSource1->Reload();
        if (first.size() == static_cast<std::size_t>(kFirstTopics)) StartRanking(narrow, way);
    } else {
        // Nothing to show before every text is read: the grid waits empty over its line.
        StartRanking(narrow, way);
    }
    contentResults->Show(narrow);
    DBGrid1->setVisible(true);
    Panel1->setVisible(false);
}

void Tindex::StartRanking(const std::string& words, ContentSearchWay way) {
    ranker->Start(ADOConnection1.path(), words, way);
    rankLine->setText(way == ContentSearchWay::Index ? QStringLiteral("Ranking every match…")
                                                     : QStringLiteral("Scanning every text…"));
    rankStop->setText(QStringLiteral("Stop"));
    rankStop->setToolTip(way == ContentSearchWay::Index ? QStringLiteral("Stop ranking; the list keeps its best topics")
                                                        : QStringLiteral("Stop reading the texts"));
    rankBar->show();
}

void Tindex::RankingFinished(quint64 run, const std::vector<std::int64_t>& topics, const QString& error) {
    // The result of a search that was stopped or replaced in the meantime.
    if (!ranker->Current(run)) return;
    if (!error.isEmpty()) return EndRankLine(QStringLiteral("Not every match could be listed: %1").arg(error));
    // The whole list begins with the rows shown: the current row and the scroll stay where
    // they are, the rows under them read again as the model fetches them.
    const QModelIndex current = DBGrid1->currentIndex();
    const int shown = DataSource1->rowCount();
    const int top = DBGrid1->verticalScrollBar()->value();
    const int left = DBGrid1->horizontalScrollBar()->value();
    try {
        ListTopicsInOrder(rs, ADOConnection1, topics);
    } catch (const std::exception& failure) {
        // Said on the line: this runs outside any handler.
        DataSource1->Reload();
        return EndRankLine(QStringLiteral("Not every match could be listed: %1").arg(QString::fromUtf8(failure.what())));
    }
    DataSource1->Reload();
    // The scroll bars take the new rows' range before the old place is set again.
    DBGrid1->doItemsLayout();
    while (DataSource1->rowCount() < shown && DataSource1->canFetchMore({})) DataSource1->fetchMore({});
    if (current.isValid() && current.row() < DataSource1->rowCount())
        DBGrid1->setCurrentIndex(DataSource1->index(current.row(), current.column()));
    DBGrid1->verticalScrollBar()->setValue(top);
    DBGrid1->horizontalScrollBar()->setValue(left);
    contentResults->Show(rankedWords_);
}

void Tindex::StopContentRanking() {
    ranker->Stop();
    rankBar->hide();
}

void Tindex::rankStopClick(QObject* /*Sender*/) {
    // Once the line says how the search ended, its button closes it.
    if (rankStop->text() == QStringLiteral("Close")) return rankBar->hide();
    ranker->Stop();
    EndRankLine(DataSource1->rowCount() > 0
                    ? QStringLiteral("Stopped: the list is cut after its best %1 topics.").arg(kFirstTopics)
                    : QStringLiteral("Stopped: the texts were not all read, and no topic is listed."));
}

void Tindex::EndRankLine(const QString& text) {
    rankLine->setText(text);
    rankStop->setText(QStringLiteral("Close"));
    rankBar->show();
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
