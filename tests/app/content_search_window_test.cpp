// The content search in the real window: the "Article Content" item lists the topics whose
// texts hold the words, best first, with where they were found under the grid and on each
// row's tooltip; a click opens the topic with the words marked by the engine's find; the
// index is built in the background, stops and resumes, pauses for Add data, is never built in
// an archive the window cannot write, and until it is ready a search offers to read every text
// instead. A search shows its best topics at once and ranks the rest (or reads every text) on
// a worker that a stop, a new list or the window's end interrupts.
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/content_index_builder.h"
#include "app/content_ranker.h"
#include "app/find_bar.h"
#include "app/radio_group.h"
#include "app/reading_aids.h"
#include "app/topic_list_model.h"
#include "app/window_settings.h"
#include "archive/connection.h"
#include "archive/content_index.h"
#include "archive/content_search.h"
#include "base/errors.h"
#include "browse/web_browser.h"
#include "ui_test_support.h"

using namespace zenta;
using namespace zenta::test;

namespace {

// Topic 20 has "zebra" in its title; topic 21, newer, only in a reply; 22 nowhere. Sixty
// more topics with two replies each give the build many small batches.
const char* const kBoard = R"(
insert into FORUM_CATEGORY values (1, '编程语言', 0, 1, 0);
insert into FORUM_FORUM values (1, 1, '综合讨论', '', 0);
insert into FORUM_MEMBERS values (1, 'Tom', NULL, 0);
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_date, t_message) values
  (20, 1, 1, 1, 'zebra crossing', '20030101', 'how to cross a road'),
  (21, 1, 1, 1, 'Animals', '20030202', 'what did you see'),
  (22, 1, 1, 1, 'Other', '20030303', 'nothing of that kind');
insert into FORUM_REPLY values (1, 21, 1, 'I saw a Zebra today near the river', '20030203', 1);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 60)
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_message)
  select 100 + i, 1, 1, 1, 'filler ' || i, 'filler text ' || i from n;
with recursive n(i) as (select 1 union all select i + 1 from n where i < 120)
insert into FORUM_REPLY select 10 + i, 101 + i % 60, 1, 'a filler reply ' || i, '20040101', 1 from n;
)";

// 600 topics hold "alpha": in the title of every seventh, 0 to 4 times in the message, and
// in a reply of those that have it nowhere else; every twelfth has "beta" in its title.
const char* const kManyMatches = R"(
insert into FORUM_CATEGORY values (1, '编程语言', 0, 1, 0);
insert into FORUM_FORUM values (1, 1, '综合讨论', '', 0);
insert into FORUM_MEMBERS values (1, 'Tom', NULL, 0);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 600)
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_date, t_message)
  select 1000 + i, 1, 1, 1,
         case when i % 12 = 0 then 'beta ' else '' end || case when i % 7 = 0 then 'alpha topic ' else 'topic ' end || i,
         '20030101', substr('alpha alpha alpha alpha ', 1, 6 * (i % 5)) || 'text ' || i from n;
with recursive n(i) as (select 5 union all select i + 5 from n where i < 600)
insert into FORUM_REPLY select i, 1000 + i, 1, 'an alpha in a reply', '20040101', 1 from n;
)";

std::vector<qint64> Rows(Tindex& w) {
    std::vector<qint64> topics;
    auto* model = static_cast<TopicListModel*>(w.DBGrid1->model());
    for (int row = 0; row < model->rowCount(); ++row) topics.push_back(model->TopicId(row).integer());
    return topics;
}

// The data Add data merges, as more.mdb in `folder`: topic 30, whose reply has "okapi", and
// another reply with it to topic 21.
std::string MoreData(TempDir& folder) {
    const std::string source = folder.File("more.mdb");
    MakeArchive(source, R"(
insert into FORUM_CATEGORY values (1, '编程语言', 0, 1, 0);
insert into FORUM_FORUM values (1, 1, '综合讨论', '', 0);
insert into FORUM_MEMBERS values (1, 'Tom', NULL, 0);
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_date, t_message) values
  (30, 1, 1, 1, 'merged topic', '20050101', 'plain words');
insert into FORUM_REPLY values (500, 30, 1, 'an okapi in the reply', '20050102', 1), (501, 21, 1, 'okapi again', '20050103', 1);
)");
    return source;
}

// Every row of the grid's list, read to its end.
std::vector<qint64> AllRows(Tindex& w) {
    while (w.DataSource1->canFetchMore({})) w.DataSource1->fetchMore({});
    return Rows(w);
}

// The whole ranking of a content search, as the core gives it.
std::vector<qint64> Ranked(Tindex& w, const char* words, ContentSearchWay way = ContentSearchWay::Index) {
    Connection connection(w.ADOConnection1.path(), Access::ReadOnly);
    const std::vector<std::int64_t> topics = SearchContent(connection, words, way);
    return {topics.begin(), topics.end()};
}

std::vector<qint64> FirstOf(const std::vector<qint64>& topics, size_t count) {
    return {topics.begin(), topics.begin() + static_cast<std::ptrdiff_t>(std::min(count, topics.size()))};
}

// Until `release` is set, the window's next content search worker runs a statement on its
// connection that ends only when released or interrupted.
void HoldWorker(Tindex& w, std::atomic<bool>& release) {
    w.ranker->beforeSearch = [&release](Connection& connection) {
        sqlite3* db = connection.handle();
        sqlite3_create_function(
            db, "held", 0, SQLITE_UTF8, &release,
            [](sqlite3_context* call, int, sqlite3_value**) {
                sqlite3_result_int(call, !static_cast<std::atomic<bool>*>(sqlite3_user_data(call))->load());
            },
            nullptr, nullptr);
        const char* const hold =
            "with recursive n(i) as (select 1 union all select i + 1 from n where held()) select count(*) from n";
        if (sqlite3_exec(db, hold, nullptr, nullptr, nullptr) != SQLITE_OK) throw Error(sqlite3_errmsg(db));
    };
}

// Waits until no worker runs and its line is gone: the grid lists every match.
bool WaitForWholeList(Tindex& w) {
    return QTest::qWaitFor([&w] { return !w.ranker->Running() && w.rankBar->isHidden(); }, 30000);
}

// The window on its Legman page with the content item selected.
void ShowContentItem(StartedWindow& started) {
    Tindex& w = *started.window;
    QVERIFY(started.WaitForFirstPages());
    w.show();
    SelectPageByUser(w, 1);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.RadioGroup1->SetItemIndex(2);
}

void Search(Tindex& w, const QString& words) {
    w.BitBtn1->click();  // the search panel, over the grid
    w.Edit2->setText(words);
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
}

// Builds the index in the background and waits for it; false when it did not complete.
bool BuildIndex(Tindex& w) {
    QSignalSpy finished(w.indexBuilder, &ContentIndexBuilder::finished);
    w.StartContentIndexBuild();
    if (finished.isEmpty() && !finished.wait(60000)) return false;
    return finished.first().at(0).toBool() && finished.first().at(1).toString().isEmpty();
}

QString CheckIndex(const std::string& path) {
    Connection connection(path);  // the engine's own check of an FTS5 table writes
    return QString::fromStdString(CheckContentIndex(connection.handle()));
}

ContentIndexProgress Progress(const std::string& path) {
    Connection connection(path, Access::ReadOnly);
    return ReadContentIndexProgress(connection.handle());
}

QString ToolTipOfRow(Tindex& w, int row) {
    QToolTip::hideText();
    const QRect place = w.DBGrid1->visualRect(w.DBGrid1->model()->index(row, 0));
    QHelpEvent help(QEvent::ToolTip, place.center(), w.DBGrid1->viewport()->mapToGlobal(place.center()));
    QCoreApplication::sendEvent(w.DBGrid1->viewport(), &help);
    return QToolTip::text();
}

}  // namespace

class ContentSearchWindowTest : public QObject {
    Q_OBJECT

private slots:
    void findsAReplyWordRankedWithSnippetAndMarks();
    void blankWordsShowThePrompt();
    void untilTheIndexIsReadyASearchOffersToScan();
    void aStoppedBuildResumesInANewWindow();
    void addDataPausesTheBuildAndTheIndexStaysInStep();
    void theContentItemIsKeptAndRestored();
    void anArchiveThatCannotBeWrittenIsReadWithoutAnIndex();
    void theBestTopicsShowAtOnceThenEveryMatchInPlace();
    void aLateResultIsDropped();
    void stopLeavesTheBestTopicsAndSaysTheListIsCut();
    void aNewListOrTheWindowsEndStopsTheWorker();
};

void ContentSearchWindowTest::findsAReplyWordRankedWithSnippetAndMarks() {
    StartedWindow started(kBoard);
    Tindex& w = *started.window;
    ShowContentItem(started);
    QVERIFY(BuildIndex(w));
    QVERIFY(!w.indexBuildBar->isVisible());
    // A complete index is not built again.
    w.StartContentIndexBuild();
    QVERIFY(!w.indexBuilder->Running() && !w.indexBuildBar->isVisible());

    Search(w, QStringLiteral("  zebra "));
    QVERIFY(started.messages.messages.empty());
    QVERIFY(w.DBGrid1->isVisible() && !w.Panel1->isVisible());
    // The title's topic first, though the reply's is newer.
    QCOMPARE(Rows(w), (std::vector<qint64>{20, 21}));
    QCOMPARE(w.DBGrid1->model()->columnCount(), 10);

    // Where the words are: the row's tooltip, and the line under the grid for the current row.
    QVERIFY(w.snippetLine->isVisible());
    QVERIFY2(ToolTipOfRow(w, 0).contains(QStringLiteral("zebra crossing")), qPrintable(QToolTip::text()));
    QVERIFY2(ToolTipOfRow(w, 1).contains(QStringLiteral("saw a Zebra today")), qPrintable(QToolTip::text()));
    QSignalSpy loaded(w.listinfo, &QWebEngineView::loadFinished);
    const QRect cell = w.DBGrid1->visualRect(w.DBGrid1->model()->index(1, 0));
    QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(w.snippetLine->text().contains(QStringLiteral("saw a Zebra today")));

    // The page marks every place of the word, as the engine counts them in the page's text.
    QVERIFY(loaded.wait(20000));
    QCOMPARE(w.shownTopic, 21);
    const int inPage = static_cast<int>(PageText(w.listinfo).count(QStringLiteral("zebra"), Qt::CaseInsensitive));
    QVERIFY(inPage >= 1);
    QTRY_COMPARE(w.aids->infoFind->CountText(), QStringLiteral("1 of %1").arg(inPage));
    QVERIFY(w.aids->infoFind->isVisible());

    // Another kind of search leaves no line and marks nothing more.
    w.RadioGroup1->SetItemIndex(0);
    Search(w, QStringLiteral("Animals"));
    QCOMPARE(Rows(w), (std::vector<qint64>{21}));
    QVERIFY(!w.snippetLine->isVisible());
}

void ContentSearchWindowTest::blankWordsShowThePrompt() {
    StartedWindow started(kBoard);
    Tindex& w = *started.window;
    ShowContentItem(started);
    for (const QString& blank : {QString(), QStringLiteral(" \t "), QStringLiteral("\u3000 \u3000")}) {
        QSignalSpy loaded(w.listinfo, &QWebEngineView::loadFinished);
        Search(w, blank);
        QVERIFY(loaded.wait(20000));
        QCOMPARE(PageText(w.listinfo).trimmed(), QStringLiteral("Please Input Query Condition，Thanks!"));
        QVERIFY(w.Panel1->isVisible());
        QVERIFY(started.messages.messages.empty());
    }
}

void ContentSearchWindowTest::untilTheIndexIsReadyASearchOffersToScan() {
    StartedWindow started(kBoard);
    Tindex& w = *started.window;
    ShowContentItem(started);

    started.messages.answer = false;
    Search(w, QStringLiteral("zebra"));
    QCOMPARE(started.messages.messages.size(), size_t{1});
    QCOMPARE(started.messages.messages[0].icon, MessageIcon::Question);
    QVERIFY(
        started.messages.messages[0].text.startsWith(QStringLiteral("The content index is not ready yet (0 % built)")));
    QVERIFY(w.Panel1->isVisible() && !w.DBGrid1->isVisible());

    // Yes reads every text; the index, once built, gives the same rows in the same order.
    started.messages.answer = true;
    const QString queries[] = {QStringLiteral("zebra"), QStringLiteral("ZEBRA river"), QStringLiteral("filler 5")};
    std::vector<std::vector<qint64>> scanned;
    for (const QString& words : queries) {
        started.messages.messages.clear();
        Search(w, words);
        QCOMPARE(started.messages.messages.size(), size_t{1});
        // The texts are read on a worker: the grid waits empty over its line.
        QVERIFY(w.DBGrid1->isVisible());
        QCOMPARE(w.DataSource1->rowCount(), 0);
        QVERIFY(w.rankBar->isVisible());
        QCOMPARE(w.rankLine->text(), QStringLiteral("Scanning every text…"));
        QVERIFY(WaitForWholeList(w));
        scanned.push_back(Rows(w));
        QVERIFY(!scanned.back().empty());
    }
    QVERIFY(BuildIndex(w));
    started.messages.messages.clear();
    for (size_t i = 0; i < std::size(queries); ++i) {
        Search(w, queries[i]);
        QCOMPARE(Rows(w), scanned[i]);
    }
    QVERIFY(started.messages.messages.empty());
}

void ContentSearchWindowTest::aStoppedBuildResumesInANewWindow() {
    StartedWindow started(kBoard);
    const std::string archive = started.folder.File("zenta.mdb");
    {
        Tindex& w = *started.window;
        ShowContentItem(started);
        w.indexBuilder->batchTexts = 5;
        // Stopped from the worker's own thread after its first batch, as the flag is read.
        connect(
            w.indexBuilder, &ContentIndexBuilder::progressed, w.indexBuilder, [&w] { w.indexBuilder->RequestStop(); },
            Qt::DirectConnection);
        QSignalSpy finished(w.indexBuilder, &ContentIndexBuilder::finished);
        w.StartContentIndexBuild();
        QVERIFY(w.indexBuildBar->isVisible());
        QVERIFY(w.indexBuildLine->text().startsWith(QStringLiteral("Building the content index")));
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().at(0).toBool(), false);
        QTRY_VERIFY(w.indexBuildLine->text().startsWith(QStringLiteral("The content index is built to ")));
        const ContentIndexProgress half = Progress(archive);
        QVERIFY2(!half.complete && half.done > 0 && half.done < half.total,
                 qPrintable(QStringLiteral("%1 of %2").arg(half.done).arg(half.total)));
        // A search meanwhile offers the scan.
        started.messages.answer = false;
        Search(w, QStringLiteral("zebra"));
        QCOMPARE(started.messages.messages.size(), size_t{1});
        started.window.reset();
    }
    {
        // A window closed while it builds ends the worker after its batch.
        Tindex w(QString::fromStdString(archive), {}, nullptr);
        w.FormCreate(&w);
        w.indexBuilder->batchTexts = 1;
        QSignalSpy reported(w.indexBuilder, &ContentIndexBuilder::progressed);
        w.StartContentIndexBuild();
        QVERIFY(reported.wait(20000));
    }
    QVERIFY(!Progress(archive).complete);
    Tindex w(QString::fromStdString(archive), {}, nullptr);
    w.FormCreate(&w);
    QVERIFY(!w.TerminationRequested());
    QSignalSpy finished(w.indexBuilder, &ContentIndexBuilder::finished);
    w.StartContentIndexBuild();
    QVERIFY(w.indexBuildBar->isVisibleTo(w.TabSheet2));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QTRY_VERIFY(!w.indexBuildBar->isVisibleTo(w.TabSheet2));
    QCOMPARE(CheckIndex(archive), QString());
    QVERIFY(Progress(archive).complete);
}

void ContentSearchWindowTest::addDataPausesTheBuildAndTheIndexStaysInStep() {
    TempDir sourceFolder;
    const std::string source = MoreData(sourceFolder);
    StartedWindow started(kBoard);
    Tindex& w = *started.window;
    ShowContentItem(started);
    w.indexBuilder->batchTexts = 1;
    QSignalSpy finished(w.indexBuilder, &ContentIndexBuilder::finished);
    w.StartContentIndexBuild();
    QVERIFY(w.indexBuilder->Running());
    // The other searches answer while the worker writes.
    w.RadioGroup1->SetItemIndex(0);
    Search(w, QStringLiteral("filler"));
    QCOMPARE(w.DBGrid1->model()->rowCount(), 60);
    QVERIFY(w.indexBuilder->Running());
    w.RadioGroup1->SetItemIndex(2);
    w.AddData(source);
    // The build stopped for the merge, went on after it and completed, in step with every row.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(0).toBool(), 60000);
    QVERIFY(finished.size() >= 2);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QTRY_VERIFY(!w.indexBuilder->Running());
    QCOMPARE(CheckIndex(started.folder.File("zenta.mdb")), QString());
    started.messages.messages.clear();
    Search(w, QStringLiteral("okapi"));
    QVERIFY(started.messages.messages.empty());
    QCOMPARE(Rows(w), (std::vector<qint64>{30, 21}));
}

void ContentSearchWindowTest::theContentItemIsKeptAndRestored() {
    TempDir config;
    const QString file = QString::fromStdString(config.File("zenta.conf"));
    {
        StartedWindow first(kBoard);
        Tindex& w = *first.window;
        (new WindowSettings(w, file))->Restore();
        ShowContentItem(first);
        first.messages.answer = false;
        Search(w, QStringLiteral("zebra"));
    }
    // Kept with its words; without the index, the window starts with them in the box and no question.
    auto restored = [&file](StartedWindow& started) {
        (new WindowSettings(*started.window, file))->Restore();
        QCOMPARE(started.window->RadioGroup1->ItemIndex(), 2);
        QCOMPARE(started.window->Edit2->text(), QStringLiteral("zebra"));
    };
    {
        StartedWindow again(kBoard);
        restored(again);
        QVERIFY(again.messages.messages.empty());
        QVERIFY(again.window->Panel1->isVisibleTo(again.window->TabSheet2));
    }
    StartedWindow indexed(kBoard);
    QVERIFY(BuildIndex(*indexed.window));
    restored(indexed);
    QVERIFY(indexed.messages.messages.empty());
    QCOMPARE(Rows(*indexed.window), (std::vector<qint64>{20, 21}));
}

void ContentSearchWindowTest::anArchiveThatCannotBeWrittenIsReadWithoutAnIndex() {
    StartedWindow started(kBoard);
    Tindex& w = *started.window;
    // As a read-write opening of a file without write access leaves it.
    w.ADOConnection1.Open(started.folder.File("zenta.mdb"), Access::ReadOnly);
    ShowContentItem(started);
    w.StartContentIndexBuild();
    QVERIFY(!w.indexBuilder->Running());
    QVERIFY(!w.indexBuildBar->isVisible());
    Search(w, QStringLiteral("zebra"));
    QVERIFY(started.messages.messages.empty());
    QVERIFY(WaitForWholeList(w));
    QCOMPARE(Rows(w), (std::vector<qint64>{20, 21}));
    QCOMPARE(Progress(started.folder.File("zenta.mdb")).done, 0);
}

void ContentSearchWindowTest::theBestTopicsShowAtOnceThenEveryMatchInPlace() {
    StartedWindow started(kManyMatches);
    Tindex& w = *started.window;
    ShowContentItem(started);
    // A forum's list, read in part, is open in the grid while the index is built; the search
    // sees the index built.
    ClickForum(w, QStringLiteral("综合讨论"));
    QVERIFY(w.rs.Active() && !w.rs.Eof());
    QVERIFY(BuildIndex(w));
    const std::vector<qint64> ranked = Ranked(w, "alpha");
    QCOMPARE(ranked.size(), size_t{600});

    std::atomic<bool> release{false};
    HoldWorker(w, release);
    Search(w, QStringLiteral("alpha"));
    // The best topics at once, while the worker ranks the rest.
    QCOMPARE(AllRows(w), FirstOf(ranked, 200));
    QVERIFY(w.rankBar->isVisible());
    QCOMPARE(w.rankLine->text(), QStringLiteral("Ranking every match…"));
    QCOMPARE(w.rankStop->text(), QStringLiteral("Stop"));
    // The user picks a row and scrolls meanwhile; the window answers.
    const QModelIndex picked = w.DataSource1->index(150, 2);
    w.DBGrid1->setCurrentIndex(picked);
    QTRY_VERIFY(w.DBGrid1->verticalScrollBar()->maximum() >= 120);
    w.DBGrid1->verticalScrollBar()->setValue(120);
    const QString found = w.snippetLine->text();
    QVERIFY2(found.startsWith(QStringLiteral("Found: ")), qPrintable(found));
    QVERIFY(w.ranker->Running());

    release = true;
    QVERIFY(WaitForWholeList(w));
    QVERIFY(started.messages.messages.empty());
    QCOMPARE(AllRows(w), ranked);
    QCOMPARE(w.DBGrid1->currentIndex().row(), 150);
    QCOMPARE(w.DBGrid1->currentIndex().column(), 2);
    QCOMPARE(w.DBGrid1->verticalScrollBar()->value(), 120);
    QCOMPARE(w.snippetLine->text(), found);
    QVERIFY(started.messages.messages.empty());

    // Fewer matches than the first batch need no worker.
    Search(w, QStringLiteral("beta"));
    QVERIFY(!w.ranker->Running() && w.rankBar->isHidden());
    QCOMPARE(AllRows(w), Ranked(w, "beta"));
    QCOMPARE(Rows(w).size(), size_t{50});
}

void ContentSearchWindowTest::aLateResultIsDropped() {
    StartedWindow started(kManyMatches);
    Tindex& w = *started.window;
    ShowContentItem(started);
    QVERIFY(BuildIndex(w));
    // Another search of either kind replaces the list while the worker's whole list is on its
    // way to the window; 50 topics have "beta" in the title and among their texts.
    const std::vector<std::pair<int, std::vector<qint64>>> replacements = {{2, Ranked(w, "beta")}, {0, {}}};
    for (const auto& [item, expected] : replacements) {
        w.RadioGroup1->SetItemIndex(2);
        Search(w, QStringLiteral("alpha"));
        QVERIFY(w.rankBar->isVisible());
        // The worker ends and its result waits in the window's queue.
        while (w.ranker->Running()) std::this_thread::yield();
        w.RadioGroup1->SetItemIndex(item);
        Search(w, QStringLiteral("beta"));
        QCoreApplication::processEvents();
        QVERIFY(w.rankBar->isHidden());
        const std::vector<qint64> rows = AllRows(w);
        QCOMPARE(rows.size(), size_t{50});
        if (!expected.empty()) QCOMPARE(rows, expected);
    }
    QVERIFY(started.messages.messages.empty());
}

void ContentSearchWindowTest::stopLeavesTheBestTopicsAndSaysTheListIsCut() {
    StartedWindow started(kManyMatches);
    Tindex& w = *started.window;
    ShowContentItem(started);
    started.messages.answer = true;
    // By the index: the best topics stay. By reading every text: nothing is listed.
    struct Case {
        bool indexed;
        size_t rows;
        QString said;
    };
    for (const Case& stopped : {Case{false, 0, QStringLiteral("Stopped: the texts were not all read")},
                                Case{true, 200, QStringLiteral("Stopped: the list is cut after its best 200 topics")}}) {
        if (stopped.indexed) QVERIFY(BuildIndex(w));
        std::atomic<bool> release{false};
        HoldWorker(w, release);
        QSignalSpy ended(w.ranker, &ContentRanker::finished);
        Search(w, QStringLiteral("alpha"));
        const std::vector<qint64> first = AllRows(w);
        QCOMPARE(first.size(), stopped.rows);
        QVERIFY(w.ranker->Running());
        w.rankStop->click();
        // The worker was interrupted in its statement and has ended; nothing of it comes.
        QVERIFY(!w.ranker->Running());
        QVERIFY(w.rankLine->text().startsWith(stopped.said));
        QCOMPARE(w.rankStop->text(), QStringLiteral("Close"));
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY2(ended.first().at(2).toString().contains(QStringLiteral("interrupt")),
                 qPrintable(ended.first().at(2).toString()));
        QCoreApplication::processEvents();
        QCOMPARE(AllRows(w), first);
        QVERIFY(w.rankBar->isVisible());
        QVERIFY(w.rankLine->text().startsWith(stopped.said));
        w.rankStop->click();
        QVERIFY(w.rankBar->isHidden());
        w.ranker->beforeSearch = nullptr;
    }
}

void ContentSearchWindowTest::aNewListOrTheWindowsEndStopsTheWorker() {
    TempDir sourceFolder;
    const std::string source = MoreData(sourceFolder);
    StartedWindow started(kManyMatches);
    Tindex& w = *started.window;
    ShowContentItem(started);
    QVERIFY(BuildIndex(w));
    std::atomic<bool> release{false};
    HoldWorker(w, release);
    // A forum's list takes the grid; Add data writes the archive the worker reads.
    const std::function<void()> replacements[] = {
        [&w] {
            ClickForum(w, QStringLiteral("综合讨论"));
            QCOMPARE(AllRows(w).size(), size_t{600});
        },
        [&w, &source] { w.AddData(source); },
    };
    for (const auto& replace : replacements) {
        Search(w, QStringLiteral("alpha"));
        QVERIFY(w.ranker->Running());
        replace();
        QVERIFY(!w.ranker->Running());
        QVERIFY(w.rankBar->isHidden());
    }
    // The window goes while its worker is held in a statement: the worker is interrupted.
    Search(w, QStringLiteral("alpha"));
    QVERIFY(w.ranker->Running());
    started.window.reset();
}

ZENTA_UI_TEST_MAIN(ContentSearchWindowTest)
#include "content_search_window_test.moc"
