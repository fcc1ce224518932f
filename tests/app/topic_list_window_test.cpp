// The topic list in the real window: a forum click fills the grid, a click on a topic cell
// shows its page in the info view, and a search fills the grid or shows the prompt.
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

#include "app/page_control.h"
#include "app/radio_group.h"
#include "app/topic_list_model.h"
#include "archive/query.h"
#include "archive/topic_list.h"
#include "base/codepage.h"
#include "browse/web_browser.h"
#include "ui_test_support.h"

using namespace zenta;
using namespace zenta::test;

namespace {

// Root > 编程语言 > (综合讨论 with two topics, 空论坛 without), and 大论坛 with 2,001 topics, and
// 300 more above and below them whose author has no member row (never listed).
std::string Board() {
    // The forum with key 3 gets 2,001 listed topics: 2,000 generated ones with keys 1001 to 3000,
    // plus key 5000, whose message is 5,000 asterisks from printf, each replaced by one character,
    // then END, for 5,003 characters. The topics without a member row take keys 101 to 250 and
    // 5001 to 5150, from 100 + i and 5000 + i for i from 1 to 150. The first topic's message holds
    // a CR LF pair. The final insert is the SQLite full-text rebuild command, so the title index
    // covers the rows inserted directly above it.
    std::string sql = R"(
insert into FORUM_CATEGORY values (1, '编程语言', 0, 1, 0);
insert into FORUM_FORUM values (1, 1, '综合讨论', '', 0), (2, 1, '空论坛', '', 0), (3, 1, '大论坛', '', 0);
insert into FORUM_MEMBERS values (1, '来啊', NULL, 0), (2, 'Tom', NULL, 0);
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_view_count, t_date, t_message, t_kind,
                          t_language, t_good, T_REPLIES) values
  (10, 1, 1, 1, '第一个话题', 7, '20021231', '正文'||char(13)||char(10)||'第二行', 1, 2, 'Y', 1),
  (11, 1, 1, 2, 'Second topic', NULL, NULL, 'text', NULL, NULL, NULL, NULL);
insert into FORUM_REPLY values (1, 10, 2, '回复正文', '20030101', 1);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_message)
  select 1000 + i, 3, 1, 2, 'big ' || i, 'message ' || i from n;
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_message)
  values (5000, 3, 1, 2, 'long', replace(printf('%.5000c', '*'), '*', '长') || 'END');
with recursive n(i) as (select 1 union all select i + 1 from n where i < 150)
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_message)
  select k, 3, 1, 99, 'big orphan ' || k, 'no member row' from (select 100 + i as k from n union all select 5000 + i from n);
insert into topic_title_trigrams(topic_title_trigrams) values ('rebuild');
)";
    return sql;
}

// Searches every level for an exact caption and returns the first match, or null when none
// matches; ClickNode dereferences what it gets, so callers must pass captions the board really
// has.
QTreeWidgetItem* Node(Tindex& w, const QString& caption) {
    QList<QTreeWidgetItem*> found = w.TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Every ancestor is expanded first, because visualItemRect gives an empty rect for an item under a
// collapsed parent, and a click at its centre would miss the item.
void ClickNode(Tindex& w, QTreeWidgetItem* node) {
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
    QRect place = w.TreeView1->visualItemRect(node);
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, place.center());
}

// Clicks the centre of the cell's rect in the viewport, so the cell must be in view for the click
// to land on it; the scroll test moves to the list's end before clicking its last row.
void ClickCell(Tindex& w, int row, int column) {
    QRect place = w.DBGrid1->visualRect(w.DBGrid1->model()->index(row, column));
    QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, place.center());
}

// The window shown on its Legman page, where the tree, the grid and the search panel are.
void ShowLegman(Tindex& w) {
    // The window is shown first so that the tab bar has a laid-out rect to click.
    w.show();
    QTabBar* tabs = w.PageControl1->findChild<QTabBar*>();
    // Tab 1 is the Legman page; it is picked by a click on the tab, as a user would, rather than
    // by setting the index.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // A failing QVERIFY here returns only from this helper; the calling test records the failure
    // but keeps running.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

}  // namespace

// Each slot builds its own window and board through StartedWindow, so nothing carries over from
// one slot to the next.
class TopicListWindowTest : public QObject {
    Q_OBJECT

private slots:
    void forumClickListsItsTopicsAndACellShowsThePage();
    void nodesThatListNothingShowTheSearchPanel();
    void searchFillsTheGridOrShowsThePrompt();
    void aSearchWithoutMatchShowsAnEmptyGridWhereAClickDoesNothing();
    void aFailedListingIsSilentAndAFailedSearchIsReported();
    void aLongListIsReadAsItComesIntoView();
    void theScrollBarSpansTheWholeListAndItsEndShowsTheListsLastRows();
    // QtTest runs the slot below once for each row this one adds, passing the row's values to
    // QFETCH.
    void aRowIsShownByItsKeyWhateverItsType_data();
    void aRowIsShownByItsKeyWhateverItsType();
};

// Row 0 is the topic with key 11 and row 1 the one with key 10, so on this board the grid lists
// the higher key first.
void TopicListWindowTest::forumClickListsItsTopicsAndACellShowsThePage() {
    StartedWindow started(Board());
    Tindex& w = *started.window;
    ShowLegman(w);
    // Waiting for the info view's first page keeps that load from being the one a later
    // loadFinished spy catches.
    QVERIFY(WaitForLoad(w.listinfo));
    ClickNode(w, Node(w, QStringLiteral("综合讨论")));
    QVERIFY(w.DBGrid1->isVisible());
    QVERIFY(!w.Panel1->isVisible());
    QAbstractItemModel* grid = w.DBGrid1->model();
    QCOMPARE(grid->rowCount(), 2);
    const char* names[] = {"Title",     "ReadingTimes", "Speaker",    "SpeakDate", "TOPIC_ID",
                           "t_message", "t_kind",       "t_language", "t_good",    "T_REPLIES"};
    QCOMPARE(grid->columnCount(), 10);
    for (int i = 0; i < 10; ++i) QCOMPARE(grid->headerData(i, Qt::Horizontal).toString(), QString(names[i]));
    QCOMPARE(grid->data(grid->index(0, 0)).toString(), QStringLiteral("Second topic"));
    QCOMPARE(grid->data(grid->index(1, 2)).toString(), QStringLiteral("来啊"));
    // Cells are read-only and the columns cannot be dragged into another order.
    QVERIFY(!(grid->flags(grid->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!w.DBGrid1->horizontalHeader()->sectionsMovable());

    // Any cell of a row gives the row's page; the same row again builds it again.
    for (int column : {0, 7, 7}) {
        // The spy is made anew in each pass, so each wait sees only the load started by that
        // pass's click.
        QSignalSpy loaded(w.listinfo, &QWebEngineView::loadFinished);
        ClickCell(w, 1, column);
        QVERIFY(loaded.wait(20000));
        QString text = PageText(w.listinfo);
        // The expected header is traced from row 10: T_REPLIES 1 follows the title, t_view_count 7
        // ends the second line, and t_date 20021231 shows as 2002-12-31; t_kind 1, t_language 2
        // and t_good Y each show as a bracketed label.
        QVERIFY2(text.contains(
                     QStringLiteral("第一个话题->回复:1\n来啊-【问题】-【BCB】-【黄金文章】:7\n发言日期:2002-12-31")),
                 qPrintable(text));
        // The CR LF pair in the stored message becomes a single line break in the page text.
        QVERIFY(text.contains(QStringLiteral("正文\n第二行")));
        QVERIFY(text.contains(QStringLiteral("Tom\n日期:2003-01-01")));
        QVERIFY(text.contains(QStringLiteral("回复正文")));
    }
    // Nulls in the header show as empty text.
    QSignalSpy loaded(w.listinfo, &QWebEngineView::loadFinished);
    ClickCell(w, 0, 3);
    QVERIFY(loaded.wait(20000));
    // Row 11 has nulls in every header field, so the counts and the date are empty and kind,
    // language and good show their fallback labels.
    QVERIFY(PageText(w.listinfo)
                .contains(QStringLiteral("Second topic->回复:\nTom-【未知】-【未指定】-【普通文章】:\n发言日期:")));
    QVERIFY(started.messages.messages.empty());
}

void TopicListWindowTest::nodesThatListNothingShowTheSearchPanel() {
    StartedWindow started(Board());
    Tindex& w = *started.window;
    ShowLegman(w);
    for (const QString& caption :
         {QStringLiteral("空论坛"), QStringLiteral("编程语言"), QStringLiteral("RORUZA Zenta BBS")}) {
        // The filled forum is clicked first in each pass, so the grid is visible before the
        // checked node is clicked, and its hiding shows that this node hid it.
        ClickNode(w, Node(w, QStringLiteral("综合讨论")));
        QVERIFY(w.DBGrid1->isVisible());
        ClickNode(w, Node(w, caption));
        QVERIFY2(!w.DBGrid1->isVisible(), qPrintable(caption));
        QVERIFY(w.Panel1->isVisible());
    }
    QVERIFY(started.messages.messages.empty());
}

void TopicListWindowTest::searchFillsTheGridOrShowsThePrompt() {
    StartedWindow started(Board());
    Tindex& w = *started.window;
    ShowLegman(w);
    QVERIFY(WaitForLoad(w.listinfo));
    // Item 1 searches by author and item 0 by title, as the scroll test's cases pair them with
    // SearchBy::Author and SearchBy::Title.
    w.RadioGroup1->SetItemIndex(1);
    // The spaces around the word do not keep the search from finding the one topic whose author
    // matches it.
    w.Edit2->setText(QStringLiteral("  来 "));
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QVERIFY(w.DBGrid1->isVisible());
    QVERIFY(!w.Panel1->isVisible());
    QCOMPARE(w.DBGrid1->model()->rowCount(), 1);

    w.BitBtn1->click();  // back to the search panel, the list kept
    QVERIFY(w.Panel1->isVisible());
    QVERIFY(!w.DBGrid1->isVisible());
    // Words made only of spaces and a tab count as blank: the prompt page loads, and the panel
    // stays up.
    w.Edit2->setText(QStringLiteral(" \t "));
    QSignalSpy loaded(w.listinfo, &QWebEngineView::loadFinished);
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(PageText(w.listinfo).trimmed(), QStringLiteral("Please Input Query Condition，Thanks!"));
    QVERIFY(w.Panel1->isVisible());
    QVERIFY(!w.DBGrid1->isVisible());
    // Blank words left the list as it was: the hide button brings the grid back with it.
    w.SpeedButton1->click();
    QVERIFY(w.DBGrid1->isVisible());
    QCOMPARE(w.DBGrid1->model()->rowCount(), 1);
}

void TopicListWindowTest::aSearchWithoutMatchShowsAnEmptyGridWhereAClickDoesNothing() {
    StartedWindow started(Board());
    Tindex& w = *started.window;
    ShowLegman(w);
    QVERIFY(WaitForLoad(w.listinfo));
    w.Edit2->setText(QStringLiteral("no such title"));
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QVERIFY(w.DBGrid1->isVisible());
    QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
    // Named with a trailing underscore because started is already the window holder; it counts
    // load starts over both clicks below.
    QSignalSpy started_(w.listinfo, &QWebEngineView::loadStarted);
    QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // The handler is also called directly, since a click on an empty viewport may never reach it.
    w.DBGrid1CellClick(w.DBGrid1);
    // A closed list: the grid shows no rows, and a click does nothing either.
    w.rs.Close();
    w.DataSource1->Reload();
    QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
    w.DBGrid1CellClick(w.DBGrid1);
    QTest::qWait(300);
    QCOMPARE(started_.count(), 0);
    QVERIFY(started.messages.messages.empty());
}

void TopicListWindowTest::aFailedListingIsSilentAndAFailedSearchIsReported() {
    // Dropping the members table makes both the forum listing and the search fail, since the shown
    // listings take the author names from it.
    StartedWindow started(Board() + "drop table FORUM_MEMBERS;");
    Tindex& w = *started.window;
    ShowLegman(w);
    ClickNode(w, Node(w, QStringLiteral("综合讨论")));
    QVERIFY(!w.DBGrid1->isVisible());
    QVERIFY(w.Panel1->isVisible());
    QVERIFY(started.messages.messages.empty());

    w.Edit2->setText(QStringLiteral("topic"));
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    // Exactly one message is recorded for the failed search, and it names the dropped table.
    QCOMPARE(started.messages.messages.size(), size_t(1));
    QVERIFY2(started.messages.messages[0].text.contains(QStringLiteral("FORUM_MEMBERS")),
             qPrintable(started.messages.messages[0].text));
    QVERIFY(w.Panel1->isVisible());
    QVERIFY(!w.DBGrid1->isVisible());
    // After a failed search the record set is left closed.
    QVERIFY(!w.rs.Active());
}

void TopicListWindowTest::aLongListIsReadAsItComesIntoView() {
    StartedWindow started(Board());
    Tindex& w = *started.window;
    ShowLegman(w);
    ClickNode(w, Node(w, QStringLiteral("大论坛")));
    QAbstractItemModel* grid = w.DBGrid1->model();
    // A forum's grid spans its whole list from the start; its rows are read as they come into view.
    QCOMPARE(grid->rowCount(), 2001);
    // The grid keeps the start of a long message; its page shows all of it.
    QString start = grid->data(grid->index(0, 5)).toString();
    QVERIFY2(start.startsWith(QStringLiteral("长长")) && start.size() < 1000,
             qPrintable(QString::number(start.size())));
    QSignalSpy loaded(w.listinfo, &QWebEngineView::loadFinished);
    ClickCell(w, 0, 0);
    QVERIFY(loaded.wait(20000));
    QString page = PageText(w.listinfo);
    QVERIFY2(page.contains(QString(5000, QChar(0x957F)) + QStringLiteral("END")), qPrintable(page.left(200)));
    // Row 2000 is the lowest key, 1001, which confirms the higher-key-first order over the whole
    // list.
    QCOMPARE(grid->data(grid->index(2000, 0)).toString(), QStringLiteral("big 1"));
}

void TopicListWindowTest::theScrollBarSpansTheWholeListAndItsEndShowsTheListsLastRows() {
    StartedWindow started(Board());
    Tindex& w = *started.window;
    ShowLegman(w);
    QVERIFY(WaitForLoad(w.listinfo));
    // Picks the search kind, sets the words and clicks the search button, as a user does.
    auto search = [&](int by, const QString& words) {
        w.RadioGroup1->SetItemIndex(by);
        w.Edit2->setText(words);
        QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    };
    struct Case {
        const char* what;
        std::function<void()> show;             // as the user asks for the list
        // Builds the same list straight from the archive functions, which gives titles to compare
        // the grid against.
        std::function<void(Query& list)> fill;  // the same list from the core
        bool atOnce;                            // whether its length is known before the first paint
    } cases[] = {
        {"a forum", [&] { ClickNode(w, Node(w, QStringLiteral("大论坛"))); },
         [&](Query& list) { ListForumTopics(list, w.ADOConnection1, ToNarrow("大论坛")); }, true},
        {"a title search", [&] { search(0, QStringLiteral("big")); },
         [&](Query& list) { SearchTopics(list, w.ADOConnection1, SearchBy::Title, "big"); }, false},
        {"an author search", [&] { search(1, QStringLiteral("Tom")); },
         [&](Query& list) { SearchTopics(list, w.ADOConnection1, SearchBy::Author, "Tom"); }, false},
    };
    for (const Case& c : cases) {
        QStringList titles;
        {
            // The scope ends the direct query before the window lists its own copy.
            Query list(&w.ADOConnection1);
            c.fill(list);
            for (; !list.Eof(); list.Next())
                titles << QString::fromStdString(FromNarrow(list.FieldByName("Title").text()));
        }
        c.show();
        QAbstractItemModel* grid = w.DBGrid1->model();
        const int rows = static_cast<int>(titles.size());
        // A forum's length must hold at once; a search's grid may still grow after it shows, so
        // QTRY waits for the full count.
        if (c.atOnce) QCOMPARE(grid->rowCount(), rows);
        QTRY_COMPARE(grid->rowCount(), rows);
        // Each case must be long, at least 2,000 rows; the forum gives 2,001.
        QVERIFY2(rows >= 2000, c.what);

        // The scroll bar spans every row (its range and a page, in rows or in pixels), and its
        // handle dragged to the bottom of its groove reaches the list's end.
        QScrollBar* bar = w.DBGrid1->verticalScrollBar();
        // In per-row scrolling, the maximum is the rows minus those that fit on a page, and the
        // page step is those that fit, so their sum is the row count; in pixel scrolling, the sum
        // is the whole height, which is at least as large.
        QTRY_VERIFY2(bar->maximum() + bar->pageStep() >= rows, c.what);
        bar->setValue(0);
        const int x = bar->width() / 2;
        // The press lands on the handle just below the top arrow, whose height about equals the
        // bar's width, while the value is 0.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, bar->width() + 2));
        QTest::mouseMove(bar, QPoint(x, bar->height() / 2));
        // Moving the mouse past the bottom of the groove must leave the value at the maximum, not
        // short of it.
        QTest::mouseMove(bar, QPoint(x, bar->height() + 50));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, bar->height() + 50));
        QCOMPARE(bar->value(), bar->maximum());
        const QModelIndex last = grid->index(rows - 1, 0);
        // The last row's whole rect must lie inside the viewport, so the end of the list is really
        // shown.
        QVERIFY2(w.DBGrid1->viewport()->rect().contains(w.DBGrid1->visualRect(last)), c.what);
        // The last ten rows, read as they came into view, must match the direct query's titles in
        // order.
        for (int row = rows - 10; row < rows; ++row)
            QCOMPARE(grid->data(grid->index(row, 0)).toString(), titles[row]);

        // A click on the last row shows that topic.
        QSignalSpy loaded(w.listinfo, &QWebEngineView::loadFinished);
        ClickCell(w, rows - 1, 0);
        QVERIFY(loaded.wait(20000));
        // The topic page starts with its title followed by the arrow, so this identifies the last
        // row's topic.
        QVERIFY2(PageText(w.listinfo).contains(titles.back() + QStringLiteral("->")), c.what);
    }
    QVERIFY(started.messages.messages.empty());
}

void TopicListWindowTest::aRowIsShownByItsKeyWhateverItsType_data() {
    // Each row rebuilds the topics table with this declared type for TOPIC_ID, so the click must
    // find its row by a key stored as a real number, as text, or as null.
    QTest::addColumn<QString>("type");  // TOPIC_ID's declared type, as a Jet file may give it
    QTest::addColumn<QString>("key");   // the key, as SQL
    QTest::addColumn<bool>("shown");
    QTest::newRow("real number with a fraction") << QStringLiteral("REAL") << QStringLiteral("10.5") << true;
    QTest::newRow("whole real number") << QStringLiteral("REAL") << QStringLiteral("12") << true;
    QTest::newRow("text key") << QStringLiteral("TEXT") << QStringLiteral("'k7'") << true;
    QTest::newRow("text that reads as a number") << QStringLiteral("TEXT") << QStringLiteral("'0012'") << true;
    QTest::newRow("Null key: nothing") << QStringLiteral("REAL") << QStringLiteral("NULL") << false;
}

void TopicListWindowTest::aRowIsShownByItsKeyWhateverItsType() {
    QFETCH(QString, type);
    QFETCH(QString, key);
    QFETCH(bool, shown);
    // The small board's topics table is dropped and created again with the row's key type; the one
    // topic gets only six columns, and the rest stay null.
    StartedWindow started(std::string(kSmallBoard) +
                          "insert into FORUM_MEMBERS values (1, 'Tom', NULL, 0);"
                          "drop table FORUM_TOPICS;"
                          "create table FORUM_TOPICS (TOPIC_ID " + type.toStdString() +
                          ", FORUM_ID INTEGER, CAT_ID INTEGER, T_AUTHOR INTEGER, t_subject TEXT, t_view_count INTEGER,"
                          " t_date TEXT, t_message TEXT, t_kind INTEGER, t_language INTEGER, t_good TEXT,"
                          " T_REPLIES INTEGER, T_LAST_POST TEXT);"
                          "insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_message) "
                          "values (" + key.toStdString() + ", 1, 1, 1, 'Keyed topic', 'keyed message');");
    Tindex& w = *started.window;
    ShowLegman(w);
    QVERIFY(WaitForLoad(w.listinfo));
    ClickNode(w, Node(w, QStringLiteral("综合讨论")));
    QCOMPARE(w.DBGrid1->model()->rowCount(), 1);
    QSignalSpy loaded(w.listinfo, &QWebEngineView::loadFinished);
    ClickCell(w, 0, 0);
    // A null key must start no page, so a short wait is enough to see that nothing loads; the
    // result of the wait must equal shown.
    QCOMPARE(loaded.wait(shown ? 20000 : 1000), shown);
    if (shown) QVERIFY(PageText(w.listinfo).contains(QStringLiteral("keyed message")));
    QVERIFY(started.messages.messages.empty());
}

ZENTA_UI_TEST_MAIN(TopicListWindowTest)
#include "topic_list_window_test.moc"
